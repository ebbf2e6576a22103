// End to end against the in-process test agent over UDP, TCP and a serial
// pseudo-terminal: entities created from binary descriptions, samples written
// best-effort, reliably and in fragments and read back through a standing
// read, a request and its reply, ping with and without a session, time
// synchronisation against an agent whose clock runs ahead, and discovery of
// the agent on a 127.0.0.1 locator.
//
// These tests run on the real clock and real sockets, so they live in their
// own test program linked with the agent library; without the agent's headers
// this file compiles to nothing.

#if __has_include(<daxwire_agent/agent.h>)

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <daxwire_agent/agent.h>
#include <marl/marl.h>

#include "daxwire_client/discovery.h"
#include "daxwire_client/entities.h"
#include "daxwire_client/ping.h"
#include "daxwire_client/read_access.h"
#include "daxwire_client/serial_transport.h"
#include "daxwire_client/session.h"
#include "daxwire_client/tcp_transport.h"
#include "daxwire_client/time.h"
#include "daxwire_client/udp_transport.h"
#include "daxwire_client/write_access.h"

namespace
{

using Bytes = std::vector<uint8_t>;

// Limit in milliseconds for a single wait, not for a whole test: next_sample and the loops in the
// request test start a new wait of this length on each turn.
constexpr int kWaitMs = 3000;
constexpr uint8_t kMode = DAX_CREATE_REUSE | DAX_CREATE_REPLACE;
constexpr uint16_t kOutHistory = 2u;   // small, so a large sample needs flushes
constexpr uint16_t kInHistory = 16u;
// One slot holds one transport message. The reliable buffers below are this size times their
// history, so a history and its buffer have to change together.
constexpr size_t kSlot = DAX_TRANSPORT_MTU;

// These ids all use the number 1; the kind is what keeps them apart.
const dax_object_id_t kParticipant = {1u, DAX_KIND_PARTICIPANT};
const dax_object_id_t kTopic = {1u, DAX_KIND_TOPIC};
const dax_object_id_t kPublisher = {1u, DAX_KIND_PUBLISHER};
const dax_object_id_t kSubscriber = {1u, DAX_KIND_SUBSCRIBER};
const dax_object_id_t kWriter = {1u, DAX_KIND_DATAWRITER};
const dax_object_id_t kReader = {1u, DAX_KIND_DATAREADER};
const dax_object_id_t kRequester = {1u, DAX_KIND_REQUESTER};
const dax_object_id_t kReplier = {1u, DAX_KIND_REPLIER};

// Fills n bytes with seed + 13 * i modulo 256, so pattern(40, 1) starts 1, 14, 27. As 13 is odd,
// the values repeat only after 256 bytes, and a fragment that is lost or out of order shows up as
// a mismatch unless the shift is a multiple of 256.
Bytes pattern(size_t n, uint8_t seed)
{
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) {
    out[i] = static_cast<uint8_t>(seed + i * 13u);
  }
  return out;
}

// Copies the payload out of the message buffer. A failed read gives an empty vector, which then
// fails the comparison with the non-empty bytes the tests expect.
Bytes read_all(marl_buffer_t * mb, size_t length)
{
  Bytes out(length);
  // A length of zero skips the read, because data() of an empty vector may be null.
  if (length != 0u && !marl_deserialize_array_uint8_t(mb, out.data(), length)) {
    return {};
  }
  return out;
}

// Collects what the callbacks receive, in order of arrival. Entry i of identities belongs to entry
// i of requests, and entry i of answered to entry i of replies, so each callback has to append to
// both of its vectors.
struct Inbox
{
  std::vector<Bytes> samples;
  std::vector<Bytes> requests;
  std::vector<SampleIdentity> identities;
  std::vector<Bytes> replies;
  std::vector<uint16_t> answered;
};

