// Message assembly.

#include "wire.hpp"

#include <algorithm>
#include <cstdio>

namespace daxwire_agent_detail
{

// Lays out outgoing messages as a header followed by submessages, each starting on a 4-byte
// boundary. raw_unit puts the id, flags and low-byte-first length before a payload, and
// append_unit places the finished unit in a message that message_header has begun.
Unit raw_unit(uint8_t id, uint8_t flags, const Bytes & payload)
{
  Unit unit;
  unit.bytes.assign(kSubmessageHeaderSize + payload.size(), 0u);
  unit.bytes[0] = id;
  unit.bytes[1] = static_cast<uint8_t>(flags | kLittleEndianFlag);
  unit.bytes[2] = static_cast<uint8_t>(payload.size() & 0xFFu);
  unit.bytes[3] = static_cast<uint8_t>((payload.size() >> 8) & 0xFFu);
  std::copy(payload.begin(), payload.end(), unit.bytes.begin() + kSubmessageHeaderSize);
  return unit;
}

size_t header_size(uint8_t session_id)
{
  // The longer form has four more bytes for the client key.
  return session_id < DAX_SESSION_ID_WITHOUT_CLIENT_KEY ? 8u : 4u;
}

Bytes message_header(uint8_t session_id, const Key & key, uint8_t stream_raw, uint16_t seq)
{
  Bytes header(header_size(session_id));
  marl_buffer_t mb;
  marl_init_buffer(&mb, header.data(), header.size());
  if (!dax_serialize_message_header(&mb, session_id, stream_raw, seq, key.data())) {
    // Cannot happen: the header was sized for this session id.
  }
  return header;
}

void append_unit(Bytes & message, const Unit & unit)
{
  // Padding goes in before the unit, so a 13-byte message grows to 16 first and nothing trails the
  // last unit.
  message.resize(align4(message.size()), 0u);
  message.insert(message.end(), unit.bytes.begin(), unit.bytes.end());
}

}  // namespace daxwire_agent_detail

namespace daxwire_agent_detail
{

std::string key_text(const Key & key)
{
  // Eight digits and the terminating null.
  char text[9];
  std::snprintf(text, sizeof(text), "%02x%02x%02x%02x", key[0], key[1], key[2], key[3]);
  return text;
}

}  // namespace daxwire_agent_detail
