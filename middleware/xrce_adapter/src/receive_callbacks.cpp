// Receive callbacks. Statuses are awaited by the session's own status wait,
// so on_status has nothing to do. Payloads are left unread in the stream
// until the sample buffers take them.

#include "receive_callbacks.hpp"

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
  (void)session;
  (void)object_id;
  (void)request_id;
  (void)stream_id;
  (void)mb;
  (void)length;
  (void)args;
}

void on_request(
  dax_session_t * session, dax_object_id_t object_id, uint16_t request_id,
  SampleIdentity * sample_id, marl_buffer_t * mb, uint16_t length, void * args)
{
  (void)session;
  (void)object_id;
  (void)request_id;
  (void)sample_id;
  (void)mb;
  (void)length;
  (void)args;
}

void on_reply(
  dax_session_t * session, dax_object_id_t object_id, uint16_t request_id, uint16_t reply_id,
  marl_buffer_t * mb, uint16_t length, void * args)
{
  (void)session;
  (void)object_id;
  (void)request_id;
  (void)reply_id;
  (void)mb;
  (void)length;
  (void)args;
}