void on_topic(
  dax_session_t *, dax_object_id_t, uint16_t, dax_stream_id_t, marl_buffer_t * mb, uint16_t length,
  void * args)
{
  static_cast<Inbox *>(args)->samples.push_back(read_all(mb, length));
}

void on_request(
  dax_session_t *, dax_object_id_t, uint16_t, SampleIdentity * identity, marl_buffer_t * mb,
  uint16_t length, void * args)
{
  auto * inbox = static_cast<Inbox *>(args);
  // Stored by value, because the test hands this identity back to dax_buffer_reply after the
  // callback has returned.
  inbox->identities.push_back(*identity);
  inbox->requests.push_back(read_all(mb, length));
}

void on_reply(
  dax_session_t *, dax_object_id_t, uint16_t, uint16_t reply_id, marl_buffer_t * mb,
  uint16_t length, void * args)
{
  auto * inbox = static_cast<Inbox *>(args);
  // The id of the request this reply answers; the test compares it with the id that
  // dax_buffer_request returned.
  inbox->answered.push_back(reply_id);
  inbox->replies.push_back(read_all(mb, length));
}

// Passed to the fragmented write, which calls it when the output slots are used up. Waiting for
// confirmation frees the slots for the next fragments; false means that the confirmation did not
// come within kWaitMs.
bool flush_session(dax_session_t * session, void *)
{
  return dax_run_session_until_confirm_delivery(session, kWaitMs);
}

enum class Medium { kUdp, kTcp, kSerial };

// Supplies the last part of the test name, as in
// AllTransports/EndToEnd.PingAnswersWithAndWithoutASession/Tcp. GoogleTest accepts only letters,
// digits and underscores here, and the names must differ from each other.
std::string medium_name(const ::testing::TestParamInfo<Medium> & info)
{
  switch (info.param) {
    case Medium::kUdp: return "Udp";
    case Medium::kTcp: return "Tcp";
    case Medium::kSerial: return "Serial";
  }
  return "Unknown";
}

// Gives each test its own agent, transport and local session. SetUp stops short of
// dax_create_session, so a test can use the link before the agent knows the session. The session
// works on buffers and an inbox that are members here, so they live as long as it does.
class EndToEnd : public ::testing::TestWithParam<Medium>
{
protected:
  // The order matters: the agent must be running before open_transport asks it for its port or
  // device, and open_transport must have set comm_ before dax_init_session takes it. A failed
  // ASSERT in here keeps the test body from running.
  void SetUp() override
  {
    daxwire_agent_options_t options;
    daxwire_agent_options_init(&options);
    options.transport = GetParam() == Medium::kUdp ? DAXWIRE_AGENT_UDP :
      GetParam() == Medium::kTcp ? DAXWIRE_AGENT_TCP : DAXWIRE_AGENT_SERIAL;
    // Only the presence of the variable counts, so E2E_VERBOSE=0 turns the output on as well.
    options.verbose = getenv("E2E_VERBOSE") != nullptr;
    agent_ = daxwire_agent_create(&options);
    ASSERT_NE(agent_, nullptr);
    ASSERT_TRUE(daxwire_agent_start(agent_));
    ASSERT_TRUE(open_transport());
    dax_init_session(&session_, comm_, 0xCAFE0001u);
    dax_set_topic_callback(&session_, on_topic, &inbox_);
    dax_set_request_callback(&session_, on_request, &inbox_);
    dax_set_reply_callback(&session_, on_reply, &inbox_);
    be_out_ = dax_create_output_best_effort_stream(&session_, be_memory_, sizeof be_memory_);
    // The buffer is split into kOutHistory slots of kSlot bytes each.
    rel_out_ = dax_create_output_reliable_stream(&session_, rel_memory_, sizeof rel_memory_, kOutHistory);
    be_in_ = dax_create_input_best_effort_stream(&session_);
    rel_in_ = dax_create_input_reliable_stream(&session_, in_memory_, sizeof in_memory_, kInHistory);
  }

