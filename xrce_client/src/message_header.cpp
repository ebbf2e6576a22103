// Message and submessage headers.

#include <marl/marl.h>

#include "daxwire_client/xrce_protocol.h"

namespace
{
// Writes and reads the header of a message and the headers of the submessages inside it. Sequence
// numbers and lengths are little-endian regardless of the payload's byte order. The low flag bit
// carries that order: it is set on writing, and on reading it is turned into the buffer's
// endianness before the payload is read.
constexpr uint8_t kLittleEndianFlag = 0x01u;
constexpr size_t kSubmessageAlignment = 4u;

// Decides whether the header is 4 bytes or, with the client key, 8. Writer and reader both ask it,
// so they agree on where the first submessage starts.
bool carries_client_key(uint8_t session_id)
{
  return session_id < DAX_SESSION_ID_WITHOUT_CLIENT_KEY;
}
}  // namespace

extern "C" {

bool dax_serialize_message_header(
  marl_buffer_t * buffer, uint8_t session_id, uint8_t stream_id_raw, uint16_t seq_num,
  const uint8_t * key)
{
  // The sequence number is little-endian whatever the payload's byte order.
  if (!marl_serialize_uint8_t(buffer, session_id) ||
    !marl_serialize_uint8_t(buffer, stream_id_raw) ||
    !marl_serialize_endian_uint16_t(buffer, MARL_LITTLE_ENDIANNESS, seq_num))
  {
    return false;
  }
  return !carries_client_key(session_id) || marl_serialize_array_uint8_t(buffer, key, 4u);
}

bool dax_deserialize_message_header(
  marl_buffer_t * buffer, uint8_t * session_id, uint8_t * stream_id_raw, uint16_t * seq_num,
  uint8_t * key)
{
  if (!marl_deserialize_uint8_t(buffer, session_id) ||
    !marl_deserialize_uint8_t(buffer, stream_id_raw) ||
    !marl_deserialize_endian_uint16_t(buffer, MARL_LITTLE_ENDIANNESS, seq_num))
  {
    return false;
  }
  // The session id just read decides whether a key follows; without one, `key` is left untouched.
  return !carries_client_key(*session_id) || marl_deserialize_array_uint8_t(buffer, key, 4u);
}

bool dax_serialize_submessage_header(
  marl_buffer_t * buffer, uint8_t id, uint8_t flags, uint16_t length)
{
  return marl_serialize_uint8_t(buffer, id) && marl_serialize_uint8_t(buffer, flags) &&
         marl_serialize_endian_uint16_t(buffer, MARL_LITTLE_ENDIANNESS, length);
}

bool dax_deserialize_submessage_header(
  marl_buffer_t * buffer, uint8_t * id, uint8_t * flags, uint16_t * length)
{
  return marl_deserialize_uint8_t(buffer, id) && marl_deserialize_uint8_t(buffer, flags) &&
         marl_deserialize_endian_uint16_t(buffer, MARL_LITTLE_ENDIANNESS, length);
}

// A false result can come after the header has been written, when only the payload lacks room, so
// the buffer may have moved.
bool dax_buffer_submessage_header(
  marl_buffer_t * buffer, uint8_t submessage_id, uint16_t length, uint8_t flags)
{
  marl_align_to(buffer, kSubmessageAlignment);
  buffer->endianness = MARL_LITTLE_ENDIANNESS;
  // A header that could not be written is no room for the payload either.
  return dax_serialize_submessage_header(
           buffer, submessage_id, static_cast<uint8_t>(flags | kLittleEndianFlag), length) &&
         marl_buffer_remaining(buffer) >= length;
}

bool dax_read_submessage_header(
  marl_buffer_t * buffer, uint8_t * submessage_id, uint16_t * length, uint8_t * flags)
{
  marl_align_to(buffer, kSubmessageAlignment);
  // Fewer bytes than a header after the alignment means there is no further submessage to read.
  if (buffer->error || marl_buffer_remaining(buffer) < DAX_SUBHEADER_SIZE) {
    return false;
  }
  if (!dax_deserialize_submessage_header(buffer, submessage_id, flags, length)) {
    return false;
  }
  // Sets the byte order for the payload that follows, then hides the bit from the caller: flags
  // 0x03 give little-endian and 0x02.
  buffer->endianness =
    (*flags & kLittleEndianFlag) != 0u ? MARL_LITTLE_ENDIANNESS : MARL_BIG_ENDIANNESS;
  *flags = static_cast<uint8_t>(*flags & ~kLittleEndianFlag);
  return true;
}

uint8_t dax_submessage_padding(uint16_t length)
{
  const uint16_t rest = length % kSubmessageAlignment;
  // Length 6 leaves a rest of 2 and needs 2 bytes of padding; length 8 needs none.
  return rest == 0u ? 0u : static_cast<uint8_t>(kSubmessageAlignment - rest);
}

}  // extern "C"
