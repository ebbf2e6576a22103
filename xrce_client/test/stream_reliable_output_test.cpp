// Reliable output streams: the window, acknowledgements, resending,
// heartbeats and fragmentation over slots.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <marl/marl.h>

#include "daxwire_client/stream.h"

namespace
{
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kFill = 0xEEu;
constexpr size_t kSlot = 64u;       // 4 bytes of length, 60 of data
constexpr uint16_t kHistory = 4u;
constexpr uint8_t kOffset = 4u;     // header room
constexpr size_t kCapacity = kSlot - 4u;
// The header room and a fragment's own 4-byte header both come out of the 60 data bytes, so 60 - 4
// - 4 leaves 52.
constexpr size_t kFragmentCapacity = kCapacity - kOffset - 4u;  // 52
constexpr size_t kCanary = 32u;

// A stream over kHistory slots, followed by canary bytes it must never touch.
struct Fixture
{
  // The 256 slot bytes come first, then the 32 canary bytes. Round brackets matter here: braces
  // would make a vector of two elements.
  Bytes memory = Bytes(kSlot * kHistory + kCanary, kFill);
  dax_output_reliable_stream_t stream{};

  // The stream is told of 256 bytes only, so a write into the canary is an overrun even though the
  // vector owns that memory.
  Fixture() {dax_init_output_reliable_stream(&stream, memory.data(), kSlot * kHistory, kHistory, kOffset);}

  // Reads the length in front of a slot's data. It counts the header room, so an empty slot reads
  // 4, not 0.
  uint32_t used(uint16_t slot) const
  {
    uint32_t length = 0u;
    std::memcpy(&length, memory.data() + slot * kSlot, sizeof(length));
    return length;
  }

  // False means either that the stream refused the reservation or that serialising failed. Tests
  // that expect a refusal therefore also check the stream's state where the difference matters.
  bool write(size_t length, uint8_t value = 0xA5u)
  {
    marl_buffer_t mb;
    if (!dax_prepare_reliable_buffer_to_write(&stream, length, &mb)) {
      return false;
    }
    const Bytes bytes(length, value);
    return marl_serialize_array_uint8_t(&mb, bytes.data(), bytes.size());
  }

  // Everything ready to send, without the header room.
  std::vector<Bytes> send_all()
  {
    std::vector<Bytes> out;
    uint8_t * buffer = nullptr;
    size_t length = 0u;
    uint16_t seq = 0u;
    // Sending moves last_sent forward, so a second call returns only what was written since the
    // first.
    while (dax_prepare_next_reliable_buffer_to_send(&stream, &buffer, &length, &seq)) {
      // The length counts from the start of the header room, so it is the end of the range and not
      // the size of the copy. Copying keeps the result valid when the slot is reused.
      out.emplace_back(buffer + kOffset, buffer + length);
    }
    return out;
  }

  bool canary_intact() const
  {
    for (size_t i = kSlot * kHistory; i < memory.size(); ++i) {
      if (memory[i] != kFill) {
        return false;
      }
    }
    return true;
  }
};

TEST(ReliableOutput, FourSlotsTakeFourMessagesThenWaitForAnAcknack)
{
  Fixture f;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(f.write(40u)) << i;
    ASSERT_EQ(f.send_all().size(), 1u) << i;
  }
  EXPECT_EQ(f.stream.last_sent, 3u);
  EXPECT_EQ(get_available_free_slots(&f.stream), 0u);
  // Not even a small submessage may go into the slot of unconfirmed message 0.
  EXPECT_FALSE(f.write(40u));
  // Message 3 uses 4 + 40 of its 60 bytes, so 4 more would fit, but it has already been sent and
  // can't grow.
  EXPECT_FALSE(f.write(4u));

  // The last argument is the first number the reader still lacks, so 1 confirms message 0 alone.
  dax_process_acknack(&f.stream, 0u, 1u);
  EXPECT_EQ(f.stream.last_acknowledged, 0u);
  EXPECT_EQ(get_available_free_slots(&f.stream), 1u);
  EXPECT_TRUE(f.write(40u));
  // Message 4 has just taken the single freed slot, and messages 1 to 3 still hold the others.
  EXPECT_FALSE(f.write(40u));
  EXPECT_EQ(f.send_all().size(), 1u);
  EXPECT_EQ(f.stream.last_sent, 4u);
}