  // Closes the client's end first, while the agent at the other end still exists.
  void TearDown() override
  {
    switch (GetParam()) {
      case Medium::kUdp: (void)dax_close_udp_transport(&udp_); break;
      case Medium::kTcp: (void)dax_close_tcp_transport(&tcp_); break;
      case Medium::kSerial: (void)dax_close_serial_transport(&serial_); break;
    }
    daxwire_agent_destroy(agent_);
  }

  // Opens the client's end of the medium under test and points comm_ at the link inside the
  // matching transport member. Returns false if the medium cannot be opened or set up.
  bool open_transport()
  {
    const std::string port = std::to_string(daxwire_agent_port(agent_));
    switch (GetParam()) {
      case Medium::kUdp:
        comm_ = &udp_.comm;
        return dax_init_udp_transport(&udp_, DAX_IP_PROTOCOL_IPV4, "127.0.0.1", port.c_str());
      case Medium::kTcp:
        comm_ = &tcp_.comm;
        return dax_init_tcp_transport(&tcp_, DAX_IP_PROTOCOL_IPV4, "127.0.0.1", port.c_str());
      case Medium::kSerial: {
        // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
        // process.
        const int fd = open(daxwire_agent_serial_device(agent_), O_RDWR | O_NOCTTY);
        termios tio{};
        if (fd < 0 || tcgetattr(fd, &tio) != 0) {
          return false;
        }
        // Raw mode turns off echo, line buffering, and the translation of newlines and control
        // characters, which would otherwise alter the binary frames. This call changes only the
        // structure; tcsetattr applies it.
        cfmakeraw(&tio);
        if (tcsetattr(fd, TCSANOW, &tio) != 0) {
          return false;
        }
        comm_ = &serial_.comm;
        // The agent's frames come from address 0 and go to address 1.
        return dax_init_serial_transport(&serial_, fd, 0u, 1u);
      }
    }
    return false;
  }

  // Waits for the agent's status of every request; true when all are 0 or 1.
  bool confirmed(std::vector<uint16_t> requests)
  {
    // The call needs room for one status per request. The single values are not looked at
    // afterwards, only the combined result.
    std::vector<uint8_t> statuses(requests.size());
    return dax_run_session_until_all_status(
      &session_, kWaitMs, requests.data(), statuses.data(), requests.size());
  }

  // Creates parents before children in three confirmed rounds: participant and topic, then
  // publisher and subscriber, then the writer and reader that refer to them. Within a round the
  // braced list is evaluated from left to right, so the participant's request enters the stream
  // ahead of the topic's.
  void create_topic_entities()
  {
    // Zeros in the second and third places select reliable and keep-last; the final number is the
    // depth.
    const dax_endpoint_qos_t qos = {1, 0, 0, 10};
    ASSERT_TRUE(confirmed({
      dax_buffer_create_participant_bin(&session_, rel_out_, kParticipant, 0, "e2e", kMode),
      dax_buffer_create_topic_bin(
        &session_, rel_out_, kTopic, kParticipant, "zt/e2e", "std_msgs::msg::dds_::UInt8MultiArray_",
        kMode)}));
    ASSERT_TRUE(confirmed({
      dax_buffer_create_publisher_bin(&session_, rel_out_, kPublisher, kParticipant, kMode),
      dax_buffer_create_subscriber_bin(&session_, rel_out_, kSubscriber, kParticipant, kMode)}));
    ASSERT_TRUE(confirmed({
      dax_buffer_create_datawriter_bin(&session_, rel_out_, kWriter, kPublisher, kTopic, kMode, qos),
      dax_buffer_create_datareader_bin(&session_, rel_out_, kReader, kSubscriber, kTopic, kMode, qos)}));
  }

  // Waits until count samples have arrived since the start of the test, not count further ones.
  // The size is checked before running the session, because a sample may already have come in
  // while an earlier call waited for a confirmation.
  bool next_sample(size_t count)
  {
    while (inbox_.samples.size() < count) {
      if (!dax_run_session_until_data(&session_, kWaitMs)) {
        return false;
      }
    }
    return true;
  }

