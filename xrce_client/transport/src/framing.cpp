#include "daxwire_client/framing.h"

#include <array>
#include <cstring>

#include "daxwire_client/time.h"

namespace
{

constexpr uint8_t kFlag = DAX_FRAMING_FLAG;
constexpr uint8_t kEscape = DAX_FRAMING_ESCAPE;
constexpr uint8_t kXor = DAX_FRAMING_XOR;
constexpr uint8_t kRingSize = DAX_FRAMING_BUFFER_SIZE;
constexpr uint16_t kCrcPolynomial = 0xA001;  // 0x8005, reflected
// Bytes asked for first when the ring is empty: a flag and four header bytes.
constexpr size_t kFirstRead = 5;

constexpr std::array<uint16_t, 256> make_crc_table()
{
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t value = static_cast<uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit) {
      value = (value & 1) != 0 ? static_cast<uint16_t>((value >> 1) ^ kCrcPolynomial)
                               : static_cast<uint16_t>(value >> 1);
    }
    table[i] = value;
  }
  return table;
}

constexpr std::array<uint16_t, 256> kCrcTable = make_crc_table();
static_assert(kCrcTable[1] == 0xC0C1 && kCrcTable[255] == 0x4040, "CRC-16/ARC table");

constexpr uint8_t ring_next(uint8_t index)
{
  return static_cast<uint8_t>((index + 1) % kRingSize);
}

bool ring_empty(const dax_frame_codec_t * codec) { return codec->read_head == codec->read_tail; }

enum class Octet
{
  kData,   // an unescaped byte is given
  kFlag,   // a frame starts here (the flag is consumed)
  kEmpty,  // the ring holds no complete byte
};

// The reader's view of the ring: like dax_get_next_octet, but tells a flag
// apart from an empty ring. An escape followed by a flag is a broken escape in
// front of a new frame: the flag wins.
Octet take_octet(dax_frame_codec_t * codec, uint8_t * octet)
{
  if (ring_empty(codec)) {
    return Octet::kEmpty;
  }
  const uint8_t first = codec->read_ring[codec->read_tail];
  if (first != kEscape) {
    codec->read_tail = ring_next(codec->read_tail);
    if (first == kFlag) {
      return Octet::kFlag;
    }
    *octet = first;
    return Octet::kData;
  }
  const uint8_t second_index = ring_next(codec->read_tail);
  if (second_index == codec->read_head) {
    return Octet::kEmpty;  // the escaped byte has not arrived yet
  }
  const uint8_t second = codec->read_ring[second_index];
  codec->read_tail = ring_next(second_index);
  if (second == kFlag) {
    return Octet::kFlag;
  }
  *octet = static_cast<uint8_t>(second ^ kXor);
  return Octet::kData;
}

// Raw bytes to ask for when the ring runs dry inside a state: what the rest of
// the frame needs at least, escapes not counted.
size_t refill_size(const dax_frame_codec_t * codec)
{
  switch (codec->frame_state) {
    case DAX_FRAME_SOURCE:
      return 4;
    case DAX_FRAME_DESTINATION:
      return 3;
    case DAX_FRAME_LENGTH_LOW:
      return 2;
    case DAX_FRAME_LENGTH_HIGH:
      return 1;
    case DAX_FRAME_PAYLOAD:
      return static_cast<size_t>(codec->message_length - codec->message_position) + 2;
    case DAX_FRAME_CRC_LOW:
      return 2;
    case DAX_FRAME_CRC_HIGH:
      return 1;
    case DAX_FRAME_SEEK_FLAG:
    default:
      return 0;
  }
}

// Appends a byte escaped; when it does not fit the buffer is written out first.
bool append_or_flush(
  dax_frame_codec_t * codec, dax_framing_write_fn_t write_fn, void * argument, uint8_t octet,
  uint8_t * error)
{
  if (dax_add_next_octet(codec, octet)) {
    return true;
  }
  return dax_framing_write_transport(codec, write_fn, argument, error) &&
         dax_add_next_octet(codec, octet);
}

int32_t subtract_clamped(int32_t timeout, int64_t elapsed)
{
  const int64_t left = static_cast<int64_t>(timeout) - elapsed;
  if (left <= 0) {
    return 0;
  }
  return left > timeout ? timeout : static_cast<int32_t>(left);
}

}  // namespace

extern "C" {

uint16_t dax_update_crc(uint16_t crc, uint8_t data)
{
  return static_cast<uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ data) & 0xFF]);
}

void dax_init_framing_io(dax_frame_codec_t * codec, uint8_t local_address)
{
  codec->local_address = local_address;
  codec->frame_state = DAX_FRAME_SEEK_FLAG;
  codec->read_head = 0;
  codec->read_tail = 0;
}

