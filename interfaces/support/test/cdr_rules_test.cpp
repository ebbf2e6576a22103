// The CDR rules that generated type supports call: strings, primitive
// sequences, counts, sizes and the full-bounded flag.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <type_traits>
#include <vector>

#include "marl/marl.h"
#include "zal_testing/counting_allocator.hpp"
#include "zalidl_typesupport_daxwire_c/cdr_rules.h"

namespace
{

// A String over a caller's buffer, so that capacities are exact.
struct FixedString
{
  // Copies the text with its NUL, so the capacity must be greater than the text's length: "old"
  // needs at least 4. The rest of the storage stays 'Z', which lets a comparison of the whole
  // storage show any byte a read touched. The string points into `storage`, so a copy of this
  // struct would still point at the first one's bytes.
  explicit FixedString(size_t capacity, const char * text = "")
  : storage(capacity, 'Z')
  {
    str.data = storage.data();
    str.capacity = capacity;
    str.size = strlen(text);
    memcpy(storage.data(), text, str.size + 1);
  }
  // Owns the bytes that `str.data` points at. Resizing it would leave that pointer dangling.
  std::vector<char> storage;
  zalidl_runtime_c__String str{};
};

struct Reader
{
  // Takes the bytes by value and sets up the buffer over the member, not over the argument. The
  // buffer holds pointers into `bytes`, so a Reader must neither be copied nor have its bytes
  // resized while `cdr` is in use.
  explicit Reader(std::vector<uint8_t> b)
  : bytes(std::move(b))
  {
    marl_init_buffer(&cdr, bytes.data(), bytes.size());
  }
  std::vector<uint8_t> bytes;
  marl_buffer_t cdr{};
};

// Each case starts from "old" in a block of 4. A count that does not fit empties the string, while
// a buffer that ends early leaves the size alone. In the last case the count is 4 but only 'a' and
// 'b' arrive: they overwrite the first two letters, the 'd' and its NUL stay, and the text reads
// "abd" with size 3.
TEST(ReadStringTest, ReadsTextAndAlwaysEndsItInsideTheBuffer)
{
  struct Case
  {
    const char * what;
    std::vector<uint8_t> wire;
    bool result;
    size_t size;
    const char * text;
  };
  const Case cases[] = {
    {"text with its NUL", {3, 0, 0, 0, 'h', 'i', 0}, true, 2, "hi"},
    {"count 0 empties the old text", {0, 0, 0, 0}, true, 0, ""},
    {"missing NUL is supplied in place of the last byte", {3, 0, 0, 0, 'h', 'i', 'x'}, true, 2, "hi"},
    {"too long for capacity 4 is skipped and left empty", {5, 0, 0, 0, 'a', 'b', 'c', 'd', 0}, false, 0,
      ""},
    {"buffer ends inside the text keeps the old size", {4, 0, 0, 0, 'a', 'b'}, false, 3, "abd"},
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew for each case, since the expected results depend on the old text and its size of
    // 3.
    FixedString s(4, "old");
    Reader r(c.wire);
    EXPECT_EQ(zalidl_daxwire_read_string(&r.cdr, &s.str), c.result);
    EXPECT_EQ(s.str.size, c.size);
    EXPECT_STREQ(s.str.data, c.text);
  }
}

// A string that is too long returns false but does not set the buffer's error flag, and this
// difference lets a caller go on. The count of 4 exceeds the capacity of 1, so the read passes
// over bytes 4 to 7 and stops at 8, where the uint32 with value 9 begins.
TEST(ReadStringTest, SkippedStringLetsTheNextMemberBeRead)
{
  FixedString first(1);  // a freshly initialised string: room for the empty text only
  uint32_t after = 0;
  Reader r({4, 0, 0, 0, 'a', 'b', 'c', 0, 9, 0, 0, 0});
  EXPECT_FALSE(zalidl_daxwire_read_string(&r.cdr, &first.str));
  EXPECT_FALSE(marl_buffer_has_error(&r.cdr));
  EXPECT_TRUE(marl_deserialize_uint32_t(&r.cdr, &after));
  EXPECT_EQ(after, 9U);
  EXPECT_EQ(first.str.size, 0U);
}

// The count claims 2^32 - 1 bytes and one is left. Unlike a skip that fits, this one sets the
// error flag, and the iterator must stay at or before `final`. Adding the count to the position
// before checking it would break that.
TEST(ReadStringTest, SkipLongerThanTheBytesLeftFailsWithoutMovingPastTheEnd)
{
  FixedString s(2);
  Reader r({0xFF, 0xFF, 0xFF, 0xFF, 'a'});
  EXPECT_FALSE(zalidl_daxwire_read_string(&r.cdr, &s.str));
  EXPECT_TRUE(marl_buffer_has_error(&r.cdr));
  EXPECT_LE(r.cdr.iterator, r.cdr.final);
  EXPECT_EQ(s.str.size, 0U);
}

TEST(ReadStringTest, StringElementsGoOnAfterASkipAndStopAtTheEnd)
{
  FixedString a(8), b(2), c(8);
  // These are copies of the string structs: the text still lands in the storage of `a`, `b` and
  // `c`, but the new sizes appear only in `strings`. That is why the checks below look at the
  // array.
  zalidl_runtime_c__String strings[3] = {a.str, b.str, c.str};
  Reader r({2, 0, 0, 0, 'x', 0, 0, 0, 4, 0, 0, 0, 'l', 'o', 'n', 0, 2, 0, 0, 0, 'y', 0});
  // The middle text is skipped whole, the last one read after it, and the
  // elements as a whole are reported incomplete.
  EXPECT_FALSE(zalidl_daxwire_read_strings(&r.cdr, strings, 3));
  EXPECT_FALSE(marl_buffer_has_error(&r.cdr));
  // The first string takes bytes 0 to 5 and two bytes of padding follow. The second has its count
  // at 8 and its text at 12 to 15. The third has its count at 16 and its text at 20 and 21, so the
  // position ends at 22.
  EXPECT_EQ(r.cdr.offset, 22U);
  EXPECT_STREQ(strings[0].data, "x");
  EXPECT_EQ(strings[1].size, 0U);
  EXPECT_STREQ(strings[2].data, "y");

  // The same layout with an empty middle text: count 1, the NUL at byte 12 and three bytes of
  // padding before the count at 16. Nothing is skipped, so the result is true, although
  // `strings[1]` ends with the same size of 0 as after the skip.
  Reader fits({2, 0, 0, 0, 'x', 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 'y', 0});
  EXPECT_TRUE(zalidl_daxwire_read_strings(&fits.cdr, strings, 3));
  EXPECT_EQ(strings[1].size, 0U);
  EXPECT_STREQ(strings[2].data, "y");

  // Only two of the four bytes of the second count are there. This is the end of the buffer and
  // not a skip, so the error flag is set as well as the result being false.
  Reader cut({2, 0, 0, 0, 'x', 0, 0, 0, 4, 0});
  EXPECT_FALSE(zalidl_daxwire_read_strings(&cut.cdr, strings, 3));
  EXPECT_TRUE(marl_buffer_has_error(&cut.cdr));
}

TEST(ReadSequenceTest, OversizedSequenceIsSkippedToItsAlignedEnd)
{
  // int64 sequence of 2 elements at position 4: the count, 4 bytes of padding,
  // 16 bytes of elements; then a uint8 at position 24.
  std::vector<uint8_t> wire(25, 0);
  wire[0] = 0xAA;
  wire[4] = 2;
  wire[24] = 7;
  Reader r(wire);
  uint8_t head = 0;
  // Reading one byte first makes the alignment matter: the position is 1, so the count is read at
  // 4 to 7. The elements then take bytes 8 to 23, which puts the next member at 24.
  ASSERT_TRUE(marl_deserialize_uint8_t(&r.cdr, &head));
  int64_t one[1] = {42};
  // A value that no outcome of the read would give, so the 0 below proves that the skip wrote the
  // size.
  size_t size = 5;
  EXPECT_FALSE(zalidl_daxwire_read_sequence_int64_t(&r.cdr, one, 1, &size));
  EXPECT_EQ(size, 0U);
  EXPECT_EQ(one[0], 42);  // the elements keep what they held
  EXPECT_EQ(r.cdr.offset, 24U);
  uint8_t tail = 0;
  EXPECT_TRUE(marl_deserialize_uint8_t(&r.cdr, &tail));
  EXPECT_EQ(tail, 7);
}

// The count asks for 8 * (2^32 - 1) bytes, about 34 GB, where 4 are left. The skip has to fail
// with the error flag set. The product does not fit in 32 bits, so a check that multiplied in that
// width could pass by mistake. `data` may stay uninitialised because no element is stored or
// looked at.
TEST(ReadSequenceTest, HugeCountIsCheckedAgainstTheBytesLeft)
{
  Reader r({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});
  double data[1];
  size_t size = 1;
  EXPECT_FALSE(zalidl_daxwire_read_sequence_double(&r.cdr, data, 1, &size));
  EXPECT_TRUE(marl_buffer_has_error(&r.cdr));
  EXPECT_EQ(size, 0U);
}

// The first read has room for 3 and gets 2. The second count also fits the capacity, but its 3
// elements need 6 bytes and only 2 remain, so the size keeps its 9. A sequence above the capacity
// has its size set to 0 instead.
TEST(ReadSequenceTest, ReadsWithinCapacityAndKeepsSizeWhenTheBufferEnds)
{
  uint16_t data[3] = {0, 0, 0};
  size_t size = 9;
  Reader r({2, 0, 0, 0, 1, 0, 2, 0});
  EXPECT_TRUE(zalidl_daxwire_read_sequence_uint16_t(&r.cdr, data, 3, &size));
  EXPECT_EQ(size, 2U);
  EXPECT_EQ(data[1], 2);

  size = 9;
  Reader cut({3, 0, 0, 0, 1, 0});
  EXPECT_FALSE(zalidl_daxwire_read_sequence_uint16_t(&cut.cdr, data, 3, &size));
  EXPECT_EQ(size, 9U);
}

TEST(ReadSequenceTest, ReceivedBoolsAreZeroOrOne)
{
  bool data[3];
  size_t size = 0;
  Reader r({3, 0, 0, 0, 0, 2, 0xFF});
  ASSERT_TRUE(zalidl_daxwire_read_sequence_bool(&r.cdr, data, 3, &size));
  // The values are checked as raw bytes. A bool that held 2 could still compare as true, or behave
  // unpredictably, so comparing the bools themselves would not prove that the byte was turned into
  // 1.
  unsigned char raw[3];
  memcpy(raw, data, 3);
  EXPECT_EQ(raw[0], 0);
  EXPECT_EQ(raw[1], 1);
  EXPECT_EQ(raw[2], 1);

  Reader array({7, 0});
  ASSERT_TRUE(zalidl_daxwire_read_array_bool(&array.cdr, data, 2));
  memcpy(raw, data, 2);
  EXPECT_EQ(raw[0], 1);
  EXPECT_EQ(raw[1], 0);
}

// Unlike a primitive sequence above its capacity, which is skipped, a count above the capacity
// sets the error flag. A bare count does not say how many bytes its elements take, so there is no
// known end to skip to.
TEST(ReadCountTest, CountAboveCapacityFailsTheWholeRecord)
{
  size_t size = 1;
  Reader r({3, 0, 0, 0});
  EXPECT_FALSE(zalidl_daxwire_read_count(&r.cdr, 2, &size));
  EXPECT_EQ(size, 1U);
  EXPECT_TRUE(marl_buffer_has_error(&r.cdr));

  Reader empty({1, 0});
  EXPECT_FALSE(zalidl_daxwire_read_count(&empty.cdr, 2, &size));
  EXPECT_EQ(size, 0U);

  Reader ok({2, 0, 0, 0});
  EXPECT_TRUE(zalidl_daxwire_read_count(&ok.cdr, 2, &size));
  EXPECT_EQ(size, 2U);
}

// The count on the wire includes the NUL, so "ab" is written as 3 and the empty text as 1. The
// length comes from the text and not from the size field: a field that says 6 still gives a count
// of 3, and the write corrects the field to 2.
TEST(WriteStringTest, WritesUpToTheFirstNulAndStoresTheLength)
{
  struct Case
  {
    const char * what;
    const char * text;
    size_t capacity;
    size_t stale_size;
    std::vector<uint8_t> wire;
    size_t size;
  };
  const Case cases[] = {
    {"text", "ab", 8, 0, {3, 0, 0, 0, 'a', 'b', 0}, 2},
    {"stale size field", "ab", 8, 6, {3, 0, 0, 0, 'a', 'b', 0}, 2},
    {"empty", "", 1, 0, {1, 0, 0, 0, 0}, 0},
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.what);
    FixedString s(c.capacity, c.text);
    // Set after the constructor, which has stored the true length.
    s.str.size = c.stale_size;
    std::vector<uint8_t> out(16, 0xEE);
    marl_buffer_t cdr;
    marl_init_buffer(&cdr, out.data(), out.size());
    EXPECT_TRUE(zalidl_daxwire_write_string(&cdr, &s.str));
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + cdr.offset), c.wire);
    EXPECT_EQ(s.str.size, c.size);
  }
}

