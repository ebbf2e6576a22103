// Session set-up: identity, callbacks, streams, reserving submessages in an
// output stream, and the agent's time.

#include "daxwire_client/time.h"

#include "session_internal.hpp"

namespace daxwire_client_detail::session
{

// `message` must point at a submessage header: byte 0 is its id and byte 1 its flags. Reliable
// input streams get this function as a callback, through which they can tell fragments, and the
// last one of a chain, from whole messages.
uint8_t fragmentation_info(const uint8_t * message)
{
  if (message[0] != DAX_SUBMSG_ID_FRAGMENT) {
    return DAX_NO_FRAGMENT;
  }
  return (message[1] & DAX_FLAG_LAST_FRAGMENT) != 0u ? DAX_LAST_FRAGMENT : DAX_INTERMEDIATE_FRAGMENT;
}

// A session without a transport, or a transport without a send function, gives false rather than a
// call through null.
bool send(dax_session_t & session, const uint8_t * buffer, size_t length)
{
  dax_link_t * comm = session.comm;
  return comm != nullptr && comm->send_msg != nullptr && comm->send_msg(comm->instance, buffer, length);
}

bool receive(dax_session_t & session, uint8_t ** buffer, size_t * length, int32_t timeout)
{
  dax_link_t * comm = session.comm;
  return comm != nullptr && comm->recv_msg != nullptr &&
         comm->recv_msg(comm->instance, buffer, length, timeout);
}

}  // namespace daxwire_client_detail::session

