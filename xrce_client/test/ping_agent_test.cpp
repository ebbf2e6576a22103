// Ping with and without a session: the GET_INFO that goes out, the reading of
// the agent's INFO answer, and when an attempt counts as answered.

#include <gtest/gtest.h>

#include <vector>

#include <marl/marl.h>

#include "access_fixture.hpp"
#include "daxwire_client/ping.h"
#include "ping_responder.hpp"

namespace
{

using daxwire_test::AgentAnswer;
using daxwire_test::Bytes;
using daxwire_test::Client;
using daxwire_test::info_message;
using daxwire_test::join;

// Checks the ping code from both ends: the bytes of the GET_INFO request, and the flag read from
// an INFO answer. The answers come from this builder, whose result each test turns into bytes,
// sometimes altering single bytes to get a message that must not count. The ping tests then run
// over a scripted link whose on_send hook queues the reply during the send, so the reply is
// waiting when the ping starts to listen. The number of recorded sends shows how many attempts
// were used.
AgentAnswer pong(uint8_t implementation_status, int16_t availability = 1)
{
  AgentAnswer answer;
  answer.request_id = 0x000A;
  answer.with_config = false;
  answer.implementation_status = implementation_status;
  answer.availability = availability;
  answer.locators.clear();
  return answer;
}

// The size is a 4-byte message header, a 4-byte submessage header and 8 bytes of payload. Fifteen
// bytes of room therefore miss by one, and the writer has to report that instead of leaving a
// short message.
TEST(PingMessage, GetInfoWithoutSessionIsSixteenBytes)
{
  uint8_t memory[32];
  marl_buffer_t mb;
  marl_init_buffer(&mb, memory, sizeof memory);
  ASSERT_TRUE(serialize_get_info_message(&mb, 0x80));
  EXPECT_EQ(Bytes(memory, memory + marl_buffer_length(&mb)), daxwire_test::kPingGetInfo);
  marl_init_buffer(&mb, memory, 15);
  EXPECT_FALSE(serialize_get_info_message(&mb, 0x80));
}

struct PongCase
{
  const char * name;
  Bytes message;  // a whole message; the flag is read after its 4-byte header
  uint8_t flag;
};

// A positive availability gives a pong, and the implementation status then picks which one: 0
// means no session, 3 means in session. Without the activity part there is no availability to
// read, so the result is no pong.
TEST(PingPong, FlagFollowsAvailabilityAndImplementationStatus)
{
  AgentAnswer no_activity = pong(0);
  no_activity.with_activity = false;
  AgentAnswer with_config = pong(0);
  with_config.with_config = true;
  Bytes not_info = info_message(pong(0));
  // Byte 4 is the submessage id, the first byte after the message header. The rest stays a valid
  // INFO, so the id alone must cause the refusal.
  not_info[4] = DAX_SUBMSG_ID_STATUS;
  Bytes too_long = info_message(pong(0));
  // Byte 6 is the low byte of the submessage length. It goes from 16 to 255 while 16 payload bytes
  // follow, so the length points past the end of the message.
  too_long[6] = 0xFF;
  const PongCase cases[] = {
    {"available, status 0", info_message(pong(0)), DAX_PONG_NO_SESSION},
    {"available, status 3", info_message(pong(3)), DAX_PONG_IN_SESSION},
    {"not available", info_message(pong(0, 0)), DAX_NO_PONG},
    {"negative availability", info_message(pong(1, -1)), DAX_NO_PONG},
    {"with the agent's configuration", info_message(with_config), DAX_PONG_NO_SESSION},
    {"no activity", info_message(no_activity), DAX_NO_PONG},
    {"not an INFO", not_info, DAX_NO_PONG},
    {"length past the message", too_long, DAX_NO_PONG},
    {"header only", {0x81, 0x00, 0x00, 0x00}, DAX_NO_PONG},
  };
  for (const PongCase & c : cases) {
    SCOPED_TRACE(c.name);
    Bytes message = c.message;
    marl_buffer_t mb;
    // The reader starts at offset 4 but keeps its origin at the message start, so alignment still
    // counts from there. For the header-only case nothing is left to read.
    marl_init_buffer_origin_offset(&mb, message.data(), message.size(), 0, 4);
    EXPECT_EQ(dax_acknack_pong(&mb), c.flag);
  }
}

// A scripted agent that answers every GET_INFO with `answer`.
void answer_every_ping(zal_testing::ScriptedLink & link, const Bytes & answer)
{
  // The answer is captured by value because callers pass a temporary, which is gone by the time
  // the hook runs.
  link.on_send = [answer](const Bytes &, zal_testing::ScriptedLink & l) {l.deliver(answer);};
}

TEST(PingWithoutSession, AvailableAgentAnswersTheFirstAttempt)
{
  // Without a session both statuses count as an answer, since either one shows that an agent is
  // available.
  for (uint8_t status : {uint8_t{0}, uint8_t{1}}) {
    zal_testing::ScriptedLink link;
    answer_every_ping(link, info_message(pong(status)));
    EXPECT_TRUE(dax_ping_agent_attempts(link.link(), 100, 3));
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0].bytes, daxwire_test::kPingGetInfo);
  }
}

