/*
 * Checks the array functions against exact stream bytes and then against what they read back. The
 * first cases use one small block, or a Chain of blocks, and spell out the expected padding, byte
 * order and failure state. The templated checks compare two ways of writing the same elements
 * instead: one block against many, and a whole array against single elements. ArrayOps takes them
 * from an element type to the functions exported for it. Blocks are mostly filled with 0xEE
 * beforehand, so that a padding byte left unwritten, or a byte written too far, shows up.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "marl/array.h"
#include "marl/basic_types.h"
#include "marl/buffer.h"

#include "chain.hpp"

using marl_test::Chain;
using marl_test::written;

namespace
{

// The exported functions carry the type in their names, where a template cannot reach them; each
// specialization ties T to its four. The overloads without an order use the buffer's. The primary
// template has no body, so an unlisted type does not compile.
template <typename T> struct ArrayOps;
#define MARL_TEST_ARRAY_OPS(T) \
  template <> struct ArrayOps<T> \
  { \
    static bool put(marl_buffer_t * mb, const T * a, size_t n) \
    { \
      return marl_serialize_array_##T(mb, a, n); \
    } \
    static bool put(marl_buffer_t * mb, marl_endianness_t e, const T * a, size_t n) \
    { \
      return marl_serialize_endian_array_##T(mb, e, a, n); \
    } \
    static bool get(marl_buffer_t * mb, T * a, size_t n) \
    { \
      return marl_deserialize_array_##T(mb, a, n); \
    } \
    static bool get(marl_buffer_t * mb, marl_endianness_t e, T * a, size_t n) \
    { \
      return marl_deserialize_endian_array_##T(mb, e, a, n); \
    } \
  };
MARL_TEST_ARRAY_OPS(char)
MARL_TEST_ARRAY_OPS(bool)
MARL_TEST_ARRAY_OPS(uint8_t)
MARL_TEST_ARRAY_OPS(int8_t)
MARL_TEST_ARRAY_OPS(uint16_t)
MARL_TEST_ARRAY_OPS(int16_t)
MARL_TEST_ARRAY_OPS(uint32_t)
MARL_TEST_ARRAY_OPS(int32_t)
MARL_TEST_ARRAY_OPS(uint64_t)
MARL_TEST_ARRAY_OPS(int64_t)
MARL_TEST_ARRAY_OPS(float)
MARL_TEST_ARRAY_OPS(double)
#undef MARL_TEST_ARRAY_OPS

TEST(Array, WideArrayIsAlignedOnceThenPacked)
{
  const uint32_t values[3] = {1U, 0x0A0B0C0DU, 0xFFFFFFFFU};
  uint8_t block[32];
  std::memset(block, 0xEE, sizeof block);
  marl_buffer_t mb;
  marl_init_buffer(&mb, block, sizeof block);
  // One byte first leaves the offset at 1, so the array needs (0 - 1) & 3 = 3 bytes of padding,
  // once, before its first element.
  ASSERT_TRUE(marl_serialize_uint8_t(&mb, 7));
  ASSERT_TRUE(marl_serialize_array_uint32_t(&mb, values, 3U));
  EXPECT_EQ(written(mb), (std::vector<uint8_t>{7, 0, 0, 0, 1, 0, 0, 0, 0x0D, 0x0C, 0x0B,
                                               0x0A, 0xFF, 0xFF, 0xFF, 0xFF}));
  // 1 byte, 3 of padding and 3 * 4 of elements.
  EXPECT_EQ(mb.offset, 16U);
  EXPECT_EQ(mb.last_data_size, 4U);

  std::memset(block, 0xEE, sizeof block);
  marl_init_buffer(&mb, block, sizeof block);
  ASSERT_TRUE(marl_serialize_uint8_t(&mb, 7));
  ASSERT_TRUE(marl_serialize_endian_array_uint32_t(&mb, MARL_BIG_ENDIANNESS, values, 3U));
  EXPECT_EQ(written(mb), (std::vector<uint8_t>{7, 0, 0, 0, 0, 0, 0, 1, 0x0A, 0x0B, 0x0C,
                                               0x0D, 0xFF, 0xFF, 0xFF, 0xFF}));

  uint32_t read[3] = {};
  // The array read below has no order argument and takes this one, so the field has to survive the
  // reset.
  mb.endianness = MARL_BIG_ENDIANNESS;
  marl_reset_buffer(&mb);
  uint8_t byte = 0;
  ASSERT_TRUE(marl_deserialize_uint8_t(&mb, &byte));
  ASSERT_TRUE(marl_deserialize_array_uint32_t(&mb, read, 3U));
  EXPECT_EQ(std::vector<uint32_t>(read, read + 3), std::vector<uint32_t>(values, values + 3));
}

// An array of no elements still moves the stream to its alignment and sets `last_data_size`. The
// null pointer is allowed because nothing is copied when the byte count is 0.
TEST(Array, EmptyArrayStillPads)
{
  uint8_t block[8];
  std::memset(block, 0xEE, sizeof block);
  marl_buffer_t mb;
  marl_init_buffer_origin_offset(&mb, block, sizeof block, 0U, 1U);
  ASSERT_TRUE(marl_serialize_array_uint32_t(&mb, nullptr, 0U));
  EXPECT_EQ(mb.iterator, block + 4);
  EXPECT_EQ(mb.offset, 4U);
  EXPECT_EQ(std::vector<uint8_t>(block, block + 5), (std::vector<uint8_t>{0xEE, 0, 0, 0, 0xEE}));
  // From offset 1 a double needs 7 bytes of padding, exactly what is left of the block: the
  // position ends at 8 with no block switch.
  marl_init_buffer_origin_offset(&mb, block, sizeof block, 0U, 1U);
  ASSERT_TRUE(marl_deserialize_endian_array_double(&mb, MARL_BIG_ENDIANNESS, nullptr, 0U));
  EXPECT_EQ(mb.offset, 8U);
}

TEST(Array, OneByteArraysIgnoreTheByteOrder)
{
  // In two's complement -1 is 0xFF and -3 is 0xFD. Elements of one byte take the branch of
  // move_array that neither pads nor looks at the order.
  const int8_t values[3] = {-1, 2, -3};
  uint8_t block[4];
  marl_buffer_t mb;
  marl_init_buffer_origin_offset_endian(&mb, block, sizeof block, 0U, 1U, MARL_BIG_ENDIANNESS);
  ASSERT_TRUE(marl_serialize_endian_array_int8_t(&mb, MARL_BIG_ENDIANNESS, values, 3U));
  EXPECT_EQ((std::vector<uint8_t>(block + 1, block + 4)), (std::vector<uint8_t>{0xFF, 2, 0xFD}));
}

TEST(Array, SplitElementRunsOnIntoTheNextBlockInBothOrders)
{
  // Six bytes against a first block of three: the second element is cut in half. The machine's own
  // order runs through the copy across blocks, the other order through single values that straddle
  // the end, and both must cut at the same byte.
  const uint16_t values[3] = {0x0102, 0x0304, 0x0506};
  struct Case { marl_endianness_t order; std::vector<uint8_t> head, tail; };
  const Case cases[] = {
    {MARL_LITTLE_ENDIANNESS, {0x02, 0x01, 0x04}, {0x03, 0x06, 0x05, 0xEE}},
    {MARL_BIG_ENDIANNESS, {0x01, 0x02, 0x03}, {0x04, 0x05, 0x06, 0xEE}},
  };
  for (const Case & c : cases) {
    Chain chain({3, 4});
    marl_buffer_t mb;
    chain.start(&mb, c.order);
    ASSERT_TRUE(marl_serialize_array_uint16_t(&mb, values, 3U));
    EXPECT_EQ(chain.blocks[0], c.head);
    EXPECT_EQ(chain.blocks[1], c.tail);
    EXPECT_EQ(mb.offset, 6U);
    // The three bytes left over fit in the second block, so one switch is enough; its fourth byte
    // stays 0xEE.
    EXPECT_EQ(chain.calls, 1);

    uint16_t read[3] = {};
    chain.start(&mb, c.order);
    ASSERT_TRUE(marl_deserialize_array_uint16_t(&mb, read, 3U));
    EXPECT_EQ(std::vector<uint16_t>(read, read + 3), std::vector<uint16_t>(values, values + 3));
  }
}

TEST(Array, BoolArrayStoresEachReceivedByteAsZeroOrOne)
{
  uint8_t block[3] = {0x00, 0x01, 0x02};
  marl_buffer_t mb;
  marl_init_buffer(&mb, block, sizeof block);
  // Each element starts as the opposite of what it should become, so one that is not stored fails
  // the test.
  bool read[3] = {true, false, false};
  ASSERT_TRUE(marl_deserialize_array_bool(&mb, read, 3U));
  // The bytes are compared, not the bools: a bool holding 2 could still pass as true.
  uint8_t raw[3];
  std::memcpy(raw, read, sizeof raw);
  EXPECT_EQ((std::vector<uint8_t>(raw, raw + 3)), (std::vector<uint8_t>{0, 1, 1}));
}

TEST(Array, RunningOutOfMemoryKeepsWhatWasMoved)
{
  // Ten bytes hold two elements and two bytes of the third. With no further block the call fails,
  // but what was moved stays and the iterator stands at the end.
  const uint32_t values[3] = {0x11111111U, 0x22222222U, 0x33333333U};
  uint8_t block[10];
  std::memset(block, 0xEE, sizeof block);
  marl_buffer_t mb;
  marl_init_buffer(&mb, block, sizeof block);
  EXPECT_FALSE(marl_serialize_array_uint32_t(&mb, values, 3U));
  EXPECT_TRUE(mb.error);
  EXPECT_EQ(mb.iterator, mb.final);
  EXPECT_EQ(block[9], 0x33);  // half of the third element

  uint32_t read[3] = {};
  marl_init_buffer(&mb, block, sizeof block);
  EXPECT_FALSE(marl_deserialize_array_uint32_t(&mb, read, 3U));
  EXPECT_EQ(read[1], 0x22222222U);
  // The array began as zeros, and on a little-endian machine the first two bytes of an element are
  // its low half.
  EXPECT_EQ(read[2], 0x00003333U);  // the two bytes that were there
}

TEST(Array, CountTooLargeForMemoryIsRefusedWithoutTouchingAnything)
{
  uint8_t block[16];
  marl_buffer_t mb;
  marl_init_buffer(&mb, block, sizeof block);
  // One element stands behind the pointer, so the count must be refused before any copy. The limit
  // for 8-byte elements is SIZE_MAX / 8, which both counts exceed.
  const uint64_t one = 1U;
  // Elements times 8 would wrap the byte count.
  EXPECT_FALSE(marl_serialize_array_uint64_t(&mb, &one, SIZE_MAX / 4U));
  EXPECT_TRUE(mb.error);
  EXPECT_EQ(mb.iterator, block);
  marl_reset_buffer(&mb);
  uint64_t read = 5U;
  EXPECT_FALSE(marl_deserialize_endian_array_uint64_t(&mb, MARL_BIG_ENDIANNESS, &read, SIZE_MAX / 2U));
  EXPECT_EQ(read, 5U);
}

// Every element type, both orders, chained blocks of assorted sizes: the
// bytes equal the single-block bytes and read back to the same elements.
template <typename T, size_t N>
void check_array_round_trip(const T (&values)[N])
{
  for (marl_endianness_t order : {MARL_LITTLE_ENDIANNESS, MARL_BIG_ENDIANNESS}) {
    SCOPED_TRACE(testing::Message() << "size " << sizeof(T) << " order " << order);
    // The reference bytes, written in one block in the buffer's own order.
    std::vector<uint8_t> single(256, 0xEE);
    marl_buffer_t mb;
    marl_init_buffer_origin_offset_endian(&mb, single.data(), single.size(), 0U, 0U, order);
    ASSERT_TRUE(marl_serialize_uint8_t(&mb, 1));
    ASSERT_TRUE(ArrayOps<T>::put(&mb, values, N));
    const size_t end = mb.offset;

    // The small sizes cut both padding and elements. For double, the 7 bytes of padding cross the
    // end at 5, and the first element, at offsets 8 to 15, is split at 13.
    Chain chain({5, 8, 3, 9, 16, 8, 64, 64, 64});
    // The buffer gets the opposite order, so the bytes match only if the argument overrides it.
    chain.start(&mb, order == MARL_LITTLE_ENDIANNESS ? MARL_BIG_ENDIANNESS : MARL_LITTLE_ENDIANNESS);
    ASSERT_TRUE(marl_serialize_uint8_t(&mb, 1));
    ASSERT_TRUE(ArrayOps<T>::put(&mb, order, values, N));
    EXPECT_EQ(mb.offset, end);
    const std::vector<uint8_t> joined = chain.joined();
    EXPECT_EQ(std::vector<uint8_t>(joined.begin(), joined.begin() + end),
              std::vector<uint8_t>(single.begin(), single.begin() + end));

    T read[N] = {};
    chain.start(&mb, order);
    marl_advance_buffer(&mb, 1U);
    ASSERT_TRUE(ArrayOps<T>::get(&mb, read, N));
    // Comparing memory is stricter than ==, under which -0.0 equals 0.0.
    EXPECT_EQ(std::memcmp(read, values, sizeof read), 0);
    EXPECT_EQ(mb.offset, end);
  }
}

TEST(Array, EveryTypeRoundTripsAcrossChainedBlocks)
{
  // Every array here is long enough to run past the 5-byte first block. The values include the
  // extremes of signed types and negative zero, where a lost sign or high byte would show.
  check_array_round_trip<char>({'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
  check_array_round_trip<bool>({true, false, true, true, false, false, true, true, true});
  check_array_round_trip<uint8_t>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
  check_array_round_trip<int8_t>({-1, 2, -3, 4, -5, 6, -7, 8, -9, 10, -11});
  check_array_round_trip<uint16_t>({0x0102, 0x0304, 0x0506, 0x0708, 0x090A, 0x0B0C, 0x0D0E});
  check_array_round_trip<int16_t>({-1, -300, 300, 32767, -32768, 5, 6, 7});
  check_array_round_trip<uint32_t>({0x01020304U, 0x05060708U, 0x090A0B0CU, 0xDEADBEEFU, 5U, 6U});
  check_array_round_trip<int32_t>({-1, INT32_MIN, INT32_MAX, 7, -70000, 12});
  check_array_round_trip<uint64_t>({0x0102030405060708ULL, 2U, 0xFFFFFFFFFFFFFFFFULL, 4U, 5U});
  check_array_round_trip<int64_t>({INT64_MIN, -1, INT64_MAX, 4, -5000000000LL});
  check_array_round_trip<float>({1.5F, -2.25F, 1e30F, -0.0F, 3.0F, 7.75F});
  check_array_round_trip<double>({1.5, -2.25, 1e300, -0.0, 3.0, 1.0 / 3.0});
}

TEST(Array, PaddingThatCrossesTheBlockEndIsZeroInBothBlocks)
{
  const uint32_t value = 0x01020304U;
  Chain chain({2, 8});
  marl_buffer_t mb;
  chain.start(&mb);
  ASSERT_TRUE(marl_serialize_uint8_t(&mb, 9));
  ASSERT_TRUE(marl_serialize_array_uint32_t(&mb, &value, 1U));  // 1 pad byte here, 2 there
  EXPECT_EQ(chain.blocks[0], (std::vector<uint8_t>{0x09, 0x00}));
  EXPECT_EQ(chain.blocks[1], (std::vector<uint8_t>{0x00, 0x00, 0x04, 0x03, 0x02, 0x01, 0xEE, 0xEE}));
  // Alignment counts from the start of the stream, not of the block: the value lies at index 2 of
  // the second block but at stream offset 4.
  EXPECT_EQ(mb.offset, 8U);
}

// The swapped form of an array must give the bytes of its elements written
// one by one, for every count around the widths the swap works in at once
// (16 and 32 bytes, from 128 bytes on).
template <typename T>
void check_swapped_like_one_by_one()
{
  // 160 bytes go past the 128 at which swap turns to AVX2, if the processor has it, and leave room
  // for every remainder that the narrower loops must finish.
  std::vector<T> values(160U / sizeof(T));
  for (size_t i = 0; i < values.size(); ++i) {
    // Neighbouring elements get different bits, so one stored in the wrong place is noticed. They
    // are copied in as raw bits, since for a float they need not form an ordinary number.
    const uint64_t bits = 0x0102030405060708ULL * (i + 1U) + i;
    std::memcpy(&values[i], &bits, sizeof(T));
  }
  for (size_t count = 0; count <= values.size(); ++count) {
    SCOPED_TRACE(testing::Message() << "size " << sizeof(T) << " count " << count);
    // Position 1: the array starts unaligned in memory after its padding.
    std::vector<uint8_t> whole(8U + count * sizeof(T), 0xEE);
    std::vector<uint8_t> single(whole.size(), 0xEE);
    marl_buffer_t mb;
    marl_init_buffer_origin_offset_endian(&mb, whole.data(), whole.size(), 0U, 1U, MARL_BIG_ENDIANNESS);
    ASSERT_TRUE(ArrayOps<T>::put(&mb, values.data(), count));
    marl_init_buffer_origin_offset_endian(&mb, single.data(), single.size(), 0U, 1U, MARL_BIG_ENDIANNESS);
    if (count == 0U) {
      // Only the padding, written as zeros.
      std::memset(single.data() + 1, 0, sizeof(T) - 1U);
    }
    for (size_t i = 0; i < count; ++i) {
      // An array of one element is too short for the vector loops and takes the plain one, which
      // makes it the reference. Only the first call pads.
      ASSERT_TRUE(ArrayOps<T>::put(&mb, MARL_BIG_ENDIANNESS, &values[i], 1U));
    }
    // The whole vectors are compared, filler included, so a vector store running past the last
    // element would be caught too.
    EXPECT_EQ(whole, single);

    std::vector<T> read(count);
    marl_init_buffer_origin_offset_endian(&mb, whole.data(), whole.size(), 0U, 1U, MARL_BIG_ENDIANNESS);
    ASSERT_TRUE(ArrayOps<T>::get(&mb, read.data(), count));
    // An empty vector may hand out a null pointer, which memcmp must not be given even for 0
    // bytes.
    EXPECT_TRUE(count == 0U || std::memcmp(read.data(), values.data(), count * sizeof(T)) == 0);
  }
}

TEST(Array, SwappedArraysMatchTheirElementsWrittenOneByOne)
{
  // These cover the three widths that swap_elements handles, 2, 4 and 8; one-byte types are never
  // swapped.
  check_swapped_like_one_by_one<uint16_t>();
  check_swapped_like_one_by_one<int32_t>();
  check_swapped_like_one_by_one<float>();
  check_swapped_like_one_by_one<uint64_t>();
  check_swapped_like_one_by_one<double>();
}

}  // namespace
