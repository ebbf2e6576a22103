// Receive callbacks: the session hands each received sample, request and
// reply to them while it runs, and they copy the payload into a sample buffer
// of the entity it belongs to. Statuses are awaited by the session's own
// status wait, so on_status has nothing to do.

#include "receive_callbacks.hpp"

#include <marl/array.h>

#include "daxwire_client/xrce_serialization.h"
#include "entities.hpp"
#include "tela/tela.h"
#include "take.hpp"
#include "tela_daxwire/memory.h"

using tela_daxwire_detail::give_up_untaken;
using tela_daxwire_detail::history_keeping;
using tela_daxwire_detail::HistoryKeeping;
using tela_daxwire_detail::note_dropped;
using tela_daxwire_detail::uses_reliable_streams;
using tela_daxwire_detail::untaken_clock_now;

namespace
{

// Whether the session runs now wait for input (WaitingForInput).
bool g_waiting_for_input = false;

bool same_object(dax_object_id_t a, dax_object_id_t b)
{
  return a.id == b.id && a.type == b.type;
}

// Whether an entity record lives in this session: object ids and request ids
// are counted per session, so only the session tells them apart.
template<typename Record>
bool in_session(const Record * record, const dax_session_t * session)
{
  return record->owner != nullptr && record->owner->context != nullptr &&
         &record->owner->context->session == session;
}

// The first record in use of `pool` that lives in `session` and matches.
template<typename Record, typename Match>
Record * find_owner(tela_daxce_mempool_t & pool, const dax_session_t * session, const Match & match)
{
  for (tela_daxce_mempool_item_t * i = pool.allocated; i != nullptr; i = i->next) {
    auto * record = static_cast<Record *>(i->data);
    if (in_session(record, session) && match(*record)) {
      return record;
    }
  }
  return nullptr;
}

// The owners of received data: a sample's subscription by its data reader,
// a request's service and a reply's client by their standing read request.
tela_daxce_subscription_t * subscription_of(const dax_session_t * session, dax_object_id_t reader)
{
  return find_owner<tela_daxce_subscription_t>(
    subscription_memory, session,
    [reader](const tela_daxce_subscription_t & s) {return same_object(s.datareader_id, reader);});
}

tela_daxce_service_t * service_of(const dax_session_t * session, uint16_t request_id)
{
  return find_owner<tela_daxce_service_t>(
    service_memory, session,
    [request_id](const tela_daxce_service_t & s) {return s.request_data_id == request_id;});
}

tela_daxce_client_t * client_of(const dax_session_t * session, uint16_t request_id)
{
  return find_owner<tela_daxce_client_t>(
    client_memory, session,
    [request_id](const tela_daxce_client_t & c) {return c.request_data_id == request_id;});
}

// Why a payload that found no buffer could not wait for one either. On a
// reliable stream only a message longer than an input slot cannot wait
// there; best-effort input never can, and keep all at its depth finds no
// buffer however many are free.
uint8_t unkept_cause(const tela_qos_profile_t & qos, bool at_depth)
{
  if (uses_reliable_streams(qos)) {
    return TELA_DAXCE_DROPPED_UNKEPT;
  }
  return at_depth ? TELA_DAXCE_DROPPED_DEPTH : TELA_DAXCE_DROPPED_NO_BUFFER;
}

// Copies the payload into a buffer of `owner`; the buffer is stamped with the
// agent's time. Nothing is left in use when any step fails: a payload larger
// than a buffer is refused before one is taken (and noted in `dropped`, so
// that a take reports it), and a failed copy gives the buffer back (an
// overwritten one then loses its old sample too). A payload that finds no
// buffer takes one from an entity that leaves its samples untaken (its own
// only, at the depth of keep all); otherwise a reliable stream keeps it until
// a take makes room, and on a best-effort stream it is dropped and noted.
tela_daxce_static_input_buffer_t * store_payload(
  dax_session_t * session, void * owner, const tela_qos_profile_t & qos,
  tela_daxce_dropped_t & dropped, int32_t entity_type, marl_buffer_t * mb, uint16_t length)
{
  if (owner == nullptr || mb == nullptr) {
    return nullptr;
  }
  if (length > TELA_DAXCE_SAMPLE_BUFFER_SIZE) {
    note_dropped(dropped, TELA_DAXCE_DROPPED_TOO_LARGE, length, tela_pixo_epoch_nanos());
    return nullptr;
  }
  const size_t held = tela_daxce_count_static_input_buffer_for_entity(owner);
  const int64_t now = tela_pixo_epoch_nanos();
  tela_daxce_static_input_buffer_t * buffer =
    tela_daxce_get_static_input_buffer_for_entity(owner, qos);
  // A history that keeps nothing takes nothing, now or later.
  if (buffer == nullptr && history_keeping(qos) != HistoryKeeping::kNone) {
    const bool at_depth = qos.depth != 0u && held >= qos.depth;
    buffer = g_waiting_for_input ? give_up_untaken(owner, at_depth) : nullptr;
    if (buffer == nullptr && !dax_keep_data(session)) {
      note_dropped(dropped, unkept_cause(qos, at_depth), length, now);
    }
  }
  if (buffer == nullptr) {
    return nullptr;
  }
  if (!marl_deserialize_array_uint8_t(mb, buffer->buffer, length)) {
    buffer->owner = nullptr;
    buffer->length = 0u;
    put_memory(&static_buffer_memory, &buffer->mem);
    return nullptr;
  }
  if (held == 0u) {
    // Left untaken from its first sample on, not from its last take long ago.
    dropped.untaken_since = untaken_clock_now();
  }
  buffer->owner = owner;
  buffer->length = length;
  buffer->timestamp = now;
  buffer->entity_type = entity_type;
  buffer->related = tela_daxce_related_t{};
  return buffer;
}

}  // namespace

