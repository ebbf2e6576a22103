// History slots shared by the reliable streams: a 4-byte used length (machine
// order) followed by the slot's data. Callers check the stream's shape
// (slot_size() not 0) before they touch a slot.

#ifndef DAXWIRE_CLIENT__SRC__STREAM__SLOTS_HPP_
#define DAXWIRE_CLIENT__SRC__STREAM__SLOTS_HPP_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "daxwire_client/stream.h"

namespace daxwire_client_detail::slots
{

// Smallest slot data that any reliable stream accepts: a FRAGMENT header and
// at least one byte after the header room.
constexpr size_t kFragmentHeaderSize = DAX_SUBHEADER_SIZE;

constexpr bool is_power_of_two(uint16_t value) {return value != 0u && (value & (value - 1u)) == 0u;}

// Slot size of a buffer, or 0 when the buffer cannot form its slots: the slot
// of a sequence number is s mod history, which stays unique across the wrap of
// 16-bit numbers only when history divides 65536.
inline size_t slot_size(const uint8_t * buffer, size_t size, uint16_t history)
{
  if (buffer == nullptr || !is_power_of_two(history)) {
    return 0u;
  }
  return size / history;
}

inline uint8_t * slot_at(uint8_t * buffer, size_t slot_size, uint16_t history, uint16_t seq_num)
{
  return buffer + static_cast<size_t>(seq_num % history) * slot_size;
}

inline uint32_t used_length(const uint8_t * slot)
{
  uint32_t length = 0u;
  std::memcpy(&length, slot, sizeof(length));
  return length;
}

inline void set_used_length(uint8_t * slot, size_t length)
{
  const uint32_t value = static_cast<uint32_t>(length);
  std::memcpy(slot, &value, sizeof(value));
}

inline uint8_t * slot_data(uint8_t * slot) {return slot + DAX_SLOT_LENGTH_SIZE;}

inline void write_fragment_header(uint8_t * at, uint8_t flags, size_t length)
{
  // Submessage header: id, flags, then the length little-endian.
  at[0] = static_cast<uint8_t>(DAX_SUBMSG_ID_FRAGMENT);
  at[1] = flags;
  at[2] = static_cast<uint8_t>(length & 0xFFu);
  at[3] = static_cast<uint8_t>((length >> 8) & 0xFFu);
}

inline bool is_newer(uint16_t a, uint16_t b) {return dax_seq_num_cmp(a, b) > 0;}

}  // namespace daxwire_client_detail::slots

#endif  // DAXWIRE_CLIENT__SRC__STREAM__SLOTS_HPP_