// Null data is written as a bare count of 0, which differs from the empty text with its count of 1
// and a NUL. For data without a NUL the search stops at the capacity: 'x' and 'y' give a count of
// 3, and the writer adds the terminator itself.
TEST(WriteStringTest, NullDataIsCountZeroAndUnterminatedDataStaysInsideItsBuffer)
{
  zalidl_runtime_c__String null_string{nullptr, 3, 0};
  std::vector<uint8_t> out(16, 0xEE);
  marl_buffer_t cdr;
  marl_init_buffer(&cdr, out.data(), out.size());
  EXPECT_TRUE(zalidl_daxwire_write_string(&cdr, &null_string));
  EXPECT_EQ(cdr.offset, 4U);
  EXPECT_EQ(null_string.size, 0U);
  // The block was filled with 0xEE, so a 0 here shows that the count was really written.
  EXPECT_EQ(out[0], 0);

  char raw[2] = {'x', 'y'};  // no NUL within the capacity
  zalidl_runtime_c__String unterminated{raw, 2, 2};
  marl_init_buffer(&cdr, out.data(), out.size());
  EXPECT_TRUE(zalidl_daxwire_write_string(&cdr, &unterminated));
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 7),
    (std::vector<uint8_t>{3, 0, 0, 0, 'x', 'y', 0}));
}