namespace tela_daxwire_detail
{

WaitingForInput::WaitingForInput()
: before_(g_waiting_for_input)
{
  g_waiting_for_input = true;
}

WaitingForInput::~WaitingForInput()
{
  g_waiting_for_input = before_;
}

void on_lost_data(
  dax_session_t * session, dax_object_id_t object_id, uint16_t request_id,
  dax_stream_id_t stream_id, uint16_t length, void * args)
{
  (void)stream_id;
  (void)args;
  tela_daxce_dropped_t * dropped = nullptr;
  if (object_id.type == DAX_KIND_DATAREADER) {
    tela_daxce_subscription_t * subscription = subscription_of(session, object_id);
    dropped = subscription != nullptr ? &subscription->dropped : nullptr;
  } else if (object_id.type == DAX_KIND_REPLIER) {
    tela_daxce_service_t * service = service_of(session, request_id);
    dropped = service != nullptr ? &service->dropped : nullptr;
  } else if (object_id.type == DAX_KIND_REQUESTER) {
    tela_daxce_client_t * client = client_of(session, request_id);
    dropped = client != nullptr ? &client->dropped : nullptr;
  }
  if (dropped != nullptr) {
    note_dropped(*dropped, TELA_DAXCE_DROPPED_FRAGMENTS, length, tela_pixo_epoch_nanos());
  }
}

void on_status(
  dax_session_t * session, dax_object_id_t object_id, uint16_t request_id, uint8_t status,
  void * args)
{
  (void)session;
  (void)object_id;
  (void)request_id;
  (void)status;
  (void)args;
}

void on_topic(
  dax_session_t * session, dax_object_id_t object_id, uint16_t request_id,
  dax_stream_id_t stream_id, marl_buffer_t * mb, uint16_t length, void * args)
{
  (void)request_id;
  (void)stream_id;
  (void)args;
  tela_daxce_subscription_t * subscription = subscription_of(session, object_id);
  if (subscription != nullptr) {
    (void)store_payload(
      session, subscription, subscription->qos, subscription->dropped, TELA_DAXCE_ENTITY_SUBSCRIPTION, mb,
      length);
  }
}

void on_request(
  dax_session_t * session, dax_object_id_t object_id, uint16_t request_id,
  SampleIdentity * sample_id, marl_buffer_t * mb, uint16_t length, void * args)
{
  (void)object_id;
  (void)args;
  if (sample_id == nullptr) {
    return;
  }
  tela_daxce_service_t * service = service_of(session, request_id);
  if (service == nullptr) {
    return;
  }
  tela_daxce_static_input_buffer_t * buffer =
    store_payload(session, service, service->qos, service->dropped, TELA_DAXCE_ENTITY_SERVICE, mb, length);
  if (buffer != nullptr) {
    buffer->related.sample_identity = *sample_id;
  }
}

void on_reply(
  dax_session_t * session, dax_object_id_t object_id, uint16_t request_id, uint16_t reply_id,
  marl_buffer_t * mb, uint16_t length, void * args)
{
  (void)object_id;
  (void)args;
  tela_daxce_client_t * client = client_of(session, request_id);
  if (client == nullptr) {
    return;
  }
  tela_daxce_static_input_buffer_t * buffer =
    store_payload(session, client, client->qos, client->dropped, TELA_DAXCE_ENTITY_CLIENT, mb, length);
  if (buffer != nullptr) {
    buffer->related.reply_id = static_cast<int64_t>(reply_id);
  }
}

}  // namespace tela_daxwire_detail
