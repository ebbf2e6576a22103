// Building blocks of the agent's messages: byte vectors, submessage units
// written through the client's record serializers, message assembly and the
// walk over a received submessage list.

#ifndef DAXWIRE_AGENT__SRC__WIRE_HPP_
#define DAXWIRE_AGENT__SRC__WIRE_HPP_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <marl/marl.h>

#include "daxwire_client/xrce_protocol.h"
#include "daxwire_client/xrce_serialization.h"

namespace daxwire_agent_detail
{

using Bytes = std::vector<uint8_t>;
using Key = std::array<uint8_t, 4>;

constexpr uint8_t kLittleEndianFlag = 0x01u;
constexpr size_t kSubmessageHeaderSize = 4u;
// Largest message any transport carries, and the largest message body a
// reassembled fragment chain may grow to before it is dropped.
constexpr size_t kTransportMtu = 512u;
constexpr size_t kMaxReassembly = 64u * 1024u;

// Reply statuses of the agent (DDS-XRCE result codes).
constexpr uint8_t kStatusOk = 0x00u;
constexpr uint8_t kStatusOkMatched = 0x01u;
constexpr uint8_t kStatusErrMismatch = 0x81u;
constexpr uint8_t kStatusErrAlreadyExists = 0x82u;
constexpr uint8_t kStatusErrUnknownReference = 0x84u;
constexpr uint8_t kStatusErrInvalidData = 0x85u;
constexpr uint8_t kStatusErrIncompatible = 0x86u;
constexpr uint8_t kStatusErrResources = 0x87u;

// The object id of the client itself: DELETE of it ends the session.
constexpr uint16_t kClientObjectRaw = 0xFFFEu;

inline size_t align4(size_t n)
{
  return (n + 3u) & ~static_cast<size_t>(3u);
}

inline uint16_t raw_object(const ObjectId & id)
{
  return static_cast<uint16_t>((id.data[0] << 8) | id.data[1]);
}

inline ObjectId object_from_raw(uint16_t raw)
{
  ObjectId id;
  id.data[0] = static_cast<uint8_t>(raw >> 8);
  id.data[1] = static_cast<uint8_t>(raw & 0xFFu);
  return id;
}

inline uint16_t request_number(const RequestId & id)
{
  return static_cast<uint16_t>((id.data[0] << 8) | id.data[1]);
}

// A submessage ready to go into a message: its 4-byte header and payload.
// `alone` marks a FRAGMENT, which a receiver recognises only as the first
// submessage of a message, so it never shares one.
struct Unit
{
  Bytes bytes;
  bool alone = false;
};

// Serializes a payload record (little-endian, alignment counted from the
// payload's start, which is 4-aligned in every message) behind a submessage
// header. An empty unit when the record does not fit a message.
template<typename Record>
Unit make_unit(
  uint8_t id, uint8_t flags, const Record & record, bool (* write)(marl_buffer_t *, const Record *))
{
  std::array<uint8_t, kTransportMtu> scratch{};
  marl_buffer_t mb;
  marl_init_buffer(&mb, scratch.data(), scratch.size());
  Unit unit;
  if (!write(&mb, &record)) {
    return unit;
  }
  const size_t length = marl_buffer_length(&mb);
  unit.bytes.assign(kSubmessageHeaderSize + length, 0u);
  unit.bytes[0] = id;
  unit.bytes[1] = static_cast<uint8_t>(flags | kLittleEndianFlag);
  unit.bytes[2] = static_cast<uint8_t>(length & 0xFFu);
  unit.bytes[3] = static_cast<uint8_t>(length >> 8);
  std::copy(scratch.begin(), scratch.begin() + static_cast<long>(length), unit.bytes.begin() + kSubmessageHeaderSize);
  return unit;
}

// A submessage whose payload is given as bytes.
Unit raw_unit(uint8_t id, uint8_t flags, const Bytes & payload);

// Message header: session id, stream id, sequence number (little-endian),
// and the client key when the session id is below 0x80.
Bytes message_header(uint8_t session_id, const Key & key, uint8_t stream_raw, uint16_t seq);
size_t header_size(uint8_t session_id);

// The key as 8 hexadecimal digits, for the agent's report lines.
std::string key_text(const Key & key);

// Appends a unit at the next 4-aligned position of a message.
void append_unit(Bytes & message, const Unit & unit);

// One submessage of a received list.
struct Submessage
{
  uint8_t id;
  uint8_t flags;           // bit 0 (byte order) included
  const uint8_t * payload;
  uint16_t length;
  size_t payload_position; // stream position of the payload's first byte
};

// Walks the submessages of `bytes`, whose first byte is at stream position
// `origin`: each header starts at a 4-aligned stream position; the walk stops
// at fewer than 4 remaining bytes or a length running past the end.
template<typename Visit>
void for_each_submessage(const uint8_t * bytes, size_t size, size_t origin, Visit && visit)
{
  size_t pos = 0;
  while (true) {
    pos = align4(origin + pos) - origin;
    if (pos > size || size - pos < kSubmessageHeaderSize) {
      return;
    }
    Submessage sub;
    sub.id = bytes[pos];
    sub.flags = bytes[pos + 1];
    sub.length = static_cast<uint16_t>(bytes[pos + 2] | (bytes[pos + 3] << 8));
    pos += kSubmessageHeaderSize;
    if (sub.length > size - pos) {
      return;
    }
    sub.payload = bytes + pos;
    sub.payload_position = origin + pos;
    if (!visit(sub)) {
      return;
    }
    pos += sub.length;
  }
}

// A read-only CDR buffer over a submessage's payload, in its byte order,
// with alignment counted as in the message.
inline void payload_buffer(marl_buffer_t * mb, const Submessage & sub)
{
  marl_init_buffer_origin_offset_endian(
    mb, const_cast<uint8_t *>(sub.payload), sub.length, sub.payload_position, 0,
    (sub.flags & kLittleEndianFlag) != 0u ? MARL_LITTLE_ENDIANNESS : MARL_BIG_ENDIANNESS);
}

// Reads a submessage's payload with its record's reader; false when the
// payload does not hold a whole record.
template<typename Payload>
bool read_payload(const Submessage & sub, Payload * payload, bool (* read)(marl_buffer_t *, Payload *))
{
  marl_buffer_t mb;
  payload_buffer(&mb, sub);
  return read(&mb, payload);
}

}  // namespace daxwire_agent_detail

#endif  // DAXWIRE_AGENT__SRC__WIRE_HPP_
