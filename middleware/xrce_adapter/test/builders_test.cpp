// The XML and reference-profile texts, the QoS event initialisers and the
// graph queries that this implementation does not offer.

#include <gtest/gtest.h>

#include <string>

#include "xml_builders.hpp"

using tela_daxwire_detail::build_datareader_profile;
using tela_daxwire_detail::build_datareader_xml;
using tela_daxwire_detail::build_datawriter_profile;
using tela_daxwire_detail::build_datawriter_xml;
using tela_daxwire_detail::build_participant_profile;
using tela_daxwire_detail::build_participant_xml;
using tela_daxwire_detail::build_publisher_xml;
using tela_daxwire_detail::build_service_xml;
using tela_daxwire_detail::build_subscriber_xml;
using tela_daxwire_detail::build_topic_profile;
using tela_daxwire_detail::build_topic_xml;
using tela_daxwire_detail::generate_name;

namespace
{

// Only the namespace and the type name are filled. The XML builders have to manage with those two,
// because the remaining members are null and cannot be called.
zalidl_daxwire_message_callbacks_t string_callbacks{
  "std_msgs::msg", "String", nullptr, nullptr, nullptr, nullptr, nullptr};
zalidl_daxwire_message_callbacks_t request_callbacks{
  "pkg::srv", "Add_Request", nullptr, nullptr, nullptr, nullptr, nullptr};
zalidl_daxwire_message_callbacks_t response_callbacks{
  "pkg::srv", "Add_Response", nullptr, nullptr, nullptr, nullptr, nullptr};
// Wraps the message callbacks in the generic handle under the daxwire identifier, the form in
// which a service refers to its request and response types.
const zalidl_message_type_support_t request_handle{
  "zalidl_typesupport_daxwire_c", &request_callbacks, nullptr};
const zalidl_message_type_support_t response_handle{
  "zalidl_typesupport_daxwire_c", &response_callbacks, nullptr};
// The service callbacks hold functions that return the handles, not the handles themselves, which
// is why these two small getters exist.
const zalidl_message_type_support_t * get_request() {return &request_handle;}
const zalidl_message_type_support_t * get_response() {return &response_handle;}
// To name the request type, build_service_xml has to go from here through get_request() to
// request_handle and on to request_callbacks, which yields "pkg::srv" and "Add_Request". The
// response takes the same path through get_response().
const zalidl_daxwire_service_callbacks_t add_callbacks{"pkg::srv", "Add", get_request, get_response};

// Everything except reliability and the convention flag stays zero. With avoid_conventions set,
// the builders use topic names as given, without the prefixes and suffixes they otherwise add.
tela_qos_profile_t profile(int32_t reliability, bool avoid_conventions = false)
{
  tela_qos_profile_t qos{};
  qos.reliability = reliability;
  qos.avoid_zal_namespace_conventions = avoid_conventions;
  return qos;
}

TEST(BuildersTest, ParticipantAndTopicXml)
{
  char buffer[512];
  const std::string participant =
    "<dds><participant><rtps><name>talker</name></rtps></participant></dds>";
  // The returned length excludes the terminating null, so it equals the size of the expected
  // string.
  EXPECT_EQ(participant.size(), build_participant_xml(0u, "talker", buffer, sizeof(buffer)));
  EXPECT_EQ(participant, buffer);
  // The text has 70 characters and needs 71 bytes with its terminator. A buffer of exactly 70 is
  // therefore refused with 0, not filled with a truncated text.
  EXPECT_EQ(0u, build_participant_xml(0u, "talker", buffer, participant.size()));

  const tela_qos_profile_t qos = profile(TELA_QOS_POLICY_RELIABILITY_RELIABLE);
  // The topic "/chatter" gets the prefix "zt" directly before its slash. The type is put together
  // from the namespace, "::dds_::", the type name and a closing underscore.
  const std::string topic =
    "<dds><topic><name>zt/chatter</name><dataType>std_msgs::msg::dds_::String_</dataType>"
    "</topic></dds>";
  EXPECT_EQ(topic.size(), build_topic_xml("/chatter", &string_callbacks, &qos, buffer, sizeof(buffer)));
  EXPECT_EQ(topic, buffer);

  const tela_qos_profile_t plain = profile(TELA_QOS_POLICY_RELIABILITY_RELIABLE, true);
  // With the conventions off, the name appears without "zt". It is passed without a slash because
  // nothing is added or removed.
  ASSERT_NE(0u, build_topic_xml("chatter", &string_callbacks, &plain, buffer, sizeof(buffer)));
  EXPECT_NE(std::string::npos, std::string(buffer).find("<name>chatter</name>"));

  const std::string sixty(60, 'a');
  const std::string sixty_one(61, 'a');
  // With the "zt" prefix these names come to 62 and 63 characters. The 512-byte buffer has room
  // for either text, so the second is refused because of the limit on the name, not for lack of
  // buffer space.
  EXPECT_NE(0u, build_topic_xml(sixty.c_str(), &string_callbacks, &qos, buffer, sizeof(buffer)));
  EXPECT_EQ(0u, build_topic_xml(sixty_one.c_str(), &string_callbacks, &qos, buffer, sizeof(buffer)));
}

TEST(BuildersTest, DataWriterAndReaderXmlCarryReliabilityTopicAndType)
{
  char buffer[512];
  const tela_qos_profile_t best_effort = profile(TELA_QOS_POLICY_RELIABILITY_BEST_EFFORT);
  // The writer text is compared in full, so any change in element order or in the fixed parts
  // fails here. profile() chooses no history, yet KEEP_ALL is expected.
  const std::string writer =
    "<dds><data_writer><historyMemoryPolicy>PREALLOCATED_WITH_REALLOC</historyMemoryPolicy>"
    "<qos><reliability><kind>BEST_EFFORT</kind></reliability></qos><topic><kind>NO_KEY</kind>"
    "<name>zt/chatter</name><dataType>std_msgs::msg::dds_::String_</dataType><historyQos>"
    "<kind>KEEP_ALL</kind></historyQos></topic></data_writer></dds>";
  EXPECT_EQ(writer.size(),
    build_datawriter_xml("/chatter", &string_callbacks, &best_effort, buffer, sizeof(buffer)));
  EXPECT_EQ(writer, buffer);

  const tela_qos_profile_t reliable = profile(TELA_QOS_POLICY_RELIABILITY_RELIABLE);
  ASSERT_NE(0u, build_datareader_xml("/chatter", &string_callbacks, &reliable, buffer, sizeof(buffer)));
  const std::string reader(buffer);
  // Finding the text at position 0 means that it begins with this element. The reader is checked
  // by its distinguishing pieces only, since the writer's text is compared whole above.
  EXPECT_EQ(0u, reader.find("<dds><data_reader>"));
  EXPECT_NE(std::string::npos, reader.find("<kind>RELIABLE</kind>"));
  EXPECT_NE(std::string::npos, reader.find("</data_reader></dds>"));
  // 100 bytes cannot hold the reader text, and the answer is 0, never the length of a partial one.
  EXPECT_EQ(0u, build_datareader_xml("/chatter", &string_callbacks, &reliable, buffer, 100u));
}

TEST(BuildersTest, ServiceXmlNamesTheRequesterOrReplierWithItsTopicsAndTypes)
{
  char buffer[512];
  const tela_qos_profile_t qos = profile(TELA_QOS_POLICY_RELIABILITY_RELIABLE);
  // The service_name attribute keeps "/add" as given, while the topics are derived from it: "zq" +
  // "/add" + "Request" for requests and "zr" + "/add" + "Reply" for replies.
  const std::string requester =
    "<dds><requester profile_name=\"adder\" service_name=\"/add\" "
    "request_type=\"pkg::srv::dds_::Add_Request_\" reply_type=\"pkg::srv::dds_::Add_Response_\">"
    "<request_topic_name>zq/addRequest</request_topic_name>"
    "<reply_topic_name>zr/addReply</reply_topic_name></requester></dds>";
  EXPECT_EQ(requester.size(),
    build_service_xml("adder", "/add", true, &add_callbacks, &qos, buffer, sizeof(buffer)));
  EXPECT_EQ(requester, buffer);

  const tela_qos_profile_t plain = profile(TELA_QOS_POLICY_RELIABILITY_RELIABLE, true);
  // Passing false selects the replier element. With the conventions off both prefix and suffix
  // disappear, so the request and reply topics carry the same plain name.
  ASSERT_NE(0u, build_service_xml("adder", "add", false, &add_callbacks, &plain, buffer, sizeof(buffer)));
  const std::string replier(buffer);
  EXPECT_EQ(0u, replier.find("<dds><replier "));
  EXPECT_NE(std::string::npos, replier.find("<request_topic_name>add</request_topic_name>"));
  EXPECT_NE(std::string::npos, replier.find("<reply_topic_name>add</reply_topic_name>"));

  // "zr" + 69 + "Reply" is 76 characters, over the 70 of the reply topic.
  const std::string long_name(69, 's');
  // The complete text would come to about 455 characters and fit into the buffer, so the 0 stems
  // from the limit on the topic name.
  EXPECT_EQ(0u,
    build_service_xml("p", long_name.c_str(), true, &add_callbacks, &qos, buffer, sizeof(buffer)));
}

TEST(BuildersTest, ReferenceNamesAndEmptyTexts)
{
  // The buffer starts out non-empty, so the empty string below proves that the builder wrote a
  // terminator. These two builders receive no size; the caller must provide at least one byte.
  char buffer[64] = "x";
  EXPECT_TRUE(build_publisher_xml("ignored", buffer));
  EXPECT_STREQ("", buffer);
  buffer[0] = 'x';
  EXPECT_TRUE(build_subscriber_xml("ignored", buffer));
  EXPECT_STREQ("", buffer);

  const dax_object_id_t id = dax_object_id(3u, DAX_KIND_DATAWRITER);
  ASSERT_TRUE(generate_name(&id, buffer, sizeof(buffer)));
  // The number 3 comes first, then the kind, for which DAX_KIND_DATAWRITER prints as 5.
  EXPECT_STREQ("3_5", buffer);

  // "participant_profile" has 19 characters, so 20 bytes with the terminator is the smallest
  // buffer that works.
  EXPECT_FALSE(build_participant_profile(buffer, 19u));
  ASSERT_TRUE(build_participant_profile(buffer, 20u));
  EXPECT_STREQ("participant_profile", buffer);

  // The first character is dropped, here the slash, which turns "/chatter" into "chatter" before
  // the suffix is appended.
  ASSERT_TRUE(build_topic_profile("/chatter", buffer, sizeof(buffer)));
  EXPECT_STREQ("chatter__t", buffer);
  ASSERT_TRUE(build_datawriter_profile("/chatter", buffer, sizeof(buffer)));
  EXPECT_STREQ("chatter__dw", buffer);
  ASSERT_TRUE(build_datareader_profile("/chatter", buffer, sizeof(buffer)));
  EXPECT_STREQ("chatter__dr", buffer);
  // "chatter__dr" has 11 characters and needs 12 bytes, so this is one byte too few.
  EXPECT_FALSE(build_datareader_profile("/chatter", buffer, 11u));
  EXPECT_FALSE(build_topic_profile("", buffer, sizeof(buffer)));
}

TEST(BuildersTest, EventInitFillsTheEventForItsEntityAndKind)
{
  // The event only has to carry the entity's data pointer, so the address of an int can stand for
  // a real record as long as init does not look inside it.
  int record = 0;
  tela_publisher_t publisher{};
  publisher.implementation_identifier = tela_get_implementation_identifier();
  publisher.data = &record;
  tela_event_t event = tela_get_zero_initialized_event();
  ASSERT_EQ(TELA_RET_OK,
    tela_publisher_event_init(&event, &publisher, TELA_EVENT_OFFERED_QOS_INCOMPATIBLE));
  EXPECT_EQ(TELA_EVENT_OFFERED_QOS_INCOMPATIBLE, event.event_type);
  EXPECT_EQ(&record, event.data);
  EXPECT_STREQ(tela_get_implementation_identifier(), event.implementation_identifier);

  // This subscription has no implementation identifier, and init still accepts it. Further down, a
  // non-null identifier of another implementation is refused.
  tela_subscription_t subscription{};
  subscription.data = &record;
  event = tela_get_zero_initialized_event();
  EXPECT_EQ(TELA_RET_OK,
    tela_subscription_event_init(&event, &subscription, TELA_EVENT_MESSAGE_LOST));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT,
    tela_subscription_event_init(&event, &subscription, TELA_EVENT_INVALID));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT,
    tela_subscription_event_init(nullptr, &subscription, TELA_EVENT_MESSAGE_LOST));
  subscription.implementation_identifier = "another_middleware";
  EXPECT_EQ(TELA_RET_INCORRECT_TELA_IMPLEMENTATION,
    tela_subscription_event_init(&event, &subscription, TELA_EVENT_MESSAGE_LOST));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT,
    tela_publisher_event_init(&event, nullptr, TELA_EVENT_LIVELINESS_LOST));
}

