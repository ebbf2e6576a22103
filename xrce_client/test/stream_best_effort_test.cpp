// Best-effort streams and the stream table.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include <marl/marl.h>

#include "daxwire_client/stream.h"

namespace
{

// The raw id encodes kind and index but not direction, so the input and output streams of one kind
// share a value (0x01 or 0x80) and only the direction field tells them apart.
TEST(StreamTable, GivesIdsByKindAndRefusesASecondStreamOfAKind)
{
  dax_stream_storage_t storage;
  dax_init_stream_storage(&storage);
  std::array<uint8_t, 512> be{};
  std::array<uint8_t, 512> rel_out{};
  std::array<uint8_t, 512> rel_in{};

  const dax_stream_id_t obe = dax_add_output_best_effort_buffer(&storage, be.data(), be.size(), 4u);
  const dax_stream_id_t orel =
    dax_add_output_reliable_buffer(&storage, rel_out.data(), rel_out.size(), 4u, 4u);
  const dax_stream_id_t ibe = dax_add_input_best_effort_buffer(&storage);
  const dax_stream_id_t irel =
    dax_add_input_reliable_buffer(&storage, rel_in.data(), rel_in.size(), 4u, nullptr);
  EXPECT_EQ(obe.raw, 0x01u);
  EXPECT_EQ(obe.direction, DAX_STREAM_DIR_OUT);
  EXPECT_EQ(orel.raw, 0x80u);
  EXPECT_EQ(orel.type, DAX_STREAM_KIND_RELIABLE);
  EXPECT_EQ(ibe.raw, 0x01u);
  EXPECT_EQ(ibe.direction, DAX_STREAM_DIR_IN);
  EXPECT_EQ(irel.raw, 0x80u);

  // One stream of each kind: a second one is refused and nothing changes.
  EXPECT_EQ(dax_add_output_best_effort_buffer(&storage, be.data(), be.size(), 4u).type,
    DAX_STREAM_KIND_NONE);
  EXPECT_EQ(dax_add_input_best_effort_buffer(&storage).type, DAX_STREAM_KIND_NONE);
  EXPECT_EQ(storage.output_best_effort_size, 1u);
  EXPECT_EQ(storage.input_best_effort_size, 1u);

  // Reliable streams are looked up by index, so with one stream added, index 0 finds it and index
  // 1 gives null.
  EXPECT_NE(dax_get_output_reliable_stream(&storage, 0u), nullptr);
  EXPECT_EQ(dax_get_output_reliable_stream(&storage, 1u), nullptr);
  // Nothing was written to the reliable output, so there is nothing left to confirm.
  EXPECT_TRUE(dax_output_streams_confirmed(&storage));
}

TEST(StreamTable, RefusesReliableMemoryThatCannotFormSlots)
{
  struct Case
  {
    const char * name;
    size_t size;
    uint16_t history;
  };
  // A history that does not divide 65536 would give two numbers one slot when
  // the 16-bit sequence numbers wrap.
  const Case cases[] = {
    {"history 0", 512u, 0u},
    {"history 3", 512u, 3u},
    {"history 6", 600u, 6u},
    {"slots too small for a fragment", 48u, 4u},
  };
  // Sized for the largest case. 600 divides evenly by 6, so in that row the history alone is the
  // reason to refuse: numbers 65532 and 0 are four apart across the wrap, yet both give slot 0
  // modulo 6.
  std::array<uint8_t, 600> memory{};
  for (const Case & c : cases) {
    dax_stream_storage_t storage;
    dax_init_stream_storage(&storage);
    // With an offset of 8, the 48-byte case leaves 48 / 4 = 12 bytes per slot.
    EXPECT_EQ(dax_add_output_reliable_buffer(&storage, memory.data(), c.size, c.history, 8u).type,
      DAX_STREAM_KIND_NONE) << c.name;
    EXPECT_EQ(storage.output_reliable_size, 0u) << c.name;
  }
  dax_stream_storage_t storage;
  dax_init_stream_storage(&storage);
  EXPECT_EQ(dax_add_input_reliable_buffer(&storage, memory.data(), 512u, 0u, nullptr).type,
    DAX_STREAM_KIND_NONE);
  // Modulo 5, the neighbours 65535 and 0 would both land in slot 0.
  EXPECT_EQ(dax_add_input_reliable_buffer(&storage, memory.data(), 512u, 5u, nullptr).type,
    DAX_STREAM_KIND_NONE);
}

TEST(BestEffortOutput, SendsNothingUntilWrittenThenNumbersFromZero)
{
  std::array<uint8_t, 64> memory{};
  dax_output_best_effort_stream_t stream;
  dax_init_output_best_effort_stream(&stream, memory.data(), memory.size(), 4u);
  uint8_t * buffer = nullptr;
  size_t length = 0u;
  uint16_t seq = 0u;
  // Only the header room is occupied so far, which counts as empty, and no sequence number is
  // spent on it.
  EXPECT_FALSE(dax_prepare_best_effort_buffer_to_send(&stream, &buffer, &length, &seq));

  marl_buffer_t mb;
  ASSERT_TRUE(dax_prepare_best_effort_buffer_to_write(&stream, 8u, &mb));
  EXPECT_EQ(marl_buffer_length(&mb), 4u);  // the header room stays free
  EXPECT_EQ(marl_buffer_remaining(&mb), 8u);
  ASSERT_TRUE(dax_prepare_best_effort_buffer_to_send(&stream, &buffer, &length, &seq));
  EXPECT_EQ(seq, 0u);
  EXPECT_EQ(buffer, memory.data());
  // The length counts the header room too: 4 + 8 = 12.
  EXPECT_EQ(length, 12u);

  ASSERT_TRUE(dax_prepare_best_effort_buffer_to_write(&stream, 4u, &mb));
  ASSERT_TRUE(dax_prepare_best_effort_buffer_to_send(&stream, &buffer, &length, &seq));
  EXPECT_EQ(seq, 1u);
  // Sending put the writer back behind the header room, so the second message is 4 + 4 = 8 bytes
  // and does not carry the first one along.
  EXPECT_EQ(length, 8u);
}

TEST(BestEffortOutput, RefusesWhatDoesNotFitAndTakesAnExactFit)
{
  std::array<uint8_t, 32> memory{};
  dax_output_best_effort_stream_t stream;
  dax_init_output_best_effort_stream(&stream, memory.data(), memory.size(), 4u);
  marl_buffer_t mb;
  // 32 bytes less 4 of header room leave 28, so 29 is one too many.
  EXPECT_FALSE(dax_prepare_best_effort_buffer_to_write(&stream, 29u, &mb));
  // Added to the writer position, SIZE_MAX would wrap round to 3 and seem to fit.
  EXPECT_FALSE(dax_prepare_best_effort_buffer_to_write(&stream, SIZE_MAX, &mb));
  // A refused reservation leaves the writer where it was, so the stream stays usable.
  EXPECT_EQ(stream.writer, 4u);
  ASSERT_TRUE(dax_prepare_best_effort_buffer_to_write(&stream, 20u, &mb));
  // The writer is at 4 + 20 = 24. Another 12 would reach 36, while 8 ends exactly at 32.
  EXPECT_FALSE(dax_prepare_best_effort_buffer_to_write(&stream, 12u, &mb));
  EXPECT_TRUE(dax_prepare_best_effort_buffer_to_write(&stream, 8u, &mb));
  // Writing past the reservation fails inside the buffer.
  const uint8_t bytes[12] = {};
  EXPECT_FALSE(marl_serialize_array_uint8_t(&mb, bytes, sizeof(bytes)));
}

TEST(BestEffortInput, AcceptsOnlyNewerNumbers)
{
  dax_input_best_effort_stream_t stream;
  dax_init_input_best_effort_stream(&stream);
  struct Step
  {
    uint16_t seq;
    bool accepted;
  };
  // Half the number space ahead counts as older: 0x8005 is not newer than 5.
  const Step steps[] = {{0u, true}, {0u, false}, {5u, true}, {3u, false}, {0x8005u, false},
    {0x8004u, true}, {0xFFFFu, true}, {0u, true}};
  // The steps share one stream, so their order matters: a refused number does not move the
  // reference. 0x8004 is therefore still compared with 5, lies 0x7FFF ahead and is accepted. From
  // there 0xFFFF is 0x7FFB ahead, and 0 follows it by one across the wrap.
  for (const Step & step : steps) {
    EXPECT_EQ(dax_receive_best_effort_message(&stream, step.seq), step.accepted) << step.seq;
  }
}

}  // namespace
