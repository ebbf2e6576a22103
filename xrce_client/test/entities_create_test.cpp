// CREATE and DELETE of every entity kind in binary, XML and reference form:
// the exact bytes each request puts into the stream, and the requests that
// must not be written at all.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "access_fixture.hpp"
#include "daxwire_client/entities.h"

namespace
{

using daxwire_test::Bytes;
using daxwire_test::Client;
using daxwire_test::count_bytes;
using daxwire_test::join;
using daxwire_test::kBestEffortHeader;
using daxwire_test::kParticipant1;
using daxwire_test::kPublisher1;
using daxwire_test::kReader1;
using daxwire_test::kReplier1;
using daxwire_test::kRequest10;
using daxwire_test::kRequester1;
using daxwire_test::kSubscriber1;
using daxwire_test::kTopic1;
using daxwire_test::kWriter1;
using daxwire_test::text_bytes;

// The two bits make 0x06; together with the little-endian flag 0x01 they give the 0x07 in
// create_header.
constexpr uint8_t kMode = DAX_CREATE_REUSE | DAX_CREATE_REPLACE;

dax_object_id_t id1(uint8_t kind) {return dax_object_id(1u, kind);}

// CREATE submessage header: id 1, flags = mode | little-endian, length.
Bytes create_header(uint16_t length)
{
  // The length goes out low byte first, so 26 becomes 0x1A, 0x00. It counts what follows these
  // four bytes.
  return {0x01, 0x07, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
}

// One expected encoding: create issues the request on the client it is given and returns the
// request id, and submessage holds the bytes that must result.
struct CreateCase
{
  std::string name;
  std::function<uint16_t(Client &)> create;
  Bytes submessage;  // header and payload as they must go out
};

// Each case gets a new Client, so its request is the first one and has id 10 whatever ran before.
// The 4 added to the size is the message header in front of the submessage.
void run(const std::vector<CreateCase> & cases)
{
  for (const CreateCase & c : cases) {
    SCOPED_TRACE(c.name);
    Client client;
    EXPECT_EQ(c.create(client), 10u);
    EXPECT_EQ(client.flush_one(4u + c.submessage.size()), join({kBestEffortHeader, c.submessage}));
  }
}

// The expected payloads share one layout: request id, object id, kind, format 0x03 for binary, two
// padding bytes, a four-byte count, the description, and then the parent id or, for a participant,
// the domain. The publisher thus takes 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes.
TEST(EntitiesCreateBinary, EveryKindWritesItsBinaryDescription)
{
  const dax_endpoint_qos_t keep_last_10 = {0, 0, 0, 10};
  const dax_endpoint_qos_t plain = {2, 1, 1, 0};
  // The flags 0x0B combine reliable 0x01, keep-last 0x02 and transient local 0x08. The later 0x01
  // says that a depth follows: one padding byte, then 10 in two bytes.
  const Bytes endpoint_qos_keep_last_10 = {0x01, 0x00, 0x0B, 0x00, 0x01, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00};
  // With no flag set and a depth of 0 the depth is left out, which saves its two bytes and the
  // padding: 8 bytes instead of 11.
  const Bytes endpoint_qos_plain = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  // A string is a four-byte length that counts the NUL, then the text. Lengths are aligned to four
  // bytes: "s" ends at offset 6, so two zeros follow and the next length starts at 8. Before "a"
  // and "b" a 0x01 marks the optional name as present and one zero pads to the boundary. The total
  // is 38 bytes.
  const Bytes requester_blob = {
    0x02, 0, 0, 0, 's', 0, 0, 0, 0x02, 0, 0, 0, 'q', 0, 0, 0, 0x02, 0, 0, 0, 'r', 0,
    0x01, 0, 0x02, 0, 0, 0, 'a', 0, 0x01, 0, 0x02, 0, 0, 0, 'b', 0};
  run({
    {"participant with a name",
      [](Client & c) {
        // The name makes the description 11 bytes long, so one padding byte is needed before the
        // two-byte domain: 12 + 11 + 1 + 2 = 26.
        return dax_buffer_create_participant_bin(
          &c.session, c.be_out, id1(DAX_KIND_PARTICIPANT), 5, "ab", kMode);
      },
      join({create_header(26), kRequest10, kParticipant1, {0x01, 0x03, 0x00, 0x00}, count_bytes(11),
          {0x00, 0x01, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 'a', 'b', 0x00}, {0x00}, {0x05, 0x00}})},
    {"participant without a name",
      [](Client & c) {
        // Without a name the description is two zero bytes, and the domain follows with no
        // padding. The domain is signed: -2 goes out as 0xFE, 0xFF.
        return dax_buffer_create_participant_bin(
          &c.session, c.be_out, id1(DAX_KIND_PARTICIPANT), -2, nullptr, kMode);
      },
      join({create_header(16), kRequest10, kParticipant1, {0x01, 0x03, 0x00, 0x00}, count_bytes(2),
          {0x00, 0x00}, {0xFE, 0xFF}})},
    {"topic",
      [](Client & c) {
        return dax_buffer_create_topic_bin(
          &c.session, c.be_out, id1(DAX_KIND_TOPIC), id1(DAX_KIND_PARTICIPANT), "t", "T", kMode);
      },
      join({create_header(28), kRequest10, kTopic1, {0x02, 0x03, 0x00, 0x00}, count_bytes(14),
          {0x02, 0, 0, 0, 't', 0, 0x00, 0x01, 0x02, 0, 0, 0, 'T', 0}, kParticipant1})},
    {"publisher",
      [](Client & c) {
        return dax_buffer_create_publisher_bin(
          &c.session, c.be_out, id1(DAX_KIND_PUBLISHER), id1(DAX_KIND_PARTICIPANT), kMode);
      },
      join({create_header(16), kRequest10, kPublisher1, {0x03, 0x03, 0x00, 0x00}, count_bytes(2),
          {0x00, 0x00}, kParticipant1})},
    {"subscriber",
      [](Client & c) {
        return dax_buffer_create_subscriber_bin(
          &c.session, c.be_out, id1(DAX_KIND_SUBSCRIBER), id1(DAX_KIND_PARTICIPANT), kMode);
      },
      join({create_header(16), kRequest10, kSubscriber1, {0x04, 0x03, 0x00, 0x00}, count_bytes(2),
          {0x00, 0x00}, kParticipant1})},
    {"data writer keeping the last 10, reliable, transient local",
      [keep_last_10](Client & c) {
        return dax_buffer_create_datawriter_bin(
          &c.session, c.be_out, id1(DAX_KIND_DATAWRITER), id1(DAX_KIND_PUBLISHER),
          id1(DAX_KIND_TOPIC), kMode, keep_last_10);
      },
      join({create_header(28), kRequest10, kWriter1, {0x05, 0x03, 0x00, 0x00}, count_bytes(14),
          kTopic1, endpoint_qos_keep_last_10, {0x00}, kPublisher1})},
    {"data writer without flags or depth",
      [plain](Client & c) {
        // The description is 11 bytes long here, yet no padding follows it: the parent id is a
        // pair of single bytes and needs no alignment, unlike a participant's domain.
        return dax_buffer_create_datawriter_bin(
          &c.session, c.be_out, id1(DAX_KIND_DATAWRITER), id1(DAX_KIND_PUBLISHER),
          id1(DAX_KIND_TOPIC), kMode, plain);
      },
      join({create_header(25), kRequest10, kWriter1, {0x05, 0x03, 0x00, 0x00}, count_bytes(11),
          kTopic1, endpoint_qos_plain, {0x00}, kPublisher1})},
    {"data reader",
      [keep_last_10](Client & c) {
        // The reader's description has one zero byte more at its end than the writer's, hence 15
        // and 29 where the writer has 14 and 28.
        return dax_buffer_create_datareader_bin(
          &c.session, c.be_out, id1(DAX_KIND_DATAREADER), id1(DAX_KIND_SUBSCRIBER),
          id1(DAX_KIND_TOPIC), kMode, keep_last_10);
      },
      join({create_header(29), kRequest10, kReader1, {0x06, 0x03, 0x00, 0x00}, count_bytes(15),
          kTopic1, endpoint_qos_keep_last_10, {0x00, 0x00}, kSubscriber1})},
    {"requester",
      [plain](Client & c) {
        return dax_buffer_create_requester_bin(
          &c.session, c.be_out, id1(DAX_KIND_REQUESTER), id1(DAX_KIND_PARTICIPANT), "s", "q", "r",
          "a", "b", plain, kMode);
      },
      join({create_header(52), kRequest10, kRequester1, {0x07, 0x03, 0x00, 0x00}, count_bytes(38),
          requester_blob, kParticipant1})},
    {"replier",
      [plain](Client & c) {
        // The arguments match the requester's, so the description is the same; only the object id
        // and the kind byte 0x08 differ.
        return dax_buffer_create_replier_bin(
          &c.session, c.be_out, id1(DAX_KIND_REPLIER), id1(DAX_KIND_PARTICIPANT), "s", "q", "r",
          "a", "b", plain, kMode);
      },
      join({create_header(52), kRequest10, kReplier1, {0x08, 0x03, 0x00, 0x00}, count_bytes(38),
          requester_blob, kParticipant1})},
  });
}

TEST(EntitiesCreateBinary, EndpointQosFlagsFollowDurabilityReliabilityAndHistory)
{
  struct QosCase
  {
    dax_endpoint_qos_t qos;
    uint8_t flags;
  };
  // The first number sets a durability bit: 0 gives 0x08, 1 gives 0x10, 3 gives 0x20, while 2 and
  // the out-of-range 4 give none. A 0 in second place adds 0x01 for reliable, a 0 in third place
  // 0x02 for keep-last. The last case combines them: 0x20 + 0x01 + 0x02 = 0x23.
  const QosCase cases[] = {
    {{0, 1, 1, 0}, 0x08}, {{1, 1, 1, 0}, 0x10}, {{2, 1, 1, 0}, 0x00}, {{3, 1, 1, 0}, 0x20},
    {{4, 1, 1, 0}, 0x00}, {{2, 0, 1, 0}, 0x01}, {{2, 1, 0, 0}, 0x02}, {{3, 0, 0, 0}, 0x23},
  };
  for (const QosCase & c : cases) {
    // Printed in decimal, so a failure of the last case is traced as 35.
    SCOPED_TRACE(static_cast<int>(c.flags));
    Client client;
    ASSERT_EQ(
      dax_buffer_create_datawriter_bin(
        &client.session, client.be_out, id1(DAX_KIND_DATAWRITER), id1(DAX_KIND_PUBLISHER),
        id1(DAX_KIND_TOPIC), kMode, c.qos), 10u);
    const Bytes message = client.flush_one();
    // header 4, submessage header 4, request 4, kind and format 2, padding 2,
    // count 4, topic id 2, qos present 1, padding 1: the flags' low byte.
    ASSERT_GT(message.size(), 24u);
    EXPECT_EQ(message[24], c.flags);
  }
}

// A child kind whose text creator takes an object id, a parent id and a text. Participants do not
// fit this signature, as they take a domain in place of a parent, and have their own test below.
struct TextCreator
{
  std::string name;
  uint16_t (* create)(
    dax_session_t *, dax_stream_id_t, dax_object_id_t, dax_object_id_t, const char *, uint8_t);
  // Used twice: in the object id passed to the call and as the kind byte expected in the payload.
  uint8_t kind;
  Bytes object;
  Bytes parent;
};

TEST(EntitiesCreateText, EveryChildKindSendsItsTextAndParent)
{
  const std::vector<TextCreator> xml = {
    {"topic", dax_buffer_create_topic_xml, 0x02, kTopic1, kParticipant1},
    {"publisher", dax_buffer_create_publisher_xml, 0x03, kPublisher1, kParticipant1},
    {"subscriber", dax_buffer_create_subscriber_xml, 0x04, kSubscriber1, kParticipant1},
    {"data writer", dax_buffer_create_datawriter_xml, 0x05, kWriter1, kPublisher1},
    {"data reader", dax_buffer_create_datareader_xml, 0x06, kReader1, kSubscriber1},
    {"requester", dax_buffer_create_requester_xml, 0x07, kRequester1, kParticipant1},
    {"replier", dax_buffer_create_replier_xml, 0x08, kReplier1, kParticipant1},
  };
  const std::vector<TextCreator> ref = {
    {"topic", dax_buffer_create_topic_ref, 0x02, kTopic1, kParticipant1},
    {"data writer", dax_buffer_create_datawriter_ref, 0x05, kWriter1, kPublisher1},
    {"data reader", dax_buffer_create_datareader_ref, 0x06, kReader1, kSubscriber1},
    {"requester", dax_buffer_create_requester_ref, 0x07, kRequester1, kParticipant1},
    {"replier", dax_buffer_create_replier_ref, 0x08, kReplier1, kParticipant1},
  };
  std::vector<CreateCase> cases;
  // Pairs each table with the format byte its requests must carry: 0x02 for XML, 0x01 for a
  // reference.
  const std::pair<const std::vector<TextCreator> *, uint8_t> forms[] = {{&xml, 0x02}, {&ref, 0x01}};
  for (const auto & form : forms) {
    for (const TextCreator & t : *form.first) {
      // Copied into locals so that the lambda can capture them by value: it runs only in
      // run(cases), after this loop and its variables are gone.
      const uint8_t kind = t.kind;
      auto create = t.create;
      // "abcd" and its NUL: a 5-byte representation, 14 + 5 bytes of payload.
      cases.push_back(
        {t.name + (form.second == 0x02 ? " from XML" : " by reference"),
          [create, kind](Client & c) {
            // Picks the parent's kind from the child's: a data writer (0x05) belongs to a
            // publisher (0x03), a data reader (0x06) to a subscriber (0x04), the rest to the
            // participant (0x01).
            return create(
              &c.session, c.be_out, dax_object_id(1u, kind),
              dax_object_id(1u, kind == 0x05 ? 0x03 : kind == 0x06 ? 0x04 : 0x01), "abcd", kMode);
          },
          join({create_header(19), kRequest10, t.object, {t.kind, form.second, 0x00, 0x00},
              count_bytes(5), text_bytes("abcd"), t.parent})});
    }
  }
  run(cases);
}

// The domain is a two-byte number and must start at an even offset. "abcd" with its NUL takes 5
// bytes and needs one byte of padding, 12 + 5 + 1 + 2 = 20; "abc" takes 4 and needs none, 12 + 4 +
// 2 = 18.
TEST(EntitiesCreateText, ParticipantPadsBeforeTheDomainAfterAnOddRepresentation)
{
  run({
    {"xml, odd length",
      [](Client & c) {
        return dax_buffer_create_participant_xml(
          &c.session, c.be_out, id1(DAX_KIND_PARTICIPANT), 7, "abcd", kMode);
      },
      join({create_header(20), kRequest10, kParticipant1, {0x01, 0x02, 0x00, 0x00}, count_bytes(5),
          text_bytes("abcd"), {0x00}, {0x07, 0x00}})},
    {"reference, even length",
      [](Client & c) {
        // 0x0102 has two different bytes, so the expected 0x02, 0x01 also proves the byte order.
        return dax_buffer_create_participant_ref(
          &c.session, c.be_out, id1(DAX_KIND_PARTICIPANT), 0x0102, "abc", kMode);
      },
      join({create_header(18), kRequest10, kParticipant1, {0x01, 0x01, 0x00, 0x00}, count_bytes(4),
          text_bytes("abc"), {0x02, 0x01}})},
  });
}

// The flags hold only the little-endian bit, as a DELETE has no creation mode. Its length of 4 is
// the request id and the object id, two bytes each.
TEST(EntitiesDelete, DeleteCarriesOnlyTheRequestRecord)
{
  Client client;
  EXPECT_EQ(dax_buffer_delete_entity(&client.session, client.be_out, id1(DAX_KIND_DATAREADER)), 10u);
  EXPECT_EQ(client.flush_one(), join({kBestEffortHeader, {0x03, 0x01, 0x04, 0x00}, kRequest10, kReader1}));
}

// CREATE and DELETE draw from one counter. last_request_id is the id handed out last; it starts at
// 9 in this fixture, which makes the first request 10.
TEST(EntitiesCreate, RequestIdsFollowTheSessionsCounter)
{
  Client client;
  EXPECT_EQ(dax_buffer_create_publisher_bin(
      &client.session, client.be_out, id1(DAX_KIND_PUBLISHER), id1(DAX_KIND_PARTICIPANT), kMode), 10u);
  EXPECT_EQ(dax_buffer_delete_entity(&client.session, client.be_out, id1(DAX_KIND_PUBLISHER)), 11u);
  EXPECT_EQ(client.session.info.last_request_id, 11u);
}

// Only the message header changes: it names stream 0x80 with sequence number 0. The submessage
// bytes are those of the best-effort case.
TEST(EntitiesCreate, ReliableStreamCarriesTheSameSubmessage)
{
  Client client;
  EXPECT_EQ(dax_buffer_delete_entity(&client.session, client.rel_out, id1(DAX_KIND_TOPIC)), 10u);
  EXPECT_EQ(client.flush_one(), join({{0x81, 0x80, 0x00, 0x00}, {0x03, 0x01, 0x04, 0x00}, kRequest10, kTopic1}));
}

TEST(EntitiesCreate, RequestsThatDoNotFitWriteNothingAndReturnZero)
{
  Client client;
  // Leave 8 bytes of the 512-byte best-effort buffer: room for a DELETE only.
  marl_buffer_t mb;
  // Message header 4, submessage header 4 and 496 bytes of payload put the writer at 504.
  ASSERT_TRUE(dax_prepare_stream_to_write_submessage(
    &client.session, client.be_out, 496u, &mb, DAX_SUBMSG_ID_WRITE_DATA, 0));
  // A reference, so the later checks read the current write position and not a copy from this
  // moment.
  const dax_output_best_effort_stream_t & stream = client.session.streams.output_best_effort[0];
  ASSERT_EQ(stream.writer, 504u);
  // Needs 4 + 16 = 20 bytes where 8 are left.
  EXPECT_EQ(dax_buffer_create_publisher_bin(
      &client.session, client.be_out, id1(DAX_KIND_PUBLISHER), id1(DAX_KIND_PARTICIPANT), kMode), 0u);
  EXPECT_EQ(dax_buffer_create_participant_xml(
      &client.session, client.be_out, id1(DAX_KIND_PARTICIPANT), 0, "abcd", kMode), 0u);
  EXPECT_EQ(stream.writer, 504u);
  // A refused request uses up no id, so the DELETE that fits still gets 10.
  EXPECT_EQ(client.session.info.last_request_id, 9u);
  EXPECT_EQ(dax_buffer_delete_entity(&client.session, client.be_out, id1(DAX_KIND_TOPIC)), 10u);
  // The DELETE takes 4 + 4 bytes and fills the buffer to its last byte; the next one must fail.
  EXPECT_EQ(stream.writer, 512u);
  EXPECT_EQ(dax_buffer_delete_entity(&client.session, client.be_out, id1(DAX_KIND_TOPIC)), 0u);
}

// Covers a stream id of no kind, a best-effort index that was not created, and a null text in both
// the XML and the binary form. Each returns 0, queues no bytes and leaves the id counter alone.
TEST(EntitiesCreate, MissingStreamsAndTextsWriteNothing)
{
  Client client;
  const dax_stream_id_t none = dax_stream_id(0u, DAX_STREAM_KIND_NONE, DAX_STREAM_DIR_OUT);
  const dax_stream_id_t absent = dax_stream_id(3u, DAX_STREAM_KIND_BEST_EFFORT, DAX_STREAM_DIR_OUT);
  EXPECT_EQ(dax_buffer_delete_entity(&client.session, none, id1(DAX_KIND_TOPIC)), 0u);
  EXPECT_EQ(dax_buffer_delete_entity(&client.session, absent, id1(DAX_KIND_TOPIC)), 0u);
  EXPECT_EQ(dax_buffer_create_topic_xml(
      &client.session, client.be_out, id1(DAX_KIND_TOPIC), id1(DAX_KIND_PARTICIPANT), nullptr, kMode), 0u);
  EXPECT_EQ(dax_buffer_create_topic_bin(
      &client.session, client.be_out, id1(DAX_KIND_TOPIC), id1(DAX_KIND_PARTICIPANT), nullptr, "T", kMode), 0u);
  EXPECT_TRUE(client.flush().empty());
  EXPECT_EQ(client.session.info.last_request_id, 9u);
}

TEST(EntitiesCreate, RepresentationTooLongForItsRoomIsRefusedBeforeAnythingIsReserved)
{
  Client client;
  // A binary description past its 512 bytes.
  const std::string long_name(600, 'n');
  EXPECT_EQ(dax_buffer_create_participant_bin(
      &client.session, client.rel_out, id1(DAX_KIND_PARTICIPANT), 0, long_name.c_str(), kMode), 0u);
  // A text whose submessage would pass the 16-bit length.
  const std::string huge(70000, 'x');
  EXPECT_EQ(dax_buffer_create_participant_xml(
      &client.session, client.rel_out, id1(DAX_KIND_PARTICIPANT), 0, huge.c_str(), kMode), 0u);
  // A representation length that is not the payload's.
  CREATE_Payload payload{};
  payload.object_representation.kind = DAX_KIND_TOPIC;
  payload.object_representation.topic.base.representation.format = DAX_REPRESENTATION_AS_XML_STRING;
  payload.object_representation.topic.base.representation.xml_string_representation =
    const_cast<char *>("abcd");
  // "abcd" with its NUL takes 5 bytes, so a stated length of 9 is refused, while the same payload
  // with 5 goes through below.
  EXPECT_EQ(dax_common_create_entity(
      &client.session, client.rel_out, id1(DAX_KIND_TOPIC), 9u, kMode, &payload), 0u);
  // Id 10 shows that the three refused requests before it used up no id.
  EXPECT_EQ(dax_common_create_entity(
      &client.session, client.rel_out, id1(DAX_KIND_TOPIC), 5u, kMode, &payload), 10u);
  const std::vector<Bytes> sent = client.flush();
  // A single message shows that the refused requests left nothing behind in the reliable stream.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][5], 0x07);  // the one CREATE that was written
}

}  // namespace
