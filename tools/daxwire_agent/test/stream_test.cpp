// The agent's ends of the reliable streams, seen on the wire: ACKNACK
// answers, HEARTBEATs of unconfirmed output and resends.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "agent_helpers.hpp"
#include "zal_testing/agent_fixture.hpp"

namespace
{
using namespace agent_test;
using daxwire_agent_testing::AgentTest;

class AgentStreamTest : public AgentTest
{
protected:
  void SetUp() override
  {
    AgentTest::SetUp();
    tc_ = std::make_unique<TestClient>(Link::udp(agent().port()), 0x81, 0x11223344);
    ASSERT_EQ(tc_->create_session(), 0);
  }

  // The next message from the agent, taken raw (not acknowledged).
  Bytes next_raw(int timeout_ms = 3000)
  {
    Bytes m;
    return tc_->link().receive(m, timeout_ms) ? m : Bytes{};
  }

  void send_zero(const Bytes & sub) { tc_->send_on_stream_zero(sub, 0x81); }

  std::unique_ptr<TestClient> tc_;
};

TEST_F(AgentStreamTest, HeartbeatIsAlwaysAnsweredWithAnAcknack)
{
  struct Case
  {
    uint16_t first;
    uint16_t last;
    Bytes acknack_payload;  // first unacknowledged, bitmap (most significant byte first), stream
  };
  const Case cases[] = {
    {0, 0xFFFF, {0x00, 0x00, 0x00, 0x00, 0x80}},  // nothing sent: nothing missing
    {0, 2, {0x00, 0x00, 0x00, 0x07, 0x80}},       // 0, 1 and 2 announced, none received
    {0, 1, {0x00, 0x00, 0x00, 0x07, 0x80}},       // an older announcement changes nothing
  };
  for (const Case & c : cases) {
    HEARTBEAT_Payload hb{};
    hb.first_unacked_seq_nr = c.first;
    hb.last_unacked_seq_nr = c.last;
    hb.stream_id = kReliable;
    send_zero(submessage(DAX_SUBMSG_ID_HEARTBEAT, 0, hb, dax_serialize_HEARTBEAT_Payload));
    Bytes expected = {0x81, 0x00, 0x00, 0x00, 0x0A, 0x01, 0x05, 0x00};
    expected.insert(expected.end(), c.acknack_payload.begin(), c.acknack_payload.end());
    EXPECT_EQ(next_raw(), expected) << c.last;
  }
}

TEST_F(AgentStreamTest, MessagesAfterAGapAreKeptAndHandedOnWhenItFills)
{
  // Sequence number 1 first (kept, 0 reported missing), then 0: both
  // creations are handled, in order.
  uint16_t r0 = 0;
  uint16_t r1 = 0;
  const Bytes first = tc_->create(kParticipant, TestClient::participant_variant(), 0, &r0);
  const Bytes second = tc_->create(raw_id(2, DAX_KIND_PARTICIPANT), TestClient::participant_variant(), 0, &r1);
  Bytes m1 = tc_->header(kReliable, 1, 0x81);
  TestClient::append(m1, second);
  tc_->link().send(m1);
  EXPECT_EQ(next_raw(), (Bytes{0x81, 0x00, 0x00, 0x00, 0x0A, 0x01, 0x05, 0x00, 0x00, 0x00, 0x00, 0x01, 0x80}));
  EXPECT_EQ(agent().objects(), 0u);
  Bytes m0 = tc_->header(kReliable, 0, 0x81);
  TestClient::append(m0, first);
  tc_->link().send(m0);
  EXPECT_TRUE(daxwire_agent_testing::ScopedAgent::eventually([&] {return agent().objects() == 2u;}));
  std::vector<uint8_t> order;
  for (const auto & e : agent().log()) {
    if (e.submessage_id == DAX_SUBMSG_ID_CREATE) {
      order.push_back(static_cast<uint8_t>(e.object_id));
    }
  }
  EXPECT_EQ(order, (std::vector<uint8_t>{1, 2}));
}

TEST_F(AgentStreamTest, AcknackNamesTheFirstMissingNumberAndTheGapsAfterIt)
{
  // 0 to 6 arrive, 7 and 8 are lost, 9 and 10 arrive: first 7, bitmap
  // 0x0003. A number past the window is refused but counts as announced.
  auto send_seq = [&](uint16_t seq) {
      Bytes m = tc_->header(kReliable, seq, 0x81);
      TestClient::append(m, raw_submessage(0x0C, 0, {0, 0, 0, 0}));  // an id the agent skips
      tc_->link().send(m);
      return next_raw();
    };
  for (uint16_t s = 0; s <= 6; ++s) {
    send_seq(s);
  }
  struct Step
  {
    uint16_t seq;
    Bytes acknack_payload;
  };
  const Step steps[] = {
    {9, {0x07, 0x00, 0x00, 0x03, 0x80}},
    {10, {0x07, 0x00, 0x00, 0x03, 0x80}},
    {9, {0x07, 0x00, 0x00, 0x03, 0x80}},   // a duplicate
    {8, {0x07, 0x00, 0x00, 0x01, 0x80}},
    {7, {0x0B, 0x00, 0x00, 0x00, 0x80}},   // 7 to 10 handed on together
    {27, {0x0B, 0x00, 0xFF, 0xFF, 0x80}},  // 17 ahead: outside the window of 16
  };
  for (const Step & step : steps) {
    Bytes expected = {0x81, 0x00, 0x00, 0x00, 0x0A, 0x01, 0x05, 0x00};
    expected.insert(expected.end(), step.acknack_payload.begin(), step.acknack_payload.end());
    EXPECT_EQ(send_seq(step.seq), expected) << step.seq;
  }
}

TEST_F(AgentStreamTest, FragmentsAreAcknowledgedHalfAWindowAtATime)
{
  // The client keeps 4 slots: intermediate fragments wait for the last one,
  // two of them, a gap or a heartbeat. Empty acknack_payload: none comes.
  struct Step
  {
    uint16_t seq;
    uint8_t flags;  // of the FRAGMENT
    Bytes acknack_payload;
  };
  const Step steps[] = {
    {0, 0x00, {}},
    {1, 0x00, {0x02, 0x00, 0x00, 0x00, 0x80}},  // half the client's window
    {2, 0x00, {}},
    {3, 0x00, {0x04, 0x00, 0x00, 0x00, 0x80}},
    {4, 0x00, {}},
    {5, DAX_FLAG_LAST_FRAGMENT, {0x06, 0x00, 0x00, 0x00, 0x80}},  // the sample's last
    {7, 0x00, {0x06, 0x00, 0x00, 0x01, 0x80}},  // after a gap: 6 is asked for at once
    {6, 0x00, {}},
  };
  for (const Step & step : steps) {
    Bytes m = tc_->header(kReliable, step.seq, 0x81);
    TestClient::append(m, raw_submessage(DAX_SUBMSG_ID_FRAGMENT, step.flags, Bytes(8u, 0u)));
    tc_->link().send(m);
    Bytes expected;
    if (!step.acknack_payload.empty()) {
      expected = {0x81, 0x00, 0x00, 0x00, 0x0A, 0x01, 0x05, 0x00};
      expected.insert(expected.end(), step.acknack_payload.begin(), step.acknack_payload.end());
    }
    EXPECT_EQ(next_raw(expected.empty() ? 50 : 3000), expected) << step.seq;
  }
  // A heartbeat is answered whatever waits.
  HEARTBEAT_Payload hb{};
  hb.first_unacked_seq_nr = 0;
  hb.last_unacked_seq_nr = 7;
  hb.stream_id = kReliable;
  send_zero(submessage(DAX_SUBMSG_ID_HEARTBEAT, 0, hb, dax_serialize_HEARTBEAT_Payload));
  EXPECT_EQ(next_raw(), (Bytes{0x81, 0x00, 0x00, 0x00, 0x0A, 0x01, 0x05, 0x00, 0x08, 0x00, 0x00,
    0x00, 0x80}));
}

// An agent told that its clients keep one slot of reliable input and eight
// of reliable output, as a publisher built with a small input history.
class AgentStreamSplitHistoryTest : public AgentStreamTest
{
protected:
  daxwire_agent_options_t options() const override
  {
    daxwire_agent_options_t o = daxwire_agent_testing::udp_options();
    o.client_input_history = 1;
    o.client_output_history = 8;
    return o;
  }
};

TEST_F(AgentStreamSplitHistoryTest, EachDirectionFollowsTheClientsHistoryOfThatDirection)
{
  // The client's output: its fragments are acknowledged half of its eight
  // slots at a time.
  const Bytes acknack_header = {0x81, 0x00, 0x00, 0x00, 0x0A, 0x01, 0x05, 0x00};
  for (uint16_t seq = 0; seq <= 4; ++seq) {
    Bytes m = tc_->header(kReliable, seq, 0x81);
    const uint8_t flags = seq == 4 ? DAX_FLAG_LAST_FRAGMENT : 0x00;
    TestClient::append(m, raw_submessage(DAX_SUBMSG_ID_FRAGMENT, flags, Bytes(8u, 0u)));
    tc_->link().send(m);
    Bytes expected;
    if (seq == 3 || seq == 4) {
      expected = acknack_header;
      TestClient::append(expected, {static_cast<uint8_t>(seq + 1), 0x00, 0x00, 0x00, 0x80});
    }
    EXPECT_EQ(next_raw(expected.empty() ? 50 : 3000), expected) << seq;
  }
  // The client's input: of three statuses owed, one at a time is in flight.
  for (uint16_t n = 1; n <= 3; ++n) {
    uint16_t request = 0;
    Bytes m = tc_->header(kReliable, static_cast<uint16_t>(4 + n), 0x81);
    TestClient::append(
      m, tc_->create(raw_id(n, DAX_KIND_PARTICIPANT), TestClient::participant_variant(), 0, &request));
    tc_->link().send(m);
  }
  // The sequence numbers of the reliable messages that come within `ms`
  // (heartbeats come all the while).
  const auto reliable_numbers = [&](int ms) {
      std::vector<uint16_t> numbers;
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
      while (std::chrono::steady_clock::now() < end) {
        const Bytes m = next_raw(20);
        if (m.size() > 4 && m[1] == kReliable) {
          numbers.push_back(static_cast<uint16_t>(m[2] | (m[3] << 8)));
        }
      }
      return numbers;
    };
  const std::vector<uint16_t> before_acknack = reliable_numbers(300);
  ASSERT_FALSE(before_acknack.empty());
  EXPECT_EQ(std::vector<uint16_t>(before_acknack.size(), 0u), before_acknack);
  ACKNACK_Payload acknack{};
  acknack.first_unacked_seq_num = 1;
  acknack.stream_id = kReliable;
  send_zero(submessage(DAX_SUBMSG_ID_ACKNACK, 0, acknack, dax_serialize_ACKNACK_Payload));
  const std::vector<uint16_t> after_acknack = reliable_numbers(300);
  ASSERT_FALSE(after_acknack.empty());
  EXPECT_EQ(std::vector<uint16_t>(after_acknack.size(), 1u), after_acknack);
}

TEST_F(AgentStreamTest, UnconfirmedOutputIsAnnouncedByHeartbeatsAndResentWhenNacked)
{
  uint16_t request = 0;
  Bytes m = tc_->header(kReliable, 0, 0x81);
  TestClient::append(m, tc_->create(kParticipant, TestClient::participant_variant(), 0, &request));
  tc_->link().send(m);
  Bytes status;
  Bytes heartbeat;
  for (int i = 0; i < 50 && heartbeat.empty(); ++i) {
    const Bytes got = next_raw();
    if (got.size() > 4 && got[1] == kReliable) {
      status = got;
    } else if (got.size() > 4 && got[4] == DAX_SUBMSG_ID_HEARTBEAT) {
      heartbeat = got;
    }
  }
  ASSERT_FALSE(status.empty());
  // HEARTBEAT on stream 0: first unacknowledged 0, last 0, stream 0x80.
  EXPECT_EQ(heartbeat, (Bytes{0x81, 0x00, 0x00, 0x00, 0x0B, 0x01, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}));
  ACKNACK_Payload nack{};
  nack.first_unacked_seq_num = 0;
  nack.nack_bitmap[1] = 0x01;
  nack.stream_id = kReliable;
  send_zero(submessage(DAX_SUBMSG_ID_ACKNACK, 0, nack, dax_serialize_ACKNACK_Payload));
  Bytes resent;
  for (int i = 0; i < 50 && resent.empty(); ++i) {
    const Bytes got = next_raw();
    if (got.size() > 4 && got[1] == kReliable) {
      resent = got;
    }
  }
  EXPECT_EQ(resent, status);
}

TEST_F(AgentStreamTest, AcknackOutsideTheWindowIsIgnored)
{
  make_participant(*tc_);
  ASSERT_TRUE(tc_->spin_until([&] {return tc_->confirmed();}, 3000));
  ACKNACK_Payload odd{};
  odd.first_unacked_seq_num = 0x4000;  // far past anything sent
  odd.nack_bitmap[0] = 0xFF;
  odd.nack_bitmap[1] = 0xFF;
  odd.stream_id = kReliable;
  send_zero(submessage(DAX_SUBMSG_ID_ACKNACK, 0, odd, dax_serialize_ACKNACK_Payload));
  // The stream still works: a new creation is answered.
  EXPECT_EQ(tc_->create_entity(raw_id(5, DAX_KIND_PARTICIPANT), TestClient::participant_variant()), 0);
}

}  // namespace
