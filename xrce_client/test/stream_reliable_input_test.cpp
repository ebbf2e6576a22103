// Reliable input streams: the window, storing out of order, handing on in
// order, fragment chains and acknowledgements.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <marl/marl.h>

#include "daxwire_client/stream.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// The first 4 bytes of a slot hold the length of the message stored there.
constexpr size_t kSlot = 64u;  // 60 bytes of message per slot
// A number's slot is the number modulo 4, so 6 and 10 share slot 2, and only four numbers past the
// last handled one can be held at a time.
constexpr uint16_t kHistory = 4u;
// Size of the FRAGMENT header that is skipped in front of a fragment's payload when a chain is
// read.
constexpr size_t kFragmentOffset = 4u;

// Callback the stream uses to recognise fragments. Id 0x0D marks a fragment and flag bit 0x02 the
// last one of its chain. It reads two bytes, so the message must have at least that many.
uint8_t fragment_kind(const uint8_t * message)
{
  if (message[0] != 0x0Du) {
    return DAX_NO_FRAGMENT;
  }
  return (message[1] & 0x02u) != 0u ? DAX_LAST_FRAGMENT : DAX_INTERMEDIATE_FRAGMENT;
}

// The tag fills the bytes from index 1 on, which lets a test tell whose message it got. The length
// must be at least 1, because byte 0 is overwritten with the id.
Bytes plain(uint8_t tag, size_t length = 8u)
{
  Bytes message(length, tag);
  message[0] = 0x09u;  // any submessage id but FRAGMENT
  return message;
}

// The payload size goes into one length byte, so payloads must stay below 256 bytes.
Bytes fragment(bool last, const Bytes & payload)
{
  Bytes message(4u + payload.size());
  message[0] = 0x0Du;
  message[1] = static_cast<uint8_t>(last ? 0x02u : 0x00u);
  message[2] = static_cast<uint8_t>(payload.size());
  message[3] = 0x00u;
  for (size_t i = 0; i < payload.size(); ++i) {
    message[4u + i] = payload[i];
  }
  return message;
}

struct Fixture
{
  // The 16 extra bytes are a guard: the stream is told only about the first 256, so a changed 0xEE
  // there shows a write past the last slot.
  Bytes memory = Bytes(kSlot * kHistory + 16u, 0xEEu);
  dax_input_reliable_stream_t stream{};

  explicit Fixture(uint16_t last_handled = 0xFFFFu)
  {
    dax_init_input_reliable_stream(&stream, memory.data(), kSlot * kHistory, kHistory, fragment_kind);
    // Both numbers move together, so the stream starts up to date and expects last_handled + 1
    // next. The default 0xFFFF makes that 0.
    stream.last_handled = last_handled;
    stream.last_announced = last_handled;
  }

  bool receive(uint16_t seq, const Bytes & message, bool * stored)
  {
    return dax_receive_reliable_message(&stream, seq, message.data(), message.size(), stored);
  }

  // Reads the length at the start of the slot for seq. Zero means the slot is free.
  uint32_t used(uint16_t seq) const
  {
    uint32_t length = 0u;
    std::memcpy(&length, memory.data() + (seq % kHistory) * kSlot, sizeof(length));
    return length;
  }

  // Reads `count` bytes from the next handed-on message, or fewer when it ends.
  Bytes next(size_t count, bool * complete)
  {
    marl_buffer_t mb;
    if (!dax_next_input_reliable_buffer_available(&stream, &mb, kFragmentOffset)) {
      *complete = false;
      return {};
    }
    Bytes out(count);
    *complete = marl_deserialize_array_uint8_t(&mb, out.data(), out.size());
    return out;
  }
};

