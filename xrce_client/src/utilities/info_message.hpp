// The GET_INFO message that ping and discovery send, and the reading of the
// agent's INFO answer, shared by the ping and discovery sources.

#ifndef DAXWIRE_CLIENT__SRC__UTILITIES__INFO_MESSAGE_HPP_
#define DAXWIRE_CLIENT__SRC__UTILITIES__INFO_MESSAGE_HPP_

#include <cstddef>
#include <cstdint>

#include <marl/buffer.h>

namespace daxwire_client_detail::info
{

// Request ids and information masks of the two uses of GET_INFO.
constexpr uint16_t kPingRequestId = 0x000Au;
constexpr uint16_t kDiscoveryRequestId = 0x0009u;
constexpr uint32_t kActivityMask = 0x02u;
constexpr uint32_t kConfigurationAndActivityMask = 0x03u;
// A message of a client without a session.
constexpr uint8_t kNoSessionId = 0x80u;
// Message header + submessage header + GET_INFO payload, with the key.
constexpr size_t kMaxGetInfoMessageSize = 20u;

// Writes a GET_INFO message (stream 0, sequence number 0, `key` in the header
// only for a session id below 0x80) asking the agent for `mask`. True when
// header and payload fit.
bool write_get_info_message(
  marl_buffer_t * mb, uint8_t session_id, const uint8_t * key, uint16_t request_id,
  uint32_t mask);

// Reads an INFO payload of `length` bytes at the buffer's position and
// returns the pong flag it gives: 2 for an available agent with
// implementation status 0, 1 for one with another status, 0 for an agent
// that is not available or an activity that could not be read; `previous`
// when the answer carries no agent activity.
uint8_t read_info_pong(marl_buffer_t * mb, size_t length, uint8_t previous);
// The same for a buffer that holds just the INFO payload.
uint8_t read_info_payload_pong(marl_buffer_t * payload, uint8_t previous);

// Reads one submessage header at the buffer's position; true, with the
// payload's length, when it is an INFO whose payload lies within the buffer.
bool next_is_info(marl_buffer_t * mb, uint16_t * length);

}  // namespace daxwire_client_detail::info

#endif  // DAXWIRE_CLIENT__SRC__UTILITIES__INFO_MESSAGE_HPP_