extern "C" {

// Sets the session up in memory and sends nothing. It must come before streams are created,
// because their header room depends on the session id set here. `comm` is kept as a pointer and
// has to outlive the session's use of it.
void dax_init_session(dax_session_t * session, dax_link_t * comm, uint32_t key)
{
  session->comm = comm;
  session->request_list = nullptr;
  session->status_list = nullptr;
  session->request_status_list_size = 0u;
  session->on_status = nullptr;
  session->on_status_args = nullptr;
  session->on_topic = nullptr;
  session->on_topic_args = nullptr;
  session->on_time = nullptr;
  session->on_time_args = nullptr;
  session->time_offset = 0;
  session->synchronized = false;
  session->on_request = nullptr;
  session->on_request_args = nullptr;
  session->on_reply = nullptr;
  session->on_reply_args = nullptr;
  session->on_data_flag = false;
  session->on_pong_flag = DAX_NO_PONG;
  session->on_flush = nullptr;
  session->on_flush_args = nullptr;
  session->fragmented_stream_id = dax_stream_id(0u, DAX_STREAM_KIND_NONE, DAX_STREAM_DIR_OUT);
  session->fragmented_remaining = 0u;
  session->on_lost_data = nullptr;
  session->on_lost_data_args = nullptr;
  session->keep_possible = false;
  session->keep_requested = false;
  dax_init_session_info(&session->info, DAX_DEFAULT_SESSION_ID, key);
  dax_init_stream_storage(&session->streams);
}

// The session keeps `args` as a bare pointer next to the callback, so what it points at must live
// as long as the callback may use it; the other setters work alike.
void dax_set_status_callback(dax_session_t * session, dax_status_callback_t callback, void * args)
{
  session->on_status = callback;
  session->on_status_args = args;
}

void dax_set_topic_callback(dax_session_t * session, dax_topic_callback_t callback, void * args)
{
  session->on_topic = callback;
  session->on_topic_args = args;
}

void dax_set_time_callback(dax_session_t * session, dax_time_callback_t callback, void * args)
{
  session->on_time = callback;
  session->on_time_args = args;
}

void dax_set_request_callback(dax_session_t * session, dax_request_callback_t callback, void * args)
{
  session->on_request = callback;
  session->on_request_args = args;
}

void dax_set_reply_callback(dax_session_t * session, dax_reply_callback_t callback, void * args)
{
  session->on_reply = callback;
  session->on_reply_args = args;
}

void dax_set_lost_data_callback(
  dax_session_t * session, dax_lost_data_callback_t callback, void * args)
{
  session->on_lost_data = callback;
  session->on_lost_data_args = args;
}

bool dax_keep_data(dax_session_t * session)
{
  // Refused unless the session has marked keeping as possible. Success just raises a flag; input
  // that is then held is offered again through resume_held_input() in the listen step.
  if (session == nullptr || !session->keep_possible) {
    return false;
  }
  session->keep_requested = true;
  return true;
}

// `buffer` stays the caller's memory and must live as long as the stream is used. The header
// offset keeps its start free, so dax_flash_output_streams() can stamp the header in place.
dax_stream_id_t dax_create_output_best_effort_stream(
  dax_session_t * session, uint8_t * buffer, size_t size)
{
  return dax_add_output_best_effort_buffer(
    &session->streams, buffer, size, dax_session_header_offset(&session->info));
}

dax_stream_id_t dax_create_output_reliable_stream(
  dax_session_t * session, uint8_t * buffer, size_t size, uint16_t history)
{
  return dax_add_output_reliable_buffer(
    &session->streams, buffer, size, history, dax_session_header_offset(&session->info));
}

dax_stream_id_t dax_create_input_best_effort_stream(dax_session_t * session)
{
  return dax_add_input_best_effort_buffer(&session->streams);
}

dax_stream_id_t dax_create_input_reliable_stream(
  dax_session_t * session, uint8_t * buffer, size_t size, uint16_t history)
{
  return dax_add_input_reliable_buffer(
    &session->streams, buffer, size, history, daxwire_client_detail::session::fragmentation_info);
}

bool dax_prepare_stream_to_write_submessage(
  dax_session_t * session, dax_stream_id_t stream_id, uint16_t length, marl_buffer_t * mb,
  uint8_t submessage_id, uint8_t flags)
{
  // For a length of 5 that is 5 bytes, 3 of padding to the next multiple of 4 and the 4-byte
  // submessage header, 12 in all. The sum is made in size_t because a length near 65535 would not
  // fit 16 bits with the extra bytes.
  const size_t reserved = static_cast<size_t>(length) + dax_submessage_padding(length) + DAX_SUBHEADER_SIZE;
  // Stays false for other stream kinds, an unknown index and a stream without room; the caller
  // must not write to `mb` then.
  bool available = false;
  if (stream_id.type == DAX_STREAM_KIND_BEST_EFFORT) {
    dax_output_best_effort_stream_t * stream =
      dax_get_output_best_effort_stream(&session->streams, stream_id.index);
    available = stream != nullptr && dax_prepare_best_effort_buffer_to_write(stream, reserved, mb);
  } else if (stream_id.type == DAX_STREAM_KIND_RELIABLE) {
    dax_output_reliable_stream_t * stream =
      dax_get_output_reliable_stream(&session->streams, stream_id.index);
    available = stream != nullptr && dax_prepare_reliable_buffer_to_write(stream, reserved, mb);
  }
  if (available && !dax_buffer_submessage_header(mb, submessage_id, length, flags)) {
    // No failure: the reservation holds the header and `length` bytes, but
    // when it runs over several fragments the first one holds fewer than
    // `length`. A header that could not be written at all stays in `mb`'s
    // error flag, where the caller's writes meet it.
  }
  return available;
}

int64_t dax_epoch_nanos(const dax_session_t * session)
{
  // The offset counts how far the local clock is ahead, hence the subtraction: a local 5000 with
  // an offset of 2000 gives 3000.
  return dax_nanos() - session->time_offset;
}

int64_t dax_epoch_millis(const dax_session_t * session)
{
  // Subtracts in nanoseconds before dividing, so the offset keeps its full precision; a difference
  // of 2999999 ns gives 2 ms.
  return (dax_nanos() - session->time_offset) / 1000000;
}

}  // extern "C"