  daxwire_agent_t * agent_ = nullptr;
  dax_udp_transport_t udp_{};
  dax_tcp_transport_t tcp_{};
  dax_serial_transport_t serial_{};
  // Points into whichever of the three transports open_transport chose; the other two stay
  // unopened.
  dax_link_t * comm_ = nullptr;
  dax_session_t session_{};
  uint8_t be_memory_[kSlot] = {};
  uint8_t rel_memory_[kSlot * kOutHistory] = {};
  uint8_t in_memory_[kSlot * kInHistory] = {};
  dax_stream_id_t be_out_{};
  dax_stream_id_t rel_out_{};
  dax_stream_id_t be_in_{};
  dax_stream_id_t rel_in_{};
  Inbox inbox_;
};

// One session both writes and reads, so each sample travels to the agent and back. A single read
// request has to serve all three samples, and they are checked by their position in the inbox.
TEST_P(EndToEnd, SamplesWrittenEveryWayComeBackThroughAStandingRead)
{
  ASSERT_TRUE(dax_create_session(&session_));
  create_topic_entities();
  const DataDeliveryControl unlimited = {0xFFFF, 0, 0, 0};
  // The read must be confirmed before the first write; otherwise the agent could handle the sample
  // while nobody is reading yet.
  ASSERT_TRUE(confirmed({dax_buffer_request_data(&session_, rel_out_, kReader, rel_in_, &unlimited)}));

  // Best effort.
  const Bytes small = pattern(40, 1);
  ASSERT_NE(dax_buffer_topic(&session_, be_out_, kWriter, small.data(), small.size()), 0u);
  // The sample has only been buffered so far, and this sends it. A best-effort stream has no
  // confirmation to wait for, so the test waits for the sample itself.
  dax_flash_output_streams(&session_);
  ASSERT_TRUE(next_sample(1));
  EXPECT_EQ(inbox_.samples[0], small);

  // Reliable, serialized in place.
  marl_buffer_t mb;
  // Reserves exactly 8 bytes in the stream and lets mb write straight into them, so exactly one
  // uint64_t has to follow.
  ASSERT_NE(dax_prepare_output_stream(&session_, rel_out_, kWriter, &mb, 8u), 0u);
  ASSERT_TRUE(marl_serialize_uint64_t(&mb, 0x0102030405060708ull));
  ASSERT_TRUE(dax_run_session_until_confirm_delivery(&session_, kWaitMs));
  ASSERT_TRUE(next_sample(2));
  // The buffer is little-endian, so the lowest byte, 0x08, comes first.
  EXPECT_EQ(inbox_.samples[1], (Bytes{8, 7, 6, 5, 4, 3, 2, 1}));

  // Larger than every free slot together: fragments, with flushes between
  // (and small enough for the agent to pass on in the four fragments its
  // clients keep).
  const Bytes large = pattern(1800, 9);
  ASSERT_NE(dax_prepare_output_stream_fragmented(
      &session_, rel_out_, kWriter, &mb, large.size(), flush_session, nullptr), 0u);
  ASSERT_TRUE(marl_serialize_array_uint8_t(&mb, large.data(), large.size()));
  ASSERT_TRUE(dax_run_session_until_confirm_delivery(&session_, kWaitMs));
  ASSERT_TRUE(next_sample(3));
  EXPECT_EQ(inbox_.samples[2], large);

  // Cancelled: the next sample is not delivered.
  ASSERT_TRUE(confirmed({dax_buffer_cancel_data(&session_, rel_out_, kReader)}));
  // The write itself is still accepted and confirmed, so the silence that follows comes from the
  // cancelled read and not from a lost sample.
  ASSERT_NE(dax_buffer_topic(&session_, rel_out_, kWriter, small.data(), small.size()), 0u);
  ASSERT_TRUE(dax_run_session_until_confirm_delivery(&session_, kWaitMs));
  // A passing run waits this time out in full, hence the short limit.
  EXPECT_FALSE(dax_run_session_until_data(&session_, 200));
  // Also catches a sample that slipped in during the confirmation wait, which the previous check
  // would miss.
  EXPECT_EQ(inbox_.samples.size(), 3u);

  // Compared as a difference, so the check does not depend on how many objects the agent holds at
  // this point.
  const size_t objects = daxwire_agent_object_count(agent_);
  ASSERT_TRUE(confirmed({dax_buffer_delete_entity(&session_, rel_out_, kReader),
      dax_buffer_delete_entity(&session_, rel_out_, kWriter)}));
  EXPECT_EQ(daxwire_agent_object_count(agent_), objects - 2u);
  EXPECT_TRUE(dax_delete_session(&session_));
}