bool dax_get_next_octet(dax_frame_codec_t * codec, uint8_t * octet)
{
  if (ring_empty(codec)) {
    return false;
  }
  const uint8_t first = codec->read_ring[codec->read_tail];
  if (first != kEscape) {
    codec->read_tail = ring_next(codec->read_tail);
    *octet = first;
    return first != kFlag;
  }
  const uint8_t second_index = ring_next(codec->read_tail);
  if (second_index == codec->read_head) {
    return false;
  }
  const uint8_t second = codec->read_ring[second_index];
  codec->read_tail = ring_next(second_index);
  if (second == kFlag) {
    return false;
  }
  *octet = static_cast<uint8_t>(second ^ kXor);
  return true;
}

bool dax_add_next_octet(dax_frame_codec_t * codec, uint8_t octet)
{
  const bool escaped = octet == kFlag || octet == kEscape;
  const size_t needed = escaped ? 2 : 1;
  if (codec->write_position + needed > sizeof codec->write_buffer) {
    return false;
  }
  if (escaped) {
    codec->write_buffer[codec->write_position++] = kEscape;
    codec->write_buffer[codec->write_position++] = static_cast<uint8_t>(octet ^ kXor);
  } else {
    codec->write_buffer[codec->write_position++] = octet;
  }
  return true;
}

bool dax_framing_write_transport(
  dax_frame_codec_t * codec, dax_framing_write_fn_t write_fn, void * argument, uint8_t * error)
{
  size_t written = 0;
  const size_t pending = codec->write_position;
  while (written < pending) {
    uint8_t call_error = 0;
    const size_t count =
      write_fn(argument, codec->write_buffer + written, pending - written, &call_error);
    if (count == 0) {
      *error = call_error;
      break;
    }
    if (count > pending - written) {
      // A writer that claims more than it was given cannot be trusted with
      // the rest either.
      *error = 1;
      break;
    }
    written += count;
  }
  if (written != 0) {
    std::memmove(codec->write_buffer, codec->write_buffer + written, pending - written);
    codec->write_position = static_cast<uint8_t>(pending - written);
  }
  return written == pending;
}

uint16_t dax_write_framed_msg(
  dax_frame_codec_t * codec, dax_framing_write_fn_t write_fn, void * argument,
  const uint8_t * buffer, size_t length, uint8_t remote_address, uint8_t * error)
{
  if (length > 0xFFFF) {
    return 0;  // the frame's length field is 16 bits
  }
  codec->write_buffer[0] = kFlag;
  codec->write_position = 1;
  if (!dax_add_next_octet(codec, codec->local_address) ||
    !dax_add_next_octet(codec, remote_address) ||
    !dax_add_next_octet(codec, static_cast<uint8_t>(length & 0xFF)) ||
    !dax_add_next_octet(codec, static_cast<uint8_t>(length >> 8)))
  {
    // Cannot happen: the header (at most 9 escaped bytes) always fits the
    // empty buffer.
  }

  uint16_t crc = 0;
  for (size_t i = 0; i < length; ++i) {
    crc = dax_update_crc(crc, buffer[i]);
    if (!append_or_flush(codec, write_fn, argument, buffer[i], error)) {
      return 0;
    }
  }
  if (!append_or_flush(codec, write_fn, argument, static_cast<uint8_t>(crc & 0xFF), error) ||
      !append_or_flush(codec, write_fn, argument, static_cast<uint8_t>(crc >> 8), error) ||
      !dax_framing_write_transport(codec, write_fn, argument, error)) {
    return 0;
  }
  return static_cast<uint16_t>(length);
}

size_t dax_framing_read_transport(
  dax_frame_codec_t * codec, dax_framing_read_fn_t read_fn, void * argument, int32_t * timeout,
  uint8_t * error, size_t wanted)
{
  const int64_t start = dax_millis();
  if (ring_empty(codec)) {
    codec->read_head = 0;
    codec->read_tail = 0;
  }
  // Free space in at most two contiguous pieces: from the head to the end of
  // the ring, then from its start to one before the tail (head == tail must
  // keep meaning empty).
  const size_t head = codec->read_head;
  const size_t tail = codec->read_tail;
  size_t first_piece;
  size_t second_piece;
  if (head >= tail) {
    first_piece = kRingSize - head - (tail == 0 ? 1 : 0);
    second_piece = tail == 0 ? 0 : tail - 1;
  } else {
    first_piece = tail - head - 1;
    second_piece = 0;
  }

  size_t received = 0;
  const size_t first_ask = wanted < first_piece ? wanted : first_piece;
  if (first_ask != 0) {
    uint8_t call_error = 0;
    const size_t count =
      read_fn(argument, codec->read_ring + head, first_ask, *timeout, &call_error);
    *error = call_error;
    if (count > first_ask) {
      *error = 1;  // more than asked: the count cannot be trusted
    } else {
      received = count;
      const size_t rest = wanted - first_ask;
      if (count == first_ask && rest != 0 && second_piece != 0) {
        const size_t second_ask = rest < second_piece ? rest : second_piece;
        const size_t more = read_fn(argument, codec->read_ring, second_ask, 0, &call_error);
        if (more > second_ask) {
          *error = 1;
        } else {
          received += more;
        }
      }
    }
  }
  codec->read_head = static_cast<uint8_t>((head + received) % kRingSize);
  *timeout = subtract_clamped(*timeout, dax_millis() - start);
  return received;
}