// 2^32 cut to 32 bits is 0, so an unchecked write would announce an empty sequence and still
// report success. The test needs a size_t wider than 32 bits, because in a narrower one the sum
// itself wraps to 0.
TEST(WriteCountTest, CountsBeyondThirtyTwoBitsAreRefused)
{
  std::vector<uint8_t> out(8, 0);
  marl_buffer_t cdr;
  marl_init_buffer(&cdr, out.data(), out.size());
  if (sizeof(size_t) > 4) {
    EXPECT_FALSE(zalidl_daxwire_write_count(&cdr, static_cast<size_t>(UINT32_MAX) + 1));
    EXPECT_EQ(cdr.offset, 0U);
    // There is one element behind the pointer, not 2^32, so the refusal has to come before any
    // element is read.
    int32_t one = 1;
    marl_init_buffer(&cdr, out.data(), out.size());
    EXPECT_FALSE(
      zalidl_daxwire_write_sequence_int32_t(&cdr, &one, static_cast<size_t>(UINT32_MAX) + 1));
  }
  marl_init_buffer(&cdr, out.data(), out.size());
  EXPECT_TRUE(zalidl_daxwire_write_count(&cdr, 2));
  EXPECT_EQ(out[0], 2);
}

// What a write leaves: the bytes, the buffer's record and the result.
struct Written
{
  std::vector<uint8_t> bytes;
  size_t offset;
  // Part of the state that the buffer carries into its next operation. It is compared so that a
  // cursor has to leave the buffer ready for the next write in the same way, not just produce the
  // same bytes.
  uint8_t last_data_size;
  bool error;
  bool result;
  size_t size_field;

  bool operator==(const Written & o) const
  {
    return bytes == o.bytes && offset == o.offset && last_data_size == o.last_data_size &&
           error == o.error && result == o.result && size_field == o.size_field;
  }
};

// Runs `write` after `lead` bytes into a block of `room` bytes, directly on
// the buffer or through a cursor.
template <typename Write>
Written write_at(size_t lead, size_t room, bool flagged, bool through_cursor, Write write)
{
  // Filled with 0xEE and compared whole, so a byte written past the reported position shows up as
  // a difference too.
  std::vector<uint8_t> out(room, 0xEE);
  marl_buffer_t cdr;
  marl_init_buffer(&cdr, out.data(), out.size());
  // The lead bytes have to fit, so callers keep `lead` at or below `room`.
  for (size_t i = 0; i < lead; ++i) {
    EXPECT_TRUE(marl_serialize_uint8_t(&cdr, 0x11));
  }
  // Set only now, so that the lead bytes are written on a buffer without an error and just the
  // write under test meets the flag.
  cdr.error = flagged;
  Written w{};
  size_t size_field = 0;
  // The callback gets both pointers, and a null cursor tells it to use the buffer. The cursor is
  // ended before the buffer's fields are copied below, so the comparison sees the buffer as a
  // later user would find it.
  if (through_cursor) {
    marl_cursor_t cursor;
    marl_cursor_begin(&cursor, &cdr);
    w.result = write(&cdr, &cursor, &size_field);
    marl_cursor_end(&cursor);
  } else {
    w.result = write(&cdr, nullptr, &size_field);
  }
  w.bytes = out;
  w.offset = cdr.offset;
  w.last_data_size = cdr.last_data_size;
  w.error = cdr.error;
  w.size_field = size_field;
  return w;
}