TEST(BuildersTest, GraphQueriesAreNotOfferedAndLeaveTheirOutputs)
{
  // Both outputs start with values that a query finding nothing would not leave behind, so a
  // function that wrote 0 or false before returning would be noticed.
  size_t count = 7u;
  bool available = true;
  // The node is null throughout, and still the answer is UNSUPPORTED and not INVALID_ARGUMENT: the
  // queries give it without requiring valid handles.
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_count_publishers(nullptr, "/t", &count));
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_count_subscribers(nullptr, "/t", &count));
  EXPECT_EQ(7u, count);
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_service_server_is_available(nullptr, nullptr, &available));
  EXPECT_TRUE(available);
  tela_names_and_types_t names = tela_get_zero_initialized_names_and_types();
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_get_topic_names_and_types(nullptr, nullptr, false, &names));
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_get_service_names_and_types(nullptr, nullptr, &names));
  EXPECT_EQ(TELA_RET_UNSUPPORTED,
    tela_get_publisher_names_and_types_by_node(nullptr, nullptr, "n", "/", false, &names));
  EXPECT_EQ(TELA_RET_UNSUPPORTED,
    tela_get_subscriber_names_and_types_by_node(nullptr, nullptr, "n", "/", false, &names));
  EXPECT_EQ(TELA_RET_UNSUPPORTED,
    tela_get_service_names_and_types_by_node(nullptr, nullptr, "n", "/", &names));
  EXPECT_EQ(TELA_RET_UNSUPPORTED,
    tela_get_client_names_and_types_by_node(nullptr, nullptr, "n", "/", &names));
  // The list is still in its zero-initialised state after all the calls that received it, so there
  // is nothing to release.
  EXPECT_EQ(nullptr, names.types);
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_get_node_names(nullptr, nullptr, nullptr));
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_get_node_names_with_enclaves(nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_get_publishers_info_by_topic(nullptr, nullptr, "/t", false, nullptr));
  EXPECT_EQ(TELA_RET_UNSUPPORTED,
    tela_get_subscriptions_info_by_topic(nullptr, nullptr, "/t", false, nullptr));
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_publisher_get_network_flow_endpoints(nullptr, nullptr, nullptr));
  EXPECT_EQ(TELA_RET_UNSUPPORTED,
    tela_subscription_get_network_flow_endpoints(nullptr, nullptr, nullptr));
}

}  // namespace
