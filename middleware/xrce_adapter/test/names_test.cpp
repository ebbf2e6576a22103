// Names, type names and QoS sent to the agent.

#include <gtest/gtest.h>

#include <string>

#include "entities.hpp"

using tela_daxwire_detail::convert_qos_profile;
using tela_daxwire_detail::generate_participant_name;
using tela_daxwire_detail::generate_service_topics;
using tela_daxwire_detail::generate_service_types;
using tela_daxwire_detail::generate_topic_name;
using tela_daxwire_detail::generate_type_name;
using tela_daxwire_detail::kTypeNameSize;
using tela_daxwire_detail::next_object_id;

namespace
{

// Checks the conversions that turn names, type supports and QoS profiles into the form the agent
// is given, with no session or agent involved. The name generators write into a buffer supplied by
// the caller and report by their return value whether the result fits; the participant name is the
// exception, being cut short and still reported as a success. The longest and shortest failing
// inputs are chosen to sit next to the buffer limits, so a change of prefix, suffix or buffer size
// shows up here. Service types are built from message callbacks reached through getter functions,
// which is why those live at namespace scope.
struct ParticipantCase
{
  const char * name;
  const char * namespace_;
  std::string expected;
};

TEST(NamesTest, ParticipantNameJoinsNamespaceAndNameUnlessTheNamespaceIsRoot)
{
  // A root namespace adds nothing, not even its slash, while any other one is joined to the name
  // by a slash.
  const ParticipantCase cases[] = {
    {"talker", "/", "talker"},
    {"talker", "/ns", "/ns/talker"},
    {"talker", "/a/b", "/a/b/talker"},
  };
  for (const ParticipantCase & c : cases) {
    char buffer[TELA_DAXCE_NAME_BUFFER_SIZE];
    ASSERT_TRUE(generate_participant_name(c.name, c.namespace_, buffer, sizeof(buffer)));
    EXPECT_EQ(c.expected, buffer);
  }
  // One slash and 58 letters make 59 characters, which with the terminator fill the buffer
  // completely.
  const std::string long_namespace = "/" + std::string(58, 'x');
  char buffer[TELA_DAXCE_NAME_BUFFER_SIZE];
  ASSERT_TRUE(generate_participant_name("node", long_namespace.c_str(), buffer, sizeof(buffer)));
  EXPECT_EQ(long_namespace, buffer);  // 59 characters: the separator and name are cut off
}

TEST(NamesTest, TopicNameIsPrefixedAndMustFit)
{
  char buffer[TELA_DAXCE_NAME_BUFFER_SIZE];
  ASSERT_TRUE(generate_topic_name("/chatter", buffer, sizeof(buffer)));
  EXPECT_STREQ("zt/chatter", buffer);
  // The prefix takes two characters: 2 + 57 + 1 for the terminator is 60 bytes and fits, while one
  // more letter needs 61 and is refused instead of being cut.
  const std::string fits = "/" + std::string(56, 'a');     // 57 characters
  const std::string too_long = "/" + std::string(57, 'a');  // 58 characters
  EXPECT_TRUE(generate_topic_name(fits.c_str(), buffer, sizeof(buffer)));
  EXPECT_FALSE(generate_topic_name(too_long.c_str(), buffer, sizeof(buffer)));
  EXPECT_FALSE(generate_topic_name(nullptr, buffer, sizeof(buffer)));
}

// Builds callbacks that carry just the two names; the other fields stay zero. The pointers are
// stored as given, so the strings must outlive the result.
zalidl_daxwire_message_callbacks_t callbacks(const char * name_space, const char * name)
{
  zalidl_daxwire_message_callbacks_t c{};
  c.message_namespace = name_space;
  c.message_name = name;
  return c;
}

TEST(NamesTest, TypeNameFollowsTheDataSpaceConvention)
{
  char buffer[kTypeNameSize];
  auto string_type = callbacks("std_msgs::msg", "String");
  ASSERT_TRUE(generate_type_name(&string_type, buffer, sizeof(buffer)));
  EXPECT_STREQ("std_msgs::msg::dds_::String_", buffer);

  // With an empty namespace the leading "::" is left out as well.
  auto no_namespace = callbacks("", "Plain");
  ASSERT_TRUE(generate_type_name(&no_namespace, buffer, sizeof(buffer)));
  EXPECT_STREQ("dds_::Plain_", buffer);

  // The full name would be 16 characters of "pkg::msg::dds_::", 90 letters and a closing
  // underscore, 107 in all, which is more than the buffer takes.
  const std::string long_name(90, 'N');
  auto too_long = callbacks("pkg::msg", long_name.c_str());
  EXPECT_FALSE(generate_type_name(&too_long, buffer, sizeof(buffer)));
  EXPECT_FALSE(generate_type_name(nullptr, buffer, sizeof(buffer)));
}

// The getters below are plain function pointers and cannot capture anything, so the callbacks and
// handles they return need static storage.
zalidl_daxwire_message_callbacks_t request_callbacks = callbacks("example::srv", "AddTwoInts_Request");
zalidl_daxwire_message_callbacks_t response_callbacks = callbacks("example::srv", "AddTwoInts_Response");
zalidl_message_type_support_t request_handle{"zalidl_typesupport_daxwire_c", &request_callbacks, nullptr};
zalidl_message_type_support_t response_handle{"zalidl_typesupport_daxwire_c", &response_callbacks, nullptr};
const zalidl_message_type_support_t * get_request() {return &request_handle;}
const zalidl_message_type_support_t * get_response() {return &response_handle;}

TEST(NamesTest, ServiceTopicsAndTypes)
{
  char request[TELA_DAXCE_NAME_BUFFER_SIZE];
  char reply[TELA_DAXCE_NAME_BUFFER_SIZE];
  ASSERT_TRUE(generate_service_topics("/add_two_ints", request, reply, sizeof(request)));
  EXPECT_STREQ("zq/add_two_intsRequest", request);
  EXPECT_STREQ("zr/add_two_intsReply", reply);
  const std::string too_long = "/" + std::string(52, 's');  // "zq" + 53 + "Request" = 62
  // The reply name would not fit either: 2 + 53 + 5 is 60 characters before the terminator. One
  // size argument covers both buffers.
  EXPECT_FALSE(generate_service_topics(too_long.c_str(), request, reply, sizeof(request)));

  zalidl_daxwire_service_callbacks_t service{};
  service.service_namespace = "example::srv";
  service.service_name = "AddTwoInts";
  service.request_getter = get_request;
  service.response_getter = get_response;
  char request_type[kTypeNameSize];
  char reply_type[kTypeNameSize];
  ASSERT_TRUE(generate_service_types(&service, request_type, reply_type, kTypeNameSize));
  EXPECT_STREQ("example::srv::dds_::AddTwoInts_Request_", request_type);
  EXPECT_STREQ("example::srv::dds_::AddTwoInts_Response_", reply_type);
  // Without a response getter there is no reply type to name, so the whole call fails even though
  // the request type could be built.
  service.response_getter = nullptr;
  EXPECT_FALSE(generate_service_types(&service, request_type, reply_type, kTypeNameSize));
}

// One profile and the endpoint values expected from it. The depth goes from size_t to 16 bits on
// the way.
struct QosCase
{
  int32_t history;
  size_t depth;
  int32_t reliability;
  int32_t durability;
  int expected_history;
  uint16_t expected_depth;
  int expected_reliability;
  int expected_durability;
};

TEST(NamesTest, QosProfileMapsOntoTheBinaryEndpointQos)
{
  // System default and unknown policies give the same zeros as keep last, reliable and transient
  // local. The depth keeps its low 16 bits, so 70000 becomes 70000 - 65536 = 4464.
  const QosCase cases[] = {
    {TELA_QOS_POLICY_HISTORY_KEEP_LAST, 10u, TELA_QOS_POLICY_RELIABILITY_RELIABLE,
      TELA_QOS_POLICY_DURABILITY_VOLATILE, 0, 10u, 0, 2},
    {TELA_QOS_POLICY_HISTORY_KEEP_ALL, 5u, TELA_QOS_POLICY_RELIABILITY_BEST_EFFORT,
      TELA_QOS_POLICY_DURABILITY_TRANSIENT_LOCAL, 1, 5u, 1, 0},
    {TELA_QOS_POLICY_HISTORY_SYSTEM_DEFAULT, 70000u, TELA_QOS_POLICY_RELIABILITY_SYSTEM_DEFAULT,
      TELA_QOS_POLICY_DURABILITY_SYSTEM_DEFAULT, 0, 4464u, 0, 0},
    {TELA_QOS_POLICY_HISTORY_UNKNOWN, 0u, TELA_QOS_POLICY_RELIABILITY_UNKNOWN,
      TELA_QOS_POLICY_DURABILITY_UNKNOWN, 0, 0u, 0, 0},
  };
  for (const QosCase & c : cases) {
    tela_qos_profile_t profile{};
    profile.history = c.history;
    profile.depth = c.depth;
    profile.reliability = c.reliability;
    profile.durability = c.durability;
    const dax_endpoint_qos_t qos = convert_qos_profile(&profile);
    // The depths 10, 5, 70000 and 0 differ from row to row, so printing the depth tells which row
    // failed.
    EXPECT_EQ(c.expected_history, qos.history) << c.depth;
    EXPECT_EQ(c.expected_depth, qos.depth) << c.depth;
    EXPECT_EQ(c.expected_reliability, qos.reliability) << c.depth;
    EXPECT_EQ(c.expected_durability, qos.durability) << c.depth;
  }
}

TEST(NamesTest, ObjectIdsTakeTheCounterAndAdvanceIt)
{
  uint16_t counter = 7u;
  // The id takes the value from before the increment: the counter at 7 gives id 7 and is left at
  // 8.
  const dax_object_id_t id = next_object_id(&counter, DAX_KIND_DATAWRITER);
  EXPECT_EQ(7u, id.id);
  EXPECT_EQ(DAX_KIND_DATAWRITER, id.type);
  EXPECT_EQ(8u, counter);
}

}  // namespace