uint16_t dax_read_framed_msg(
  dax_frame_codec_t * codec, dax_framing_read_fn_t read_fn, void * argument, uint8_t * buffer,
  size_t capacity, uint8_t * source_address, int32_t * timeout, uint8_t * error)
{
  if (ring_empty(codec)) {
    (void)dax_framing_read_transport(codec, read_fn, argument, timeout, error, kFirstRead);
    if (ring_empty(codec)) {
      return 0;
    }
  }
  for (;;) {
    if (codec->frame_state == DAX_FRAME_SEEK_FLAG) {
      while (!ring_empty(codec) && codec->read_ring[codec->read_tail] != kFlag) {
        codec->read_tail = ring_next(codec->read_tail);
      }
      if (ring_empty(codec)) {
        return 0;
      }
      codec->read_tail = ring_next(codec->read_tail);
      codec->frame_state = DAX_FRAME_SOURCE;
      codec->source_address = 0;
      continue;
    }

    uint8_t octet = 0;
    const Octet next = take_octet(codec, &octet);
    if (next == Octet::kFlag) {
      // A flag inside a frame ends it unfinished; the flag starts the next.
      codec->frame_state = DAX_FRAME_SOURCE;
      codec->source_address = 0;
      continue;
    }
    if (next == Octet::kEmpty) {
      if (dax_framing_read_transport(
            codec, read_fn, argument, timeout, error, refill_size(codec)) == 0) {
        return 0;  // the state stays: the frame may complete on a later call
      }
      continue;
    }

    switch (codec->frame_state) {
      case DAX_FRAME_SOURCE:
        codec->source_address = octet;
        codec->frame_state = DAX_FRAME_DESTINATION;
        break;
      case DAX_FRAME_DESTINATION:
        codec->frame_state =
          octet == codec->local_address ? DAX_FRAME_LENGTH_LOW : DAX_FRAME_SEEK_FLAG;
        break;
      case DAX_FRAME_LENGTH_LOW:
        codec->message_length = octet;
        codec->frame_state = DAX_FRAME_LENGTH_HIGH;
        break;
      case DAX_FRAME_LENGTH_HIGH:
        codec->message_length = static_cast<uint16_t>(codec->message_length | octet << 8);
        codec->message_position = 0;
        codec->computed_crc = 0;
        if (codec->message_length > capacity) {
          codec->frame_state = DAX_FRAME_SEEK_FLAG;
          return 0;
        }
        codec->frame_state =
          codec->message_length == 0 ? DAX_FRAME_CRC_LOW : DAX_FRAME_PAYLOAD;
        break;
      case DAX_FRAME_PAYLOAD:
        if (codec->message_position >= capacity) {
          // Only when a later call passes a smaller buffer than the one the
          // length was checked against: drop rather than write past it.
          codec->frame_state = DAX_FRAME_SEEK_FLAG;
          return 0;
        }
        buffer[codec->message_position++] = octet;
        if (codec->message_position == codec->message_length) {
          codec->frame_state = DAX_FRAME_CRC_LOW;
        }
        break;
      case DAX_FRAME_CRC_LOW:
        codec->message_crc = octet;
        codec->frame_state = DAX_FRAME_CRC_HIGH;
        break;
      case DAX_FRAME_CRC_HIGH:
      default:
        codec->message_crc = static_cast<uint16_t>(codec->message_crc | octet << 8);
        codec->frame_state = DAX_FRAME_SEEK_FLAG;
        if (codec->message_length > capacity) {
          return 0;  // a smaller buffer than the one the payload went into
        }
        // The CRC is taken over the payload as it stands in the buffer, not
        // as it came in: a frame read over several calls is only handed out
        // when the caller's buffer kept its first part between them.
        codec->computed_crc = 0;
        for (uint16_t i = 0; i < codec->message_length; ++i) {
          codec->computed_crc = dax_update_crc(codec->computed_crc, buffer[i]);
        }
        if (codec->message_crc != codec->computed_crc) {
          return 0;
        }
        *source_address = codec->source_address;
        return codec->message_length;
    }
  }
}

}  // extern "C"