TEST(ReliableOutput, AcknackAtTheOldestUnconfirmedFreesNothingAndDrivesResending)
{
  Fixture f;
  for (int i = 0; i < 3; ++i) {
    // The fill value is the message number, so the first data byte identifies a message when it is
    // resent.
    ASSERT_TRUE(f.write(40u, static_cast<uint8_t>(i)));
    ASSERT_EQ(f.send_all().size(), 1u);
  }
  f.stream.heartbeat_tries = 3u;

  // Number 0 is the oldest unconfirmed message, so last_acknowledged stays one before it, which
  // wraps to 0xFFFF. The empty bitmap asks for nothing, yet the acknack still resets the heartbeat
  // tries.
  dax_process_acknack(&f.stream, 0u, 0u);
  EXPECT_EQ(f.stream.last_acknowledged, 0xFFFFu);
  EXPECT_EQ(f.stream.heartbeat_tries, 0u);
  EXPECT_FALSE(f.stream.send_lost);
  uint16_t it = dax_begin_output_nack_buffer_it(&f.stream);
  uint8_t * buffer = nullptr;
  size_t length = 0u;
  EXPECT_FALSE(dax_next_reliable_nack_buffer_to_send(&f.stream, &buffer, &length, &it));

  // A bitmap naming only message 1 still has every unconfirmed one resent.
  dax_process_acknack(&f.stream, 0x0002u, 0u);
  EXPECT_TRUE(f.stream.send_lost);
  // The iterator has to be started again after the new acknack, since the earlier walk has ended.
  it = dax_begin_output_nack_buffer_it(&f.stream);
  std::vector<uint8_t> resent;
  while (dax_next_reliable_nack_buffer_to_send(&f.stream, &buffer, &length, &it)) {
    EXPECT_EQ(length, kOffset + 40u);
    resent.push_back(buffer[kOffset]);
  }
  EXPECT_EQ(resent, (std::vector<uint8_t>{0u, 1u, 2u}));
  // Walking to the end clears the request. Resending confirms nothing, so three of the four slots
  // stay taken.
  EXPECT_FALSE(f.stream.send_lost);
  EXPECT_EQ(get_available_free_slots(&f.stream), 1u);
}

TEST(ReliableOutput, AcknackOutsideTheSentWindowIsIgnored)
{
  // Messages 0 to 2 sent; a meaningful first unacknowledged number lies in 0..3.
  const uint16_t outside[] = {4u, 5u, 0x7FFFu, 0x8000u, 0xFFFEu, 0xFFFFu};
  // The values cover just past the window (4, 5), the two sides of the signed 16-bit boundary
  // (0x7FFF, 0x8000) and just before the window (0xFFFE, 0xFFFF).
  for (uint16_t first : outside) {
    Fixture f;
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(f.write(40u));
      ASSERT_EQ(f.send_all().size(), 1u);
    }
    f.stream.heartbeat_tries = 2u;
    // The full bitmap would set send_lost if the acknack were accepted, and the tries would drop
    // from 2 to 0, so either change exposes a wrongly accepted number.
    dax_process_acknack(&f.stream, 0xFFFFu, first);
    EXPECT_EQ(f.stream.last_acknowledged, 0xFFFFu) << first;
    EXPECT_EQ(f.stream.heartbeat_tries, 2u) << first;
    EXPECT_FALSE(f.stream.send_lost) << first;
    EXPECT_EQ(get_available_free_slots(&f.stream), 1u) << first;
  }
  Fixture f;
  ASSERT_TRUE(f.write(40u));
  ASSERT_EQ(f.send_all().size(), 1u);
  dax_process_acknack(&f.stream, 0u, 1u);  // last_sent + 1 is still meaningful
  EXPECT_TRUE(dax_is_output_up_to_date(&f.stream));
}

