// Feeds an arbitrary byte stream, cut into arbitrary chunks with time-outs and
// read failures between them, to the frame reader. Checks that the reader
// never writes past the caller's buffer (the buffer is exactly its capacity,
// so ASan sees any overrun), keeps its ring indices in range, only hands out
// frames whose CRC matches, always makes progress, and that every frame it
// accepts survives a write and read round trip unchanged.
//
// Input: byte 0 local address, byte 1 buffer capacity, byte 2 chunking seed,
// then the stream.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "daxwire_client/framing.h"

namespace
{

struct Stream
{
  const uint8_t * data;
  size_t size;
  size_t position;
  uint32_t state;  // xorshift state choosing the chunk sizes

  uint32_t next()
  {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
};

size_t read_chunk(void * argument, uint8_t * buffer, size_t length, int32_t, uint8_t * error)
{
  auto * s = static_cast<Stream *>(argument);
  *error = 0;
  const uint32_t choice = s->next();
  if (choice % 11 == 0) {
    return 0;  // a time-out
  }
  if (choice % 97 == 0) {
    *error = 1;  // a read failure
    return 0;
  }
  size_t count = 1 + (choice >> 8) % length;
  const size_t left = s->size - s->position;
  if (count > left) {
    count = left;
  }
  std::memcpy(buffer, s->data + s->position, count);
  s->position += count;
  return count;
}

struct Sink
{
  std::vector<uint8_t> bytes;
  uint32_t limit;
};

size_t write_chunk(void * argument, const uint8_t * buffer, size_t length, uint8_t * error)
{
  auto * sink = static_cast<Sink *>(argument);
  *error = 0;
  const size_t count = length < sink->limit ? length : sink->limit;
  sink->bytes.insert(sink->bytes.end(), buffer, buffer + count);
  return count;
}

size_t read_all(void * argument, uint8_t * buffer, size_t length, int32_t, uint8_t * error)
{
  auto * s = static_cast<Stream *>(argument);
  *error = 0;
  const size_t left = s->size - s->position;
  const size_t count = length < left ? length : left;
  std::memcpy(buffer, s->data + s->position, count);
  s->position += count;
  return count;
}

void check(bool condition)
{
  if (!condition) {
    std::abort();
  }
}

void check_codec(const dax_frame_codec_t & codec)
{
  check(codec.read_head < DAX_FRAMING_BUFFER_SIZE);
  check(codec.read_tail < DAX_FRAMING_BUFFER_SIZE);
  check(codec.frame_state <= DAX_FRAME_CRC_HIGH);
  check(codec.write_position <= DAX_FRAMING_BUFFER_SIZE);
}

// Writes the payload as a frame and reads it back with a fresh reader.
void round_trip(const uint8_t * payload, uint16_t length, uint8_t source, uint8_t local)
{
  dax_frame_codec_t writer{};
  dax_init_framing_io(&writer, source);
  Sink sink{{}, 1 + (length % 17u)};
  uint8_t error = 0;
  check(
    dax_write_framed_msg(&writer, write_chunk, &sink, payload, length, local, &error) == length);

  dax_frame_codec_t reader{};
  dax_init_framing_io(&reader, local);
  std::vector<uint8_t> back(length);
  Stream stream{sink.bytes.data(), sink.bytes.size(), 0, 1};
  uint8_t from = 0;
  int32_t timeout = 0;
  uint16_t got = 0;
  for (size_t i = 0; i <= sink.bytes.size() && got == 0; ++i) {
    got = dax_read_framed_msg(
      &reader, read_all, &stream, back.data(), back.size(), &from, &timeout, &error);
  }
  check(got == length && from == source && std::memcmp(back.data(), payload, length) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t * data, size_t size)
{
  if (size < 3) {
    return 0;
  }
  const uint8_t local = data[0];
  const size_t capacity = data[1] == 0xFF ? 512 : 1 + data[1] * 2u;
  Stream stream{data + 3, size - 3, 0, 0x9E3779B9u ^ data[2]};

  dax_frame_codec_t codec{};
  dax_init_framing_io(&codec, local);
  // Heap storage of exactly the capacity: an overrun is an ASan report.
  std::vector<uint8_t> storage(capacity);

  // Every call that does not end on a time-out or a failure consumes input or
  // ring bytes; a run of calls that do neither, while input is left, means
  // the reader stopped making progress.
  const size_t max_calls = 64 * (2 * stream.size + 2);
  size_t idle_calls = 0;
  for (size_t call = 0; call < max_calls; ++call) {
    const size_t position_before = stream.position;
    const uint8_t tail_before = codec.read_tail;
    const dax_frame_state_t state_before = codec.frame_state;
    uint8_t source = 0;
    uint8_t error = 0;
    int32_t timeout = 0;
    const uint16_t length = dax_read_framed_msg(
      &codec, read_chunk, &stream, storage.data(), storage.size(), &source, &timeout, &error);
    check_codec(codec);
    check(length <= capacity);
    check(timeout == 0);
    if (length != 0) {
      uint16_t crc = 0;
      for (uint16_t i = 0; i < length; ++i) {
        crc = dax_update_crc(crc, storage[i]);
      }
      check(crc == codec.message_crc);
      round_trip(storage.data(), length, source, local);
    }
    const bool progressed = length != 0 || stream.position != position_before ||
                            codec.read_tail != tail_before || codec.frame_state != state_before;
    if (!progressed && stream.position == stream.size) {
      return 0;
    }
    idle_calls = progressed ? 0 : idle_calls + 1;
    check(idle_calls < 64);
  }
  check(false);
  return 0;
}