TEST_P(EndToEnd, EntitiesFromXmlAndReferencesAreAccepted)
{
  ASSERT_TRUE(dax_create_session(&session_));
  ASSERT_TRUE(confirmed({
    dax_buffer_create_participant_xml(&session_, rel_out_, kParticipant, 0, "<dds/>", kMode)}));
  ASSERT_TRUE(confirmed({
    dax_buffer_create_topic_ref(&session_, rel_out_, kTopic, kParticipant, "e2e_topic", kMode),
    dax_buffer_create_publisher_xml(&session_, rel_out_, kPublisher, kParticipant, "<p/>", kMode)}));
  // The participant, the topic and the publisher.
  EXPECT_EQ(daxwire_agent_object_count(agent_), 3u);
}

// The same session plays both roles: its requester asks, its replier answers, and the agent
// carries both messages between them.
TEST_P(EndToEnd, RequestReachesTheReplierAndTheReplyTheRequester)
{
  ASSERT_TRUE(dax_create_session(&session_));
  const dax_endpoint_qos_t qos = {1, 0, 0, 0};
  ASSERT_TRUE(confirmed({
    dax_buffer_create_participant_bin(&session_, rel_out_, kParticipant, 0, nullptr, kMode)}));
  ASSERT_TRUE(confirmed({
    dax_buffer_create_requester_bin(
      &session_, rel_out_, kRequester, kParticipant, "add", "AddRequest", "AddReply", "zq/add",
      "zr/add", qos, kMode),
    dax_buffer_create_replier_bin(
      &session_, rel_out_, kReplier, kParticipant, "add", "AddRequest", "AddReply", "zq/add",
      "zr/add", qos, kMode)}));
  const DataDeliveryControl unlimited = {0xFFFF, 0, 0, 0};
  // Two reads are needed: the replier's brings in requests, the requester's brings in replies.
  ASSERT_TRUE(confirmed({
    dax_buffer_request_data(&session_, rel_out_, kReplier, rel_in_, &unlimited),
    dax_buffer_request_data(&session_, rel_out_, kRequester, rel_in_, &unlimited)}));

  // Reads as the little-endian 32-bit numbers 2 and 3, and the answer below as 5. Nothing here
  // adds them up; the test only compares bytes.
  const Bytes question = {2, 0, 0, 0, 3, 0, 0, 0};
  const uint16_t request_id =
    dax_buffer_request(&session_, rel_out_, kRequester, question.data(), question.size());
  ASSERT_NE(request_id, 0u);
  ASSERT_TRUE(dax_run_session_until_confirm_delivery(&session_, kWaitMs));
  // The request may already have arrived during the confirmation wait, and then the loop is
  // skipped. A timeout ends the test through the ASSERT instead of looping on.
  while (inbox_.requests.empty()) {
    ASSERT_TRUE(dax_run_session_until_data(&session_, kWaitMs));
  }
  EXPECT_EQ(inbox_.requests[0], question);

  const Bytes answer = {5, 0, 0, 0};
  // The identity that came with the request ties the reply to it, which is how the requester later
  // sees its own request_id.
  ASSERT_NE(dax_buffer_reply(
      &session_, rel_out_, kReplier, &inbox_.identities[0], answer.data(), answer.size()), 0u);
  ASSERT_TRUE(dax_run_session_until_confirm_delivery(&session_, kWaitMs));
  while (inbox_.replies.empty()) {
    ASSERT_TRUE(dax_run_session_until_data(&session_, kWaitMs));
  }
  EXPECT_EQ(inbox_.replies[0], answer);
  EXPECT_EQ(inbox_.answered[0], request_id);
}