TEST(ReliableOutput, HeartbeatTimerFollowsItsRule)
{
  Fixture f;
  struct Step
  {
    int64_t now;
    bool due;
    int64_t next;
  };
  // Nothing unconfirmed: no heartbeat is planned.
  EXPECT_FALSE(dax_update_output_stream_heartbeat_timestamp(&f.stream, 1000));
  EXPECT_EQ(f.stream.next_heartbeat_time, DAX_NO_HEARTBEAT_DUE);
  ASSERT_TRUE(f.write(8u));
  ASSERT_EQ(f.send_all().size(), 1u);
  const Step steps[] = {
    {1000, false, 1100},  // first call arms the timer
    {1050, false, 1150},  // a call before the deadline moves it
    {1150, true, 1250},   // due
    {1200, false, 1300},
    {1300, true, 1400},
  };
  // The steps share one stream and depend on their order. Each call plans the next heartbeat at
  // now + 100, and a call exactly at the deadline is due, as at 1150 and 1300.
  for (const Step & step : steps) {
    EXPECT_EQ(dax_update_output_stream_heartbeat_timestamp(&f.stream, step.now), step.due) << step.now;
    EXPECT_EQ(f.stream.next_heartbeat_time, step.next) << step.now;
  }
  EXPECT_EQ(f.stream.heartbeat_tries, 3u);
  dax_process_acknack(&f.stream, 0u, 1u);
  // 1400 is the planned deadline, but message 0 is now confirmed, so the timer is cleared instead
  // of firing.
  EXPECT_FALSE(dax_update_output_stream_heartbeat_timestamp(&f.stream, 1400));
  EXPECT_EQ(f.stream.next_heartbeat_time, DAX_NO_HEARTBEAT_DUE);
}

TEST(ReliableOutput, LargeSubmessageTravelsAsFragmentsThatJoinToIt)
{
  struct Case
  {
    const char * name;
    size_t written_before;     // bytes already in the current slot
    size_t length;
    std::vector<size_t> fragments;
  };
  // A fragment gets what its slot has left. After 8 bytes that is 60 - 4 - 8 - 4 = 44, then 52,
  // and 24 remain of 120. After 52 bytes nothing is left beyond the fragment header, so the chain
  // starts in the next slot.
  const Case cases[] = {
    {"fresh slot", 0u, 120u, {52u, 52u, 16u}},
    {"exact multiple", 0u, 104u, {52u, 52u}},
    {"after a submessage", 8u, 120u, {44u, 52u, 24u}},
    {"current slot nearly full", 52u, 60u, {52u, 8u}},
  };
  for (const Case & c : cases) {
    Fixture f;
    if (c.written_before != 0u) {
      ASSERT_TRUE(f.write(c.written_before, 0x11u)) << c.name;
    }
    Bytes content(c.length);
    for (size_t i = 0; i < content.size(); ++i) {
      // Multiplying by an odd number gives no repeats within 256 bytes, so swapped, lost or
      // doubled fragments change the joined content.
      content[i] = static_cast<uint8_t>(i * 7u + 3u);
    }
    marl_buffer_t mb;
    ASSERT_TRUE(dax_prepare_reliable_buffer_to_write(&f.stream, c.length, &mb)) << c.name;
    ASSERT_TRUE(marl_serialize_array_uint8_t(&mb, content.data(), content.size())) << c.name;

    std::vector<Bytes> messages = f.send_all();
    Bytes joined;
    std::vector<size_t> fragments;
    for (size_t m = 0; m < messages.size(); ++m) {
      Bytes & message = messages[m];
      size_t at = 0u;
      // A partly filled slot keeps its earlier submessage before the first fragment.
      if (m == 0u && c.written_before != 0u) {
        // Fragment headers start on a 4-byte boundary, so the earlier length is rounded up. The
        // position is counted without the header room, which send_all has removed.
        at = (c.written_before + 3u) & ~size_t{3u};
        // With 52 bytes written, 52 + 4 reaches the limit of 56, so message 0 carries the earlier
        // submessage alone and has no fragment to check.
        if (at + 4u >= kCapacity - kOffset) {
          ASSERT_EQ(message.size(), c.written_before) << c.name;
          continue;
        }
      }
      // Stops the test before the header reads below could run past a short message.
      ASSERT_GE(message.size(), at + 4u) << c.name;
      const bool last = m + 1u == messages.size();
      EXPECT_EQ(message[at], 0x0Du) << c.name;
      EXPECT_EQ(message[at + 1u], last ? 0x02u : 0x00u) << c.name;
      // The fragment length is stored low byte first.
      const size_t length = message[at + 2u] | (message[at + 3u] << 8);
      EXPECT_EQ(message.size(), at + 4u + length) << c.name;
      fragments.push_back(length);
      joined.insert(joined.end(), message.begin() + static_cast<long>(at) + 4, message.end());
    }
    EXPECT_EQ(fragments, c.fragments) << c.name;
    EXPECT_EQ(joined, content) << c.name;
    EXPECT_TRUE(f.canary_intact()) << c.name;
  }
}

