// Sessions, entities and the agent's direct answers over UDP.

#include <gtest/gtest.h>

#include "agent_helpers.hpp"
#include "zal_testing/agent_fixture.hpp"

namespace
{
using namespace agent_test;
using daxwire_agent_testing::AgentTest;
using daxwire_agent_testing::ScopedAgent;

// The tests act as one or more clients that open sessions, create and delete entities and ask for
// information or time. They compare the status codes, and in places the exact bytes, with what is
// expected. agent().sessions() and agent().objects() then show whether a request changed the
// agent's state, which matters most where it was refused. Apart from GET_INFO, requests need a
// session first.
class AgentSessionTest : public AgentTest
{
protected:
  // The default session id 0x81 keeps the key out of the message header; with 0x01 the four key
  // bytes follow the header's first four.
  TestClient client(uint8_t session_id = 0x81, uint32_t key = 0x0A0B0C0D)
  {
    return TestClient(Link::udp(agent().port()), session_id, key);
  }
};

TEST_F(AgentSessionTest, CreateClientIsAnsweredByStatusAgentOnStreamZero)
{
  struct Case
  {
    // Decides whether the answer's header has the key in it.
    uint8_t session_id;
    Bytes expected;
  };
  // Both answers hold the same 11-byte payload. The second is four bytes longer, 23 instead of 19,
  // because 0A 0B 0C 0D stands between header and submessage.
  const Case cases[] = {
    {0x81, {0x81, 0x00, 0x00, 0x00, 0x04, 0x01, 0x0B, 0x00, 0x00, 0x00, 'X', 'R', 'C', 'E', 0x01,
        0x00, 0x0D, 0xA0, 0x00}},
    {0x01, {0x01, 0x00, 0x00, 0x00, 0x0A, 0x0B, 0x0C, 0x0D, 0x04, 0x01, 0x0B, 0x00, 0x00, 0x00, 'X',
        'R', 'C', 'E', 0x01, 0x00, 0x0D, 0xA0, 0x00}},
  };
  for (const Case & c : cases) {
    // Different keys: a CREATE_CLIENT under a key that already has a session
    // would end that one.
    TestClient tc = client(c.session_id, c.session_id == 0x81 ? 1u : 0x0A0B0C0Du);
    ASSERT_EQ(tc.create_session(), 0) << int(c.session_id);
    EXPECT_EQ(tc.raw_messages.back(), c.expected) << int(c.session_id);
  }
  EXPECT_EQ(agent().sessions(), 2u);
}

TEST_F(AgentSessionTest, CreateClientWithAWrongCookieIsRefused)
{
  TestClient tc = client();
  Bytes sub = tc.create_client_submessage();
  // The submessage header takes four bytes, so index 4 is the first letter of the cookie, normally
  // 'X'.
  sub[4] = 'Y';
  // A client without a session yet sends its CREATE_CLIENT under session id 0x80.
  tc.send_on_stream_zero(sub, 0x80);
  ASSERT_TRUE(tc.spin_until([&] {return tc.agent_status() != 0xFF;}, 3000));
  EXPECT_EQ(tc.agent_status(), 0x85);
  // The refusal is answered, but it leaves no session behind.
  EXPECT_EQ(agent().sessions(), 0u);
}

TEST_F(AgentSessionTest, ForcedStatusOfCreateClientRefusesTheSession)
{
  TestClient tc = client();
  agent().set_creation_status(DAX_KIND_CLIENT, 0x83);
  EXPECT_EQ(tc.create_session(), 0x83);
  EXPECT_EQ(agent().sessions(), 0u);
  // Status 0 lifts the forced answer for this kind.
  agent().set_creation_status(DAX_KIND_CLIENT, 0);
  agent().set_creation_status(0, 0x80);  // every entity kind, not the session
  EXPECT_EQ(tc.create_session(), 0);
  EXPECT_EQ(agent().sessions(), 1u);
  EXPECT_EQ(tc.create_entity(kParticipant, TestClient::participant_variant()), 0x80);
}

TEST_F(AgentSessionTest, SessionsAreKeptApartByAddressAndByKey)
{
  // Two clients with the same session id 0x81 from two sockets, and one with
  // session id 0x01 whose key names it wherever it sends from.
  TestClient a = client(0x81, 1);
  TestClient b = client(0x81, 2);
  ASSERT_EQ(a.create_session(), 0);
  ASSERT_EQ(b.create_session(), 0);
  make_participant(a);
  make_participant(b);
  EXPECT_EQ(agent().sessions(), 2u);
  // Both participants have the same object id, and counting two shows that ids are separate for
  // each session.
  EXPECT_EQ(agent().objects(), 2u);

  TestClient keyed = client(0x01, 3);
  ASSERT_EQ(keyed.create_session(), 0);
  make_participant(keyed);
  // The same key from a new address, without a new CREATE_CLIENT, on the
  // best-effort stream the keyed client has not used yet.
  TestClient moved = client(0x01, 3);
  uint16_t request = 0;
  // This client never called create_session; the key in its header is what leads the agent to the
  // existing session. Number 2 avoids the participant the keyed client already made.
  moved.send_best_effort(moved.create(raw_id(2, DAX_KIND_PARTICIPANT), TestClient::participant_variant(), 0, &request));
  // The status arrives at the new socket, so answers go to where the request came from.
  EXPECT_EQ(moved.await_status(request), 0);
  // One participant each from a and b, and two in the session with key 3.
  EXPECT_EQ(agent().objects(), 4u);
}

TEST_F(AgentSessionTest, NewCreateClientEndsTheEarlierSession)
{
  TestClient tc = client();
  ASSERT_EQ(tc.create_session(), 0);
  make_participant(tc);
  ASSERT_EQ(agent().objects(), 1u);
  // The same key again: the session is replaced rather than doubled, and the participant goes with
  // the old one.
  ASSERT_EQ(tc.create_session(), 0);
  EXPECT_EQ(agent().sessions(), 1u);
  EXPECT_EQ(agent().objects(), 0u);
}

TEST_F(AgentSessionTest, DeleteOfTheClientEndsTheSessionWithStatusOnStreamZero)
{
  TestClient tc = client();
  ASSERT_EQ(tc.create_session(), 0);
  ASSERT_EQ(tc.delete_session(), 0);
  // A STATUS (id 5, length 6) for request 2 about object 0xFFFE, the client itself, with two zero
  // bytes as its result.
  const Bytes expected = {0x81, 0x00, 0x00, 0x00, 0x05, 0x01, 0x06, 0x00, 0x00, 0x02, 0xFF, 0xFE, 0x00, 0x00};
  EXPECT_EQ(tc.raw_messages.back(), expected);
  EXPECT_EQ(agent().sessions(), 0u);
  // A repeated DELETE (its answer lost) still hears that the session is gone.
  EXPECT_EQ(tc.delete_session(), 0);
}

TEST_F(AgentSessionTest, TrafficOfAnUnknownSessionIsDropped)
{
  TestClient tc = client();
  uint16_t request = 0;
  tc.send_reliable(tc.create(kParticipant, TestClient::participant_variant(), 0, &request));
  // 0xFF means that no status came within the 300 ms; the agent does not refuse such a request, it
  // stays silent.
  EXPECT_EQ(tc.await_status(request, 300), 0xFF);
  EXPECT_EQ(agent().objects(), 0u);
}

// One row of the creation table: what is there beforehand, what the second CREATE asks for, and
// the status it must get.
struct ModeCase
{
  const char * name;
  // Whether the topic "zt/a" is created before the request under test.
  bool exists;
  // Whether the request names "zt/a" again; otherwise it names "zt/b" under the same object id.
  bool same;
  // 0x02 permits reuse, 0x04 replacement and 0x06 both.
  uint8_t mode;
  uint8_t status;
};

class AgentCreationModeTest : public AgentSessionTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(AgentCreationModeTest, StatusFollowsTheModeAndWhatExists)
{
  const ModeCase & m = GetParam();
  TestClient tc = client();
  ASSERT_EQ(tc.create_session(), 0);
  make_participant(tc);
  if (m.exists) {
    ASSERT_EQ(tc.create_entity(kTopic, TestClient::topic_variant(kParticipant, "zt/a", "T"), 0), 0);
  }
  const char * name = m.same ? "zt/a" : "zt/b";
  EXPECT_EQ(tc.create_entity(kTopic, TestClient::topic_variant(kParticipant, name, "T"), m.mode), m.status);
  // This holds for all rows: whether the topic is new, reused, replaced or refused, the
  // participant and one topic remain.
  EXPECT_EQ(agent().objects(), 2u);
}

// With both bits set, reuse comes first: an equal topic gives 0x01, and a different one is
// replaced with 0x00. With reuse alone a different topic gives 0x81, and with neither bit an
// existing one gives 0x82.
INSTANTIATE_TEST_SUITE_P(
  Modes, AgentCreationModeTest,
  ::testing::Values(
    ModeCase{"NewPlain", false, false, 0x00, 0x00},
    ModeCase{"ExistingPlain", true, true, 0x00, 0x82},
    ModeCase{"ReuseSame", true, true, 0x02, 0x01},
    ModeCase{"ReuseDifferent", true, false, 0x02, 0x81},
    ModeCase{"ReplaceExisting", true, false, 0x04, 0x00},
    ModeCase{"ReuseReplaceSame", true, true, 0x06, 0x01},
    ModeCase{"ReuseReplaceDifferent", true, false, 0x06, 0x00},
    ModeCase{"ReuseReplaceNew", false, false, 0x06, 0x00}),
  [](const ::testing::TestParamInfo<ModeCase> & info) {return std::string(info.param.name);});

TEST_F(AgentSessionTest, CreationNeedsItsParentsAndTopic)
{
  TestClient tc = client();
  ASSERT_EQ(tc.create_session(), 0);
  // The participant it names does not exist yet.
  EXPECT_EQ(tc.create_entity(kTopic, TestClient::topic_variant(kParticipant, "zt/a", "T")), 0x84);
  make_participant(tc);
  ASSERT_EQ(tc.create_entity(kPublisher, TestClient::group_variant(DAX_KIND_PUBLISHER, kParticipant)), 0);
  // The publisher is there but the topic was refused above, and one absent reference is enough for
  // 0x84.
  EXPECT_EQ(tc.create_entity(kWriter, TestClient::endpoint_variant(DAX_KIND_DATAWRITER, kPublisher, kTopic)), 0x84);
  // An object id whose kind is not the representation's.
  EXPECT_EQ(tc.create_entity(raw_id(2, DAX_KIND_TOPIC), TestClient::participant_variant()), 0x85);
  // The participant and the publisher; the three refused creations added nothing.
  EXPECT_EQ(agent().objects(), 2u);
}

TEST_F(AgentSessionTest, XmlAndReferenceFormsAreAcceptedAndRecorded)
{
  TestClient tc = client();
  ASSERT_EQ(tc.create_session(), 0);
  ObjectVariant participant{};
  participant.kind = DAX_KIND_PARTICIPANT;
  // Format 1 is a reference by name, format 2 an XML string.
  participant.participant.base.representation.format = 1;
  // The field is a plain char pointer, hence the cast; the literal behind it must not be written
  // to.
  participant.participant.base.representation.object_reference = const_cast<char *>("default_participant");
  EXPECT_EQ(tc.create_entity(kParticipant, participant), 0);
  ObjectVariant topic{};
  topic.kind = DAX_KIND_TOPIC;
  topic.topic.base.representation.format = 2;
  topic.topic.base.representation.xml_string_representation =
    const_cast<char *>("<dds><topic><name>zt/x</name><dataType>T</dataType></topic></dds>");
  topic.topic.participant_id = TestClient::oid(kParticipant);
  EXPECT_EQ(tc.create_entity(kTopic, topic), 0);
  ObjectVariant publisher{};
  publisher.kind = DAX_KIND_PUBLISHER;
  publisher.publisher.base.representation.format = 1;  // publishers have no reference form
  publisher.publisher.participant_id = TestClient::oid(kParticipant);
  EXPECT_EQ(tc.create_entity(kPublisher, publisher), 0x85);
  EXPECT_EQ(agent().objects(), 2u);
}

TEST_F(AgentSessionTest, DeleteTakesAnEntityWithEverythingUnderIt)
{
  TestClient tc = client();
  ASSERT_EQ(tc.create_session(), 0);
  make_writer(tc);
  // The helper creates the participant, topic and publisher that the writer needs, and the writer.
  ASSERT_EQ(agent().objects(), 4u);
  DELETE_Payload del{};
  // Each DELETE in this test gets its own number, so an earlier status cannot be taken for a later
  // one.
  del.base.request_id.data[1] = 77;
  del.base.object_id = TestClient::oid(kPublisher);
  tc.send_reliable(submessage(DAX_SUBMSG_ID_DELETE, 0, del, dax_serialize_DELETE_Payload));
  EXPECT_EQ(tc.await_status(77), 0);
  EXPECT_EQ(agent().objects(), 2u);  // participant and topic stay
  del.base.request_id.data[1] = 78;
  tc.send_reliable(submessage(DAX_SUBMSG_ID_DELETE, 0, del, dax_serialize_DELETE_Payload));
  // Deleting the same publisher again gives 0x84, the status also used for absent parents.
  EXPECT_EQ(tc.await_status(78), 0x84);
  del.base.request_id.data[1] = 79;
  del.base.object_id = TestClient::oid(kParticipant);
  tc.send_reliable(submessage(DAX_SUBMSG_ID_DELETE, 0, del, dax_serialize_DELETE_Payload));
  EXPECT_EQ(tc.await_status(79), 0);
  // The topic went together with its participant.
  EXPECT_EQ(agent().objects(), 0u);
}

TEST_F(AgentSessionTest, StatusOfAReliableRequestComesOnTheReliableStream)
{
  TestClient tc = client();
  ASSERT_EQ(tc.create_session(), 0);
  make_participant(tc);
  // Header 81 80 00 00 (first message of the agent's reliable stream), then
  // STATUS for request 10 about participant 0x001.
  const Bytes expected = {0x81, 0x80, 0x00, 0x00, 0x05, 0x01, 0x06, 0x00, 0x00, 0x0A, 0x00, 0x11, 0x00, 0x00};
  bool seen = false;
  // The whole list is searched, because heartbeats may have come in after the status.
  for (const Bytes & m : tc.raw_messages) {
    seen = seen || m == expected;
  }
  EXPECT_TRUE(seen);
}

TEST_F(AgentSessionTest, ForcedCreationStatusAnswersOnlyItsKind)
{
  TestClient tc = client();
  ASSERT_EQ(tc.create_session(), 0);
  // Forced before anything is created, so the three successful creations that follow show that
  // other kinds are left alone.
  agent().set_creation_status(DAX_KIND_DATAWRITER, 0x80);
  make_participant(tc);
  ASSERT_EQ(tc.create_entity(kTopic, TestClient::topic_variant(kParticipant, kChatter, kStringType)), 0);
  ASSERT_EQ(tc.create_entity(kPublisher, TestClient::group_variant(DAX_KIND_PUBLISHER, kParticipant)), 0);
  EXPECT_EQ(tc.create_entity(kWriter, TestClient::endpoint_variant(DAX_KIND_DATAWRITER, kPublisher, kTopic)), 0x80);
  agent().set_creation_status(DAX_KIND_DATAWRITER, 0);
  EXPECT_EQ(tc.create_entity(kWriter, TestClient::endpoint_variant(DAX_KIND_DATAWRITER, kPublisher, kTopic)), 0);
  // Kind 0 stands for all entity kinds, so now even a participant is refused.
  agent().set_creation_status(0, 0x87);
  EXPECT_EQ(tc.create_entity(raw_id(2, DAX_KIND_PARTICIPANT), TestClient::participant_variant()), 0x87);
}

TEST_F(AgentSessionTest, GetInfoIsAnsweredWithTheAgentAndItsLocator)
{
  // No session is created: GET_INFO is answered without one, and session id 0x80 says so.
  TestClient tc = client(0x80, 0);
  GET_INFO_Payload ping{};
  ping.base.request_id.data[1] = 0x09;
  // 0xFFFD is the object id of the agent itself.
  ping.base.object_id.data[0] = 0xFF;
  ping.base.object_id.data[1] = 0xFD;
  // Both low bits are set, and the reply is expected to hold both the configuration and the
  // activity part.
  ping.info_mask = 3;
  tc.send_on_stream_zero(submessage(DAX_SUBMSG_ID_GET_INFO, 0, ping, dax_serialize_GET_INFO_Payload), 0x80);
  ASSERT_TRUE(tc.spin_until([&] {return tc.got_info;}, 3000));
  const Bytes & m = tc.raw_messages.back();
  ASSERT_GE(m.size(), 4u);
  EXPECT_EQ(m[0], 0x80);  // the sender's session id comes back
  EXPECT_EQ(tc.info.base.related_request.request_id.data[1], 0x09);
  EXPECT_EQ(tc.info.base.result.status, 0);
  // The optional flags and the kind are checked first, because they decide which parts of the
  // reply hold data.
  ASSERT_TRUE(tc.info.object_info.optional_config);
  EXPECT_EQ(tc.info.object_info.config.kind, DAX_KIND_AGENT);
  EXPECT_EQ(tc.info.object_info.config.agent.xrce_version.data[0], 1);
  ASSERT_TRUE(tc.info.object_info.optional_activity);
  const AGENT_ActivityInfo & activity = tc.info.object_info.activity.agent;
  EXPECT_EQ(activity.availability, 1);
  ASSERT_EQ(activity.address_seq.size, 1u);
  EXPECT_EQ(activity.address_seq.data[0].format, 1);
  const uint8_t loopback[4] = {127, 0, 0, 1};
  EXPECT_EQ(0, std::memcmp(activity.address_seq.data[0].medium_locator.address, loopback, 4));
  EXPECT_EQ(activity.address_seq.data[0].medium_locator.locator_port, agent().port());
}

TEST_F(AgentSessionTest, TimestampReplyCarriesTheAgentClockWithItsOffset)
{
  TestClient tc = client();
  ASSERT_EQ(tc.create_session(), 0);
  // Five seconds in nanoseconds do not fit 32 bits, hence the 64-bit factor here and in the sums
  // below.
  agent().set_clock_offset(int64_t{5} * 1000000000);
  TIMESTAMP_Payload t{};
  t.transmit_timestamp.seconds = 1234;
  t.transmit_timestamp.nanoseconds = 5678;
  tc.send_on_stream_zero(submessage(DAX_SUBMSG_ID_TIMESTAMP, 0, t, dax_serialize_TIMESTAMP_Payload), 0x81);
  ASSERT_TRUE(tc.spin_until([&] {return tc.got_time;}, 3000));
  // The client's own time comes back unchanged as the originate timestamp.
  EXPECT_EQ(tc.time_reply.originate_timestamp.seconds, 1234);
  EXPECT_EQ(tc.time_reply.originate_timestamp.nanoseconds, 5678u);
  const int64_t transmit = int64_t{tc.time_reply.transmit_timestamp.seconds} * 1000000000 +
    tc.time_reply.transmit_timestamp.nanoseconds;
  // Measured against the client's clock at arrival, so transit lowers it slightly: 2 ms on the way
  // give 4.998 s. The bounds of 4 and 6 seconds leave room for that.
  const int64_t ahead = transmit - tc.time_reply_received_ns;
  EXPECT_GT(ahead, int64_t{4} * 1000000000);
  EXPECT_LT(ahead, int64_t{6} * 1000000000);
}

TEST_F(AgentSessionTest, LogRecordsEverySubmessageWithItsRequest)
{
  TestClient tc = client();
  ASSERT_EQ(tc.create_session(), 0);
  make_participant(tc);
  const auto log = agent().log();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0].submessage_id, DAX_SUBMSG_ID_CREATE_CLIENT);
  // The log keeps the id from the message header, which for CREATE_CLIENT is 0x80 and not the
  // session's later 0x81.
  EXPECT_EQ(log[0].session_id, 0x80);
  bool found = false;
  for (const auto & e : log) {
    if (e.submessage_id == DAX_SUBMSG_ID_CREATE) {
      found = true;
      EXPECT_EQ(e.session_id, 0x81);
      EXPECT_EQ(e.stream_id, 0x80);
      EXPECT_TRUE(e.has_request);
      EXPECT_EQ(e.request_id, 10);
      // Number and kind are logged apart: the raw id 0x0011 is object 1 of kind 1.
      EXPECT_EQ(e.object_id, 1);
      EXPECT_EQ(e.object_kind, DAX_KIND_PARTICIPANT);
      // The mask leaves out the little-endian bit 0x01; what remains are the reuse and replace
      // bits that make_participant sends.
      EXPECT_EQ(e.flags & 0x0E, 0x06);
    }
  }
  EXPECT_TRUE(found);
  agent().clear_log();
  EXPECT_TRUE(agent().log().empty());
}

}  // namespace
