// Creating and deleting the session on the agent, sending the output streams,
// the listen step and the run functions built on it.

#include <algorithm>
#include <limits>

#include <marl/marl.h>

#include "daxwire_client/time.h"

#include "session_internal.hpp"

namespace daxwire_client_detail::session
{
namespace
{
constexpr size_t kCreateSessionMessageSize = 28u;
constexpr size_t kDeleteSessionMessageSize = 16u;
constexpr uint16_t kMtuReserve = 4u;  // the agent sizes its answers below our MTU by this
// How long a full window waits for the agent's own acknowledgement before it
// asks with a HEARTBEAT. An agent may acknowledge only when asked: without
// the question, every full window of a fragmented write would stand until the
// periodic heartbeat (DAX_HEARTBEAT_PERIOD_MS).
constexpr int32_t kAskForAcknowledgementAfterMs = 1;
// How often held reliable input is offered again while nothing arrives.
constexpr int64_t kHeldInputRetryMs = DAX_HEARTBEAT_PERIOD_MS;

int32_t clamp_to_int32(int64_t value)
{
  return static_cast<int32_t>(std::clamp<int64_t>(
      value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Time-out minus the ms elapsed since `start`.
int32_t remaining_since(int64_t start, int32_t timeout)
{
  // With start 1000, now 1030 and a time-out of 100 the result is 70. A negative time-out stays
  // negative, so a loop that runs while the rest is above 0 stops after its first pass.
  const int64_t elapsed = clamp_to_int32(dax_millis() - start);
  return clamp_to_int32(static_cast<int64_t>(timeout) - elapsed);
}

// Sends a session request and waits for its status; true when an answer came
// (info.last_requested_status no longer pending). With 0 attempts the request
// goes out once and nothing is awaited.
bool wait_session_status(dax_session_t & session, const uint8_t * message, size_t length, size_t attempts)
{
  // The loop below recognises an answer by a change from this value, so a status left from an
  // earlier request must be gone before the first send.
  session.info.last_requested_status = DAX_STATUS_PENDING;
  // The status is still pending on this path. Both callers also compare it with
  // DAX_STATUS_SUCCESS, so they return false here although the request went out.
  if (attempts == 0u) {
    (void)send(session, message, length);
    return true;
  }
  // The same bytes go out again on each attempt, and each attempt has a full
  // DAX_SESSION_REQUEST_TIMEOUT_MS of its own, so the longest wait is about `attempts` times that.
  for (size_t attempt = 0u; attempt < attempts; ++attempt) {
    (void)send(session, message, length);
    const int64_t start = dax_millis();
    int32_t remaining = DAX_SESSION_REQUEST_TIMEOUT_MS;
    do {
      uint8_t * data = nullptr;
      size_t received = 0u;
      if (receive(session, &data, &received, remaining)) {
        process_message(session, data, received);
      }
      if (session.info.last_requested_status != DAX_STATUS_PENDING) {
        return true;
      }
      remaining = remaining_since(start, DAX_SESSION_REQUEST_TIMEOUT_MS);
    } while (remaining > 0);
  }
  return false;
}

// Id 0 stands for a request that did not fit its stream, so no answer is awaited for it. It counts
// as done here, although its status stays DAX_STATUS_PENDING.
bool request_pending(const dax_session_t & session, size_t i)
{
  return session.status_list[i] == DAX_STATUS_PENDING && session.request_list[i] != 0u;
}

// False for an empty list, which lets a wait for all statuses end after one listen.
bool any_request_pending(const dax_session_t & session)
{
  for (size_t i = 0u; i < session.request_status_list_size; ++i) {
    if (request_pending(session, i)) {
      return true;
    }
  }
  return false;
}

// An empty list has nothing done, so a wait for one status then runs to its time-out.
bool any_request_done(const dax_session_t & session)
{
  for (size_t i = 0u; i < session.request_status_list_size; ++i) {
    if (!request_pending(session, i)) {
      return true;
    }
  }
  return false;
}

// Lends the caller's two arrays to the session for one wait. They must hold `size` entries and
// stay alive until remove_status_wait(). Old results are reset because they would pass for
// answers.
void install_status_wait(
  dax_session_t & session, const uint16_t * request_list, uint8_t * status_list, size_t size)
{
  for (size_t i = 0u; i < size; ++i) {
    status_list[i] = DAX_STATUS_PENDING;
  }
  // The session only reads the ids; it writes the statuses.
  session.request_list = const_cast<uint16_t *>(request_list);
  session.status_list = status_list;
  session.request_status_list_size = size;
}

// Must run before the caller gets its arrays back: they may be locals, and a status arriving in a
// later run would otherwise be written through stale pointers.
void remove_status_wait(dax_session_t & session)
{
  session.request_list = nullptr;
  session.status_list = nullptr;
  session.request_status_list_size = 0u;
}

bool holding_input(const dax_session_t & session)
{
  for (uint8_t i = 0u; i < session.streams.input_reliable_size; ++i) {
    if (session.streams.input_reliable[i].holding) {
      return true;
    }
  }
  return false;
}

bool never_done(const dax_session_t &)
{
  return false;
}

// Listens at least once, then until `done` holds or `timeout` ms have passed
// since the call.
void listen_until(
  dax_session_t & session, int32_t timeout, bool (* done)(const dax_session_t &))
{
  // The condition is tested after a listen, so one that already holds still costs a listen, and a
  // time-out of 0 still looks for a waiting message. A negative time-out makes that first listen
  // unlimited and ends the loop after it.
  const int64_t start = dax_millis();
  int32_t remaining = timeout;
  do {
    (void)listen_message_reliably(session, remaining);
    remaining = remaining_since(start, timeout);
  } while (!done(session) && remaining > 0);
}
}  // namespace

bool listen_message_reliably(dax_session_t & session, int32_t timeout)
{
  int64_t remaining = timeout < 0 ? DAX_UNLIMITED_TIMEOUT_MS : timeout;
  do {
    // Input kept for a receiver that had no room goes first: a take may
    // have made room since.
    if (resume_held_input(session)) {
      return true;
    }
    const int64_t now = dax_millis();
    int64_t next_heartbeat = DAX_NO_HEARTBEAT_DUE;
    // Due heartbeats go out before the wait, and the earliest next one over the reliable outputs
    // bounds it. With now 1000, heartbeats at 1040 and 1100 and 500 ms left, the poll is 40; if
    // nothing comes, 460 ms remain and the next pass sends the first.
    for (uint8_t i = 0u; i < session.streams.output_reliable_size; ++i) {
      dax_output_reliable_stream_t & stream = session.streams.output_reliable[i];
      if (dax_update_output_stream_heartbeat_timestamp(&stream, now)) {
        send_heartbeat(session, stream, dax_stream_id(i, DAX_STREAM_KIND_RELIABLE, DAX_STREAM_DIR_OUT).raw);
      }
      next_heartbeat = std::min(next_heartbeat, stream.next_heartbeat_time);
    }
    int64_t poll = next_heartbeat == DAX_NO_HEARTBEAT_DUE ? remaining : next_heartbeat - now;
    // A poll of at least 1 ms keeps `remaining` shrinking when a heartbeat time has already been
    // reached. The limit by `remaining` below brings it back to 0 for a time-out of 0, which makes
    // the call a single look without waiting.
    if (poll <= 0) {
      poll = 1;
    }
    poll = std::min(poll, remaining);
    if (holding_input(session)) {
      // A receiver's room may also come from elsewhere than a take (its
      // samples growing old), so held input is offered again now and then
      // even when nothing arrives.
      poll = std::min<int64_t>(poll, kHeldInputRetryMs);
    }

    uint8_t * data = nullptr;
    size_t length = 0u;
    if (receive(session, &data, &length, static_cast<int32_t>(poll))) {
      process_message(session, data, length);
      return true;
    }
    // The time is counted in polls granted, not read from the clock, so the loop also ends when
    // the transport returns early.
    remaining -= poll;
  } while (remaining > 0);
  return false;
}

}  // namespace daxwire_client_detail::session

using namespace daxwire_client_detail::session;

extern "C" {

bool dax_create_session_retries(dax_session_t * session, size_t retries)
{
  dax_reset_stream_storage(&session->streams);

  uint8_t message[kCreateSessionMessageSize];
  marl_buffer_t mb;
  marl_init_buffer_origin_offset(
    &mb, message, sizeof(message), 0u, dax_session_header_offset(&session->info));
  // Without a transport, or with an MTU of 4 or less, 0 is announced; the comparison below keeps
  // the subtraction from wrapping when converted to 16 bits. An MTU of 512 is announced as 508.
  const uint16_t mtu = session->comm != nullptr ? session->comm->mtu : 0u;
  if (!dax_buffer_create_session(
      &session->info, &mb, static_cast<uint16_t>(mtu > kMtuReserve ? mtu - kMtuReserve : 0u)))
  {
    // Cannot happen: `message` is sized for the header and the submessage.
    return false;
  }
  // The submessage was written behind a gap of the header's length, and the header now fills that
  // gap. Creation needs its own stamp because the session id in this header is masked.
  dax_stamp_create_session_header(&session->info, message);

  const bool answered = wait_session_status(
    *session, message, marl_buffer_length(&mb), retries);
  const bool created = answered && session->info.last_requested_status == DAX_STATUS_SUCCESS;
  if (created) {
    // Messages taken in while waiting may have moved the streams, so they are reset again to start
    // the new session from their initial state.
    dax_reset_stream_storage(&session->streams);
  }
  return created;
}

bool dax_create_session(dax_session_t * session)
{
  return dax_create_session_retries(session, DAX_SESSION_REQUEST_ATTEMPTS);
}

bool dax_delete_session_retries(dax_session_t * session, size_t retries)
{
  uint8_t message[kDeleteSessionMessageSize];
  marl_buffer_t mb;
  marl_init_buffer_origin_offset(
    &mb, message, sizeof(message), 0u, dax_session_header_offset(&session->info));
  if (!dax_buffer_delete_session(&session->info, &mb)) {
    // Cannot happen: `message` is sized for the header and the submessage.
    return false;
  }
  dax_stamp_session_header(&session->info, 0u, 0u, message);

  const bool answered = wait_session_status(
    *session, message, marl_buffer_length(&mb), retries);
  return answered && session->info.last_requested_status == DAX_STATUS_SUCCESS;
}

bool dax_delete_session(dax_session_t * session)
{
  return dax_delete_session_retries(session, DAX_SESSION_REQUEST_ATTEMPTS);
}

void dax_flash_output_streams(dax_session_t * session)
{
  dax_stream_storage_t & streams = session->streams;
  uint8_t * buffer = nullptr;
  size_t length = 0u;
  uint16_t seq_num = 0u;
  // A best-effort stream yields at most one buffer per flush, while the reliable loop below drains
  // a stream until it has nothing more to send for now.
  for (uint8_t i = 0u; i < streams.output_best_effort_size; ++i) {
    dax_output_best_effort_stream_t & stream = streams.output_best_effort[i];
    if (dax_prepare_best_effort_buffer_to_send(&stream, &buffer, &length, &seq_num)) {
      const uint8_t raw = dax_stream_id(i, DAX_STREAM_KIND_BEST_EFFORT, DAX_STREAM_DIR_OUT).raw;
      dax_stamp_session_header(&session->info, raw, seq_num, buffer);
      (void)send(*session, buffer, length);
    }
  }
  for (uint8_t i = 0u; i < streams.output_reliable_size; ++i) {
    dax_output_reliable_stream_t & stream = streams.output_reliable[i];
    const uint8_t raw = dax_stream_id(i, DAX_STREAM_KIND_RELIABLE, DAX_STREAM_DIR_OUT).raw;
    while (dax_prepare_next_reliable_buffer_to_send(&stream, &buffer, &length, &seq_num)) {
      dax_stamp_session_header(&session->info, raw, seq_num, buffer);
      (void)send(*session, buffer, length);
    }
  }
}

// The time-out starts anew with each message, so this returns once `timeout` ms pass in silence;
// steady traffic can hold it far longer. dax_run_session_timeout() bounds the listening as a whole
// instead.
bool dax_run_session_time(dax_session_t * session, int32_t timeout)
{
  dax_flash_output_streams(session);
  while (listen_message_reliably(*session, timeout)) {
  }
  return dax_output_streams_confirmed(&session->streams);
}

bool dax_run_session_timeout(dax_session_t * session, int32_t timeout)
{
  dax_flash_output_streams(session);
  listen_until(*session, timeout, never_done);
  return dax_output_streams_confirmed(&session->streams);
}

bool dax_run_session_until_data(dax_session_t * session, int32_t timeout)
{
  dax_flash_output_streams(session);
  const int64_t start = dax_millis();
  // Cleared before listening, so data from an earlier run cannot end this one. While it stays
  // false, the loop goes on with the time left.
  session->on_data_flag = false;
  int32_t remaining = timeout;
  do {
    (void)listen_message_reliably(*session, remaining);
    if (session->on_data_flag) {
      return true;
    }
    remaining = remaining_since(start, timeout);
  } while (remaining > 0);
  return false;
}

bool dax_run_session_until_timeout(dax_session_t * session, int32_t timeout)
{
  dax_flash_output_streams(session);
  return listen_message_reliably(*session, timeout);
}

bool dax_run_session_until_confirm_delivery(dax_session_t * session, int32_t timeout)
{
  dax_flash_output_streams(session);
  // A negative time-out does not wait here: the flush is done and the present state reported.
  // Otherwise confirmed streams return without a listen, and `>= 0` below still gives a time-out
  // of 0 its chance to listen.
  if (timeout >= 0) {
    const int64_t start = dax_millis();
    int32_t remaining = timeout;
    while (!dax_output_streams_confirmed(&session->streams) && remaining >= 0) {
      (void)listen_message_reliably(*session, remaining);
      remaining = remaining_since(start, timeout);
    }
  }
  return dax_output_streams_confirmed(&session->streams);
}

bool dax_run_session_until_oldest_confirmed(
  dax_session_t * session, dax_stream_id_t stream_id, int32_t timeout)
{
  dax_flash_output_streams(session);
  const dax_output_reliable_stream_t * stream =
    stream_id.type == DAX_STREAM_KIND_RELIABLE && stream_id.direction == DAX_STREAM_DIR_OUT ?
    dax_get_output_reliable_stream(&session->streams, stream_id.index) : nullptr;
  if (stream == nullptr) {
    return false;
  }
  // Whatever the agent confirms beyond this frees the oldest slot in flight.
  const uint16_t confirmed_before = stream->last_acknowledged;
  const auto confirmed_more = [stream, confirmed_before] {
      return dax_is_output_up_to_date(stream) ||
             dax_seq_num_cmp(stream->last_acknowledged, confirmed_before) > 0;
    };
  if (timeout >= 0) {
    const int64_t start = dax_millis();
    int32_t remaining = timeout;
    bool asked = false;
    while (!confirmed_more() && remaining >= 0) {
      // With a time-out of 100 the first pass waits 1 ms. If nothing more is confirmed by then,
      // the next pass sends one HEARTBEAT and waits the remaining 99. `asked` limits that to one
      // per call; with a time-out of 0 the loop ends before the question is due.
      const int32_t waited = timeout - remaining;
      if (!asked && waited >= kAskForAcknowledgementAfterMs) {
        send_heartbeat(
          *session, *stream,
          dax_stream_id(stream_id.index, DAX_STREAM_KIND_RELIABLE, DAX_STREAM_DIR_OUT).raw);
        asked = true;
      }
      const int32_t wait =
        asked ? remaining : std::min(remaining, kAskForAcknowledgementAfterMs - waited);
      (void)listen_message_reliably(*session, wait);
      remaining = remaining_since(start, timeout);
    }
  }
  return confirmed_more();
}

bool dax_run_session_until_all_status(
  dax_session_t * session, int32_t timeout, const uint16_t * request_list, uint8_t * status_list,
  size_t list_size)
{
  dax_flash_output_streams(session);
  install_status_wait(*session, request_list, status_list, list_size);
  listen_until(*session, timeout, [](const dax_session_t & s) {return !any_request_pending(s);});
  remove_status_wait(*session);

  bool all_succeeded = true;
  for (size_t i = 0u; i < list_size; ++i) {
    // An unanswered entry is still pending and so fails too. With ids 10 and 0, the wait ends when
    // 10 is answered, yet the result is false.
    if (status_list[i] != DAX_STATUS_SUCCESS && status_list[i] != DAX_STATUS_SUCCESS_MATCHED) {
      all_succeeded = false;
    }
  }
  return all_succeeded;
}

bool dax_run_session_until_one_status(
  dax_session_t * session, int32_t timeout, const uint16_t * request_list, uint8_t * status_list,
  size_t list_size)
{
  dax_flash_output_streams(session);
  install_status_wait(*session, request_list, status_list, list_size);
  const int64_t start = dax_millis();
  int32_t remaining = timeout;
  bool done = false;
  do {
    (void)listen_message_reliably(*session, remaining);
    // Done means answered, not successful: a refusal counts, and so does an id of 0, which ends
    // the wait after the first listen. The caller must read `status_list` for the outcome.
    done = any_request_done(*session);
    remaining = remaining_since(start, timeout);
  } while (!done && remaining > 0);
  remove_status_wait(*session);
  return done;
}

bool dax_sync_session(dax_session_t * session, int32_t timeout)
{
  send_timestamp(*session, dax_nanos());
  session->synchronized = false;
  listen_until(*session, timeout, [](const dax_session_t & s) {return s.synchronized;});
  return session->synchronized;
}

bool dax_run_session_until_pong(dax_session_t * session, int32_t timeout)
{
  dax_flash_output_streams(session);
  // A change from DAX_NO_PONG to whatever value ends the wait, but the result is true for
  // DAX_PONG_IN_SESSION alone, so another pong gives false without using up the time-out.
  session->on_pong_flag = DAX_NO_PONG;
  listen_until(
    *session, timeout, [](const dax_session_t & s) {return s.on_pong_flag != DAX_NO_PONG;});
  return session->on_pong_flag == DAX_PONG_IN_SESSION;
}

}  // extern "C"