// Compares results between the two ways of writing instead of giving expected bytes. Leads 0 to 7
// cover each position relative to an 8-byte boundary, and the rooms cut the writes at different
// places. For example, three int32 values after 1 lead byte have their count at 4 and end at 20,
// so they just fit a room of 20 and are cut by a room of 16.
TEST(CursorWriteTest, EveryCursorWriteDoesWhatTheBufferWriteDoes)
{
  char raw[2] = {'x', 'y'};  // no NUL within the capacity
  const int32_t numbers[3] = {1, -2, 3};
  const double doubles[3] = {1.5, -2.0, 1e300};
  const bool flags[2] = {true, false};
  for (size_t lead = 0; lead < 8U; ++lead) {
    for (size_t room : {6U, 9U, 12U, 16U, 20U, 32U, 40U}) {
      if (room < lead) {
        continue;
      }
      for (bool flagged : {false, true}) {
        SCOPED_TRACE(testing::Message() << "lead " << lead << " room " << room << " flagged " << flagged);
        for (const char * text : {"", "hi", "longer text"}) {
          SCOPED_TRACE(text);
          const auto string = [&](marl_buffer_t * cdr, marl_cursor_t * cursor, size_t * size) {
              // Built inside the callback, so both runs start from the same text and the same
              // wrong size. A string shared between them would reach the second run already
              // corrected by the first.
              FixedString s(16, text);
              s.str.size = 9;  // stale
              const bool ok = cursor != nullptr ? zalidl_daxwire_cursor_write_string(cursor, &s.str) :
                zalidl_daxwire_write_string(cdr, &s.str);
              *size = s.str.size;
              return ok;
            };
          EXPECT_EQ(write_at(lead, room, flagged, false, string), write_at(lead, room, flagged, true, string));
        }
        const auto odd_strings = [&](marl_buffer_t * cdr, marl_cursor_t * cursor, size_t * size) {
            // Null data whose size and capacity claim otherwise, next to data without a NUL. Both
            // sizes are packed into one number: when both strings are written they become 0 and 2,
            // which gives 2.
            zalidl_runtime_c__String strings[2] = {{nullptr, 3, 5}, {raw, 2, 2}};
            const bool ok = cursor != nullptr ? zalidl_daxwire_cursor_write_strings(cursor, strings, 2) :
              zalidl_daxwire_write_strings(cdr, strings, 2);
            *size = strings[0].size * 10 + strings[1].size;
            return ok;
          };
        EXPECT_EQ(write_at(lead, room, flagged, false, odd_strings),
          write_at(lead, room, flagged, true, odd_strings));
        for (size_t count : {0U, 1U, 3U}) {
          const auto sequence = [&](marl_buffer_t * cdr, marl_cursor_t * cursor, size_t *) {
              return cursor != nullptr ?
                     zalidl_daxwire_cursor_write_sequence_int32_t(cursor, numbers, count) :
                     zalidl_daxwire_write_sequence_int32_t(cdr, numbers, count);
            };
          EXPECT_EQ(write_at(lead, room, flagged, false, sequence),
            write_at(lead, room, flagged, true, sequence));
          const auto wide = [&](marl_buffer_t * cdr, marl_cursor_t * cursor, size_t *) {
              return cursor != nullptr ?
                     zalidl_daxwire_cursor_write_sequence_double(cursor, doubles, count) :
                     zalidl_daxwire_write_sequence_double(cdr, doubles, count);
            };
          EXPECT_EQ(write_at(lead, room, flagged, false, wide), write_at(lead, room, flagged, true, wide));
          const auto bools = [&](marl_buffer_t * cdr, marl_cursor_t * cursor, size_t *) {
              // `flags` has two elements, so the count is reduced to stay inside it: 0, 1 and 3
              // become 0, 1 and 0.
              return cursor != nullptr ?
                     zalidl_daxwire_cursor_write_sequence_bool(cursor, flags, count % 3U) :
                     zalidl_daxwire_write_sequence_bool(cdr, flags, count % 3U);
            };
          EXPECT_EQ(write_at(lead, room, flagged, false, bools), write_at(lead, room, flagged, true, bools));
          const auto counted = [&](marl_buffer_t * cdr, marl_cursor_t * cursor, size_t *) {
              return cursor != nullptr ? zalidl_daxwire_cursor_write_count(cursor, count) :
                     zalidl_daxwire_write_count(cdr, count);
            };
          EXPECT_EQ(write_at(lead, room, flagged, false, counted),
            write_at(lead, room, flagged, true, counted));
        }
      }
    }
  }
}

// The cursor finds a text's length a word at a time and copies short texts
// in fixed-size pieces: every length on both sides of a word, of the copy
// sizes and of the part searched inline, in buffers cut just after the text
// (the sanitizer build catches a read past them), with bytes that have the
// high bit set or are 0x01 before the NUL and more NULs after it.
TEST(CursorWriteTest, TextsOfEveryLengthAreWrittenAsTheBufferWriteDoes)
{
  const uint8_t pattern[] = {'a', 0x80, 0x01, 0xFF, 0x7F, 0xFE, 0x81, 'z'};
  for (size_t capacity = 1; capacity <= 80U; ++capacity) {
    for (size_t length = 0; length <= capacity; ++length) {
      SCOPED_TRACE(testing::Message() << "capacity " << capacity << " length " << length);
      const auto string = [&](marl_buffer_t * cdr, marl_cursor_t * cursor, size_t * size) {
          // Exactly `capacity` bytes on the heap; length == capacity has no NUL.
          std::vector<char> text(capacity);
          for (size_t i = 0; i < capacity; ++i) {
            text[i] = i < length ? static_cast<char>(pattern[i % sizeof(pattern)]) :
              (i % 2U == 0U ? '\0' : 'q');
          }
          // The size of 3 is deliberately unrelated to the text, so a writer that relied on it
          // would be found out. The capacity is the real size of the heap block and the only limit
          // when there is no NUL.
          zalidl_runtime_c__String s{text.data(), 3, capacity};
          const bool ok = cursor != nullptr ? zalidl_daxwire_cursor_write_string(cursor, &s) :
            zalidl_daxwire_write_string(cdr, &s);
          *size = s.size;
          return ok;
        };
      // After 1 lead byte the count is at 4 and the text at 8, so a text of length n ends at n + 9
      // with its NUL. A full text needs capacity + 9: the larger room holds it and the smaller one
      // cuts it, while texts at least 3 shorter than the capacity fit both.
      for (size_t room : {capacity + 6U, capacity + 12U}) {
        EXPECT_EQ(write_at(1, room, false, false, string), write_at(1, room, false, true, string));
      }
    }
  }
}

TEST(CursorWriteTest, CountsBeyondThirtyTwoBitsAreRefusedThroughTheCursorToo)
{
  if (sizeof(size_t) <= 4) {
    GTEST_SKIP() << "a size_t cannot exceed 32 bits here";
  }
  std::vector<uint8_t> out(8, 0);
  marl_buffer_t cdr;
  marl_init_buffer(&cdr, out.data(), out.size());
  marl_cursor_t cursor;
  marl_cursor_begin(&cursor, &cdr);
  const int32_t one = 1;
  EXPECT_FALSE(zalidl_daxwire_cursor_write_count(&cursor, static_cast<size_t>(UINT32_MAX) + 1));
  EXPECT_FALSE(
    zalidl_daxwire_cursor_write_sequence_int32_t(&cursor, &one, static_cast<size_t>(UINT32_MAX) + 1));
  // A refused count is not forgotten when the cursor ends: the end reports failure, and the
  // buffer's position is still 0.
  EXPECT_FALSE(marl_cursor_end(&cursor));
  EXPECT_EQ(cdr.offset, 0U);
}

