// Until the read-access unit is linked, DATA payloads have no reader: the
// session moves past them by their length. The reader of that unit is a
// strong definition and takes this one's place.

#include "session_internal.hpp"

extern "C" __attribute__((weak)) void read_submessage_format(
  dax_session_t * session, marl_buffer_t * mb, uint16_t length, uint8_t format,
  dax_stream_id_t stream_id, dax_object_id_t object_id, uint16_t request_id)
{
  (void)session;
  (void)mb;
  (void)length;
  (void)format;
  (void)stream_id;
  (void)object_id;
  (void)request_id;
}
