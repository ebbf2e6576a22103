// Time synchronisation as the agent utilities use it: the TIMESTAMP message
// that goes out and the offset taken from the agent's answer.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "access_fixture.hpp"
#include "daxwire_client/time.h"

namespace
{

using daxwire_test::Bytes;
using daxwire_test::Client;

// Checks both directions of the time exchange: the stamp the client sends, and the offset it
// derives from a reply built here. Times travel as 32-bit seconds and 32-bit nanoseconds, low byte
// first, and one helper reads that form while the other writes it. The comparisons allow for a
// clock that runs on during the test.
int64_t time_at(const Bytes & m, size_t at)
{
  // The top byte is made unsigned before the shift, since a value of 0x80 or more shifted by 24
  // does not fit a signed int.
  const int32_t seconds = static_cast<int32_t>(
    m[at] | (m[at + 1] << 8) | (m[at + 2] << 16) | (static_cast<uint32_t>(m[at + 3]) << 24));
  const uint32_t nanos = m[at + 4] | (m[at + 5] << 8) | (m[at + 6] << 16) |
    (static_cast<uint32_t>(m[at + 7]) << 24);
  return static_cast<int64_t>(seconds) * 1000000000LL + nanos;
}

// Appends the 8 bytes that time_at reads back, for times that are not negative: 5000000001 becomes
// 5 seconds and 1 nanosecond, or 05 00 00 00 01 00 00 00.
void put_time(Bytes & out, int64_t ns)
{
  const int32_t seconds = static_cast<int32_t>(ns / 1000000000LL);
  const uint32_t nanos = static_cast<uint32_t>(ns % 1000000000LL);
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(seconds) >> (8 * i)));
  }
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<uint8_t>(nanos >> (8 * i)));
  }
}

TEST(PingTime, TimestampCarriesTheLocalClockAsSecondsAndNanoseconds)
{
  Client client;
  const int64_t before = dax_nanos();
  // Nobody answers, so the call fails, but the request has been recorded by then.
  EXPECT_FALSE(dax_sync_session(&client.session, 10));
  ASSERT_GE(client.link.sent.size(), 1u);
  const Bytes & m = client.link.sent[0].bytes;
  ASSERT_EQ(m.size(), 16u);
  EXPECT_EQ(Bytes(m.begin(), m.begin() + 8), (Bytes{0x81, 0x00, 0x00, 0x00, 0x0E, 0x01, 0x08, 0x00}));
  const int64_t stamp = time_at(m, 8);
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, dax_nanos());
}

TEST(PingTime, AgentFiveSecondsAheadGivesAnOffsetOfMinusFiveSeconds)
{
  Client client;
  constexpr int64_t kAhead = 5000000000LL;
  client.link.on_send = [](const Bytes & sent, zal_testing::ScriptedLink & link) {
      const int64_t originate = time_at(sent, 8);
      // The length 0x18 is 24, three times of 8 bytes each.
      Bytes reply = {0x81, 0x00, 0x00, 0x00, 0x0F, 0x01, 0x18, 0x00};
      put_time(reply, originate + kAhead);  // transmit
      put_time(reply, originate + kAhead);  // receive
      put_time(reply, originate);           // originate
      link.deliver(reply);
    };
  ASSERT_TRUE(dax_sync_session(&client.session, 1000));
  EXPECT_TRUE(client.session.synchronized);
  // The offset is local time minus agent time, so adding the lead gives nearly zero. The tolerance
  // is a tenth of a second.
  EXPECT_LT(std::llabs(client.session.time_offset + kAhead), 100000000LL);
  EXPECT_LT(std::llabs(dax_epoch_nanos(&client.session) - (dax_nanos() + kAhead)), 100000000LL);
}

}  // namespace