// What a read leaves: the record's bytes and size fields, the buffer's record
// and the result.
struct ReadBack
{
  std::vector<uint8_t> record;
  size_t size_field;
  size_t offset;
  // The distance the iterator has moved. The buffer keeps its offset separately, so both are
  // compared to catch a cursor that updates one without the other.
  size_t used;
  uint8_t last_data_size;
  bool error;
  bool result;

  bool operator==(const ReadBack & o) const
  {
    return record == o.record && size_field == o.size_field && offset == o.offset &&
           used == o.used && last_data_size == o.last_data_size && error == o.error &&
           result == o.result;
  }
};

// GoogleTest prints this when a comparison fails. The record's bytes are left out, so if the
// printed values agree, the difference is in the record. The cast to int keeps the uint8_t from
// being printed as a character.
std::ostream & operator<<(std::ostream & os, const ReadBack & r)
{
  return os << "size " << r.size_field << " offset " << r.offset << " used " << r.used << " last "
            << int(r.last_data_size) << " error " << r.error << " result " << r.result;
}

// Runs `read` over the first `room` bytes of `wire` after `lead` one-byte
// reads, in byte order `order`, directly on the buffer or through a cursor.
// The block is a heap copy of exactly `room` bytes, so that the sanitizer
// build catches a read past it.
template <typename Read>
ReadBack read_at(
  const std::vector<uint8_t> & wire, size_t lead, size_t room, marl_endianness_t order,
  bool flagged, bool through_cursor, Read read)
{
  // A room of 0 still gets one byte, so the buffer is given a valid pointer. Callers keep `room`
  // within the wire's length, since bytes beyond it would be left uninitialised.
  std::unique_ptr<uint8_t[]> block(new uint8_t[room == 0 ? 1 : room]);
  memcpy(block.get(), wire.data(), std::min(room, wire.size()));
  marl_buffer_t cdr;
  marl_init_buffer_origin_offset_endian(&cdr, block.get(), room, 0, 0, order);
  for (size_t i = 0; i < lead; ++i) {
    uint8_t byte = 0;
    EXPECT_TRUE(marl_deserialize_uint8_t(&cdr, &byte));
  }
  // Set after the lead reads, which are expected to succeed.
  cdr.error = flagged;
  ReadBack r{};
  if (through_cursor) {
    marl_cursor_t cursor;
    marl_cursor_begin(&cursor, &cdr);
    r.result = read(&cdr, &cursor, &r.record, &r.size_field);
    marl_cursor_end(&cursor);
  } else {
    r.result = read(&cdr, nullptr, &r.record, &r.size_field);
  }
  r.offset = cdr.offset;
  r.used = static_cast<size_t>(cdr.iterator - cdr.init);
  r.last_data_size = cdr.last_data_size;
  r.error = cdr.error;
  return r;
}

// A string on the wire after `lead` bytes of anything: its count in the
// given byte order, then `text` (the NUL, if any, is part of it).
std::vector<uint8_t> string_wire(size_t lead, uint32_t count, const std::vector<uint8_t> & text,
  marl_endianness_t order)
{
  std::vector<uint8_t> wire(lead, 0x11);
  // Pads with zeros to the 4-byte boundary where the count belongs. With lead 1, count 3 and "hi"
  // in little-endian order the wire is 11 00 00 00, 03 00 00 00, 'h', 'i', 00, 5A.
  while (wire.size() % 4U != 0U) {
    wire.push_back(0);
  }
  for (size_t i = 0; i < 4; ++i) {
    // For i = 0 the shift is 0 in little-endian order and 24 in big-endian order, so the lowest or
    // the highest byte goes out first. This does not depend on the machine's own byte order.
    const size_t shift = order == MARL_LITTLE_ENDIANNESS ? 8U * i : 8U * (3U - i);
    wire.push_back(static_cast<uint8_t>(count >> shift));
  }
  wire.insert(wire.end(), text.begin(), text.end());
  wire.push_back(0x5A);  // what follows the string
  return wire;
}

// Every text length around the copy sizes, counts of 0, without NUL, above
// the capacity and near 2^32, cut at every byte, in both byte orders, with
// and without the error flag: the cursor leaves what the buffer read leaves.
TEST(CursorReadTest, StringReadsDoWhatTheBufferReadDoes)
{
  struct Wire
  {
    uint32_t count;
    std::vector<uint8_t> text;
  };
  std::vector<Wire> wires;
  // The receiving strings hold 16 bytes, so lengths 0 to 15 fit with their NUL, and 16 to 40 take
  // the path that skips the text.
  for (size_t length = 0; length <= 40U; ++length) {
    std::vector<uint8_t> text;
    for (size_t i = 0; i < length; ++i) {
      text.push_back(static_cast<uint8_t>('a' + i % 26U));
    }
    text.push_back(0);
    wires.push_back({static_cast<uint32_t>(length + 1U), text});
  }
  wires.push_back({0, {}});
  wires.push_back({3, {'n', 'o', 'x'}});  // no NUL
  wires.push_back({0xFFFFFFFFU, {'a', 'b'}});
  // The top bit is set, so this count would be negative if it were handled as a signed 32-bit
  // number.
  wires.push_back({0x80000001U, {'a', 'b'}});
  for (const Wire & w : wires) {
    for (size_t lead = 0; lead < 4U; ++lead) {
      for (marl_endianness_t order : {MARL_LITTLE_ENDIANNESS, MARL_BIG_ENDIANNESS}) {
        const std::vector<uint8_t> wire = string_wire(lead, w.count, w.text, order);
        // Starts at `lead` because the lead reads must succeed, and includes the full size so that
        // the uncut wire is tried as well.
        for (size_t room = lead; room <= wire.size(); ++room) {
          for (bool flagged : {false, true}) {
            SCOPED_TRACE(testing::Message() << "count " << w.count << " lead " << lead << " order "
                                            << order << " room " << room << " flagged " << flagged);
            const auto read = [&](marl_buffer_t * cdr, marl_cursor_t * cursor,
              std::vector<uint8_t> * record, size_t * size) {
                FixedString s(16, "old text");
                const bool ok = cursor != nullptr ? zalidl_daxwire_cursor_read_string(cursor, &s.str) :
                  zalidl_daxwire_read_string(cdr, &s.str);
                // Takes all 16 bytes and not just the text, so the two ways must also agree on
                // what a failed read leaves behind and on the untouched 'Z' bytes.
                record->assign(s.storage.begin(), s.storage.end());
                *size = s.str.size;
                return ok;
              };
            EXPECT_EQ(read_at(wire, lead, room, order, flagged, false, read),
              read_at(wire, lead, room, order, flagged, true, read));
          }
        }
      }
    }
  }
  // A string without room (null data) receives only the empty text.
  const std::vector<uint8_t> wire = string_wire(0, 2, {'x', 0}, MARL_LITTLE_ENDIANNESS);
  const auto null_data = [&](marl_buffer_t * cdr, marl_cursor_t * cursor, std::vector<uint8_t> *,
    size_t * size) {
      // The capacity claims 8, so a count of 2 would pass a check of the capacity alone. It is the
      // null pointer that has to prevent the copy.
      zalidl_runtime_c__String s{nullptr, 0, 8};
      const bool ok = cursor != nullptr ? zalidl_daxwire_cursor_read_string(cursor, &s) :
        zalidl_daxwire_read_string(cdr, &s);
      *size = s.size;
      return ok;
    };
  EXPECT_EQ(read_at(wire, 0, wire.size(), MARL_LITTLE_ENDIANNESS, false, false, null_data),
    read_at(wire, 0, wire.size(), MARL_LITTLE_ENDIANNESS, false, true, null_data));
}

