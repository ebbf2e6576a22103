// The receive callbacks of the middleware over arbitrary payloads: samples,
// requests and replies whose claimed length and real bytes disagree, for
// every history kind and depth, with takes (which deserialise the buffered
// bytes into records with bounded room), expiry and clock moves in between.
// After every step no buffer may be in use for anyone but the three entities,
// nor hold more bytes than its size.
//
// Input: byte 0 history, byte 1 depth, then operations: one byte selects the
// operation; a delivery reads 2 bytes of claimed length (little endian), 1
// byte of available length and that many payload bytes.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <marl/buffer.h>

#include "receive_callbacks.hpp"
#include "std_msgs/msg/header.h"
#include "std_msgs/msg/header__type_support_daxwire.h"
#include "tela_daxwire/tela_daxwire.h"
#include "zalidl_test_interfaces/srv/query.h"
#include "zalidl_test_interfaces/srv/query__type_support_daxwire.h"

using tela_daxwire_detail::on_reply;
using tela_daxwire_detail::on_request;
using tela_daxwire_detail::on_topic;

namespace
{

// Drives the three receive callbacks and the matching take calls with operations decoded from one
// input. The subscription, service and client are built once, on first use, and shared by all
// runs, as are the static pools behind them. Each run gives the three the same QoS, then loops
// over deliveries, takes and clock moves, checking the buffer pool after each operation. At the
// end it returns the buffers still in use, so that the next input starts with an empty list.
struct Entities
{
  tela_context_impl_t * context = nullptr;
  tela_daxce_subscription_t * subscription = nullptr;
  tela_daxce_service_t * service = nullptr;
  tela_daxce_client_t * client = nullptr;
};

// The cast is unchecked, so Record must be the type the pool was initialised with. An empty pool
// traps, because it means that the setup is wrong, whatever the input.
template<typename Record>
Record * take_record(tela_daxce_mempool_t & pool)
{
  tela_daxce_mempool_item_t * item = get_memory(&pool);
  if (item == nullptr) {
    __builtin_trap();
  }
  return static_cast<Record *>(item->data);
}

// The lambda initialises a static local, so it runs on the first call only and later calls return
// the same records. Each pool must be initialised before take_record draws from it. The records
// are never put back.
Entities & entities()
{
  static Entities e = [] {
      Entities made;
      tela_daxce_init_session_memory(&session_memory, custom_sessions, TELA_DAXCE_MAX_SESSIONS);
      tela_daxce_init_static_input_buffer_memory(
        &static_buffer_memory, custom_static_buffers, TELA_DAXCE_MAX_SAMPLE_BUFFERS);
      tela_daxce_init_node_memory(&node_memory, custom_nodes, TELA_DAXCE_MAX_NODES);
      tela_daxce_init_subscription_memory(
        &subscription_memory, custom_subscriptions, TELA_DAXCE_MAX_SUBSCRIPTIONS);
      tela_daxce_init_service_memory(&service_memory, custom_services, TELA_DAXCE_MAX_SERVICES);
      tela_daxce_init_client_memory(&client_memory, custom_clients, TELA_DAXCE_MAX_CLIENTS);
      made.context = take_record<tela_context_impl_t>(session_memory);
      dax_init_session(&made.context->session, nullptr, 1u);
      auto * node = take_record<tela_daxce_node_t>(node_memory);
      node->context = made.context;

      made.subscription = take_record<tela_daxce_subscription_t>(subscription_memory);
      made.subscription->owner = node;
      // deliver passes this same id to on_topic, so the two must stay in step.
      made.subscription->datareader_id = dax_object_id(1u, DAX_KIND_DATAREADER);
      made.subscription->type_support_callbacks =
        static_cast<const zalidl_daxwire_message_callbacks_t *>(
        zalidl_typesupport_daxwire_c__get_message_type_support_handle__std_msgs__msg__Header()->data);
      // The take functions receive only the public handle, and its data pointer leads back to the
      // whole record.
      made.subscription->subscription.data = made.subscription;

      const auto * query = static_cast<const zalidl_daxwire_service_callbacks_t *>(
        zalidl_typesupport_daxwire_c__get_service_type_support_handle__zalidl_test_interfaces__srv__Query()
        ->data);
      made.service = take_record<tela_daxce_service_t>(service_memory);
      made.service->owner = node;
      // The 7 here and the 8 for the client are repeated as literals in deliver, so change them
      // together.
      made.service->request_data_id = 7u;
      made.service->type_support_callbacks = query;
      made.service->service.data = made.service;
      made.client = take_record<tela_daxce_client_t>(client_memory);
      made.client->owner = node;
      made.client->request_data_id = 8u;
      made.client->type_support_callbacks = query;
      made.client->client.data = made.client;
      return made;
    }();
  return e;
}

// Cursor over the fuzz input, which it does not own. Past the end byte() returns 0 and leaves the
// position alone, so an operation that is cut short still completes: a payload of 4 bytes with
// only 2 left becomes those 2 followed by two zeros.
struct Reader
{
  const uint8_t * data;
  size_t size;
  size_t at = 0u;
  bool more() const {return at < size;}
  uint8_t byte() {return at < size ? data[at++] : 0u;}
};

// Walks the list of buffers in use. Counting them also stops the walk if the list has become
// circular, since the count then passes the pool size and traps.
void check_buffers(const Entities & e)
{
  size_t in_use = 0u;
  for (tela_daxce_mempool_item_t * i = static_buffer_memory.allocated; i != nullptr; i = i->next) {
    const auto * buffer = static_cast<const tela_daxce_static_input_buffer_t *>(i->data);
    const bool known_owner = buffer->owner == e.subscription || buffer->owner == e.service ||
      buffer->owner == e.client;
    if (!known_owner || buffer->length > TELA_DAXCE_SAMPLE_BUFFER_SIZE ||
      ++in_use > TELA_DAXCE_MAX_SAMPLE_BUFFERS)
    {
      __builtin_trap();
    }
  }
}

void deliver(Entities & e, uint8_t kind, Reader & in)
{
  const auto claimed = static_cast<uint16_t>(in.byte() | (in.byte() << 8u));
  // At most 255 bytes are really there, while the claimed length can reach 65535, so either may be
  // the larger.
  const size_t available = in.byte();
  std::vector<uint8_t> payload(available, 0u);
  for (uint8_t & b : payload) {
    b = in.byte();
  }
  marl_buffer_t mb;
  marl_init_buffer(&mb, payload.data(), payload.size());
  dax_session_t * session = &e.context->session;
  switch (kind) {
    case 0:
      on_topic(
        session, e.subscription->datareader_id, 1u, dax_stream_id_t{}, &mb, claimed, e.context);
      break;
    case 1: {
        SampleIdentity identity{};
        // Shifts 0..65535 to -32768..32767, so negative sequence numbers occur too: a claimed
        // length of 0 gives -32768 and 0x8000 gives 0.
        identity.sequence_number.high = static_cast<int32_t>(claimed) - 0x8000;
        on_request(session, dax_object_id(1u, DAX_KIND_REPLIER), 7u, &identity, &mb, claimed, nullptr);
        break;
      }
    default:
      on_reply(session, dax_object_id(1u, DAX_KIND_REQUESTER), 8u, claimed, &mb, claimed, nullptr);
      break;
  }
}

// Takes one sample, request or response into a record whose storage lives on this stack frame. The
// return codes are ignored because arbitrary bytes may well fail to deserialise; only a size
// beyond the room given is an error.
void take(Entities & e, uint8_t which)
{
  bool taken = false;
  if (which % 3u == 0u) {
    char room[64] = {};
    std_msgs__msg__Header header{};
    header.frame_id.data = room;
    header.frame_id.capacity = sizeof(room);
    (void)tela_take(&e.subscription->subscription, &header, &taken, nullptr);
    // The terminator needs a place as well, so 63 characters are the most that fit in the 64
    // bytes.
    if (taken && header.frame_id.size >= sizeof(room)) {
      __builtin_trap();
    }
    return;
  }
  zalidl_test_interfaces__msg__Leaf leaves[2] = {};
  char names[2][16] = {};
  for (int i = 0; i < 2; ++i) {
    leaves[i].name.data = names[i];
    leaves[i].name.capacity = sizeof(names[i]);
  }
  zalidl_test_interfaces__srv__Query_Response response{};
  response.leaves.data = leaves;
  response.leaves.capacity = 2u;
  zalidl_test_interfaces__srv__Query_Request request{};
  tela_service_info_t header{};
  if (which % 3u == 1u) {
    (void)tela_take_request(&e.service->service, &header, &request, &taken);
  } else {
    (void)tela_take_response(&e.client->client, &header, &response, &taken);
    // Checked even when nothing was taken; the size starts at 0, so an untouched response passes.
    if (response.leaves.size > 2u) {
      __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t * data, size_t size)
{
  Entities & e = entities();
  Reader in{data, size};
  tela_qos_profile_t qos{};
  // Gives history 0..4 and depth 0..7, so a depth of 0 is covered as well.
  qos.history = static_cast<int32_t>(in.byte() % 5u);
  qos.depth = in.byte() % 8u;
  e.subscription->qos = qos;
  e.service->qos = qos;
  e.client->qos = qos;
  // The session outlives the run, so an offset left by the previous input would make this one hard
  // to reproduce.
  e.context->session.time_offset = 0;
  while (in.more()) {
    const uint8_t op = in.byte();
    switch (op % 6u) {
      case 0:
      case 1:
      case 2:
        // op % 6 is 0, 1 or 2 here, and op % 3 then has the same value, which deliver uses as its
        // kind.
        deliver(e, op % 3u, in);
        break;
      case 3:
      case 4:
        take(e, in.byte());
        break;
      default:
        // The agent's clock moves by whole minutes either way.
        e.context->session.time_offset = (static_cast<int64_t>(in.byte()) - 128) * 60000000000LL;
        tela_daxce_clean_expired_static_input_buffer();
        break;
    }
    check_buffers(e);
  }
  // put_memory takes the head off the allocated list, which is what ends this loop.
  while (static_buffer_memory.allocated != nullptr) {
    put_memory(&static_buffer_memory, static_buffer_memory.allocated);
  }
  return 0;
}
