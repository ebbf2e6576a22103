// What the entities send to the agent, read back from the datagrams the
// transport sends: participant names, QoS flags and depth, service names and
// types, and the order of deletions.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "agent_context.hpp"
#include "daxwire_client/xrce_serialization.h"
#include "std_msgs/msg/header__type_support_daxwire.h"
#include "zalidl_test_interfaces/srv/query__type_support_daxwire.h"

namespace
{

// The datagrams sent since the recorder was installed.
std::vector<std::vector<uint8_t>> g_sent;
// The transport's own send function, saved by SetUp so that the recorder can forward to it and
// TearDown can put it back.
dax_send_msg_fn_t g_send = nullptr;

// Stands in for the transport's send function. It copies the bytes, as the buffer belongs to the
// caller, then really sends them and hands back the true result, so the session and the agent
// carry on as usual while the test records.
bool record_and_send(void * instance, const uint8_t * buffer, size_t length)
{
  g_sent.emplace_back(buffer, buffer + length);
  return g_send(instance, buffer, length);
}

struct Submessage
{
  uint8_t id;
  uint8_t flags;
  std::vector<uint8_t> payload;
};

// Submessages of every datagram, in order. Sessions without a client key in
// the header (id 0x80 and above) have a 4-byte message header.
std::vector<Submessage> sent_submessages()
{
  std::vector<Submessage> subs;
  for (const auto & message : g_sent) {
    // The header is 8 bytes with a client key and 4 without. An empty datagram counts as 4, and
    // the first bounds check below then ends its loop.
    size_t offset = message.size() > 0u && message[0] < 0x80u ? 8u : 4u;
    while (true) {
      // Submessages start at multiples of 4 from the start of the datagram: after a 4-byte header,
      // a submessage with 6 payload bytes ends at 4 + 4 + 6 = 14, so the next one starts at 16.
      offset = (offset + 3u) & ~size_t{3u};
      if (offset + 4u > message.size()) {
        break;
      }
      // The length is read low byte first whatever the endianness flag says: the bytes 0x2C 0x01
      // mean 300.
      const size_t length = message[offset + 2] | (message[offset + 3] << 8);
      // A length that runs past the datagram ends its parsing; submessages already found in it are
      // kept.
      if (offset + 4u + length > message.size()) {
        break;
      }
      subs.push_back(
        {message[offset], message[offset + 1],
          std::vector<uint8_t>(message.begin() + offset + 4, message.begin() + offset + 4 + length)});
      offset += 4u + length;
    }
  }
  return subs;
}

// A decoded CREATE together with its byte order, which is needed again to read the binary
// representation nested inside the payload.
struct Create
{
  CREATE_Payload payload;
  marl_endianness_t order;
  uint8_t flags;
};

// The first CREATE of an object kind.
bool first_create(uint8_t kind, Create * create)
{
  for (Submessage & sub : sent_submessages()) {
    // The payload opens with a 2-byte request id and a 2-byte object id, so the object kind is
    // byte 4. The size is tested first to keep that access in range.
    if (sub.id != DAX_SUBMSG_ID_CREATE || sub.payload.size() < 6u || sub.payload[4] != kind) {
      continue;
    }
    create->order = (sub.flags & 0x01u) != 0u ? MARL_LITTLE_ENDIANNESS : MARL_BIG_ENDIANNESS;
    create->flags = sub.flags;
    std::memset(&create->payload, 0, sizeof(create->payload));
    create->payload.object_representation.kind = kind;
    marl_buffer_t mb;
    marl_init_buffer_origin_offset_endian(
      &mb, sub.payload.data(), sub.payload.size(), 0, 0, create->order);
    // The first match decides: if it cannot be decoded the result is false, and later CREATEs of
    // the same kind are not tried.
    return dax_deserialize_CREATE_Payload(&mb, &create->payload);
  }
  return false;
}

// Sets up a buffer over the nested representation without decoding anything yet. Origin and offset
// are 0 because alignment inside the blob counts from its own first byte, not from the enclosing
// payload. The buffer points into the blob, which must outlive it.
bool read_blob(const BinarySequence_t & blob, marl_endianness_t order, marl_buffer_t * mb)
{
  marl_init_buffer_origin_offset_endian(
    mb, const_cast<uint8_t *>(blob.data), blob.size, 0, 0, order);
  return true;
}

// Runs each test against the agent with the transport's send function replaced by the recorder.
// The swap comes after init(), so the datagrams that open the session are not recorded, and a test
// sees just what its own calls send.
class WireTest : public tela_daxwire_testing::AgentContextTest
{
protected:
  void SetUp() override
  {
    AgentContextTest::SetUp();
    init_options.domain_id = 7u;
    ASSERT_EQ(TELA_RET_OK, init());
    g_sent.clear();
    g_send = context.impl->transport.comm.send_msg;
    context.impl->transport.comm.send_msg = record_and_send;
  }
  void TearDown() override
  {
    // Without an impl there is no transport to restore. The original function goes back before the
    // base class tears down, while the context still exists.
    if (context.impl != nullptr) {
      context.impl->transport.comm.send_msg = g_send;
    }
    AgentContextTest::TearDown();
  }