// The bytes that `write` puts after `lead` bytes in byte order `order`,
// followed by a few more, as a reader receives them.
template <typename Write>
std::vector<uint8_t> wire_of(size_t lead, marl_endianness_t order, Write write)
{
  std::vector<uint8_t> out(256, 0x5A);
  marl_buffer_t cdr;
  marl_init_buffer_origin_offset_endian(&cdr, out.data(), out.size(), 0, 0, order);
  for (size_t i = 0; i < lead; ++i) {
    EXPECT_TRUE(marl_serialize_uint8_t(&cdr, 0x11));
  }
  EXPECT_TRUE(write(&cdr));
  // Keeps three 0x5A bytes after the data, so a read that goes too far meets bytes that are not
  // zero, and the uncut wire does not end exactly where the value does.
  out.resize(cdr.offset + 3U);
  return out;
}

// Counts of sequences and of strings or records, primitive sequences of
// every width (empty, within the room, above it, into null data, a count
// near 2^32), bool arrays with bytes other than 0 and 1, and string elements
// with a skip between them, cut at every byte, in both byte orders, with and
// without the error flag: the cursor leaves what the buffer read leaves.
TEST(CursorReadTest, EveryCursorReadDoesWhatTheBufferReadDoes)
{
  const int32_t i32s[3] = {-1, 2, 0x01020304};
  const double doubles[3] = {1.5, -2.0, 1e300};
  const uint8_t raw_bools[3] = {0, 7, 1};
  bool bools[3];
  // Copies the bytes as they are. An initialiser such as {0, 7, 1} would turn the 7 into 1 before
  // it reached the array.
  memcpy(bools, raw_bools, sizeof bools);
  const uint8_t bytes[3] = {9, 8, 7};
  for (size_t lead = 0; lead < 8U; ++lead) {
    for (marl_endianness_t order : {MARL_LITTLE_ENDIANNESS, MARL_BIG_ENDIANNESS}) {
      for (uint32_t count : {0U, 1U, 3U}) {
        struct Case
        {
          const char * what;
          std::vector<uint8_t> wire;
          // One type for callbacks that are built from different lambdas, so they can share a
          // table. A null cursor means a read directly on the buffer, as in read_at.
          std::function<bool(marl_buffer_t *, marl_cursor_t *, std::vector<uint8_t> *, size_t *)> read;
        };
        // Makes the read callback for a sequence. `sent` only supplies the element type and is not
        // read. The inner lambda captures by value because it outlives this call, whose parameters
        // it needs.
        const auto sequence = [&](auto * sent, auto capacity, bool null_data) {
            using T = std::remove_cv_t<std::remove_pointer_t<decltype(sent)>>;
            return [=](marl_buffer_t * cdr, marl_cursor_t * cursor, std::vector<uint8_t> * record,
                     size_t * size) {
                     T data[3];
                     // A known pattern in all three elements, which are recorded whole below.
                     // Elements past the count, or left alone by a skip, must therefore match
                     // between the two ways as well.
                     memset(data, 0x77, sizeof data);
                     T * into = null_data ? nullptr : data;
                     *size = 5;
                     bool ok = false;
                     // The C functions have one name per element type, so the type picks the call
                     // at compile time. Whatever is not listed falls through to the uint8_t
                     // branch, so another element type needs a branch of its own.
                     if constexpr (std::is_same<T, int32_t>::value) {
                       ok = cursor != nullptr ?
                         zalidl_daxwire_cursor_read_sequence_int32_t(cursor, into, capacity, size) :
                         zalidl_daxwire_read_sequence_int32_t(cdr, into, capacity, size);
                     } else if constexpr (std::is_same<T, double>::value) {
                       ok = cursor != nullptr ?
                         zalidl_daxwire_cursor_read_sequence_double(cursor, into, capacity, size) :
                         zalidl_daxwire_read_sequence_double(cdr, into, capacity, size);
                     } else if constexpr (std::is_same<T, bool>::value) {
                       ok = cursor != nullptr ?
                         zalidl_daxwire_cursor_read_sequence_bool(cursor, into, capacity, size) :
                         zalidl_daxwire_read_sequence_bool(cdr, into, capacity, size);
                     } else {
                       ok = cursor != nullptr ?
                         zalidl_daxwire_cursor_read_sequence_uint8_t(cursor, into, capacity, size) :
                         zalidl_daxwire_read_sequence_uint8_t(cdr, into, capacity, size);
                     }
                     record->assign(reinterpret_cast<uint8_t *>(data),
                       reinterpret_cast<uint8_t *>(data) + sizeof data);
                     return ok;
                   };
          };
        const auto count_read = [&](size_t capacity) {
            return [=](marl_buffer_t * cdr, marl_cursor_t * cursor, std::vector<uint8_t> *,
                     size_t * size) {
                     *size = 5;
                     return cursor != nullptr ? zalidl_daxwire_cursor_read_count(cursor, capacity, size) :
                            zalidl_daxwire_read_count(cdr, capacity, size);
                   };
          };
        // The callbacks below that capture by reference use `count` and the arrays above. That
        // holds because the table is built, run and destroyed within one pass of the loop.
        std::vector<Case> cases = {
          {"int32 sequence", wire_of(lead, order, [&](marl_buffer_t * c) {
              return marl_serialize_sequence_int32_t(c, i32s, count);
            }), sequence(i32s, size_t{3}, false)},
          {"int32 sequence above the room", wire_of(lead, order, [&](marl_buffer_t * c) {
              return marl_serialize_sequence_int32_t(c, i32s, count);
            }), sequence(i32s, size_t{2}, false)},
          {"int32 sequence into null data", wire_of(lead, order, [&](marl_buffer_t * c) {
              return marl_serialize_sequence_int32_t(c, i32s, count);
            }), sequence(i32s, size_t{3}, true)},
          {"double sequence", wire_of(lead, order, [&](marl_buffer_t * c) {
              return marl_serialize_sequence_double(c, doubles, count);
            }), sequence(doubles, size_t{3}, false)},
          {"double sequence above the room", wire_of(lead, order, [&](marl_buffer_t * c) {
              return marl_serialize_sequence_double(c, doubles, count);
            }), sequence(doubles, size_t{1}, false)},
          {"bool sequence", wire_of(lead, order, [&](marl_buffer_t * c) {
              return marl_serialize_sequence_bool(c, bools, count);
            }), sequence(bools, size_t{3}, false)},
          {"byte sequence", wire_of(lead, order, [&](marl_buffer_t * c) {
              return marl_serialize_sequence_uint8_t(c, bytes, count);
            }), sequence(bytes, size_t{3}, false)},
          {"double sequence of 2^32 - 1", wire_of(lead, order, [&](marl_buffer_t * c) {
              // The large count is followed by a short sequence that merely serves as further
              // bytes. The reader finds data after the count, but far less than the count claims.
              return marl_serialize_uint32_t(c, 0xFFFFFFFFU) && marl_serialize_sequence_double(c, doubles, 3);
            }), sequence(doubles, size_t{3}, false)},
          {"count", wire_of(lead, order, [&](marl_buffer_t * c) {
              return marl_serialize_uint32_t(c, count);
            }), count_read(2)},
          {"bool array", wire_of(lead, order, [&](marl_buffer_t * c) {
              return marl_serialize_array_bool(c, bools, 3);
            }), [&](marl_buffer_t * cdr, marl_cursor_t * cursor, std::vector<uint8_t> * record, size_t *) {
              bool data[3] = {};
              // The wire holds three bools whatever the count is, so 0 is replaced by 3 and the
              // reads cover one element or all three.
              const size_t n = count == 0U ? 3U : count;
              const bool ok = cursor != nullptr ? zalidl_daxwire_cursor_read_array_bool(cursor, data, n) :
                zalidl_daxwire_read_array_bool(cdr, data, n);
              record->assign(reinterpret_cast<uint8_t *>(data), reinterpret_cast<uint8_t *>(data) + 3);
              return ok;
            }},
          {"string elements with a skip", wire_of(lead, order, [&](marl_buffer_t * c) {
              return marl_serialize_string(c, "ab") && marl_serialize_string(c, "too long") &&
                     marl_serialize_string(c, "c");
            }), [&](marl_buffer_t * cdr, marl_cursor_t * cursor, std::vector<uint8_t> * record,
                  size_t * size) {
              // "too long" needs 9 bytes with its NUL and the room is 4, so the middle string is
              // skipped, while "ab" and "c" fit. When all three are read from an uncut wire the
              // packed size is 2 * 100 + 0 * 10 + 1 = 201.
              FixedString a(4, "old"), b(4, "old"), c(4, "old");
              zalidl_runtime_c__String strings[3] = {a.str, b.str, c.str};
              const size_t n = count == 0U ? 3U : count;
              const bool ok = cursor != nullptr ? zalidl_daxwire_cursor_read_strings(cursor, strings, n) :
                zalidl_daxwire_read_strings(cdr, strings, n);
              for (const FixedString * f : {&a, &b, &c}) {
                record->insert(record->end(), f->storage.begin(), f->storage.end());
              }
              *size = strings[0].size * 100 + strings[1].size * 10 + strings[2].size;
              return ok;
            }},
        };
        for (const Case & c : cases) {
          for (size_t room = lead; room <= c.wire.size(); ++room) {
            for (bool flagged : {false, true}) {
              SCOPED_TRACE(testing::Message() << c.what << " count " << count << " lead " << lead
                                              << " order " << order << " room " << room
                                              << " flagged " << flagged);
              EXPECT_EQ(read_at(c.wire, lead, room, order, flagged, false, c.read),
                read_at(c.wire, lead, room, order, flagged, true, c.read));
            }
          }
        }
      }
    }
  }
}