TEST(PingWithoutSession, SilentOrUnavailableAgentUsesEveryAttempt)
{
  zal_testing::ScriptedLink silent;
  EXPECT_FALSE(dax_ping_agent_attempts(silent.link(), 20, 3));
  EXPECT_EQ(silent.sent.size(), 3u);

  zal_testing::ScriptedLink unavailable;
  answer_every_ping(unavailable, info_message(pong(0, 0)));
  EXPECT_FALSE(dax_ping_agent_attempts(unavailable.link(), 20, 2));
  // An unavailable agent does reply, yet its reply is no success, so the second attempt is still
  // sent.
  EXPECT_EQ(unavailable.sent.size(), 2u);

  zal_testing::ScriptedLink once;
  EXPECT_FALSE(dax_ping_agent(once.link(), 20));
  EXPECT_EQ(once.sent.size(), 1u);
}

TEST(PingWithoutSession, OtherMessagesDoNotEndTheAttempt)
{
  zal_testing::ScriptedLink link;
  link.on_send = [](const Bytes &, zal_testing::ScriptedLink & l) {
      // A 13-byte HEARTBEAT is queued ahead of the INFO. The single attempt has to read past it to
      // reach the pong.
      l.deliver({0x81, 0x00, 0x00, 0x00, 0x0B, 0x01, 0x05, 0x00, 0, 0, 0, 0, 0x80});
      l.deliver(info_message(pong(0)));
    };
  EXPECT_TRUE(dax_ping_agent(link.link(), 100));
}

TEST(PingWithoutSession, ListenTakesOneAnswerOfAnySession)
{
  zal_testing::ScriptedLink link;
  Bytes keyed = info_message(pong(0));
  keyed[0] = 0x05;  // a session below 0x80 carries its key
  // The key goes between the 4-byte header and the submessage, which moves from offset 4 to 8. A
  // shift by four keeps the payload's alignment.
  keyed.insert(keyed.begin() + 4, {0x01, 0x02, 0x03, 0x04});
  link.deliver(keyed);
  EXPECT_TRUE(listen_info_message(link.link(), 10));
  // The first call took the one queued message, so the second finds nothing and returns false.
  EXPECT_FALSE(listen_info_message(link.link(), 10));
}

TEST(PingWithSession, GetInfoCarriesTheSessionsHeader)
{
  Client client;
  EXPECT_FALSE(dax_ping_agent_session(&client.session, 20, 1));
  ASSERT_EQ(client.link.sent.size(), 1u);
  EXPECT_EQ(client.link.sent[0].bytes,
    (Bytes{0x81, 0x00, 0x00, 0x00, 0x02, 0x01, 0x08, 0x00, 0x00, 0x0A, 0xFF, 0xFD, 0x02, 0x00, 0x00, 0x00}));

  Client keyed;
  // The id 0x05 lies below 0x80, so the four key bytes follow the header, most significant first,
  // and the message grows from 16 to 20 bytes.
  dax_init_session_info(&keyed.session.info, 0x05, 0x11223344u);
  EXPECT_FALSE(dax_ping_agent_session(&keyed.session, 20, 1));
  ASSERT_EQ(keyed.link.sent.size(), 1u);
  EXPECT_EQ(keyed.link.sent[0].bytes,
    (Bytes{0x05, 0x00, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x02, 0x01, 0x08, 0x00, 0x00, 0x0A, 0xFF,
      0xFD, 0x02, 0x00, 0x00, 0x00}));
}

TEST(PingWithSession, TrueOnlyForAnAgentThatServesTheSession)
{
  Client serving;
  answer_every_ping(serving.link, info_message(pong(1)));
  EXPECT_TRUE(dax_ping_agent_session(&serving.session, 100, 3));
  EXPECT_EQ(serving.link.sent.size(), 1u);

  // Status 0: the agent is there but this session is not; each attempt ends
  // at the answer.
  Client other;
  answer_every_ping(other.link, info_message(pong(0)));
  EXPECT_FALSE(dax_ping_agent_session(&other.session, 100, 3));
  EXPECT_EQ(other.link.sent.size(), 3u);
  // The flag stays in the session after the call, so an agent without this session can be told
  // from a silent one although both return false.
  EXPECT_EQ(other.session.on_pong_flag, DAX_PONG_NO_SESSION);
}

TEST(PingWithSession, FailedSendDoesNotCount)
{
  Client client;
  client.link.send_result = false;
  EXPECT_FALSE(dax_ping_agent_session(&client.session, 20, 2));
}

}  // namespace
