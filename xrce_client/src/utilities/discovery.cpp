// Agent discovery: a GET_INFO to every locator of a list, then the answers of
// the agents read and their locators offered to the application's callback.

#include <cstring>

#include <marl/marl.h>

#include "daxwire_client/discovery.h"
#include "daxwire_client/time.h"
#include "daxwire_client/xrce_protocol.h"
#include "daxwire_client/xrce_serialization.h"
#include "info_message.hpp"

namespace
{

constexpr uint8_t kStringLocator = 3u;
constexpr uint8_t kXrceVersion[2] = {0x01u, 0x00u};

bool fail(marl_buffer_t * mb)
{
  mb->error = true;
  return false;
}

bool read_agent_activity(marl_buffer_t * mb, AGENT_ActivityInfo * agent)
{
  uint32_t count = 0u;
  if (!marl_deserialize_int16_t(mb, &agent->availability) ||
    !marl_deserialize_uint32_t(mb, &count))
  {
    return false;
  }
  // An agent may list more addresses than we keep: the first ones are offered
  // and the rest, the last bytes of the answer, are not read.
  const uint32_t kept =
    count < DAX_DISCOVERY_MAX_LOCATORS ? count : DAX_DISCOVERY_MAX_LOCATORS;
  agent->address_seq.size = kept;
  // String locators need somewhere to land; their text is of no use here.
  char scratch[DAX_STRING_CAPACITY];
  bool ok = true;
  for (uint32_t i = 0u; i < kept && ok; ++i) {
    TransportLocator & locator = agent->address_seq.data[i];
    locator = TransportLocator{};
    locator.format = kStringLocator;
    locator.string_locator.value = scratch;
    ok = dax_deserialize_TransportLocator(mb, &locator);
    if (locator.format == kStringLocator) {
      locator.string_locator.value = nullptr;
    }
  }
  return ok;
}

// True when the callback asked to stop.
bool offer_answer(
  const uint8_t * bytes, size_t length, dax_agent_found_callback_t callback, void * args)
{
  marl_buffer_t mb;
  marl_init_buffer(&mb, const_cast<uint8_t *>(bytes), length);
  uint8_t session_id = 0u;
  uint8_t stream_id = 0u;
  uint16_t seq_num = 0u;
  uint8_t key[4] = {};
  uint16_t submessage_length = 0u;
  if (!dax_deserialize_message_header(&mb, &session_id, &stream_id, &seq_num, key) ||
    !daxwire_client_detail::info::next_is_info(&mb, &submessage_length))
  {
    return false;
  }
  marl_buffer_t payload;
  marl_init_buffer_origin_offset_endian(
    &payload, mb.iterator, submessage_length, mb.offset, 0u, mb.endianness);
  INFO_Payload answer{};
  if (!dax_deserialize_discovery_INFO_Payload(&payload, &answer)) {
    return false;
  }
  const ObjectInfo & info = answer.object_info;
  if (!info.optional_config || info.config.kind != DAX_KIND_AGENT ||
    std::memcmp(info.config.agent.xrce_version.data, kXrceVersion, sizeof kXrceVersion) != 0 ||
    !info.optional_activity)
  {
    return false;
  }
  bool stop = false;
  const TransportLocatorSeq & locators = info.activity.agent.address_seq;
  for (uint32_t i = 0u; i < locators.size; ++i) {
    stop = callback(&locators.data[i], args);
  }
  return stop;
}

}  // namespace

extern "C" {

bool dax_deserialize_discovery_INFO_Payload(marl_buffer_t * buffer, INFO_Payload * record)
{
  if (!dax_deserialize_BaseObjectReply(buffer, &record->base)) {
    return false;
  }
  ObjectInfo & info = record->object_info;
  if (!marl_deserialize_bool(buffer, &info.optional_config)) {
    return false;
  }
  if (info.optional_config) {
    // A zero variant: any representation that carries strings is refused.
    info.config = ObjectVariant{};
    if (!dax_deserialize_ObjectVariant(buffer, &info.config)) {
      return false;
    }
  }
  if (!marl_deserialize_bool(buffer, &info.optional_activity)) {
    return false;
  }
  if (!info.optional_activity) {
    return true;
  }
  if (!marl_deserialize_uint8_t(buffer, &info.activity.kind)) {
    return false;
  }
  if (info.activity.kind != DAX_KIND_AGENT) {
    return fail(buffer);
  }
  return read_agent_activity(buffer, &info.activity.agent);
}

void dax_discovery_agents(
  uint32_t attempts, int period, dax_agent_found_callback_t callback, void * args,
  const TransportLocator * agent_list, size_t agent_list_size)
{
  if (callback == nullptr || (agent_list == nullptr && agent_list_size != 0u)) {
    return;
  }
  uint8_t message[DAX_DISCOVERY_DATAGRAM_SIZE];
  marl_buffer_t mb;
  marl_init_buffer(&mb, message, sizeof message);
  if (!daxwire_client_detail::info::write_get_info_message(
      &mb, daxwire_client_detail::info::kNoSessionId, nullptr,
      daxwire_client_detail::info::kDiscoveryRequestId,
      daxwire_client_detail::info::kConfigurationAndActivityMask))
  {
    return;
  }
  const size_t message_length = marl_buffer_length(&mb);

  dax_udp_transport_datagram_t transport;
  if (!dax_init_udp_transport_datagram(&transport)) {
    return;
  }
  bool stop = false;
  for (uint32_t attempt = 0u; attempt < attempts && !stop; ++attempt) {
    for (size_t i = 0u; i < agent_list_size; ++i) {
      if (!dax_udp_send_datagram_to(&transport, message, message_length, &agent_list[i])) {
        // A locator that cannot be reached now is asked again on the next
        // attempt; the other locators are still asked on this one.
        continue;
      }
    }
    if (period <= 0) {
      continue;
    }
    const int64_t start = dax_millis();
    int64_t remaining = period;
    while (remaining > 0 && !stop) {
      uint8_t * answer = nullptr;
      size_t answer_length = 0u;
      if (!dax_udp_recv_datagram(&transport, &answer, &answer_length, static_cast<int>(remaining))) {
        // The wait used up the period, or the socket failed: either way
        // nothing more comes in this attempt.
        break;
      }
      stop = offer_answer(answer, answer_length, callback, args);
      remaining = period - (dax_millis() - start);
    }
  }
  (void)dax_close_udp_transport_datagram(&transport);
}

void dax_discovery_agents_default(
  uint32_t attempts, int period, dax_agent_found_callback_t callback, void * args)
{
  TransportLocator locator{};
  if (!dax_ip_to_locator(
      DAX_DISCOVERY_DEFAULT_IP, DAX_DISCOVERY_DEFAULT_PORT, DAX_IP_PROTOCOL_IPV4, &locator))
  {
    return;
  }
  dax_discovery_agents(attempts, period, callback, args, &locator, 1u);
}

}  // extern "C"
