/*
 * Exercises the scalar serialisers and deserialisers on marl_buffer_t records: exact wire bytes,
 * zero padding, values split over two blocks, and failures that must leave the record alone. The
 * templated checks reach the C functions through Ops, while Chain supplies streams whose next
 * block is attached by the full-buffer callback. A typical check initialises the record, writes,
 * compares bytes and cursor fields, then initialises it again over the same memory and reads the
 * value back. The read half therefore depends on the bytes left by the write half.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "marl/basic_types.h"
#include "marl/buffer.h"

#include "chain.hpp"

using marl_test::Chain;
using marl_test::written;

namespace
{

// The exported functions of one type, so that one template can test all twelve.
template <typename T> struct Ops;
// T is pasted into the function names, so it has to be a single token such as uint8_t. Overloads
// differ by arity: an extra endianness argument selects the endian form. Ops has no general
// definition, so using a type that is not listed below fails to compile.
#define MARL_TEST_OPS(T) \
  template <> struct Ops<T> \
  { \
    static bool put(marl_buffer_t * mb, T v) { return marl_serialize_##T(mb, v); } \
    static bool put(marl_buffer_t * mb, marl_endianness_t e, T v) \
    { \
      return marl_serialize_endian_##T(mb, e, v); \
    } \
    static bool get(marl_buffer_t * mb, T * v) { return marl_deserialize_##T(mb, v); } \
    static bool get(marl_buffer_t * mb, marl_endianness_t e, T * v) \
    { \
      return marl_deserialize_endian_##T(mb, e, v); \
    } \
  };
MARL_TEST_OPS(char)
MARL_TEST_OPS(bool)
MARL_TEST_OPS(uint8_t)
MARL_TEST_OPS(int8_t)
MARL_TEST_OPS(uint16_t)
MARL_TEST_OPS(int16_t)
MARL_TEST_OPS(uint32_t)
MARL_TEST_OPS(int32_t)
MARL_TEST_OPS(uint64_t)
MARL_TEST_OPS(int64_t)
MARL_TEST_OPS(float)
MARL_TEST_OPS(double)
#undef MARL_TEST_OPS

template <typename T>
bool same(T a, T b)
{
  // Compares object bytes instead of using ==, so floating-point values must match bit for bit:
  // 0.0 and -0.0 would differ, and a NaN would equal itself.
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Writes `value` with every form and both orders, checks the bytes against
// `little` (and its reverse for big-endian), and reads each back.
template <typename T>
void check_wire(T value, std::vector<uint8_t> little)
{
  // Reads little[0], so the expected bytes must not be empty. The int conversion prints the byte
  // as a number, not as a character.
  SCOPED_TRACE(testing::Message() << "size " << sizeof(T) << " first byte " << int(little[0]));
  std::vector<uint8_t> big(little.rbegin(), little.rend());
  for (marl_endianness_t order : {MARL_LITTLE_ENDIANNESS, MARL_BIG_ENDIANNESS}) {
    const std::vector<uint8_t> & expected = order == MARL_LITTLE_ENDIANNESS ? little : big;
    // The opposite order goes into the record whenever the endian form is tested; with equal
    // orders the test could not tell which of the two was used.
    const marl_endianness_t other =
      order == MARL_LITTLE_ENDIANNESS ? MARL_BIG_ENDIANNESS : MARL_LITTLE_ENDIANNESS;
    // Sixteen bytes exceed the widest value, and writing starts at position 0, so no padding
    // occurs and written() yields exactly sizeof(T) bytes.
    uint8_t block[16];
    marl_buffer_t mb;
    marl_init_buffer_origin_offset_endian(&mb, block, sizeof block, 0U, 0U, order);
    ASSERT_TRUE(Ops<T>::put(&mb, value));
    EXPECT_EQ(written(mb), expected);
    EXPECT_EQ(mb.last_data_size, sizeof(T));
    // The endian form ignores the record's order.
    marl_init_buffer_origin_offset_endian(&mb, block, sizeof block, 0U, 0U, other);
    ASSERT_TRUE(Ops<T>::put(&mb, order, value));
    EXPECT_EQ(written(mb), expected);

    T read{};
    // Initialising again only rewinds the record; the block still holds the bytes just written in
    // `order`, which both reads below consume.
    marl_init_buffer_origin_offset_endian(&mb, block, sizeof block, 0U, 0U, order);
    ASSERT_TRUE(Ops<T>::get(&mb, &read));
    EXPECT_TRUE(same(read, value));
    EXPECT_EQ(mb.offset, sizeof(T));
    // Cleared so that the second read cannot pass on the value left by the first.
    read = T{};
    marl_init_buffer_origin_offset_endian(&mb, block, sizeof block, 0U, 0U, other);
    ASSERT_TRUE(Ops<T>::get(&mb, order, &read));
    EXPECT_TRUE(same(read, value));
  }
}

TEST(BasicTypes, EveryTypeHasItsWireBytesInBothOrders)
{
  check_wire<char>('A', {0x41});
  check_wire<bool>(true, {0x01});
  check_wire<bool>(false, {0x00});
  check_wire<uint8_t>(0xA5, {0xA5});
  check_wire<int8_t>(-2, {0xFE});
  check_wire<uint16_t>(0x0102, {0x02, 0x01});
  check_wire<int16_t>(-2, {0xFE, 0xFF});
  check_wire<uint32_t>(0x01020304U, {0x04, 0x03, 0x02, 0x01});
  // -1000 is 0xFFFFFC18 in two's complement, hence 18 FC FF FF with the low byte first.
  check_wire<int32_t>(-1000, {0x18, 0xFC, 0xFF, 0xFF});
  check_wire<uint64_t>(0x0102030405060708ULL, {8, 7, 6, 5, 4, 3, 2, 1});
  check_wire<int64_t>(-2, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  check_wire<float>(1.0F, {0x00, 0x00, 0x80, 0x3F});
  // The IEEE 754 pattern of -2.5 is 0xC004000000000000, so only the last two little-endian bytes
  // are non-zero; 1.0F above is 0x3F800000.
  check_wire<double>(-2.5, {0, 0, 0, 0, 0, 0, 0x04, 0xC0});
}

TEST(BasicTypes, AlignmentPadsFromTheStreamPositionWithZeros)
{
  uint8_t block[24];
  // The 0xEE fill makes padding visible: zeros in the expected bytes must have been written, since
  // they cannot be left over from the block.
  std::memset(block, 0xEE, sizeof block);
  marl_buffer_t mb;
  marl_init_buffer(&mb, block, sizeof block);
  ASSERT_TRUE(marl_serialize_uint8_t(&mb, 7));
  // Position 1 needs 3 padding bytes to reach 4. The value 258 is 0x0102, stored as 02 01 00 00,
  // and the offset ends at 1 + 3 + 4 = 8.
  ASSERT_TRUE(marl_serialize_uint32_t(&mb, 258U));
  EXPECT_EQ(written(mb), (std::vector<uint8_t>{0x07, 0x00, 0x00, 0x00, 0x02, 0x01, 0x00, 0x00}));
  EXPECT_EQ(mb.offset, 8U);

  std::memset(block, 0xEE, sizeof block);
  marl_init_buffer(&mb, block, sizeof block);
  ASSERT_TRUE(marl_serialize_uint8_t(&mb, 7));
  // The byte order changes the value's bytes only; the three padding bytes stay the same.
  ASSERT_TRUE(marl_serialize_endian_uint32_t(&mb, MARL_BIG_ENDIANNESS, 258U));
  EXPECT_EQ(written(mb), (std::vector<uint8_t>{0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02}));

  std::memset(block, 0xEE, sizeof block);
  marl_init_buffer(&mb, block, sizeof block);
  ASSERT_TRUE(marl_serialize_uint16_t(&mb, 0x0102));
  // From position 2 a double needs 6 padding bytes to reach 8. Its pattern 0x3FF0000000000000 ends
  // in F0 3F.
  ASSERT_TRUE(marl_serialize_double(&mb, 1.0));
  EXPECT_EQ(written(mb), (std::vector<uint8_t>{0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                               0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  // A value that needs no padding writes nothing before it.
  std::memset(block, 0xEE, sizeof block);
  marl_init_buffer(&mb, block, sizeof block);
  ASSERT_TRUE(marl_serialize_uint32_t(&mb, 1U));
  ASSERT_TRUE(marl_serialize_uint8_t(&mb, 2U));
  // Position 4 suits a one-byte value, so the 2 went into block[4] and block[5] keeps its fill.
  EXPECT_EQ(block[5], 0xEE);

  // Alignment counts from the stream position, not the block: origin 3 and
  // offset 1 make position 4, so no padding at one byte into the block.
  marl_init_buffer_origin_offset(&mb, block, sizeof block, 3U, 1U);
  ASSERT_TRUE(marl_serialize_uint32_t(&mb, 1U));
  EXPECT_EQ(mb.iterator, block + 5);
  ASSERT_TRUE(marl_serialize_uint64_t(&mb, 1U));  // position 8
  // The iterator lags the stream position by the origin: 13 bytes into the block plus origin 3
  // gives offset 16.
  EXPECT_EQ(mb.iterator, block + 13);
  EXPECT_EQ(mb.offset, 16U);
}

TEST(BasicTypes, BoolReadsAnyNonZeroByteAsTrue)
{
  uint8_t block[3] = {0x02, 0x00, 0xFF};
  marl_buffer_t mb;
  marl_init_buffer(&mb, block, sizeof block);
  // Each start value is the opposite of the expected result, so a read that left its destination
  // alone would be caught.
  bool values[3] = {false, true, false};
  for (bool & value : values) {
    ASSERT_TRUE(marl_deserialize_bool(&mb, &value));
  }
  EXPECT_TRUE(values[0]);
  EXPECT_FALSE(values[1]);
  EXPECT_TRUE(values[2]);
}

// A value that straddles two blocks comes out as the same bytes as in one
// block, for every width, split point and byte order, and reads back whole.
template <typename T>
void check_straddles(T value)
{
  for (marl_endianness_t order : {MARL_LITTLE_ENDIANNESS, MARL_BIG_ENDIANNESS}) {
    uint8_t single[8];
    marl_buffer_t mb;
    marl_init_buffer_origin_offset_endian(&mb, single, sizeof single, 0U, 0U, order);
    ASSERT_TRUE(Ops<T>::put(&mb, value));
    // The single-block bytes serve as the reference, so this check covers only agreement between
    // split and unsplit writes; check_wire fixes the absolute bytes.
    const std::vector<uint8_t> expected(single, single + sizeof(T));

    // k is the number of value bytes in the first block. Running from 1 to sizeof(T) - 1 leaves at
    // least one byte on each side; a one-byte type would give no iterations.
    for (size_t k = 1; k < sizeof(T); ++k) {
      SCOPED_TRACE(testing::Message() << "size " << sizeof(T) << " split " << k << " order " << order);
      Chain chain({k, 8});
      chain.start(&mb, order);
      ASSERT_TRUE(Ops<T>::put(&mb, value));
      EXPECT_EQ(chain.calls, 1);
      std::vector<uint8_t> joined = chain.joined();
      // The chain holds k + 8 bytes, more than the value, so only the first sizeof(T) of them are
      // compared.
      EXPECT_EQ(std::vector<uint8_t>(joined.begin(), joined.begin() + sizeof(T)), expected);
      // The cursor ends in the second block after the remainder: a uint64_t split at k = 3 leaves
      // it 5 bytes in. The offset and last_data_size still count the whole value.
      EXPECT_EQ(mb.iterator, chain.blocks[1].data() + (sizeof(T) - k));
      EXPECT_EQ(mb.offset, sizeof(T));
      EXPECT_EQ(mb.last_data_size, sizeof(T));

      T read{};
      // start() rewinds to the first block and resets the call count but leaves the block
      // contents, so the read crosses the same split over the bytes just written.
      chain.start(&mb, order);
      ASSERT_TRUE(Ops<T>::get(&mb, &read));
      EXPECT_TRUE(same(read, value));
      EXPECT_EQ(mb.offset, sizeof(T));
    }
  }
}

TEST(BasicTypes, StraddleAcrossTwoBlocksForEveryWidthAndSplit)
{
  // One-byte types are left out because they cannot be split. The hexadecimal values have distinct
  // bytes, so a swapped or misplaced byte changes the result.
  check_straddles<uint16_t>(0x0102);
  check_straddles<int16_t>(-300);
  check_straddles<uint32_t>(0x01020304U);
  check_straddles<int32_t>(-70000);
  check_straddles<float>(3.5F);
  check_straddles<uint64_t>(0x0102030405060708ULL);
  check_straddles<int64_t>(-5000000000LL);
  check_straddles<double>(-1.25e100);
}

TEST(BasicTypes, StraddledUint32HasTheDocumentedBytes)
{
  for (marl_endianness_t order : {MARL_LITTLE_ENDIANNESS, MARL_BIG_ENDIANNESS}) {
    // One byte fits in the first block and three go to the second, whose fourth byte must keep the
    // 0xEE fill.
    Chain chain({1, 4});
    marl_buffer_t mb;
    chain.start(&mb, order);
    ASSERT_TRUE(marl_serialize_uint32_t(&mb, 0x0A0B0C0DU));
    const std::vector<uint8_t> head = chain.blocks[0];
    const std::vector<uint8_t> tail = chain.blocks[1];
    if (order == MARL_LITTLE_ENDIANNESS) {
      // The first block receives the first byte in wire order: the low byte 0x0D for
      // little-endian, the high byte 0x0A for big-endian.
      EXPECT_EQ(head, (std::vector<uint8_t>{0x0D}));
      EXPECT_EQ(tail, (std::vector<uint8_t>{0x0C, 0x0B, 0x0A, 0xEE}));
    } else {
      EXPECT_EQ(head, (std::vector<uint8_t>{0x0A}));
      EXPECT_EQ(tail, (std::vector<uint8_t>{0x0B, 0x0C, 0x0D, 0xEE}));
    }
    EXPECT_EQ(mb.iterator, chain.blocks[1].data() + 3);
  }
}

TEST(BasicTypes, PaddingThatCrossesTheBlockEndContinuesInTheNextBlock)
{
  Chain chain({3, 8});
  marl_buffer_t mb;
  chain.start(&mb);
  ASSERT_TRUE(marl_serialize_uint8_t(&mb, 9));
  ASSERT_TRUE(marl_serialize_uint32_t(&mb, 0x01020304U));  // 2 pad bytes here, 1 there
  EXPECT_EQ(chain.blocks[0], (std::vector<uint8_t>{0x09, 0x00, 0x00}));
  EXPECT_EQ(chain.blocks[1], (std::vector<uint8_t>{0x00, 0x04, 0x03, 0x02, 0x01, 0xEE, 0xEE, 0xEE}));
  // The position runs on through the change of block: 1 byte, 3 of padding and 4 of value make 8,
  // although the second block is only 5 bytes in.
  EXPECT_EQ(mb.offset, 8U);

  uint8_t byte = 0;
  uint32_t word = 0;
  // Reading has to skip the same split padding, otherwise the word would begin at the zero in the
  // second block.
  chain.start(&mb);
  ASSERT_TRUE(marl_deserialize_uint8_t(&mb, &byte));
  ASSERT_TRUE(marl_deserialize_uint32_t(&mb, &word));
  EXPECT_EQ(byte, 9U);
  EXPECT_EQ(word, 0x01020304U);
}

TEST(BasicTypes, ValueAtTheExactBlockEndGoesWholeToTheNewBlock)
{
  Chain chain({2, 2});
  marl_buffer_t mb;
  chain.start(&mb);
  ASSERT_TRUE(marl_serialize_uint16_t(&mb, 0x0102));
  ASSERT_TRUE(marl_serialize_uint16_t(&mb, 0x0304));
  // The first value fills its block exactly without asking for another; the second one triggers
  // the callback. Switching as soon as a block is full would give 2 calls, since the second value
  // fills its block as well.
  EXPECT_EQ(chain.calls, 1);
  EXPECT_EQ(chain.blocks[1], (std::vector<uint8_t>{0x04, 0x03}));
  EXPECT_EQ(mb.offset, 4U);
}

TEST(BasicTypes, FailedStraddleWithoutCallbackMovesNothing)
{
  uint8_t block[8];
  std::memset(block, 0xEE, sizeof block);
  marl_buffer_t mb;
  // Stream position 8 (origin 5) with 5 bytes left: no padding, 5 of 8 bytes fit.
  marl_init_buffer_origin_offset(&mb, block, sizeof block, 5U, 3U);
  // Kept to show that the failed write consumes none of the 5 bytes that would have fitted.
  const uint8_t * before = mb.iterator;
  EXPECT_FALSE(marl_serialize_uint64_t(&mb, 0x0102030405060708ULL));
  EXPECT_TRUE(mb.error);
  EXPECT_EQ(mb.iterator, before);
  EXPECT_EQ(mb.offset, 8U);
  EXPECT_EQ(mb.last_data_size, 0U);
  EXPECT_EQ(block[3], 0xEE);
  EXPECT_EQ(block[7], 0xEE);
  // One byte would fit here, so this failure comes from the error flag alone: it blocks later
  // operations until the record is initialised or reset.
  EXPECT_FALSE(marl_serialize_uint8_t(&mb, 1));
  EXPECT_EQ(mb.iterator, before);

  // Reading: the destination stays as it was.
  uint64_t read = 42;
  // Initialising again clears the error flag, so the read fails for lack of bytes and not because
  // of the earlier write.
  marl_init_buffer_origin_offset(&mb, block, sizeof block, 5U, 3U);
  EXPECT_FALSE(marl_deserialize_uint64_t(&mb, &read));
  EXPECT_EQ(read, 42U);
  EXPECT_EQ(mb.iterator, block + 3);
}

TEST(BasicTypes, FailedStraddleIntoATooSmallBlockRestoresTheOldBlock)
{
  Chain chain({6, 1});
  marl_buffer_t mb;
  chain.start(&mb);
  ASSERT_TRUE(marl_serialize_uint32_t(&mb, 1U));
  EXPECT_FALSE(marl_serialize_uint32_t(&mb, 0x01020304U));  // 2 bytes here, 2 needed there
  EXPECT_EQ(chain.calls, 1);
  EXPECT_TRUE(mb.error);
  // The callback had already pointed the record at the second block when the shortage showed, so
  // the block, iterator and offset all have to return to their values before the call.
  EXPECT_EQ(mb.init, chain.blocks[0].data());
  EXPECT_EQ(mb.iterator, chain.blocks[0].data() + 4);
  EXPECT_EQ(mb.offset, 4U);
  // Still 4 from the first, successful write. The two fill checks below show that no part of the
  // failed value reached either block.
  EXPECT_EQ(mb.last_data_size, 4U);
  EXPECT_EQ(chain.blocks[0][4], 0xEE);
  EXPECT_EQ(chain.blocks[1][0], 0xEE);
}

template <typename T>
void check_error_is_sticky()
{
  // Non-zero bytes make a stray read visible in `value`, and a stray write of T{} would overwrite
  // the leading 1.
  uint8_t block[16] = {1, 2, 3, 4, 5, 6, 7, 8};
  marl_buffer_t mb;
  marl_init_buffer(&mb, block, sizeof block);
  // Set by hand while the block has plenty of room, so only the flag can make the calls below
  // fail.
  mb.error = true;
  T value{};
  T untouched{};
  EXPECT_FALSE(Ops<T>::put(&mb, T{}));
  EXPECT_FALSE(Ops<T>::put(&mb, MARL_BIG_ENDIANNESS, T{}));
  EXPECT_FALSE(Ops<T>::get(&mb, &value));
  EXPECT_FALSE(Ops<T>::get(&mb, MARL_BIG_ENDIANNESS, &value));
  EXPECT_TRUE(same(value, untouched));
  EXPECT_EQ(mb.iterator, block);
  EXPECT_EQ(mb.offset, 0U);
  EXPECT_EQ(block[0], 1U);
}

TEST(BasicTypes, EveryOperationOnAFlaggedBufferFailsAndMovesNothing)
{
  check_error_is_sticky<char>();
  check_error_is_sticky<bool>();
  check_error_is_sticky<uint8_t>();
  check_error_is_sticky<int8_t>();
  check_error_is_sticky<uint16_t>();
  check_error_is_sticky<int16_t>();
  check_error_is_sticky<uint32_t>();
  check_error_is_sticky<int32_t>();
  check_error_is_sticky<uint64_t>();
  check_error_is_sticky<int64_t>();
  check_error_is_sticky<float>();
  check_error_is_sticky<double>();
}

TEST(BasicTypes, MixedRecordRoundTripsAcrossChainedBlocks)
{
  for (marl_endianness_t order : {MARL_LITTLE_ENDIANNESS, MARL_BIG_ENDIANNESS}) {
    // Blocks of 8 hold the rest of any value whatever the split.
    std::vector<size_t> sizes(10, 8U);
    sizes[0] = 5U;
    Chain chain(sizes);
    marl_buffer_t mb;
    chain.start(&mb, order);
    ASSERT_TRUE(marl_serialize_char(&mb, 'x'));
    ASSERT_TRUE(marl_serialize_int16_t(&mb, -7));
    ASSERT_TRUE(marl_serialize_bool(&mb, true));
    ASSERT_TRUE(marl_serialize_double(&mb, 6.25));
    ASSERT_TRUE(marl_serialize_int8_t(&mb, -8));
    ASSERT_TRUE(marl_serialize_float(&mb, -0.5F));
    ASSERT_TRUE(marl_serialize_int64_t(&mb, INT64_MIN));
    ASSERT_TRUE(marl_serialize_uint32_t(&mb, 0xDEADBEEFU));
    const size_t end = mb.offset;
    // The values start at positions 0, 2, 4, 8, 16, 20, 24 and 32, and the last ends at 36. The
    // first block plus three more cover 5 + 3 * 8 = 29 bytes, and a fourth makes 37, hence 4
    // callbacks.
    EXPECT_EQ(chain.calls, 4);

    char c = 0;
    int16_t s = 0;
    bool b = false;
    double d = 0;
    int8_t i8 = 0;
    float f = 0;
    int64_t i64 = 0;
    uint32_t u32 = 0;
    // The second pass must use the same order and the same sequence of types, because the bytes
    // carry neither; alignment then skips the same padding and the offset ends at the same
    // position.
    chain.start(&mb, order);
    ASSERT_TRUE(marl_deserialize_char(&mb, &c));
    ASSERT_TRUE(marl_deserialize_int16_t(&mb, &s));
    ASSERT_TRUE(marl_deserialize_bool(&mb, &b));
    ASSERT_TRUE(marl_deserialize_double(&mb, &d));
    ASSERT_TRUE(marl_deserialize_int8_t(&mb, &i8));
    ASSERT_TRUE(marl_deserialize_float(&mb, &f));
    ASSERT_TRUE(marl_deserialize_int64_t(&mb, &i64));
    ASSERT_TRUE(marl_deserialize_uint32_t(&mb, &u32));
    EXPECT_EQ(mb.offset, end);
    EXPECT_EQ(c, 'x');
    EXPECT_EQ(s, -7);
    EXPECT_TRUE(b);
    EXPECT_EQ(d, 6.25);
    EXPECT_EQ(i8, -8);
    EXPECT_EQ(f, -0.5F);
    EXPECT_EQ(i64, INT64_MIN);
    EXPECT_EQ(u32, 0xDEADBEEFU);
  }
}

}  // namespace
