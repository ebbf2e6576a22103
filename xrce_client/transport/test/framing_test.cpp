/*
 * Checks the serial framing code in both directions by scripting the callbacks through which it
 * reads and writes. On the way out RecordingWriter collects what is emitted, and the tests compare
 * it with frame(), which builds the expected bytes from crc_of and append_escaped. On the way in
 * ScriptedReader feeds chunks to the FrameReader fixture, whose codec and storage buffer persist
 * between read calls, so a frame can be cut at a chosen byte and finished later. The reader tests
 * that loop over cut or damaged frames first reset the codec and clear the chunks, since leftovers
 * would leak into the next case.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "daxwire_client/framing.h"

namespace
{

using Bytes = std::vector<uint8_t>;

// A byte source for the frame reader: each call hands out the next chunk of
// the script (cut to what was asked, the rest kept); an empty chunk is a
// time-out. Every length asked for is recorded.
struct ScriptedReader
{
  // The front chunk is the next one due.
  std::deque<Bytes> chunks;
  std::vector<size_t> asked;
  // The time-out passed with each request, at the same index as its length in asked.
  std::vector<int32_t> timeouts;
  // Reported by calls made after the script is used up; they return 0 bytes either way, so 0 here
  // makes them look like time-outs.
  uint8_t error_when_empty = 0;
  size_t extra_claimed = 0;  // added to the count returned: a lying reader

  static size_t read(
    void * argument, uint8_t * buffer, size_t length, int32_t timeout, uint8_t * error)
  {
    auto * self = static_cast<ScriptedReader *>(argument);
    self->asked.push_back(length);
    self->timeouts.push_back(timeout);
    *error = 0;
    if (self->chunks.empty()) {
      *error = self->error_when_empty;
      return 0;
    }
    // A reference, so the erase below shortens the chunk inside the queue: a 20-byte chunk asked
    // for 2 gives 2 now and keeps 18 for the next call.
    Bytes & chunk = self->chunks.front();
    const size_t count = chunk.size() < length ? chunk.size() : length;
    // An empty chunk has nothing to copy and its data() may be null, which memcpy must not be
    // given. It is still popped below and returns 0 with error 0, which is how a time-out looks to
    // the codec.
    if (count != 0) {
      std::memcpy(buffer, chunk.data(), count);
    }
    chunk.erase(chunk.begin(), chunk.begin() + static_cast<long>(count));
    if (chunk.empty()) {
      self->chunks.pop_front();
    }
    // The false surplus is added only to a read that gave bytes, so a scripted time-out still
    // returns 0.
    return count + (count != 0 ? self->extra_claimed : 0);
  }

  // Makes each byte a chunk of its own: however much is asked for, a call yields one byte and the
  // codec has to ask again.
  void one_byte_per_read(const Bytes & bytes)
  {
    for (uint8_t b : bytes) {
      chunks.push_back({b});
    }
  }
};

// A byte sink: takes at most `limit` bytes per call (0 = all); `refuse_after`
// calls succeed before it starts writing nothing.
struct RecordingWriter
{
  Bytes written;
  size_t limit = 0;
  // A negative value never refuses; 0 refuses the very first call.
  int refuse_after = -1;
  size_t extra_claimed = 0;
  // Counts accepted calls only, so once refuse_after is reached each later call is refused until
  // the test changes that field.
  int calls = 0;

  static size_t write(void * argument, const uint8_t * buffer, size_t length, uint8_t * error)
  {
    auto * self = static_cast<RecordingWriter *>(argument);
    *error = 0;
    if (self->refuse_after >= 0 && self->calls >= self->refuse_after) {
      *error = 1;
      return 0;
    }
    ++self->calls;
    const size_t count = self->limit != 0 && self->limit < length ? self->limit : length;
    self->written.insert(self->written.end(), buffer, buffer + count);
    return count + self->extra_claimed;
  }
};

// CRC of unescaped bytes, starting from 0. It relies on dax_update_crc itself, so the expected
// frames hold only as far as that function does; the Crc test ties it to known values.
uint16_t crc_of(const Bytes & bytes)
{
  uint16_t crc = 0;
  for (uint8_t b : bytes) {
    crc = dax_update_crc(crc, b);
  }
  return crc;
}

// A raw 0x7E marks the start of a frame and 0x7D an escape, so either one as data goes out as 0x7D
// followed by the byte with bit 0x20 flipped: 0x7E becomes 0x7D 0x5E and 0x7D becomes 0x7D 0x5D.
void append_escaped(Bytes & out, uint8_t b)
{
  if (b == 0x7E || b == 0x7D) {
    out.push_back(0x7D);
    out.push_back(static_cast<uint8_t>(b ^ 0x20));
  } else {
    out.push_back(b);
  }
}

// The frame as it must appear on the wire, built independently of the writer.
Bytes frame(uint8_t source, uint8_t destination, const Bytes & payload)
{
  // The opening flag is the one byte that goes in raw; escaped, it would no longer mark a start.
  Bytes out{0x7E};
  // The CRC covers the payload before escaping; addresses and length are not part of it.
  const uint16_t crc = crc_of(payload);
  // The length counts payload bytes before escaping and goes low byte first: 300 is 0x012C and is
  // sent as 0x2C 0x01.
  for (uint8_t b : {source, destination, static_cast<uint8_t>(payload.size() & 0xFF),
                    static_cast<uint8_t>(payload.size() >> 8)}) {
    append_escaped(out, b);
  }
  for (uint8_t b : payload) {
    append_escaped(out, b);
  }
  append_escaped(out, static_cast<uint8_t>(crc & 0xFF));
  append_escaped(out, static_cast<uint8_t>(crc >> 8));
  return out;
}

// Joins parts into one chunk, so that a good frame can follow a bad one with no time-out between
// them.
Bytes concat(std::initializer_list<Bytes> parts)
{
  Bytes out;
  for (const Bytes & p : parts) {
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

class FrameReader : public ::testing::Test
{
protected:
  // The reader has address 1, so frames are built for destination 1 unless they are meant to be
  // dropped.
  FrameReader() { dax_init_framing_io(&codec, 1); }

  // One read call into the same buffer as the calls before (a frame may be
  // completed over several); returns the payload length and keeps the payload.
  uint16_t read_once(int32_t timeout = 0)
  {
    error = 0;
    const uint16_t length = dax_read_framed_msg(
      &codec, ScriptedReader::read, &reader, storage, sizeof storage, &source, &timeout, &error);
    // A length of 0 empties payload but leaves storage alone, because the first part of an
    // unfinished frame may already be there.
    payload.assign(storage, storage + length);
    return length;
  }

  // Read calls until a frame comes or the reader runs dry.
  uint16_t read_until_frame()
  {
    for (int i = 0; i < 1000; ++i) {
      // Taken before the read, because the call that uses up the last chunk may still leave bytes
      // in the ring. The bound of 1000 ends the loop if some stay there for good, such as a lone
      // escape.
      const bool dry = reader.chunks.empty();
      const uint16_t length = read_once();
      if (length != 0 || (dry && codec.read_head == codec.read_tail)) {
        return length;
      }
    }
    return 0;
  }

  dax_frame_codec_t codec{};
  ScriptedReader reader;
  uint8_t storage[512] = {};
  Bytes payload;
  // No test sends from 0xFF, so a check of the source cannot pass on this starting value.
  uint8_t source = 0xFF;
  uint8_t error = 0;
};

TEST(Crc, ArcCheckValueAndTable)
{
  // 0xBB3D is the well-known check value of CRC-16/ARC for these nine digits. A single byte fed in
  // from 0 gives one entry of the matching lookup table, and no input at all leaves the start
  // value.
  const Bytes check{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(crc_of(check), 0xBB3D);
  EXPECT_EQ(dax_update_crc(0, 0x01), 0xC0C1);
  EXPECT_EQ(dax_update_crc(0, 0xFF), 0x4040);
  EXPECT_EQ(crc_of({}), 0x0000);
}

TEST(FrameWriter, EscapesPayloadAndAddsCrcLowFirst)
{
  dax_frame_codec_t codec{};
  dax_init_framing_io(&codec, 0);
  RecordingWriter writer;
  uint8_t error = 0;
  const Bytes payload{0x7E, 0x01};
  // The return value counts payload bytes, so it is 2 although ten bytes go out.
  ASSERT_EQ(dax_write_framed_msg(
              &codec, RecordingWriter::write, &writer, payload.data(), payload.size(), 1, &error),
            2);
  // Flag, source 0, destination 1 and length 2 as 0x02 0x00, then 0x7E escaped and 0x01 plain. The
  // last two bytes are the CRC 0x60E0 with its low byte first.
  EXPECT_EQ(writer.written, (Bytes{0x7E, 0x00, 0x01, 0x02, 0x00, 0x7D, 0x5E, 0x01, 0xE0, 0x60}));
  EXPECT_EQ(codec.write_position, 0);
}

TEST(FrameWriter, EscapesHeaderAndCrcBytes)
{
  // Addresses 0x7D and 0x7E and a length of 0x7E are escaped like payload.
  dax_frame_codec_t codec{};
  dax_init_framing_io(&codec, 0x7D);
  RecordingWriter writer;
  uint8_t error = 0;
  // Parentheses pick the count-and-value constructor, giving 126 bytes of 0x7D; braces would give
  // a vector of two bytes. The count 0x7E is what makes the length byte need an escape.
  const Bytes payload(0x7E, 0x7D);
  ASSERT_EQ(dax_write_framed_msg(
              &codec, RecordingWriter::write, &writer, payload.data(), payload.size(), 0x7E,
              &error),
            0x7E);
  EXPECT_EQ(writer.written, frame(0x7D, 0x7E, payload));
  // The start is spelled out so that the check does not rest on frame() alone: the flag, then
  // source, destination and low length byte, each as an escape pair.
  EXPECT_EQ(Bytes(writer.written.begin(), writer.written.begin() + 7),
            (Bytes{0x7E, 0x7D, 0x5D, 0x7D, 0x5E, 0x7D, 0x5E}));
}

TEST(FrameWriter, LongMessageGoesOutThroughPartialWrites)
{
  Bytes payload(512);
  for (size_t i = 0; i < payload.size(); ++i) {
    payload[i] = static_cast<uint8_t>(i * 7 + 0x70);  // many 0x7D and 0x7E among them
  }
  // 0 takes each flush whole, 1 and 3 split it finely, and 41 leaves a single byte over from a
  // full 42-byte buffer. The bytes on the wire must not depend on the limit.
  for (size_t limit : {0u, 1u, 3u, 41u}) {
    SCOPED_TRACE(limit);
    dax_frame_codec_t codec{};
    dax_init_framing_io(&codec, 3);
    RecordingWriter writer;
    writer.limit = limit;
    uint8_t error = 0;
    EXPECT_EQ(dax_write_framed_msg(
                &codec, RecordingWriter::write, &writer, payload.data(), payload.size(), 4, &error),
              512);
    EXPECT_EQ(writer.written, frame(3, 4, payload));
  }
}

TEST(FrameWriter, FailsWhenTheWriterStopsOrClaimsTooMuch)
{
  const Bytes payload(100, 0x55);
  struct Case
  {
    const char * name;
    int refuse_after;
    size_t extra_claimed;
    uint8_t error;
  } cases[] = {
    {"writes nothing at the first flush", 0, 0, 1},
    {"writes nothing at the last flush", 2, 0, 1},  // 111 bytes: flushes of 42, 42, 27
    {"claims one byte more than asked", -1, 1, 1},
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.name);
    dax_frame_codec_t codec{};
    dax_init_framing_io(&codec, 0);
    RecordingWriter writer;
    // With 2, two flushes go through and the third is refused, so the failure comes when part of
    // the frame is already out. The return value must be 0 all the same.
    writer.refuse_after = c.refuse_after;
    writer.extra_claimed = c.extra_claimed;
    uint8_t error = 0;
    EXPECT_EQ(dax_write_framed_msg(
                &codec, RecordingWriter::write, &writer, payload.data(), payload.size(), 1, &error),
              0);
    // In the last case the writer itself reports no error, so the 1 has to come from the framing
    // code, which must not believe a count larger than what it handed over.
    EXPECT_EQ(error, c.error);
  }
}

TEST(FrameWriter, RefusesLengthBeyondSixteenBits)
{
  dax_frame_codec_t codec{};
  dax_init_framing_io(&codec, 0);
  RecordingWriter writer;
  uint8_t error = 0;
  // 65536 is one more than the length field can hold; cut to 16 bits it would read 0 and announce
  // an empty frame. It has to be refused before the first byte goes out.
  const Bytes payload(0x10000, 0);
  EXPECT_EQ(dax_write_framed_msg(
              &codec, RecordingWriter::write, &writer, payload.data(), payload.size(), 1, &error),
            0);
  EXPECT_TRUE(writer.written.empty());
}

TEST(FrameWriter, AppendEscapesAndRefusesWhatDoesNotFit)
{
  dax_frame_codec_t codec{};
  // One place is left. A refused pair must take up nothing, not even its escape byte, or 0x41
  // would find no room. After 0x41 the buffer is full and a plain byte is refused too.
  codec.write_position = DAX_FRAMING_BUFFER_SIZE - 1;
  EXPECT_FALSE(dax_add_next_octet(&codec, 0x7E));  // needs two places
  EXPECT_FALSE(dax_add_next_octet(&codec, 0x7D));
  EXPECT_TRUE(dax_add_next_octet(&codec, 0x41));
  EXPECT_FALSE(dax_add_next_octet(&codec, 0x41));
  codec.write_position = 0;
  EXPECT_TRUE(dax_add_next_octet(&codec, 0x7D));
  EXPECT_TRUE(dax_add_next_octet(&codec, 0x7E));
  EXPECT_EQ(Bytes(codec.write_buffer, codec.write_buffer + codec.write_position),
            (Bytes{0x7D, 0x5D, 0x7D, 0x5E}));
}

TEST(FrameWriter, FailedWriteOutKeepsTheUnwrittenBytesFirst)
{
  dax_frame_codec_t codec{};
  const Bytes pending{1, 2, 3, 4, 5};
  std::memcpy(codec.write_buffer, pending.data(), pending.size());
  codec.write_position = 5;
  RecordingWriter writer;
  // The first call takes 1 and 2 and the second is refused. The other three bytes must move to the
  // front with write_position at 3, so that the next flush goes on with 3 and does not send 1 and
  // 2 again.
  writer.limit = 2;
  writer.refuse_after = 1;
  uint8_t error = 0;
  EXPECT_FALSE(dax_framing_write_transport(&codec, RecordingWriter::write, &writer, &error));
  EXPECT_EQ(error, 1);
  EXPECT_EQ(Bytes(codec.write_buffer, codec.write_buffer + codec.write_position), (Bytes{3, 4, 5}));
  writer.refuse_after = -1;
  writer.limit = 0;
  EXPECT_TRUE(dax_framing_write_transport(&codec, RecordingWriter::write, &writer, &error));
  EXPECT_EQ(writer.written, pending);
  EXPECT_EQ(codec.write_position, 0);
}

TEST(EscapingRead, TableOfRingContents)
{
  struct Case
  {
    const char * name;
    Bytes ring;
    bool result;
    uint8_t octet;
    // How many places read_tail moves on. A lone escape must not move it, since the partner may
    // come with the next refill, while a flag or a broken pair is used up although it yields no
    // data.
    size_t consumed;
  } cases[] = {
    {"empty ring", {}, false, 0, 0},
    {"plain byte", {0x41, 0x42}, true, 0x41, 1},
    {"escaped flag", {0x7D, 0x5E}, true, 0x7E, 2},
    {"escaped escape", {0x7D, 0x5D}, true, 0x7D, 2},
    {"flag is consumed but not data", {0x7E, 0x41}, false, 0x7E, 1},
    {"lone escape waits for its byte", {0x7D}, false, 0, 0},
    {"escape before a flag", {0x7D, 0x7E}, false, 0, 2},
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.name);
    dax_frame_codec_t codec{};
    dax_init_framing_io(&codec, 0);
    // Start near the end so escapes straddle the wrap.
    codec.read_head = codec.read_tail = DAX_FRAMING_BUFFER_SIZE - 1;
    // The first byte lands at index 41 and the second at 0, so the halves of an escape pair sit at
    // opposite ends of the array.
    for (uint8_t b : c.ring) {
      codec.read_ring[codec.read_head] = b;
      codec.read_head = static_cast<uint8_t>((codec.read_head + 1) % DAX_FRAMING_BUFFER_SIZE);
    }
    uint8_t octet = 0;
    EXPECT_EQ(dax_get_next_octet(&codec, &octet), c.result);
    if (c.result) {
      EXPECT_EQ(octet, c.octet);
    }
    // The distance from the start at index 41, modulo 42: a tail of 1 gives (1 + 42 - 41) % 42 =
    // 2.
    EXPECT_EQ((codec.read_tail + DAX_FRAMING_BUFFER_SIZE - (DAX_FRAMING_BUFFER_SIZE - 1)) %
                DAX_FRAMING_BUFFER_SIZE,
              c.consumed);
  }
}

TEST_F(FrameReader, WholeFrameInOneRead)
{
  reader.chunks.push_back(frame(7, 1, {0x7E, 0x01, 0x7D}));
  ASSERT_EQ(read_once(), 3);
  EXPECT_EQ(payload, (Bytes{0x7E, 0x01, 0x7D}));
  EXPECT_EQ(source, 7);
  EXPECT_EQ(codec.frame_state, DAX_FRAME_SEEK_FLAG);
}

TEST_F(FrameReader, AsksExactRefillSizesPerState)
{
  // One byte per read: every state runs dry once and asks for what it needs.
  reader.one_byte_per_read(frame(0, 1, {0xAA, 0xBB}));
  ASSERT_EQ(read_once(), 2);
  // Flag, addresses and length make five bytes, so the requests count down from 5. Once the length
  // of 2 is known, two payload and two CRC bytes remain, counting down from 4.
  EXPECT_EQ(reader.asked, (std::vector<size_t>{5, 4, 3, 2, 1, 4, 3, 2, 1}));
}

TEST_F(FrameReader, FrameSplitAcrossCallsWithTimeOutsBetween)
{
  // Each 0x7E becomes a pair, so the wire holds at least 607 bytes in 87 chunks. The payload
  // starts at offset 5 with its escapes at odd offsets, so the second chunk, offsets 7 to 13, ends
  // in a lone 0x7D, as does every second chunk through the payload.
  const Bytes wire = frame(9, 1, Bytes(300, 0x7E));
  // Chunks of 7 bytes, each followed by a time-out.
  for (size_t i = 0; i < wire.size(); i += 7) {
    reader.chunks.push_back(Bytes(wire.begin() + static_cast<long>(i),
                                  wire.begin() + static_cast<long>(std::min(i + 7, wire.size()))));
    reader.chunks.push_back({});
  }
  int calls = 0;
  uint16_t length = 0;
  while (length == 0 && calls < 1000) {
    length = read_once();
    ++calls;
  }
  EXPECT_EQ(length, 300);
  EXPECT_EQ(payload, Bytes(300, 0x7E));
  EXPECT_GT(calls, 10);
}

TEST_F(FrameReader, EscapeAtTheEndOfTheRingWaitsForItsByte)
{
  Bytes wire = frame(2, 1, {0x7E});
  // The payload starts at offset 5 and so does its escape pair; the first chunk is therefore six
  // bytes long, with the 0x5E held back.
  const auto escape = std::find(wire.begin() + 1, wire.end(), 0x7D);
  ASSERT_NE(escape, wire.end());
  reader.chunks.push_back(Bytes(wire.begin(), escape + 1));  // ends with the lone 0x7D
  reader.chunks.push_back({});
  reader.chunks.push_back(Bytes(escape + 1, wire.end()));
  EXPECT_EQ(read_once(), 0);
  EXPECT_EQ(codec.frame_state, DAX_FRAME_PAYLOAD);
  ASSERT_EQ(read_once(), 1);
  EXPECT_EQ(payload, Bytes{0x7E});
}

TEST_F(FrameReader, DropsBadFramesAndReadsTheNextGoodOne)
{
  const Bytes good = frame(4, 1, {'o', 'k'});
  Bytes corrupted = frame(4, 1, {'b', 'a', 'd'});
  // Offset 6 is the second payload byte: 'a', 0x61, turns into 0x60 and the CRC no longer matches.
  corrupted[6] ^= 0x01;
  Bytes wrong_crc = frame(4, 1, {'c', 'r', 'c'});
  wrong_crc.back() ^= 0x01;
  Bytes too_long = frame(4, 1, Bytes(600, 0x11));
  Bytes cut = frame(5, 1, Bytes(20, 0x33));
  // Twelve bytes are the header and 7 of the 20 payload bytes, so the flag of the good frame
  // arrives where the eighth is due.
  cut.resize(12);
  struct Case
  {
    const char * name;
    Bytes before;
  } cases[] = {
    {"another destination", frame(4, 2, {'x'})},
    {"a corrupted payload byte", corrupted},
    {"a corrupted CRC", wrong_crc},
    {"a length above the capacity", too_long},
    {"a flag in the middle of a payload", cut},
    {"garbage before any flag", Bytes{0x00, 0x7D, 0x5E, 0x41}},
  };
  // Before any flag the garbage pair 0x7D 0x5E must not be decoded to 0x7E and taken for a frame
  // start. The 600-byte frame is longer than the 512 bytes of storage, so the reader has to give
  // it up and find the next flag beyond it.
  for (const Case & c : cases) {
    SCOPED_TRACE(c.name);
    dax_init_framing_io(&codec, 1);
    reader.chunks.clear();
    reader.chunks.push_back(concat({c.before, good}));
    ASSERT_EQ(read_until_frame(), 2);
    EXPECT_EQ(payload, (Bytes{'o', 'k'}));
    EXPECT_EQ(source, 4);
  }
}

TEST_F(FrameReader, FlagMidPayloadStartsTheNewFrameAtItsSource)
{
  // The partial frame's payload is cut by the flag of a frame from address 6;
  // fed byte by byte so the flag is met inside the payload state.
  Bytes partial = frame(5, 1, Bytes(10, 0x33));
  // Header and 4 of the 10 payload bytes. The flag that comes next already opens the new frame, so
  // the byte after it must be read as the source; waiting for another flag would lose that frame.
  partial.resize(9);
  reader.one_byte_per_read(concat({partial, frame(6, 1, {0xC3})}));
  ASSERT_EQ(read_until_frame(), 1);
  EXPECT_EQ(source, 6);
  EXPECT_EQ(payload, Bytes{0xC3});
}

TEST_F(FrameReader, SmallerBufferOnALaterCallDropsTheFrame)
{
  const Bytes wire = frame(3, 1, Bytes(10, 0x44));
  struct Case
  {
    const char * name;
    size_t cut;  // bytes read with the 512-byte buffer
    dax_frame_state_t state;
  } cases[] = {
    {"inside the payload", 8, DAX_FRAME_PAYLOAD},  // 3 payload bytes
    {"before the last CRC byte", wire.size() - 1, DAX_FRAME_CRC_HIGH},
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.name);
    dax_init_framing_io(&codec, 1);
    reader.chunks.clear();
    reader.chunks.push_back(Bytes(wire.begin(), wire.begin() + static_cast<long>(c.cut)));
    reader.chunks.push_back({});
    reader.chunks.push_back(Bytes(wire.begin() + static_cast<long>(c.cut), wire.end()));
    EXPECT_EQ(read_once(), 0);
    ASSERT_EQ(codec.frame_state, c.state);
    // The length was checked against 512; a 4-byte buffer now must be
    // neither written nor read past (heap storage: ASan sees an overrun).
    std::vector<uint8_t> small(4);
    // The frame announces 10 bytes. In the first case the missing seven would go to offsets 3 to
    // 9, past the end of this buffer. In the second only a CRC byte is missing, but returning 10
    // would promise more than the buffer holds.
    int32_t timeout = 0;
    EXPECT_EQ(dax_read_framed_msg(
                &codec, ScriptedReader::read, &reader, small.data(), small.size(), &source,
                &timeout, &error),
              0);
    EXPECT_EQ(codec.frame_state, DAX_FRAME_SEEK_FLAG);
  }
}

TEST_F(FrameReader, FrameWhoseBufferChangedBetweenCallsIsDropped)
{
  // A caller that reads into a local array gets a fresh buffer on each call:
  // whatever ran in between may have overwritten the part read before. The
  // frame must then be dropped, not handed out with a CRC that still matches
  // the bytes as they came in.
  const Bytes sent(40, 0x5A);
  const Bytes wire = frame(3, 1, sent);
  // The first call fills storage[0] to storage[29], so 29 is the last offset a case can damage.
  const size_t cut = 5 + 30;  // header and 30 payload bytes in the first call
  struct Case
  {
    const char * name;
    size_t at;
    size_t count;
  } cases[] = {
    {"first byte", 0, 1},
    {"eight bytes in the middle", 12, 8},
    {"last byte before the cut", 29, 1},
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.name);
    dax_init_framing_io(&codec, 1);
    reader.chunks.clear();
    reader.chunks.push_back(Bytes(wire.begin(), wire.begin() + static_cast<long>(cut)));
    reader.chunks.push_back({});
    reader.chunks.push_back(Bytes(wire.begin() + static_cast<long>(cut), wire.end()));
    reader.chunks.push_back(frame(3, 1, {0x01, 0x02}));
    EXPECT_EQ(read_once(), 0);
    ASSERT_EQ(codec.frame_state, DAX_FRAME_PAYLOAD);
    // The bytes came in as 0x5A, so zeros are a real change. The cases hit the start, the middle
    // and the end of the stored part, so that comparing only one of these places would not be
    // enough.
    std::memset(storage + c.at, 0x00, c.count);
    EXPECT_EQ(read_once(), 0);
    // The next frame comes through as usual.
    ASSERT_EQ(read_until_frame(), 2);
    EXPECT_EQ(payload, (Bytes{0x01, 0x02}));
  }
}

TEST_F(FrameReader, EmptyPayloadFrameIsReadButReportsZero)
{
  reader.chunks.push_back(concat({frame(3, 1, {}), frame(3, 1, {0x01})}));
  // 0 otherwise stands for a time-out; here it ends the call at the empty frame, and the frame
  // behind it is left for the second call.
  EXPECT_EQ(read_once(), 0);
  EXPECT_EQ(read_once(), 1);
}

TEST_F(FrameReader, ReadFailureIsReportedAndKeepsTheState)
{
  Bytes wire = frame(3, 1, {1, 2, 3});
  // The header and the first of three payload bytes, so the failure falls inside the payload and a
  // later call can go on from there.
  reader.chunks.push_back(Bytes(wire.begin(), wire.begin() + 6));
  reader.error_when_empty = 1;
  EXPECT_EQ(read_once(), 0);
  EXPECT_EQ(error, 1);
  EXPECT_EQ(codec.frame_state, DAX_FRAME_PAYLOAD);
}

TEST_F(FrameReader, ReaderClaimingMoreThanAskedIsAnError)
{
  reader.chunks.push_back(frame(3, 1, {1, 2, 3}));
  // The first request is for 5 bytes and is answered with 6. The reader reports no error, so the
  // codec has to raise it; believing the count would move read_head over a place that was never
  // filled.
  reader.extra_claimed = 1;
  EXPECT_EQ(read_once(), 0);
  EXPECT_EQ(error, 1);
  EXPECT_EQ(codec.read_head, codec.read_tail);  // nothing was taken in
}

TEST_F(FrameReader, RefillUsesBothFreePiecesAndTimeOutZeroForTheSecond)
{
  // Ring with head 40 and tail 10: the free space is 40..41 then 0..8.
  codec.read_head = 40;
  codec.read_tail = 10;
  std::memset(codec.read_ring + 10, 0x00, 30);
  reader.chunks.push_back(Bytes(20, 0x41));
  int32_t timeout = 100;
  EXPECT_EQ(
    dax_framing_read_transport(&codec, ScriptedReader::read, &reader, &timeout, &error, 20),
    11u);
  EXPECT_EQ(reader.asked, (std::vector<size_t>{2, 9}));
  EXPECT_EQ(reader.timeouts[1], 0);
  EXPECT_EQ(codec.read_head, 9);
}

TEST_F(FrameReader, EmptyRingIsResetAndFilledWithAtMost41Bytes)
{
  // Left at 17, the free space would fall into two pieces, 25 places up to the end and 16 from
  // index 0. Moving both indices to 0 makes it one run of 41 that a single request can fill.
  codec.read_head = codec.read_tail = 17;
  reader.chunks.push_back(Bytes(100, 0x41));
  int32_t timeout = 0;
  EXPECT_EQ(
    dax_framing_read_transport(&codec, ScriptedReader::read, &reader, &timeout, &error, 100),
    41u);
  EXPECT_EQ(reader.asked, (std::vector<size_t>{41}));
  EXPECT_EQ(codec.read_tail, 0);
  EXPECT_EQ(codec.read_head, 41);
}

TEST_F(FrameReader, RoundTripThroughTheWriter)
{
  // One codec on each side serves the whole loop, so a byte or state left over from one message
  // would upset the next.
  dax_frame_codec_t sender{};
  dax_init_framing_io(&sender, 8);
  // 41 and 42 are the most the ring can hold and its full size; 512 fills storage exactly.
  for (size_t size : {1u, 2u, 41u, 42u, 100u, 512u}) {
    SCOPED_TRACE(size);
    Bytes message(size);
    for (size_t i = 0; i < size; ++i) {
      // The values repeat 0x7C, 0x7D, 0x7E, 0x7F, so about half of a long message is escaped.
      message[i] = static_cast<uint8_t>(0x7C + i % 4);
    }
    RecordingWriter writer;
    writer.limit = 5;
    uint8_t write_error = 0;
    ASSERT_EQ(dax_write_framed_msg(
                &sender, RecordingWriter::write, &writer, message.data(), message.size(), 1,
                &write_error),
              size);
    reader.chunks.clear();
    reader.chunks.push_back(writer.written);
    ASSERT_EQ(read_until_frame(), size);
    EXPECT_EQ(payload, message);
    EXPECT_EQ(source, 8);
  }
}

}  // namespace
