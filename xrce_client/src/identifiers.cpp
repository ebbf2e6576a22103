// Stream ids, 16-bit sequence numbers and object ids.

#include "daxwire_client/xrce_protocol.h"

namespace
{
// Converts stream ids and object ids between their fields and their raw bytes, and does sequence
// number arithmetic on a circle of 65536. The functions keep no state. A raw stream byte of 0
// means no stream, 1 to 127 best effort and 128 to 255 reliable, so both directions of the
// conversion must agree on these ranges.
constexpr uint8_t kReliableBase = 0x80u;
constexpr uint32_t kSeqNumRange = 0x10000u;
constexpr uint16_t kSeqNumHalf = 0x8000u;
}  // namespace

extern "C" {

dax_stream_id_t dax_stream_id(uint8_t index, uint8_t type, uint8_t direction)
{
  dax_stream_id_t stream_id{};
  stream_id.index = index;
  stream_id.type = type;
  stream_id.direction = direction;
  switch (type) {
    case DAX_STREAM_KIND_NONE: stream_id.raw = 0u; break;
    // The index must stay below 128 here, and below 127 for best effort, or the byte leaves its
    // range. Reliable index 2 gives 0x82; best-effort index 0 gives 1, because 0 is taken.
    case DAX_STREAM_KIND_RELIABLE: stream_id.raw = static_cast<uint8_t>(index + kReliableBase); break;
    default: stream_id.raw = static_cast<uint8_t>(index + 1u); break;
  }
  return stream_id;
}

dax_stream_id_t dax_stream_id_from_raw(uint8_t stream_id_raw, uint8_t direction)
{
  dax_stream_id_t stream_id{};
  stream_id.raw = stream_id_raw;
  stream_id.direction = direction;
  if (stream_id_raw == 0u) {
    stream_id.index = 0u;
    stream_id.type = DAX_STREAM_KIND_NONE;
  } else if ((stream_id_raw & kReliableBase) != 0u) {
    stream_id.index = static_cast<uint8_t>(stream_id_raw - kReliableBase);
    stream_id.type = DAX_STREAM_KIND_RELIABLE;
  } else {
    stream_id.index = static_cast<uint8_t>(stream_id_raw - 1u);
    stream_id.type = DAX_STREAM_KIND_BEST_EFFORT;
  }
  return stream_id;
}

dax_seq_num_t dax_seq_num_add(dax_seq_num_t a, dax_seq_num_t b)
{
  return static_cast<dax_seq_num_t>((a + b) % kSeqNumRange);
}

dax_seq_num_t dax_seq_num_sub(dax_seq_num_t a, dax_seq_num_t b)
{
  // Adding the range first keeps the difference from going below zero: 2 minus 5 gives 65533.
  return static_cast<dax_seq_num_t>((kSeqNumRange + a - b) % kSeqNumRange);
}

int dax_seq_num_cmp(dax_seq_num_t a, dax_seq_num_t b)
{
  if (a == b) {
    return 0;
  }
  // Half the number circle ahead counts as greater; at exactly half way the
  // first argument wins.
  if (a > b) {
    return (a - b) <= kSeqNumHalf ? 1 : -1;
  }
  // A large gap means the numbers wrapped: for a = 1 and b = 65535 the gap is 65534, so a counts
  // as the later one.
  return (b - a) <= kSeqNumHalf - 1 ? -1 : 1;
}

dax_object_id_t dax_object_id(uint16_t id, uint8_t type)
{
  dax_object_id_t object_id{};
  object_id.id = id;
  object_id.type = type;
  return object_id;
}

dax_object_id_t dax_object_id_from_raw(const uint8_t * raw)
{
  return dax_object_id(
    static_cast<uint16_t>((raw[0] << 4) | (raw[1] >> 4)), static_cast<uint8_t>(raw[1] & 0x0Fu));
}

void dax_object_id_to_raw(dax_object_id_t object_id, uint8_t * raw)
{
  // Only the low 12 bits of the id travel: id 0x123 with type 5 becomes 0x12, 0x35.
  raw[0] = static_cast<uint8_t>((object_id.id >> 4) & 0xFFu);
  raw[1] = static_cast<uint8_t>(((object_id.id & 0x0Fu) << 4) | (object_id.type & 0x0Fu));
}

}  // extern "C"