// Each size includes the padding in front of the value, so it depends on the position passed in. A
// string "ab" at 1 takes 3 bytes of padding, 4 of count and 3 of text with NUL, which makes 10. An
// empty int64 sequence is 4, because the padding before the elements is added only when there are
// some.
TEST(SizeTest, SizesFollowTheStreamPosition)
{
  FixedString two(4, "ab");
  struct Case
  {
    const char * what;
    size_t got;
    size_t expected;
  };
  const Case cases[] = {
    {"uint32 at 1", zalidl_daxwire_primitive_size(1, 4), 7},
    {"double array of 2 at 4", zalidl_daxwire_primitive_array_size(4, 8, 2), 20},
    {"empty int64 sequence at 0: the count only", zalidl_daxwire_primitive_sequence_size(0, 8, 0), 4},
    {"int64 sequence of 1 at 0: count, pad, value", zalidl_daxwire_primitive_sequence_size(0, 8, 1),
      16},
    {"string 'ab' at 1", zalidl_daxwire_string_size(&two.str, 1), 10},
    {"count at 5", zalidl_daxwire_count_size(5), 7},
    {"record element of 7 at 8", zalidl_daxwire_record_element_size(8, 7), 7},
    {"record element of 9 at 15: pad to 4 taken before", zalidl_daxwire_record_element_size(15, 9),
      10},
    {"record element of 2 at 3: pad to 2", zalidl_daxwire_record_element_size(3, 2), 3},
    {"record element of 0", zalidl_daxwire_record_element_size(3, 0), 0},
    {"bounded string of 256 at 0", zalidl_daxwire_max_bounded_string(0, 256), 261},
    {"two bounded strings of 3 at 0", zalidl_daxwire_max_bounded_strings(0, 3, 2), 16},
    {"bounded int64 sequence of 2 at 0", zalidl_daxwire_max_bounded_primitive_sequence(0, 8, 2),
      24},
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.got, c.expected);
  }
}

