// What the request writers need to know about the session's output streams:
// the geometry of a reliable stream's slots, and the end of a fragment chain
// that an abandoned fragmented write still owes the agent.

#ifndef DAXWIRE_CLIENT__SRC__ENTITIES__OUTPUT_SLOTS_HPP_
#define DAXWIRE_CLIENT__SRC__ENTITIES__OUTPUT_SLOTS_HPP_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <marl/buffer.h>

#include "daxwire_client/session.h"
#include "daxwire_client/xrce_protocol.h"

namespace daxwire_client_detail::entities
{

// Largest submessage payload: its length travels in 16 bits.
constexpr size_t kMaxSubmessagePayload = 0xFFFFu;

// A WRITE_DATA's submessage header and request record, ahead of its data.
constexpr size_t kWriteDataHeadSize = DAX_SUBHEADER_SIZE + DAX_REQUEST_RECORD_SIZE;

// Writes a submessage header at `at`, in place: id, flags as they are, and
// the payload length little-endian (at most kMaxSubmessagePayload).
inline void put_submessage_header(uint8_t * at, uint8_t id, uint8_t flags, size_t length)
{
  at[0] = id;
  at[1] = flags;
  at[2] = static_cast<uint8_t>(length & 0xFFu);
  at[3] = static_cast<uint8_t>((length >> 8) & 0xFFu);
}

// fragmented_remaining of a session whose abandoned fragment chain has been
// partly sent and still needs its closing fragment.
constexpr size_t kChainEndOwed = static_cast<size_t>(-1);

// One reliable output stream's slots: a used length (machine order), then the
// slot's data, whose first `offset` bytes are kept for the message header.
struct Slots
{
  dax_output_reliable_stream_t * stream = nullptr;
  size_t slot_size = 0u;           // 0: the stream cannot carry fragments
  size_t capacity = 0u;            // data bytes of a slot
  size_t fragment_capacity = 0u;   // payload bytes of one FRAGMENT

  explicit Slots(dax_output_reliable_stream_t * s);

  bool usable() const {return slot_size != 0u;}
  uint8_t * slot(uint16_t seq_num) const;
  static uint32_t used(const uint8_t * slot);
  static void set_used(uint8_t * slot, size_t length);
  uint8_t * header_room_end(uint16_t seq_num) const;  // where a fragment's header goes
  bool is_empty(uint16_t seq_num) const;
  // Empty and inside the window the acknowledgements allow.
  bool can_take(uint16_t seq_num) const;
  // Writes a FRAGMENT submessage header at the start of slot `seq_num`'s data
  // and gives the slot its used length.
  void put_fragment(uint16_t seq_num, uint8_t flags, size_t length) const;
};

// The reliable output stream that `stream_id` names, or null.
dax_output_reliable_stream_t * reliable_output(dax_session_t * session, dax_stream_id_t stream_id);

// Places the closing fragment that the session owes on `stream_id`, if any.
// False while it is owed and cannot be placed yet: nothing else may then be
// written into that stream before it.
bool settle_owed_chain_end(dax_session_t * session, dax_stream_id_t stream_id);

// Reserves a submessage of `length` payload bytes (header written, `mb` at the
// payload) after settling an owed chain end. False when it does not fit.
bool reserve_submessage(
  dax_session_t * session, dax_stream_id_t stream_id, size_t length, marl_buffer_t * mb,
  uint8_t submessage_id, uint8_t flags);

// Makes the byte at `mb`'s cursor stream position 0, so that what follows is
// aligned from its own start, without losing the block that a full-buffer
// callback finds its way from.
void restart_alignment_at_cursor(marl_buffer_t * mb);

}  // namespace daxwire_client_detail::entities

#endif  // DAXWIRE_CLIENT__SRC__ENTITIES__OUTPUT_SLOTS_HPP_
