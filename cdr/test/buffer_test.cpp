/*
 * Checks the buffer record beneath the serialisers: initialising, aligning, advancing, switching
 * blocks, resetting and copying. The iterator moves between init and final inside one block, while
 * offset counts the position in the whole stream, starting from origin. When a block runs out, the
 * full-buffer callback may install another one, a role Chain::on_full plays here; without a usable
 * block the error flag is set. That flag makes later serialising calls fail until the record is
 * reset or initialised again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "marl/array.h"
#include "marl/basic_types.h"
#include "marl/buffer.h"

#include "chain.hpp"

using marl_test::Chain;

namespace
{

TEST(Buffer, InitWithOriginAndOffsetSetsEveryField)
{
  uint8_t block[16] = {};
  marl_buffer_t mb;
  // Stale values are planted first, so the checks below prove that the initialiser overwrites
  // these fields and drops an old callback.
  mb.error = true;
  mb.last_data_size = 8;
  mb.on_full_buffer = &Chain::on_full;
  marl_init_buffer_origin_offset_endian(&mb, block, sizeof block, 3U, 1U, MARL_BIG_ENDIANNESS);
  EXPECT_EQ(mb.init, block);
  EXPECT_EQ(mb.final, block + 16);
  EXPECT_EQ(mb.iterator, block + 1);
  EXPECT_EQ(mb.origin, 3U);
  EXPECT_EQ(mb.offset, 4U);
  EXPECT_EQ(mb.endianness, MARL_BIG_ENDIANNESS);
  EXPECT_EQ(mb.last_data_size, 0U);
  EXPECT_FALSE(mb.error);
  EXPECT_EQ(mb.on_full_buffer, nullptr);
  EXPECT_EQ(mb.args, nullptr);

  // Stream position 4 is aligned: the uint32_t goes right at the iterator.
  EXPECT_TRUE(marl_serialize_uint32_t(&mb, 0x01020304U));
  EXPECT_EQ(mb.iterator, block + 5);
  EXPECT_EQ((std::vector<uint8_t>(block + 1, block + 5)), (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(Buffer, ShortInitialisersDefaultToLittleEndianOriginAndOffsetZero)
{
  uint8_t block[8];
  marl_buffer_t mb;
  // The same record passes from the longest initialiser to the shortest, so an origin or offset
  // that survived from the previous call would show up.
  marl_init_buffer_origin_offset(&mb, block, 8U, 2U, 3U);
  EXPECT_EQ(mb.endianness, MARL_LITTLE_ENDIANNESS);
  EXPECT_EQ(mb.offset, 5U);
  marl_init_buffer_origin(&mb, block, 8U, 2U);
  EXPECT_EQ(mb.iterator, block);
  EXPECT_EQ(mb.offset, 2U);
  marl_init_buffer(&mb, block, 8U);
  EXPECT_EQ(mb.origin, 0U);
  EXPECT_EQ(mb.offset, 0U);
  EXPECT_EQ(marl_buffer_size(&mb), 8U);
  EXPECT_EQ(marl_buffer_endianness(&mb), MARL_LITTLE_ENDIANNESS);
}

TEST(Buffer, OffsetPastTheBlockEndIsClampedAndFlagged)
{
  uint8_t block[8];
  marl_buffer_t mb;
  marl_init_buffer_origin_offset(&mb, block, sizeof block, 10U, 9U);
  EXPECT_EQ(mb.iterator, mb.final);
  // The block offset 9 is cut to the block size 8, and the stream position follows the cut value:
  // 10 + 8 = 18.
  EXPECT_EQ(mb.offset, 18U);
  EXPECT_TRUE(marl_buffer_has_error(&mb));
  EXPECT_FALSE(marl_serialize_uint8_t(&mb, 1));

  marl_reset_buffer_offset(&mb, 8U);  // exactly the end is a valid cursor
  EXPECT_FALSE(mb.error);
  EXPECT_EQ(mb.iterator, mb.final);
  marl_reset_buffer_offset(&mb, 100U);
  EXPECT_TRUE(mb.error);
  EXPECT_EQ(mb.iterator, mb.final);
  EXPECT_EQ(mb.offset, 18U);
}

TEST(Buffer, AlignmentIsThePaddingToTheNextMultiple)
{
  struct Case { size_t position, size, padding; };
  // Padding is the distance to the next multiple of the size: from 5 to 8 is 3, from 9 to 16 is 7.
  // A size of 0 yields no padding.
  const Case cases[] = {
    {5, 4, 3}, {8, 4, 0}, {7, 1, 0}, {0, 8, 0}, {1, 8, 7}, {9, 8, 7}, {3, 2, 1}, {6, 2, 0}, {5, 0, 0},
  };
  for (const Case & c : cases) {
    EXPECT_EQ(marl_alignment(c.position, c.size), c.padding) << c.position << " " << c.size;
  }
}

TEST(Buffer, BufferAlignmentUsesTheLastValueSize)
{
  uint8_t block[32];
  marl_buffer_t mb;
  marl_init_buffer(&mb, block, sizeof block);
  ASSERT_TRUE(marl_serialize_uint8_t(&mb, 1));
  ASSERT_TRUE(marl_serialize_uint64_t(&mb, 2));
  // One byte, 7 of padding and 8 of value reach position 16, a multiple of each size tried.
  for (size_t size : {1U, 2U, 4U, 8U}) {
    EXPECT_EQ(marl_buffer_alignment(&mb, size), 0U);
  }
  marl_init_buffer_origin_offset(&mb, block, sizeof block, 0U, 6U);
  EXPECT_EQ(marl_buffer_alignment(&mb, 4U), 2U);
}

TEST(Buffer, AlignToAtTheBlockEndStopsTheIteratorButCountsAllPadding)
{
  Chain chain({8, 8});
  marl_buffer_t mb;
  chain.start(&mb);
  // Stream position 11 with 3 bytes left: 5 bytes of padding reach 16.
  marl_init_buffer_origin_offset(&mb, chain.blocks[0].data(), 8U, 6U, 5U);
  marl_set_on_full_buffer_callback(&mb, &Chain::on_full, &chain);
  ASSERT_EQ(mb.offset, 11U);
  marl_align_to(&mb, 8U);
  // The iterator moves only the 3 bytes left, but the offset takes all 5 bytes of padding, so here
  // the two advance by different amounts. Aligning alone does not ask for a new block.
  EXPECT_EQ(mb.iterator, mb.final);
  EXPECT_EQ(mb.offset, 16U);
  EXPECT_EQ(mb.last_data_size, 8U);
  EXPECT_EQ(chain.calls, 0);
  EXPECT_FALSE(mb.error);
}

TEST(Buffer, AdvanceRunsIntoTheNextBlock)
{
  Chain chain({8, 16});
  marl_buffer_t mb;
  chain.start(&mb);
  marl_advance_buffer(&mb, 4U);
  // Four of the 10 bytes finish the first block and 6 enter the second, so the offset becomes 4 +
  // 10 = 14.
  marl_advance_buffer(&mb, 10U);
  EXPECT_EQ(chain.calls, 1);
  EXPECT_EQ(mb.init, chain.blocks[1].data());
  EXPECT_EQ(mb.iterator, mb.init + 6);
  EXPECT_EQ(mb.offset, 14U);
  EXPECT_EQ(mb.last_data_size, 1U);
  EXPECT_FALSE(mb.error);
  // Skipped bytes are not written.
  EXPECT_EQ(chain.joined(), std::vector<uint8_t>(24, 0xEE));
}

TEST(Buffer, AdvancePastTheEndWithoutCallbackSetsTheError)
{
  uint8_t block[8];
  marl_buffer_t mb;
  marl_init_buffer(&mb, block, sizeof block);
  marl_advance_buffer(&mb, 4U);
  marl_advance_buffer(&mb, 10U);
  EXPECT_EQ(mb.iterator, mb.final);
  // The advance stops at the block end: the offset counts the 8 bytes that exist, not the 14
  // requested.
  EXPECT_EQ(mb.offset, 8U);
  EXPECT_TRUE(mb.error);
  uint8_t byte = 0x55;
  EXPECT_FALSE(marl_serialize_uint8_t(&mb, 1));
  EXPECT_FALSE(marl_deserialize_uint8_t(&mb, &byte));
  EXPECT_EQ(byte, 0x55);
  EXPECT_EQ(mb.offset, 8U);
}

TEST(Buffer, EmptyBlockCallsTheCallbackOnTheFirstValue)
{
  Chain chain({0, 4});
  marl_buffer_t mb;
  chain.start(&mb);
  EXPECT_TRUE(marl_serialize_uint16_t(&mb, 0x0201));
  EXPECT_EQ(chain.calls, 1);
  EXPECT_EQ(chain.blocks[1][0], 0x01);

  // With no memory and no callback, even the first byte fails and sets the flag.
  marl_init_buffer(&mb, nullptr, 0U);
  EXPECT_FALSE(marl_serialize_uint8_t(&mb, 1));
  EXPECT_TRUE(mb.error);
}

TEST(Buffer, CheckForArrayWithCountZeroNeverCallsTheCallback)
{
  Chain chain({2, 4});
  marl_buffer_t mb;
  chain.start(&mb);
  // Puts the cursor at the block end, where a request for any bytes needs the callback; a count of
  // zero must not.
  marl_advance_buffer(&mb, 2U);
  EXPECT_EQ(marl_check_final_buffer_behavior_array(&mb, 0U, 4U), 0U);
  EXPECT_EQ(chain.calls, 0);
  EXPECT_FALSE(mb.error);
  // Nine bytes are requested but the new block holds 4, so the result is the part that can be
  // handled now.
  EXPECT_EQ(marl_check_final_buffer_behavior_array(&mb, 9U, 4U), 4U);
  EXPECT_EQ(chain.calls, 1);
}

TEST(Buffer, CallbackBlockTooSmallForTheRestSetsTheError)
{
  // The new block must hold what is left of the value.
  Chain chain({0, 2});
  marl_buffer_t mb;
  chain.start(&mb);
  EXPECT_FALSE(marl_check_final_buffer_behavior(&mb, 4U));
  EXPECT_TRUE(mb.error);

  // An empty block cannot carry any byte of an array.
  Chain empty({1, 0});
  empty.start(&mb);
  marl_advance_buffer(&mb, 1U);
  EXPECT_EQ(marl_check_final_buffer_behavior_array(&mb, 3U, 1U), 0U);
  EXPECT_TRUE(mb.error);
  const uint8_t bytes[3] = {1, 2, 3};
  empty.start(&mb);
  EXPECT_FALSE(marl_serialize_array_uint8_t(&mb, bytes, 3U));
  EXPECT_TRUE(mb.error);
  // Unlike a single value, an array is not rolled back on failure: its first byte stays in the old
  // block.
  EXPECT_EQ(empty.blocks[0][0], 1U);
}

TEST(Buffer, CheckWithoutCallbackOrWithAnExhaustedOneSetsTheError)
{
  uint8_t block[2];
  marl_buffer_t mb;
  marl_init_buffer(&mb, block, sizeof block);
  EXPECT_TRUE(marl_check_final_buffer_behavior(&mb, 8U));  // only one byte is tested
  EXPECT_TRUE(marl_check_buffer_available_for(&mb, 2U));
  EXPECT_FALSE(marl_check_buffer_available_for(&mb, 3U));
  // A size this large would wrap if it were added to a position, and the answer must still be
  // false.
  EXPECT_FALSE(marl_check_buffer_available_for(&mb, SIZE_MAX));
  marl_advance_buffer(&mb, 2U);
  EXPECT_FALSE(marl_check_final_buffer_behavior(&mb, 1U));
  EXPECT_TRUE(mb.error);

  Chain chain({1});
  chain.start(&mb);
  marl_advance_buffer(&mb, 1U);
  EXPECT_EQ(marl_check_final_buffer_behavior_array(&mb, 5U, 1U), 0U);
  // The callback ran but had no further block; its return value of true reports that and sets the
  // error.
  EXPECT_EQ(chain.calls, 1);
  EXPECT_TRUE(mb.error);
  // On a flagged record even zero bytes count as unavailable.
  EXPECT_FALSE(marl_check_buffer_available_for(&mb, 0U));
}

TEST(Buffer, ResetAfterAnErrorClearsItAndKeepsTheCallback)
{
  Chain chain({8});
  marl_buffer_t mb;
  chain.start(&mb);
  marl_advance_buffer(&mb, 20U);
  ASSERT_TRUE(mb.error);
  // A reset moves within the current block and keeps its origin, so the callback need not be
  // installed again.
  marl_reset_buffer_offset(&mb, 2U);
  EXPECT_FALSE(mb.error);
  EXPECT_EQ(mb.iterator, mb.init + 2);
  EXPECT_EQ(mb.offset, mb.origin + 2U);
  EXPECT_EQ(mb.last_data_size, 0U);
  EXPECT_EQ(mb.on_full_buffer, &Chain::on_full);
  EXPECT_EQ(mb.args, &chain);
  EXPECT_EQ(marl_buffer_length(&mb), 2U);
  EXPECT_EQ(marl_buffer_remaining(&mb), 6U);
  marl_reset_buffer(&mb);
  EXPECT_EQ(mb.iterator, mb.init);
}

TEST(Buffer, CopyIsIndependentOfTheSource)
{
  uint8_t block[4];
  marl_buffer_t source;
  marl_init_buffer(&source, block, sizeof block);
  int token = 0;
  marl_set_on_full_buffer_callback(&source, &Chain::on_full, &token);
  marl_buffer_t copy;
  marl_copy_buffer(&copy, &source);
  EXPECT_EQ(copy.on_full_buffer, &Chain::on_full);
  EXPECT_EQ(copy.args, &token);
  // Must come before the advance: args points to an int, and on_full would treat it as a Chain
  // once the block ran out.
  copy.on_full_buffer = nullptr;
  marl_advance_buffer(&copy, 9U);
  EXPECT_TRUE(copy.error);
  // The copy has its own cursor and flag, though both records still point at the same block.
  EXPECT_EQ(source.iterator, block);
  EXPECT_EQ(source.offset, 0U);
  EXPECT_FALSE(source.error);
}

}  // namespace