TEST(ReliableInput, StoresAheadRefusesBeyondTheWindowAndHandsOnInOrder)
{
  Fixture f(5u);
  bool stored = false;
  // With 5 handled the window is 6 to 9, so 7 is kept until 6 arrives.
  EXPECT_FALSE(f.receive(7u, plain(7u), &stored));
  EXPECT_TRUE(stored);
  EXPECT_FALSE(f.receive(10u, plain(10u), &stored));
  EXPECT_FALSE(stored);
  // 10 was refused, since it would need the slot of 6, but it still proves that the sender got
  // that far, so later acknowledgements can ask for it.
  EXPECT_EQ(f.stream.last_announced, 10u);
  EXPECT_FALSE(f.receive(5u, plain(5u), &stored));  // already handled
  EXPECT_FALSE(stored);

  // The next number in order returns true without being stored: the caller reads it straight from
  // its own bytes, and no slot is used.
  EXPECT_TRUE(f.receive(6u, plain(6u), &stored));
  EXPECT_FALSE(stored);  // handled in place
  EXPECT_EQ(f.stream.last_handled, 6u);

  marl_buffer_t mb;
  ASSERT_TRUE(dax_next_input_reliable_buffer_available(&f.stream, &mb, kFragmentOffset));
  EXPECT_EQ(marl_buffer_size(&mb), 8u);
  EXPECT_EQ(mb.init[1], 7u);
  EXPECT_EQ(f.stream.last_handled, 7u);
  // Handing on a plain message frees its slot at once, while mb still points at the bytes in it.
  EXPECT_EQ(f.used(7u), 0u);
  // 8 has not arrived, so handing on stops here.
  EXPECT_FALSE(dax_next_input_reliable_buffer_available(&f.stream, &mb, kFragmentOffset));

  EXPECT_FALSE(f.receive(7u, plain(7u), &stored));  // a late duplicate
  EXPECT_FALSE(stored);
}

TEST(ReliableInput, AcknackReportsTheFirstMissingAndTheGapsUpToTheLastAnnounced)
{
  Fixture f(6u);
  bool stored = false;
  f.receive(9u, plain(9u), &stored);
  f.receive(10u, plain(10u), &stored);
  uint16_t first = 0u;
  // Bit 0 stands for the first missing number, 7, and bit 1 for 8. Bits 2 and 3 stay clear because
  // 9 and 10 are stored.
  EXPECT_EQ(dax_compute_acknack(&f.stream, &first), 0x0003u);
  EXPECT_EQ(first, 7u);

  Fixture up_to_date(6u);
  EXPECT_EQ(dax_compute_acknack(&up_to_date.stream, &first), 0u);
  // With nothing missing, the first number is still the next one expected.
  EXPECT_EQ(first, 7u);
}

TEST(ReliableInput, HeartbeatOnlyMovesTheLastAnnouncedForward)
{
  Fixture f(6u);
  f.stream.last_announced = 9u;
  // A late heartbeat that ends at 8 must not take back the 9 already announced.
  dax_process_heartbeat(&f.stream, 7u, 8u);
  EXPECT_EQ(f.stream.last_announced, 9u);
  dax_process_heartbeat(&f.stream, 7u, 11u);
  EXPECT_EQ(f.stream.last_announced, 11u);
  EXPECT_FALSE(dax_is_input_up_to_date(&f.stream));
  uint16_t first = 0u;
  // 7 to 11 are missing, which sets five bits. 11 is reported although it lies beyond the window
  // of 7 to 10.
  EXPECT_EQ(dax_compute_acknack(&f.stream, &first), 0x001Fu);
}

TEST(ReliableInput, MessageLongerThanASlotIsNeverStored)
{
  Fixture f(5u);
  // Starts as true so that the check below proves the call clears it.
  bool stored = true;
  EXPECT_FALSE(f.receive(7u, plain(7u, kSlot - 4u + 1u), &stored));
  EXPECT_FALSE(stored);
  EXPECT_EQ(f.used(7u), 0u);
  // 7 uses the last slot, so the 61st message byte would have landed exactly on this guard byte.
  EXPECT_EQ(f.memory[kSlot * kHistory], 0xEEu);
  EXPECT_FALSE(f.receive(7u, plain(7u, kSlot - 4u), &stored));
  EXPECT_TRUE(stored);
  EXPECT_EQ(f.used(7u), kSlot - 4u);
}