TEST(ReliableOutput, FragmentedWriteNeedsEnoughFreeSlots)
{
  Fixture f;
  ASSERT_TRUE(f.write(40u));
  ASSERT_EQ(f.send_all().size(), 1u);
  // Three free slots carry at most 3 * 52 bytes.
  const dax_output_reliable_stream_t before = f.stream;
  // Three fragments hold 156 bytes, so the last 4 would need a fourth slot. The refusal must come
  // before any slot is claimed.
  EXPECT_FALSE(f.write(160u));
  EXPECT_EQ(f.stream.last_written, before.last_written);
  EXPECT_EQ(get_available_free_slots(&f.stream), 3u);
  EXPECT_TRUE(f.write(156u));
}

TEST(ReliableOutput, SerialiserWritingPastItsReservationStaysInsideTheStream)
{
  struct Case
  {
    const char * name;
    size_t reserved;
  };
  const Case cases[] = {{"within one slot", 20u}, {"fragmented", 120u}};
  for (const Case & c : cases) {
    Fixture f;
    marl_buffer_t mb;
    ASSERT_TRUE(dax_prepare_reliable_buffer_to_write(&f.stream, c.reserved, &mb)) << c.name;
    const Bytes too_much(c.reserved + 200u, 0x5Au);
    // The reservations cover slot 0, or slots 0 to 2 for 120 bytes, so slot 3 lies outside both.
    EXPECT_FALSE(marl_serialize_array_uint8_t(&mb, too_much.data(), too_much.size())) << c.name;
    // The slot after the reserved ones is still empty and untouched.
    EXPECT_EQ(f.used(3u), kOffset) << c.name;
    // Skips the length field, which initialisation wrote, and checks the slot's remaining 60
    // bytes, header room included.
    for (size_t i = 3u * kSlot + 4u; i < 4u * kSlot; ++i) {
      ASSERT_EQ(f.memory[i], kFill) << c.name << " byte " << i;
    }
    EXPECT_TRUE(f.canary_intact()) << c.name;
  }
}

TEST(ReliableOutput, SerialiserCannotRunFromAChainIntoAnUnconfirmedChain)
{
  Fixture f;
  // An unconfirmed chain in slots 0 and 1; the next chain fills slots 2 and 3
  // and is then overrun: the ring's next slot is slot 0.
  ASSERT_TRUE(f.write(100u, 0x01u));
  ASSERT_EQ(f.send_all().size(), 2u);
  // 100 bytes split into 52 and 48, which takes two slots. The copy includes their length fields,
  // so damage to those shows as well.
  const Bytes first_chain(f.memory.begin(), f.memory.begin() + 2 * kSlot);
  marl_buffer_t mb;
  ASSERT_TRUE(dax_prepare_reliable_buffer_to_write(&f.stream, 100u, &mb));
  const Bytes too_much(300u, 0x5Au);
  EXPECT_FALSE(marl_serialize_array_uint8_t(&mb, too_much.data(), too_much.size()));
  EXPECT_EQ(Bytes(f.memory.begin(), f.memory.begin() + 2 * kSlot), first_chain);
  EXPECT_TRUE(f.canary_intact());
}

TEST(ReliableOutput, StreamWithoutUsableSlotsRefusesEverything)
{
  Bytes memory(64u, kFill);
  dax_output_reliable_stream_t stream;
  // Valid memory with a slot count of 0 shows that the refusals come from the count and not from a
  // null buffer.
  dax_init_output_reliable_stream(&stream, memory.data(), memory.size(), 0u, kOffset);
  marl_buffer_t mb;
  EXPECT_EQ(get_available_free_slots(&stream), 0u);
  EXPECT_FALSE(dax_prepare_reliable_buffer_to_write(&stream, 8u, &mb));
  uint8_t * buffer = nullptr;
  size_t length = 0u;
  uint16_t seq = 0u;
  EXPECT_FALSE(dax_prepare_next_reliable_buffer_to_send(&stream, &buffer, &length, &seq));
}

}  // namespace