TEST_P(EndToEnd, PingAnswersWithAndWithoutASession)
{
  // Uses the bare link, before the agent has been told of a session.
  EXPECT_TRUE(dax_ping_agent_attempts(comm_, 1000, 3));
  ASSERT_TRUE(dax_create_session(&session_));
  const bool pinged = dax_ping_agent_session(&session_, 1000, 1);
  // The agent answered; whether it reports serving this session decides.
  EXPECT_NE(session_.on_pong_flag, DAX_NO_PONG);
  EXPECT_EQ(pinged, session_.on_pong_flag == DAX_PONG_IN_SESSION);
}

TEST_P(EndToEnd, TimeSynchronisationFindsTheAgentsClockOffset)
{
  ASSERT_TRUE(dax_create_session(&session_));
  // Five seconds is far above the 200 ms tolerance below, so a client that did not correct its
  // clock would fail.
  const int64_t ahead_ns = 5000000000LL;
  daxwire_agent_set_clock_offset(agent_, ahead_ns);
  ASSERT_TRUE(dax_sync_session(&session_, kWaitMs));
  // The offset is the local clock minus the agent's, give or take the trip.
  EXPECT_LT(std::llabs(session_.time_offset + ahead_ns), 200000000LL);
  // Agent time is local time minus the offset: with an offset near -5000 ms it lies about 5000 ms
  // after dax_millis().
  EXPECT_LT(std::llabs(dax_epoch_millis(&session_) - (dax_millis() + 5000)), 200);
}

INSTANTIATE_TEST_SUITE_P(
  AllTransports, EndToEnd, ::testing::Values(Medium::kUdp, Medium::kTcp, Medium::kSerial),
  medium_name);

// Called for an agent that answered discovery. Stores its address as "ip:port"; a locator that
// does not convert to an IP address is left out of the list.
bool found_agent(const TransportLocator * locator, void * args)
{
  auto * found = static_cast<std::vector<std::string> *>(args);
  char ip[64] = {};
  uint16_t port = 0;
  dax_ip_protocol_t protocol = DAX_IP_PROTOCOL_IPV6;
  if (dax_locator_to_ip(locator, ip, sizeof ip, &port, &protocol)) {
    found->push_back(std::string(ip) + ":" + std::to_string(port));
  }
  return true;
}

TEST(EndToEndDiscovery, AgentOnALoopbackLocatorIsFound)
{
  daxwire_agent_options_t options;
  daxwire_agent_options_init(&options);
  daxwire_agent_t * agent = daxwire_agent_create(&options);
  ASSERT_NE(agent, nullptr);
  ASSERT_TRUE(daxwire_agent_start(agent));
  TransportLocator locator{};
  ASSERT_TRUE(dax_ip_to_locator("127.0.0.1", daxwire_agent_port(agent), DAX_IP_PROTOCOL_IPV4, &locator));
  std::vector<std::string> found;
  dax_discovery_agents(3, 1000, found_agent, &found, &locator, 1);
  // Exactly one entry: several attempts must not list the same agent twice.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], "127.0.0.1:" + std::to_string(daxwire_agent_port(agent)));
  daxwire_agent_destroy(agent);
}

}  // namespace

#endif  // __has_include(<daxwire_agent/agent.h>)