  // Room for decoded strings: the tests point the string members here before they call a
  // deserialiser, which writes the characters through those pointers.
  char strings[6][DAX_STRING_CAPACITY] = {};
};

TEST_F(WireTest, ParticipantCarriesTheNamespacedNameAndTheDomain)
{
  tela_node_t * node = tela_create_node(&context, "talker", "/ns");
  ASSERT_NE(nullptr, node);
  Create create;
  ASSERT_TRUE(first_create(DAX_KIND_PARTICIPANT, &create));
  EXPECT_EQ(0x06u, create.flags & 0x06u);  // reuse and replace
  const OBJK_PARTICIPANT_Representation & participant = create.payload.object_representation.participant;
  EXPECT_EQ(7, participant.domain_id);
  // Format 3 is the binary representation; the test must stop here on another format, since the
  // next lines read the binary member.
  ASSERT_EQ(3u, participant.base.representation.format);
  OBJK_DomainParticipant_Binary binary{};
  binary.domain_reference = strings[0];
  binary.qos_profile_reference = strings[1];
  marl_buffer_t mb;
  read_blob(participant.base.representation.binary_representation, create.order, &mb);
  ASSERT_TRUE(dax_deserialize_OBJK_DomainParticipant_Binary(&mb, &binary));
  ASSERT_TRUE(binary.optional_qos_profile_reference);
  EXPECT_STREQ("/ns/talker", strings[1]);
}

struct QosCase
{
  int32_t history;
  size_t depth;
  int32_t reliability;
  int32_t durability;
  uint16_t expected_flags;
  uint16_t expected_depth;
};

TEST_F(WireTest, DataWriterAndReaderCarryTheMappedQos)
{
  // The wire depth has 16 bits, so 70000 is expected as 70000 - 65536 = 4464. Keep all and best
  // effort set no flag of their own, which leaves 0x0008 alone in the second case.
  const QosCase cases[] = {
    {TELA_QOS_POLICY_HISTORY_KEEP_LAST, 10u, TELA_QOS_POLICY_RELIABILITY_RELIABLE,
      TELA_QOS_POLICY_DURABILITY_VOLATILE,
      0x0003u, 10u},  // reliable, keep last
    {TELA_QOS_POLICY_HISTORY_KEEP_ALL, 70000u, TELA_QOS_POLICY_RELIABILITY_BEST_EFFORT,
      TELA_QOS_POLICY_DURABILITY_TRANSIENT_LOCAL, 0x0008u, 4464u},  // transient local
  };
  tela_node_t * node = tela_create_node(&context, "qos", "/");
  ASSERT_NE(nullptr, node);
  for (const QosCase & c : cases) {
    // first_create() returns the earliest match, so without this the second case would check the
    // first case's writer and reader again.
    g_sent.clear();
    tela_qos_profile_t qos{};
    qos.history = c.history;
    qos.depth = c.depth;
    qos.reliability = c.reliability;
    qos.durability = c.durability;
    const tela_publisher_options_t pub_options = tela_get_default_publisher_options();
    const tela_subscription_options_t sub_options = tela_get_default_subscription_options();
    tela_publisher_t * publisher = tela_create_publisher(
      node, zalidl_typesupport_daxwire_c__get_message_type_support_handle__std_msgs__msg__Header(),
      "/qos", &qos, &pub_options);
    ASSERT_NE(nullptr, publisher);
    tela_subscription_t * subscription = tela_create_subscription(
      node, zalidl_typesupport_daxwire_c__get_message_type_support_handle__std_msgs__msg__Header(),
      "/qos", &qos, &sub_options);
    ASSERT_NE(nullptr, subscription);

    Create writer_create;
    ASSERT_TRUE(first_create(DAX_KIND_DATAWRITER, &writer_create));
    OBJK_DataWriter_Binary writer{};
    marl_buffer_t mb;
    read_blob(writer_create.payload.object_representation.data_writer.base.representation
      .binary_representation, writer_create.order, &mb);
    ASSERT_TRUE(dax_deserialize_OBJK_DataWriter_Binary(&mb, &writer));
    ASSERT_TRUE(writer.optional_qos);
    EXPECT_EQ(c.expected_flags, writer.qos.base.qos_flags) << c.depth;
    EXPECT_TRUE(writer.qos.base.optional_history_depth);
    EXPECT_EQ(c.expected_depth, writer.qos.base.history_depth) << c.depth;

    Create reader_create;
    ASSERT_TRUE(first_create(DAX_KIND_DATAREADER, &reader_create));
    OBJK_DataReader_Binary reader{};
    // Unlike the writer, the reader's QoS has a string member, which needs a buffer before
    // decoding.
    reader.qos.contentbased_filter = strings[0];
    read_blob(reader_create.payload.object_representation.data_reader.base.representation
      .binary_representation, reader_create.order, &mb);
    ASSERT_TRUE(dax_deserialize_OBJK_DataReader_Binary(&mb, &reader));
    EXPECT_EQ(c.expected_flags, reader.qos.base.qos_flags) << c.depth;
    EXPECT_EQ(c.expected_depth, reader.qos.base.history_depth) << c.depth;

    ASSERT_EQ(TELA_RET_OK, tela_destroy_publisher(node, publisher));
    ASSERT_EQ(TELA_RET_OK, tela_destroy_subscription(node, subscription));
  }
}

TEST_F(WireTest, ReplierCarriesTheServiceNameTypesAndTopics)
{
  tela_node_t * node = tela_create_node(&context, "server", "/");
  ASSERT_NE(nullptr, node);
  const tela_qos_profile_t qos = tela_qos_profile_t{
    TELA_QOS_POLICY_HISTORY_KEEP_LAST, 10u, TELA_QOS_POLICY_RELIABILITY_RELIABLE,
    TELA_QOS_POLICY_DURABILITY_VOLATILE, {0u, 0u}, {0u, 0u}, 0, {0u, 0u}, false};
  ASSERT_NE(nullptr, tela_create_service(
    node, zalidl_typesupport_daxwire_c__get_service_type_support_handle__zalidl_test_interfaces__srv__Query(),
    "/add_two_ints", &qos));
  Create create;
  ASSERT_TRUE(first_create(DAX_KIND_REPLIER, &create));
  // Requester and replier share this binary layout, so the requester's type decodes the replier
  // too. All five string pointers must be set before the call.
  OBJK_Requester_Binary replier{};
  replier.service_name = strings[0];
  replier.request_type = strings[1];
  replier.reply_type = strings[2];
  replier.request_topic_name = strings[3];
  replier.reply_topic_name = strings[4];
  marl_buffer_t mb;
  read_blob(create.payload.object_representation.replier.base.representation.binary_representation,
    create.order, &mb);
  ASSERT_TRUE(dax_deserialize_OBJK_Requester_Binary(&mb, &replier));
  EXPECT_STREQ("/add_two_ints", strings[0]);
  // The type name gains "dds_::" before the name and "_" after it; the topics wrap the service
  // name as "zq" + "/add_two_ints" + "Request" and "zr" + "/add_two_ints" + "Reply".
  EXPECT_STREQ("zalidl_test_interfaces::srv::dds_::Query_Request_", strings[1]);
  EXPECT_STREQ("zalidl_test_interfaces::srv::dds_::Query_Response_", strings[2]);
  EXPECT_STREQ("zq/add_two_intsRequest", strings[3]);
  EXPECT_STREQ("zr/add_two_intsReply", strings[4]);
}

TEST_F(WireTest, PublisherDestructionDeletesWriterAndPublisherBeforeTheTopic)
{
  tela_node_t * node = tela_create_node(&context, "order", "/");
  ASSERT_NE(nullptr, node);
  tela_qos_profile_t qos{};
  qos.reliability = TELA_QOS_POLICY_RELIABILITY_RELIABLE;
  const tela_publisher_options_t options = tela_get_default_publisher_options();
  tela_publisher_t * publisher = tela_create_publisher(
    node, zalidl_typesupport_daxwire_c__get_message_type_support_handle__std_msgs__msg__Header(),
    "/order", &qos, &options);
  ASSERT_NE(nullptr, publisher);
  // Drops the creation traffic so that only what the destruction sends is examined.
  g_sent.clear();
  ASSERT_EQ(TELA_RET_OK, tela_destroy_publisher(node, publisher));
  std::vector<uint8_t> deleted_kinds;
  for (const Submessage & sub : sent_submessages()) {
    if (sub.id == DAX_SUBMSG_ID_DELETE && sub.payload.size() >= 4u) {
      // The object id fills bytes 2 and 3 of the payload, and the low four bits of its second byte
      // hold the kind.
      deleted_kinds.push_back(sub.payload[3] & 0x0Fu);
    }
  }
  const std::vector<uint8_t> expected{DAX_KIND_DATAWRITER, DAX_KIND_PUBLISHER, DAX_KIND_TOPIC};
  // Comparing whole vectors checks the order and also fails on a missing, repeated or additional
  // deletion.
  EXPECT_EQ(expected, deleted_kinds);
}

}  // namespace