TEST(ReliableInput, FragmentChainReassemblesAndStopsAtItsLastFragment)
{
  Fixture f(5u);
  const Bytes first_part = {1, 2, 3, 4, 5, 6};
  const Bytes second_part = {7, 8, 9};
  bool stored = false;
  EXPECT_FALSE(f.receive(7u, fragment(true, second_part), &stored));
  EXPECT_TRUE(stored);
  // The first fragment of the next chain waits behind it.
  EXPECT_FALSE(f.receive(8u, fragment(false, {0x66, 0x66, 0x66}), &stored));
  EXPECT_TRUE(f.receive(6u, fragment(false, first_part), &stored));
  // Unlike a plain message, a fragment that is next in order is stored as well, because the chain
  // is read from the slots. True here means that the chain is now complete.
  EXPECT_TRUE(stored);

  marl_buffer_t mb;
  ASSERT_TRUE(dax_next_input_reliable_buffer_available(&f.stream, &mb, kFragmentOffset));
  // The whole chain is handed on as one message, so last_handled jumps from 5 to 7.
  EXPECT_EQ(f.stream.last_handled, 7u);
  Bytes joined(9u);
  // The read crosses from slot to slot and skips the second fragment header: 6 + 3 = 9 bytes.
  ASSERT_TRUE(marl_deserialize_array_uint8_t(&mb, joined.data(), joined.size()));
  EXPECT_EQ(joined, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  uint8_t beyond = 0u;
  EXPECT_FALSE(marl_deserialize_uint8_t(&mb, &beyond));
  // 0x66 would mean that the read had run on into the next chain, in the slot of 8.
  EXPECT_NE(beyond, 0x66u);
  // The waiting fragment is untouched.
  EXPECT_EQ(f.used(8u), 7u);
}

TEST(ReliableInput, ReleasingAHandledChainFreesAllItsSlots)
{
  Fixture f(5u);
  bool stored = false;
  f.receive(7u, fragment(true, {7, 7}), &stored);
  ASSERT_TRUE(f.receive(6u, fragment(false, {6, 6}), &stored));
  marl_buffer_t mb;
  ASSERT_TRUE(dax_next_input_reliable_buffer_available(&f.stream, &mb, kFragmentOffset));
  // Its reader read nothing; the chain is released as a whole.
  dax_release_input_reliable_slots(&f.stream, 6u);
  // Release runs from the given first number up to last_handled, here 6 and 7.
  EXPECT_EQ(f.used(6u), 0u);
  EXPECT_EQ(f.used(7u), 0u);
  // 10 and 11 share the slots of 6 and 7.
  EXPECT_FALSE(f.receive(11u, plain(11u), &stored));
  EXPECT_TRUE(stored);
  EXPECT_FALSE(f.receive(10u, plain(10u), &stored));
  EXPECT_TRUE(stored);
}

TEST(ReliableInput, MessageShorterThanAFragmentHeaderIsNoFragment)
{
  Fixture f(5u);
  bool stored = false;
  // Starts like a last fragment but has no room for a FRAGMENT header.
  EXPECT_FALSE(f.receive(7u, Bytes{0x0Du, 0x02u}, &stored));
  EXPECT_TRUE(stored);
  EXPECT_TRUE(f.receive(6u, Bytes{0x0Du, 0x00u, 0x01u}, &stored));
  EXPECT_FALSE(stored);  // handled in place as a plain message
  marl_buffer_t mb;
  ASSERT_TRUE(dax_next_input_reliable_buffer_available(&f.stream, &mb, kFragmentOffset));
  // Both bytes count as content, since no header is taken off.
  EXPECT_EQ(marl_buffer_size(&mb), 2u);
  // Without this callback a read ends with the slot and cannot continue into another one.
  EXPECT_EQ(mb.on_full_buffer, nullptr);
}

TEST(ReliableInput, NumbersWrapAround)
{
  Fixture f(0xFFFEu);
  bool stored = false;
  // After 0xFFFE the window runs 0xFFFF, 0, 1, 2, so 0 is one ahead of the next number and not an
  // old one.
  EXPECT_FALSE(f.receive(0u, plain(0u), &stored));
  EXPECT_TRUE(stored);
  EXPECT_TRUE(f.receive(0xFFFFu, plain(0xFFu), &stored));
  marl_buffer_t mb;
  ASSERT_TRUE(dax_next_input_reliable_buffer_available(&f.stream, &mb, kFragmentOffset));
  // 0xFFFF was handled in place, then 0 came from its slot, so the last handled number has
  // wrapped.
  EXPECT_EQ(f.stream.last_handled, 0u);
}

}  // namespace