// A size field may claim more than memory holds (a record built by hand, or
// one whose memory was overwritten): the sizes must saturate at SIZE_MAX, the
// position never wrapping to a small size, and the sample's length must then
// be one the writer refuses.
// A size worked out in 64 bits, as a size_t must hold it.
size_t saturated(uint64_t exact)
{
  // On a 32-bit size_t, the 2^29 + 1 elements used below need 8 + 8 * 536870913 = 4294967312 bytes
  // and become SIZE_MAX. On a 64-bit one the exact number is kept.
  return exact > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(exact);
}

// A saturated size is what remains from the position to SIZE_MAX, so adding it to the position
// gives exactly SIZE_MAX: a uint32 at SIZE_MAX - 2 has size 2, and a byte at SIZE_MAX has size 0.
// The sample length saturates at 2^32 - 1 in the same way, while one less passes through
// unchanged.
TEST(SizeTest, SizesBeyondMemorySaturateInsteadOfWrapping)
{
  FixedString huge(4, "ab");
  // Only the field is changed; the storage still holds "ab". The size must therefore come from the
  // field without the text being read. This has to precede the copy into `strings`, which takes
  // the field along.
  huge.str.size = SIZE_MAX;
  FixedString two(4, "ab");
  zalidl_runtime_c__String strings[2] = {two.str, huge.str};
  struct Case
  {
    const char * what;
    size_t got;
    size_t expected;
  };
  const Case cases[] = {
    {"int64 sequence whose bytes exceed SIZE_MAX",
      zalidl_daxwire_primitive_sequence_size(0, 8, SIZE_MAX / 8), SIZE_MAX},
    {"int64 sequence whose count and bytes just fit",
      zalidl_daxwire_primitive_sequence_size(0, 8, SIZE_MAX / 8 - 1), SIZE_MAX - 7},
    {"int64 sequence of 2^29 + 1, exact where size_t holds it",
      zalidl_daxwire_primitive_sequence_size(0, 8, 0x20000001), saturated(8 + 8 * uint64_t{0x20000001})},
    {"double array of 2 two bytes before SIZE_MAX", zalidl_daxwire_primitive_array_size(SIZE_MAX - 2, 8, 2),
      2},
    {"string whose size field is SIZE_MAX", zalidl_daxwire_string_size(&huge.str, 0), SIZE_MAX},
    {"string elements, the second of SIZE_MAX", zalidl_daxwire_strings_size(strings, 2, 1),
      SIZE_MAX - 1},
    {"uint32 two bytes before SIZE_MAX", zalidl_daxwire_primitive_size(SIZE_MAX - 2, 4), 2},
    {"byte at SIZE_MAX", zalidl_daxwire_primitive_size(SIZE_MAX, 1), 0},
    {"count one byte before SIZE_MAX", zalidl_daxwire_count_size(SIZE_MAX - 1), 1},
    {"record element of SIZE_MAX at 10", zalidl_daxwire_record_element_size(10, SIZE_MAX),
      SIZE_MAX - 10},
    {"bounded string of SIZE_MAX", zalidl_daxwire_max_bounded_string(0, SIZE_MAX), SIZE_MAX},
    {"bounded int64 sequence of SIZE_MAX / 8",
      zalidl_daxwire_max_bounded_primitive_sequence(0, 8, SIZE_MAX / 8), SIZE_MAX},
    {"bounded int64 sequence of 6 * 10^8, exact where size_t holds it",
      zalidl_daxwire_max_bounded_primitive_sequence(0, 8, 600000000),
      saturated(8 + 8 * uint64_t{600000000})},
    {"two bounded strings, the second reaching SIZE_MAX",
      zalidl_daxwire_max_bounded_strings(3, SIZE_MAX - 20, 2), SIZE_MAX - 3},
    {"sample length just below 2^32 - 1", zalidl_daxwire_sample_length(UINT32_MAX - 1),
      UINT32_MAX - 1},
    {"sample length of 2^32 - 1", zalidl_daxwire_sample_length(UINT32_MAX), UINT32_MAX},
    {"sample length of SIZE_MAX", zalidl_daxwire_sample_length(SIZE_MAX), UINT32_MAX},
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.got, c.expected);
  }
}

// The result is the end minus the start: from 4 to SIZE_MAX - 1 it is SIZE_MAX - 5, and the flag
// stays set. An end of exactly SIZE_MAX means that the sum saturated, so the number is no longer a
// real bound and the flag is cleared. A later, ordinary end does not set it again.
TEST(MaximumTest, MaximumThatReachedSizeMaxBoundsNothing)
{
  bool full = true;
  EXPECT_EQ(zalidl_daxwire_max_end(&full, 4, SIZE_MAX - 1), SIZE_MAX - 5);
  EXPECT_TRUE(full);
  EXPECT_EQ(zalidl_daxwire_max_end(&full, 4, SIZE_MAX), SIZE_MAX - 4);
  EXPECT_FALSE(full);
  EXPECT_EQ(zalidl_daxwire_max_end(&full, 0, 8), 8U);
  EXPECT_FALSE(full);  // cleared for good
}

// Merging works like a logical AND: a member that is bounded cannot restore a flag that another
// has cleared, and one that is not bounded clears it. The order in which members are merged
// therefore does not matter.
TEST(MaximumTest, UnboundedClearsTheFlagForGood)
{
  bool full = true;
  EXPECT_EQ(zalidl_daxwire_max_unbounded(&full), 0U);
  EXPECT_FALSE(full);
  zalidl_daxwire_max_merge(&full, true);
  EXPECT_FALSE(full);
  bool other = true;
  zalidl_daxwire_max_merge(&other, true);
  EXPECT_TRUE(other);
  zalidl_daxwire_max_merge(&other, false);
  EXPECT_FALSE(other);
}

}  // namespace
