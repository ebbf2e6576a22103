/*
 * Checks how sequences and strings are laid out and read back: a 4-byte count, padding up to the
 * element's alignment, then the elements, with a string's terminating NUL counted as one of its
 * bytes. Each test points a marl_buffer_t at a local block or a chain of blocks, runs a write or
 * read, and compares bytes, position, outputs and error flag. A failed call leaves the error flag
 * set, and a flagged buffer refuses further work, so the tests start the buffer again or clear the
 * flag before going on. Starting it again over the same memory also rewinds it, which is how a
 * read picks up what a write left.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "marl/array.h"
#include "marl/basic_types.h"
#include "marl/buffer.h"
#include "marl/sequence.h"

#include "chain.hpp"

using marl_test::Chain;
using marl_test::written;

namespace
{

TEST(Sequence, CountThenPaddingThenElements)
{
  uint8_t block[24];
  // The fill is not zero, so the padding expected below has to be written as zeros; bytes merely
  // skipped would show up as 0xEE.
  std::memset(block, 0xEE, sizeof block);
  marl_buffer_t mb;
  marl_init_buffer(&mb, block, sizeof block);
  // With no elements there is no padding either: the write ends at offset 4 although uint64_t
  // aligns to 8, and the null pointer is accepted.
  ASSERT_TRUE(marl_serialize_sequence_uint64_t(&mb, nullptr, 0U));
  EXPECT_EQ(written(mb), (std::vector<uint8_t>{0, 0, 0, 0}));

  const uint64_t value = 0x0102030405060708ULL;
  marl_init_buffer(&mb, block, sizeof block);
  ASSERT_TRUE(marl_serialize_sequence_uint64_t(&mb, &value, 1U));
  // The count ends at offset 4, so four zero bytes bring the element to offset 8.
  EXPECT_EQ(written(mb), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0,
                                               8, 7, 6, 5, 4, 3, 2, 1}));

  // Count and elements share the byte order.
  const int16_t shorts[2] = {1, -2};
  marl_init_buffer(&mb, block, sizeof block);
  ASSERT_TRUE(marl_serialize_endian_sequence_int16_t(&mb, MARL_BIG_ENDIANNESS, shorts, 2U));
  EXPECT_EQ(written(mb), (std::vector<uint8_t>{0, 0, 0, 2, 0x00, 0x01, 0xFF, 0xFE}));

  int16_t read[2] = {};
  uint32_t count = 0;
  // Here the order belongs to the buffer, because the read below takes no order argument; the
  // write above was given its order in the call.
  marl_init_buffer_origin_offset_endian(&mb, block, sizeof block, 0U, 0U, MARL_BIG_ENDIANNESS);
  ASSERT_TRUE(marl_deserialize_sequence_int16_t(&mb, read, 2U, &count));
  EXPECT_EQ(count, 2U);
  EXPECT_EQ(read[0], 1);
  EXPECT_EQ(read[1], -2);
}

TEST(Sequence, EmptySequenceReadsOnlyTheCount)
{
  // The bytes after the count are not zero, so reading an element by mistake would change the 9.0
  // below.
  uint8_t block[8] = {0, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD};
  marl_buffer_t mb;
  marl_init_buffer(&mb, block, sizeof block);
  double untouched = 9.0;
  uint32_t count = 77;
  ASSERT_TRUE(marl_deserialize_sequence_double(&mb, &untouched, 1U, &count));
  EXPECT_EQ(count, 0U);
  EXPECT_EQ(untouched, 9.0);
  EXPECT_EQ(mb.offset, 4U);
}

TEST(Sequence, CountAboveCapacityFailsRightAfterTheCountSoTheCallerCanSkip)
{
  // The count of 5 is one above the capacity used below; the five elements fill offsets 4 to 23
  // and the value that follows them, 0x2A, sits at 24.
  uint8_t block[32] = {5, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0,
                       0x2A, 0, 0, 0};
  marl_buffer_t mb;
  marl_init_buffer(&mb, block, sizeof block);
  int32_t read[4] = {-1, -1, -1, -1};
  uint32_t count = 0;
  EXPECT_FALSE(marl_deserialize_sequence_int32_t(&mb, read, 4U, &count));
  // The count is stored even though the call fails, since the caller needs it to know how much to
  // skip.
  EXPECT_EQ(count, 5U);
  EXPECT_EQ(read[0], -1);
  EXPECT_EQ(read[3], -1);
  EXPECT_EQ(mb.iterator, block + 4);
  EXPECT_TRUE(mb.error);

  // What a generated deserializer does next: clear, skip the elements, go on.
  mb.error = false;
  mb.last_data_size = 1;
  marl_align_to(&mb, 4U);
  // The position is 4, already aligned, so 5 * 4 bytes lead to offset 24.
  marl_advance_buffer(&mb, static_cast<size_t>(count) * 4U);
  uint32_t next = 0;
  ASSERT_TRUE(marl_deserialize_uint32_t(&mb, &next));
  EXPECT_EQ(next, 0x2AU);
}

TEST(Sequence, FlaggedBufferFailsEvenForCountZero)
{
  uint8_t block[8] = {};
  marl_buffer_t mb;
  marl_init_buffer(&mb, block, sizeof block);
  // The zeroed block holds a valid count of 0 and has room for one, so the flag alone makes the
  // four calls fail.
  mb.error = true;
  uint32_t count = 99;
  char text[4] = {'k', 0, 0, 0};
  EXPECT_FALSE(marl_serialize_sequence_uint8_t(&mb, nullptr, 0U));
  EXPECT_FALSE(marl_deserialize_sequence_uint8_t(&mb, nullptr, 0U, &count));
  EXPECT_FALSE(marl_serialize_string(&mb, ""));
  EXPECT_FALSE(marl_deserialize_string(&mb, text, sizeof text));
  EXPECT_EQ(count, 99U);
  EXPECT_EQ(text[0], 'k');
  EXPECT_EQ(mb.iterator, block);
}

TEST(Sequence, CountThatRunsOutOfMemoryFailsWhateverItsValue)
{
  // One byte short of a count. The output keeps its 99, unlike a count above capacity, which is
  // reported.
  uint8_t block[3] = {0, 0, 0};
  marl_buffer_t mb;
  marl_init_buffer(&mb, block, sizeof block);
  uint32_t count = 99;
  EXPECT_FALSE(marl_deserialize_sequence_float(&mb, nullptr, 0U, &count));
  EXPECT_EQ(count, 99U);
  marl_reset_buffer(&mb);
  EXPECT_FALSE(marl_serialize_sequence_float(&mb, nullptr, 0U));
}

TEST(Sequence, RoundTripsAcrossChainedBlocksInBothOrders)
{
  const double values[5] = {1.0, -2.0, 3.5, 1e-300, -7.0};
  for (marl_endianness_t order : {MARL_LITTLE_ENDIANNESS, MARL_BIG_ENDIANNESS}) {
    // The blocks end at 6, 14, 22 and so on, so the count at offsets 4 to 7 and each double from
    // offset 8 on straddle a block end.
    Chain chain({6, 8, 8, 8, 8, 8, 8});
    marl_buffer_t mb;
    chain.start(&mb, order);
    ASSERT_TRUE(marl_serialize_uint8_t(&mb, 3));
    ASSERT_TRUE(marl_serialize_sequence_double(&mb, values, 5U));
    ASSERT_TRUE(marl_serialize_sequence_bool(&mb, nullptr, 0U));
    // One byte, three of padding and the count make 8; five doubles add 40 and the empty
    // sequence's count 4.
    EXPECT_EQ(mb.offset, 8U + 40U + 4U);

    double read[5] = {};
    uint32_t count = 0;
    uint32_t empty = 1;
    uint8_t first = 0;
    chain.start(&mb, order);
    ASSERT_TRUE(marl_deserialize_uint8_t(&mb, &first));
    ASSERT_TRUE(marl_deserialize_sequence_double(&mb, read, 5U, &count));
    ASSERT_TRUE(marl_deserialize_sequence_bool(&mb, nullptr, 0U, &empty));
    EXPECT_EQ(count, 5U);
    EXPECT_EQ(empty, 0U);
    EXPECT_EQ(std::memcmp(read, values, sizeof read), 0);
  }
}

TEST(String, WireFormIsCountWithTheNulThenTheBytes)
{
  uint8_t block[16];
  marl_buffer_t mb;
  marl_init_buffer(&mb, block, sizeof block);
  ASSERT_TRUE(marl_serialize_string(&mb, "abc"));
  EXPECT_EQ(written(mb), (std::vector<uint8_t>{4, 0, 0, 0, 'a', 'b', 'c', 0}));

  marl_init_buffer(&mb, block, sizeof block);
  // An empty string still carries its NUL, so its count is 1, not 0.
  ASSERT_TRUE(marl_serialize_string(&mb, ""));
  EXPECT_EQ(written(mb), (std::vector<uint8_t>{1, 0, 0, 0, 0}));

  marl_init_buffer(&mb, block, sizeof block);
  ASSERT_TRUE(marl_serialize_endian_string(&mb, MARL_BIG_ENDIANNESS, "hi"));
  EXPECT_EQ(written(mb), (std::vector<uint8_t>{0, 0, 0, 3, 'h', 'i', 0}));

  char text[8];
  marl_init_buffer(&mb, block, sizeof block);
  ASSERT_TRUE(marl_deserialize_endian_string(&mb, MARL_BIG_ENDIANNESS, text, sizeof text));
  EXPECT_STREQ(text, "hi");

  marl_init_buffer(&mb, block, sizeof block);
  EXPECT_FALSE(marl_serialize_string(&mb, nullptr));
  EXPECT_TRUE(mb.error);
}

// How the reader treats the count and terminator it receives.
TEST(String, ReaderBoundsTheCountAndAlwaysTerminates)
{
  struct Case
  {
    const char * name;
    std::vector<uint8_t> wire;
    // Passed to the reader in place of the real array size; at 0 the text is not compared.
    size_t capacity;
    bool ok;
    std::string text;  // expected contents when a string comes back
  };
  const Case cases[] = {
    {"count equal to capacity", {4, 0, 0, 0, 'a', 'b', 'c', 0}, 4, true, "abc"},
    {"count above capacity copies nothing", {5, 0, 0, 0, 'a', 'b', 'c', 'd', 0}, 4, false, "zzz"},
    {"count 0 reads as empty", {0, 0, 0, 0}, 4, true, ""},
    {"count 0 without room fails", {0, 0, 0, 0}, 0, false, ""},
    {"missing NUL gets one when there is room", {3, 0, 0, 0, 'a', 'b', 'c'}, 4, true, "abc"},
    {"missing NUL without room fails terminated", {3, 0, 0, 0, 'a', 'b', 'c'}, 3, false, "ab"},
    {"embedded NUL ends the text", {4, 0, 0, 0, 'a', 0, 'c', 0}, 8, true, "a"},
    {"bytes cut short end where they stop", {6, 0, 0, 0, 'a', 'b'}, 8, false, "ab"},
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.name);
    // The buffer takes writable memory and the cases are const, hence the copy. Its size is
    // exactly the wire's, so a count that promises more bytes runs out.
    std::vector<uint8_t> wire = c.wire;
    marl_buffer_t mb;
    marl_init_buffer(&mb, wire.data(), wire.size());
    // A refused copy leaves "zzz", and the zero at index 3 ends that string. Where "ab" is
    // expected, the reader itself must have replaced the 'z' at index 2 with a NUL.
    char text[8] = {'z', 'z', 'z', 0, 'z', 'z', 'z', 0};
    EXPECT_EQ(marl_deserialize_string(&mb, text, c.capacity), c.ok);
    EXPECT_EQ(mb.error, !c.ok);
    if (c.capacity > 0U) {
      EXPECT_EQ(std::string(text), c.text);
    }
  }
}

TEST(String, CountAboveCapacityLeavesTheBufferAfterTheCount)
{
  uint8_t wire[] = {5, 0, 0, 0, 'a', 'b', 'c', 'd', 0};
  marl_buffer_t mb;
  marl_init_buffer(&mb, wire, sizeof wire);
  char text[4] = {'q', 0, 0, 0};
  EXPECT_FALSE(marl_deserialize_string(&mb, text, sizeof text));
  // Stopping right after the count lets a caller step over the string's 5 bytes and carry on.
  EXPECT_EQ(mb.iterator, wire + 4);
  EXPECT_EQ(text[0], 'q');
}

TEST(String, LongStringRunsAcrossBlocks)
{
  const std::string text(100, 'x');
  for (marl_endianness_t order : {MARL_LITTLE_ENDIANNESS, MARL_BIG_ENDIANNESS}) {
    // The blocks end at offsets 7, 37, 67, 97 and 127, so the 105 bytes reach into the fifth.
    Chain chain({7, 30, 30, 30, 30});
    marl_buffer_t mb;
    chain.start(&mb, order);
    ASSERT_TRUE(marl_serialize_string(&mb, text.c_str()));
    EXPECT_EQ(mb.offset, 4U + 101U);
    char read[128];
    chain.start(&mb, order);
    ASSERT_TRUE(marl_deserialize_string(&mb, read, sizeof read));
    EXPECT_EQ(std::string(read), text);
  }
}

}  // namespace
