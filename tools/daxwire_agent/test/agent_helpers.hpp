// Shared set-ups of the agent's tests: entity ids and the entity trees of a
// publishing, subscribing, requesting and replying client.

#ifndef DAXWIRE_AGENT__TEST__AGENT_HELPERS_HPP_
#define DAXWIRE_AGENT__TEST__AGENT_HELPERS_HPP_

#include <gtest/gtest.h>

#include "test_client.hpp"

namespace agent_test
{

const uint16_t kParticipant = raw_id(1, DAX_KIND_PARTICIPANT);
const uint16_t kTopic = raw_id(1, DAX_KIND_TOPIC);
const uint16_t kPublisher = raw_id(1, DAX_KIND_PUBLISHER);
const uint16_t kSubscriber = raw_id(1, DAX_KIND_SUBSCRIBER);
const uint16_t kWriter = raw_id(1, DAX_KIND_DATAWRITER);
const uint16_t kReader = raw_id(1, DAX_KIND_DATAREADER);
const uint16_t kRequester = raw_id(1, DAX_KIND_REQUESTER);
const uint16_t kReplier = raw_id(1, DAX_KIND_REPLIER);

constexpr const char * kChatter = "zt/chatter";
constexpr const char * kStringType = "std_msgs::msg::dds_::String_";

inline void make_participant(TestClient & c)
{
  ASSERT_EQ(c.create_entity(kParticipant, TestClient::participant_variant()), 0);
}

inline void make_writer(TestClient & c, const char * topic = kChatter, const char * type = kStringType)
{
  make_participant(c);
  ASSERT_EQ(c.create_entity(kTopic, TestClient::topic_variant(kParticipant, topic, type)), 0);
  ASSERT_EQ(c.create_entity(kPublisher, TestClient::group_variant(DAX_KIND_PUBLISHER, kParticipant)), 0);
  ASSERT_EQ(c.create_entity(kWriter, TestClient::endpoint_variant(DAX_KIND_DATAWRITER, kPublisher, kTopic)), 0);
}

// A data reader with a standing read on `stream`; its read's request id in
// `*read`.
inline void make_reader(
  TestClient & c, uint8_t stream, uint16_t * read, const char * topic = kChatter,
  const char * type = kStringType)
{
  make_participant(c);
  ASSERT_EQ(c.create_entity(kTopic, TestClient::topic_variant(kParticipant, topic, type)), 0);
  ASSERT_EQ(c.create_entity(kSubscriber, TestClient::group_variant(DAX_KIND_SUBSCRIBER, kParticipant)), 0);
  ASSERT_EQ(c.create_entity(kReader, TestClient::endpoint_variant(DAX_KIND_DATAREADER, kSubscriber, kTopic)), 0);
  *read = c.start_reading(kReader, stream);
  ASSERT_NE(*read, 0);
}

// Starts the sessions of a publishing and a subscribing client and gives the
// first a data writer, the second a reader with a standing read on `stream`;
// the read's request id in `*read`.
inline void make_writer_and_reader(TestClient & pub, TestClient & sub, uint8_t stream, uint16_t * read)
{
  ASSERT_EQ(pub.create_session(), 0);
  ASSERT_EQ(sub.create_session(), 0);
  make_writer(pub);
  make_reader(sub, stream, read);
}

inline void make_service_end(TestClient & c, uint8_t kind, uint16_t * read, const char * service = "add")
{
  make_participant(c);
  const uint16_t raw = kind == DAX_KIND_REQUESTER ? kRequester : kReplier;
  ASSERT_EQ(c.create_entity(raw, TestClient::service_variant(kind, kParticipant, service)), 0);
  *read = c.start_reading(raw, kReliable);
  ASSERT_NE(*read, 0);
}

inline Bytes pattern(size_t size, uint8_t seed)
{
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) {
    b[i] = static_cast<uint8_t>(seed + i * 7u);
  }
  return b;
}

}  // namespace agent_test

#endif  // DAXWIRE_AGENT__TEST__AGENT_HELPERS_HPP_
