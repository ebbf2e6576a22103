// Fault injection seen from a client: silence, lost input, raw messages,
// corrupted and oversized output, held-back datagrams.

#include <gtest/gtest.h>

#include "agent_helpers.hpp"
#include "zal_testing/agent_fixture.hpp"

namespace
{
using namespace agent_test;
using daxwire_agent_testing::AgentTest;

// The tests set a fault block on the fixture's running agent and judge the result through a
// TestClient over UDP, partly by its decoded state and partly by raw_messages, the datagrams as
// they came. Order matters: a session opened before set_faults is set up undisturbed, one opened
// after it meets the fault from its first message.
class AgentFaultTest : public AgentTest
{
protected:
  // Tests with two clients pass different keys, because a second CREATE_CLIENT under the same key
  // would end the first session.
  TestClient client(uint32_t key = 1) { return TestClient(Link::udp(agent().port()), 0x81, key); }

  static daxwire_agent_faults_t none()
  {
    daxwire_agent_faults_t f;
    daxwire_agent_faults_init(&f);
    return f;
  }
};

TEST_F(AgentFaultTest, SilentAgentReadsEverythingAndAnswersNothing)
{
  daxwire_agent_faults_t f = none();
  f.silent = true;
  agent().set_faults(f);
  TestClient tc = client();
  // 0xFF means that no answer was heard. The three attempts all reach the agent, hence the count
  // of 3 below, and as they share one key they leave one session.
  EXPECT_EQ(tc.create_session(3), 0xFF);
  EXPECT_EQ(agent().count(DAX_SUBMSG_ID_CREATE_CLIENT), 3u);
  EXPECT_EQ(agent().sessions(), 1u);
  EXPECT_TRUE(tc.raw_messages.empty());
}

TEST_F(AgentFaultTest, MalformedInputIsDroppedAndTheAgentServesOn)
{
  TestClient tc = client();
  ASSERT_EQ(tc.create_session(), 0);
  make_participant(tc);
  // The rows break off or contradict themselves at different depths. The length row, for instance,
  // announces 0xFFFF payload bytes where a single one follows.
  const Bytes malformed[] = {
    {},
    {0x81},
    {0x81, 0x00, 0x00, 0x00},
    {0x01, 0x00, 0x00, 0x00, 0x00, 0x00},                          // key cut short
    {0x81, 0x00, 0x00, 0x00, 0x01, 0x01, 0xFF, 0xFF, 0x00},        // length past the end
    {0x81, 0x01, 0x00, 0x00, 0x01, 0x01, 0x02, 0x00, 0x00, 0x30},  // CREATE cut short
    {0x81, 0x01, 0x01, 0x00, 0x01, 0x01, 0x06, 0x00, 0x00, 0x31, 0x00, 0x21, 0x99, 0x03},  // unknown kind
    {0x81, 0x01, 0x02, 0x00, 0x08, 0x01, 0x05, 0x00, 0x00, 0x32, 0x00, 0x16, 0x80},        // READ_DATA cut short
    {0x81, 0x00, 0x00, 0x00, 0x0D, 0x03, 0x04, 0x00, 0x07, 0x01, 0x00, 0x00},              // FRAGMENT on stream 0
    {0x81, 0x00, 0x00, 0x00, 0x0A, 0x01, 0x05, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x05},        // ACKNACK, best-effort id
    {0x81, 0x00, 0x00, 0x00, 0x0B, 0x01, 0x05, 0x00, 0x00, 0x00, 0xFF, 0x7F, 0x01},        // HEARTBEAT, best-effort id
    {0x81, 0x00, 0x00, 0x00, 0x02, 0x01, 0x03, 0x00, 0x00, 0x09, 0xFF},                    // GET_INFO cut short
    Bytes(2000, 0x7E),
  };
  for (const Bytes & m : malformed) {
    if (!m.empty()) {
      tc.link().send(m);
    }
  }
  // The refusals that have a request to answer came back.
  EXPECT_TRUE(tc.spin_until([&] {return tc.statuses().count(0x31) != 0 && tc.statuses().count(0x32) != 0;}, 3000));
  // 0x31 is the request id in the CREATE of unknown kind, 0x32 the one in the READ_DATA that is
  // cut short.
  EXPECT_EQ(tc.statuses()[0x31], 0x85);
  EXPECT_EQ(tc.statuses()[0x32], 0x85);
  // The session and its participant are still there and answer.
  EXPECT_EQ(tc.create_entity(raw_id(2, DAX_KIND_PARTICIPANT), TestClient::participant_variant()), 0);
  EXPECT_EQ(agent().sessions(), 1u);
  // The participant made before the malformed input and number 2 made after it; no refused CREATE
  // left an object.
  EXPECT_EQ(agent().objects(), 2u);
}

TEST_F(AgentFaultTest, DroppedInputIsNeverSeen)
{
  daxwire_agent_faults_t f = none();
  f.incoming.drop = 1.0;
  agent().set_faults(f);
  TestClient tc = client();
  EXPECT_EQ(tc.create_session(2), 0xFF);
  // Unlike input to a silent agent, dropped input does not even reach the log.
  EXPECT_TRUE(agent().log().empty());
  agent().clear_faults();
  EXPECT_EQ(tc.create_session(), 0);
}

TEST_F(AgentFaultTest, RawBytesReachThePeerOfEverySession)
{
  TestClient a = client(1);
  TestClient b = client(2);
  ASSERT_EQ(a.create_session(), 0);
  ASSERT_EQ(b.create_session(), 0);
  // The header names session 0x81, stream 0x80 and number 0xFFFF; the DATA behind it claims 0xFFFF
  // bytes and has none.
  const Bytes junk = {0x81, 0x80, 0xFF, 0xFF, 0x09, 0x01, 0xFF, 0xFF};
  agent().send_raw(junk);
  for (TestClient * c : {&a, &b}) {
    // back() is valid from the start, since the answer to create_session is already in
    // raw_messages.
    ASSERT_TRUE(c->spin_until([&] {return c->raw_messages.back() == junk;}, 3000));
  }
}

TEST_F(AgentFaultTest, OversizedOutputGrowsPastTheMtuAfterTheRealMessage)
{
  daxwire_agent_faults_t f = none();
  f.outgoing.oversize = 1.0;
  agent().set_faults(f);
  TestClient tc = client();
  EXPECT_EQ(tc.create_session(1), 0);  // the real message leads the junk
  ASSERT_FALSE(tc.raw_messages.empty());
  const Bytes & m = tc.raw_messages.back();
  EXPECT_GT(m.size(), kMtu);
  // The oversized message opens with an ordinary stream 0 header for session 0x81, so its first
  // four bytes do not tell it from an answer.
  EXPECT_EQ(Bytes(m.begin(), m.begin() + 4), (Bytes{0x81, 0x00, 0x00, 0x00}));
}

TEST_F(AgentFaultTest, CorruptedOutputDiffersFromTheAnswer)
{
  // This answer is taken before the fault is set and serves as the reference. With session id 0x81
  // it does not contain the key, so an uncorrupted answer to the second client would equal it byte
  // for byte.
  TestClient clean = client(1);
  ASSERT_EQ(clean.create_session(), 0);
  daxwire_agent_faults_t f = none();
  f.outgoing.corrupt = 1.0;
  f.seed = 3;
  agent().set_faults(f);
  TestClient tc = client(2);
  // The result is left open, because the client may or may not be able to read a corrupted answer.
  tc.create_session(5);
  ASSERT_FALSE(tc.raw_messages.empty());
  for (const Bytes & m : tc.raw_messages) {
    EXPECT_NE(m, clean.raw_messages.back());
  }
}

TEST_F(AgentFaultTest, DelayedOutputArrivesLater)
{
  daxwire_agent_faults_t f = none();
  f.outgoing.delay = 1.0;
  f.outgoing.delay_ms = 500;
  agent().set_faults(f);
  TestClient tc = client();
  // Sent once by hand, as the retries of create_session would blur which request an answer belongs
  // to.
  tc.send_on_stream_zero(tc.create_client_submessage(), 0x80);
  // Far inside the delay nothing has come; the answer follows.
  EXPECT_FALSE(tc.spin_until([&] {return tc.agent_status() != 0xFF;}, 100));
  EXPECT_TRUE(tc.spin_until([&] {return tc.agent_status() != 0xFF;}, 5000));
}

TEST_F(AgentFaultTest, DuplicatedOutputSendsEachMessageTwice)
{
  daxwire_agent_faults_t f = none();
  f.outgoing.duplicate = 1.0;
  agent().set_faults(f);
  TestClient tc = client();
  // A single request goes out, so a second equal message can come from the duplication alone; a
  // retried create_session could produce two equal answers by itself.
  tc.send_on_stream_zero(tc.create_client_submessage(), 0x80);
  ASSERT_TRUE(tc.spin_until([&] {return tc.raw_messages.size() >= 2u;}, 3000));
  EXPECT_EQ(tc.raw_messages[0], tc.raw_messages[1]);
}

}  // namespace
