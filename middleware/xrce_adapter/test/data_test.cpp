// Samples, requests and replies through the test agent: publish and take on
// both reliabilities, fragments, request and reply, waits, expiry by the
// agent's clock, and the refusals of every data operation.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "agent_context.hpp"
#include "daxwire_client/time.h"
#include "test_types.hpp"

namespace
{

using daxwire_agent_testing::ScopedAgent;
using tela_daxwire_testing::HeaderMessage;
using tela_daxwire_testing::fake_message_type;
using tela_daxwire_testing::fake_service_type;
using tela_daxwire_testing::fake_type;
using tela_daxwire_testing::header_type;
using tela_daxwire_testing::query_type;

// Sends samples, requests and replies through the test agent on a context and node that DataTest
// opens for each test. Data leaves by an output stream and comes back into a static input buffer
// owned by the record of the subscription, service or client, where it stays until it is taken,
// replaced, expired or released. Tests run a wait before they count or read those buffers.
// SentDatagrams copies the bytes on their way out, and the shared fake_type() sets what the fake
// serialisation announces, writes and returns.
constexpr int64_t kSecond = 1000000000LL;

// Value initialisation leaves the other policies at zero. That includes the lifespan, for which
// the expiry test below expects a default of 30 s.
tela_qos_profile_t profile(
  int32_t reliability = TELA_QOS_POLICY_RELIABILITY_RELIABLE,
  int32_t history = TELA_QOS_POLICY_HISTORY_KEEP_LAST, size_t depth = 10u)
{
  tela_qos_profile_t qos{};
  qos.history = history;
  qos.depth = depth;
  qos.reliability = reliability;
  qos.durability = TELA_QOS_POLICY_DURABILITY_VOLATILE;
  return qos;
}

// Splits into whole seconds and the remaining nanoseconds: 3000 gives {3, 0}, 50 gives {0,
// 50000000} and 1500 gives {1, 500000000}.
tela_time_t ms(uint64_t milliseconds)
{
  return tela_time_t{milliseconds / 1000u, (milliseconds % 1000u) * 1000000u};
}

// Every datagram the context sends while this lives; the transport's own
// send still runs.
class SentDatagrams
{
public:
  // Saves the present send function and puts a recording one in its place. One instance may live
  // at a time: a nested one would save the recording function as the one to forward to, and that
  // function would then call itself without end.
  explicit SentDatagrams(tela_context_impl_t * impl)
  : impl_(impl)
  {
    datagrams().clear();
    forward() = impl->transport.comm.send_msg;
    // A lambda converts to a plain function pointer when it captures nothing, so the recorded
    // datagrams and the saved function are kept in static storage instead of in the object.
    impl->transport.comm.send_msg = [](void * instance, const uint8_t * b, size_t n) {
        datagrams().emplace_back(b, b + n);
        return forward()(instance, b, n);
      };
  }
  // Writes through impl_, so the object has to go before the context is shut down. The recorded
  // datagrams stay until the next constructor clears them.
  ~SentDatagrams() {impl_->transport.comm.send_msg = forward();}
  SentDatagrams(const SentDatagrams &) = delete;
  SentDatagrams & operator=(const SentDatagrams &) = delete;

  // One list shared by all instances. Tests copy it into a local vector before the capture ends
  // and check the copy.
  static std::vector<std::vector<uint8_t>> & datagrams()
  {
    static std::vector<std::vector<uint8_t>> sent;
    return sent;
  }
  // The datagrams of one stream, by the stream id in the message header.
  std::vector<std::vector<uint8_t>> on_stream(dax_stream_id_t stream) const
  {
    std::vector<std::vector<uint8_t>> selected;
    for (const auto & message : datagrams()) {
      // The length is tested first, since a datagram of fewer than two bytes has no stream id to
      // read.
      if (message.size() > 1u && message[1] == stream.raw) {
        selected.push_back(message);
      }
    }
    return selected;
  }

private:
  // Holds the transport's own function from the constructor to the destructor, which puts it back.
  static dax_send_msg_fn_t & forward()
  {
    static dax_send_msg_fn_t send = nullptr;
    return send;
  }
  tela_context_impl_t * impl_;
};

// Adds the handles and helpers that the data tests share. A null handle means that nothing is
// created under it; destroy_pair() sets its two back to null, so loops can create a new pair for
// each case. There is no TearDown here, so whatever a test leaves alive is left to the base
// fixture.
class DataTest : public tela_daxwire_testing::AgentContextTest
{
protected:
  void SetUp() override
  {
    AgentContextTest::SetUp();
    ASSERT_EQ(TELA_RET_OK, init());
    node = tela_create_node(&context, "data", "/");
    ASSERT_NE(nullptr, node);
    // fake_type() is shared by all tests, so a size or a failing result set by one would otherwise
    // carry over into the next.
    fake_type() = tela_daxwire_testing::FakeType{};
  }

  // A publisher and a subscription of one topic and profile.
  void create_pair(
    const tela_qos_profile_t & qos, const zalidl_message_type_support_t * type = header_type(),
    const char * topic = "/chatter")
  {
    const tela_publisher_options_t pub_options = tela_get_default_publisher_options();
    const tela_subscription_options_t sub_options = tela_get_default_subscription_options();
    publisher = tela_create_publisher(node, type, topic, &qos, &pub_options);
    // ASSERT macros return from the function they stand in, which is why this helper returns void
    // and hands over its results through the members.
    ASSERT_NE(nullptr, publisher);
    subscription = tela_create_subscription(node, type, topic, &qos, &sub_options);
    ASSERT_NE(nullptr, subscription);
  }
  // Skips handles that are null, so it can be called with one half of the pair missing or twice in
  // a row.
  void destroy_pair()
  {
    if (publisher != nullptr) {
      EXPECT_EQ(TELA_RET_OK, tela_destroy_publisher(node, publisher));
      publisher = nullptr;
    }
    if (subscription != nullptr) {
      EXPECT_EQ(TELA_RET_OK, tela_destroy_subscription(node, subscription));
      subscription = nullptr;
    }
  }

  // A service and a client of one service name.
  void create_service_pair(
    const tela_qos_profile_t & qos, const zalidl_service_type_support_t * type = query_type(),
    const char * name = "/query")
  {
    service = tela_create_service(node, type, name, &qos);
    ASSERT_NE(nullptr, service);
    client = tela_create_client(node, type, name, &qos);
    ASSERT_NE(nullptr, client);
  }

  // Waits on the subscription alone; the entry left says whether it is ready.
  tela_ret_t wait_subscription(const tela_time_t * timeout, bool * ready = nullptr)
  {
    // tela_wait overwrites the entries that are not ready with null, so it gets a local copy and
    // the subscription's own data pointer stays as it is.
    void * entry = subscription->data;
    tela_subscriptions_t subscriptions{1u, &entry};
    // A null timeout is passed on as it is and means a wait without limit.
    const tela_ret_t ret = tela_wait(&subscriptions, nullptr, nullptr, nullptr, nullptr, nullptr, timeout);
    if (ready != nullptr) {
      *ready = entry != nullptr;
    }
    return ret;
  }

  // Waits until the subscription holds a sample (up to 3 s).
  bool sample_arrives()
  {
    // The wait ends as soon as a sample is there, so the 3 s are spent only when none comes. The
    // sample stays buffered for the take that follows.
    const tela_time_t timeout = ms(3000u);
    return wait_subscription(&timeout) == TELA_RET_OK;
  }

  tela_node_t * node = nullptr;
  tela_publisher_t * publisher = nullptr;
  tela_subscription_t * subscription = nullptr;
  tela_service_t * service = nullptr;
  tela_client_t * client = nullptr;
};

// The length of the text decides the path: 10 bytes fit one message, 1500 go out in fragments on
// the reliable stream, and 600 are too many for a best-effort message, so that publish is expected
// to fail.
struct RoundTripCase
{
  const char * what;
  int32_t reliability;
  size_t frame_id_length;
  tela_ret_t publish_result;
};

TEST_F(DataTest, PublishedSampleIsTakenWhole)
{
  const RoundTripCase cases[] = {
    {"reliable, small", TELA_QOS_POLICY_RELIABILITY_RELIABLE, 10u, TELA_RET_OK},
    {"best effort, small", TELA_QOS_POLICY_RELIABILITY_BEST_EFFORT, 10u, TELA_RET_OK},
    {"reliable, in fragments", TELA_QOS_POLICY_RELIABILITY_RELIABLE, 1500u, TELA_RET_OK},
    {"best effort, larger than one message", TELA_QOS_POLICY_RELIABILITY_BEST_EFFORT, 600u,
      TELA_RET_ERROR},
  };
  for (const RoundTripCase & c : cases) {
    create_pair(profile(c.reliability));
    // 42 becomes the seconds of the stamp. The 7 nanoseconds expected below are not passed here,
    // so they come from HeaderMessage itself.
    const HeaderMessage sent(std::string(c.frame_id_length, 'f'), 42);
    ASSERT_EQ(c.publish_result, tela_publish(publisher, &sent.message, nullptr)) << c.what;
    if (c.publish_result == TELA_RET_OK) {
      ASSERT_TRUE(sample_arrives()) << c.what;
      HeaderMessage received = HeaderMessage::receiver();
      bool taken = false;
      EXPECT_EQ(TELA_RET_OK, tela_take(subscription, &received.message, &taken, nullptr)) << c.what;
      EXPECT_TRUE(taken) << c.what;
      EXPECT_EQ(sent.text, received.frame_id()) << c.what;
      EXPECT_EQ(42, received.message.stamp.sec) << c.what;
      EXPECT_EQ(7u, received.message.stamp.nanosec) << c.what;
    }
    // Nothing left: success with nothing taken.
    HeaderMessage again = HeaderMessage::receiver();
    // Starts as true, so that the false expected below must have been written by the take. For the
    // refused publish this also shows that no part of the sample arrived.
    bool taken = true;
    EXPECT_EQ(TELA_RET_OK, tela_take(subscription, &again.message, &taken, nullptr)) << c.what;
    EXPECT_FALSE(taken) << c.what;
    destroy_pair();
  }
}

// Counts the samples the session hands to the middleware's topic callback.
size_t g_arrivals = 0u;
// The middleware's own callback. The session takes a plain function, so the counting one finds its
// target through this global.
dax_topic_callback_t g_on_topic = nullptr;

// Counts calls, whatever the callback behind it then does with the sample, and passes all
// arguments on unchanged.
void counting_on_topic(
  dax_session_t * session, dax_object_id_t object_id, uint16_t request_id,
  dax_stream_id_t stream_id, marl_buffer_t * mb, uint16_t length, void * args)
{
  ++g_arrivals;
  g_on_topic(session, object_id, request_id, stream_id, mb, length, args);
}

// One history setting, the number of samples published with stamps 1, 2, 3 and so on, and the
// stamps that the takes should return, in order. With keep last at depth 1, sample 2 replaces 1
// and 3 replaces 2, which leaves {3}. With keep all at depth 2, samples 1 and 2 are stored and 3
// waits for a take, which gives {1, 2, 3}.
struct PolicyCase
{
  int32_t history;
  size_t depth;
  int32_t published;
  std::vector<int32_t> taken;
};

TEST_F(DataTest, SubscriptionHistoryDecidesWhichArrivedSamplesAreTaken)
{
  // Six samples against four buffers leave two without room. With six buffers or more, the cases
  // of depth 0 would no longer reach the point where a sample has to wait.
  static_assert(TELA_DAXCE_MAX_SAMPLE_BUFFERS == 4, "the table assumes four buffers");
  // Every sample is handed to the callback before the first take. Keep last
  // at its depth replaces its oldest sample; a sample that finds no room
  // below its depth, or at the depth of keep all, waits in the reliable
  // stream until a take makes room, so it is taken later, in order.
  const PolicyCase cases[] = {
    {TELA_QOS_POLICY_HISTORY_KEEP_LAST, 1u, 3, {3}},
    {TELA_QOS_POLICY_HISTORY_KEEP_ALL, 2u, 3, {1, 2, 3}},
    {TELA_QOS_POLICY_HISTORY_KEEP_LAST, 0u, 6, {1, 2, 3, 4, 5, 6}},
    {TELA_QOS_POLICY_HISTORY_KEEP_ALL, 0u, 6, {1, 2, 3, 4, 5, 6}},
  };
  // Read before counting_on_topic is installed; read afterwards, it would be the counting
  // function, which would then call itself.
  g_on_topic = context.impl->session.on_topic;
  for (const PolicyCase & c : cases) {
    const std::string what = std::to_string(c.history) + "/" + std::to_string(c.depth);
    create_pair(profile(TELA_QOS_POLICY_RELIABILITY_RELIABLE, c.history, c.depth));
    // Set back for each case, since the poll below compares it with the number published in this
    // case alone.
    g_arrivals = 0u;
    context.impl->session.on_topic = counting_on_topic;
    for (int32_t i = 1; i <= c.published; ++i) {
      const HeaderMessage sent("policy", i);
      ASSERT_EQ(TELA_RET_OK, tela_publish(publisher, &sent.message, nullptr)) << what;
    }
    ASSERT_TRUE(ScopedAgent::eventually([this, &c] {
      const tela_time_t short_wait = ms(10u);
      (void)wait_subscription(&short_wait);
      return g_arrivals >= static_cast<size_t>(c.published);
    })) << what;
    // Taken out before the first take, so samples delivered from here on go straight to the
    // middleware's callback.
    context.impl->session.on_topic = g_on_topic;
    std::vector<int32_t> taken_stamps;
    // Takes until a take finds nothing and notes the stamps in the order they come. The local flag
    // starts as true to enter the loop.
    const auto take_all = [this, &taken_stamps, &what] {
        bool taken = true;
        while (taken) {
          HeaderMessage received = HeaderMessage::receiver();
          ASSERT_EQ(TELA_RET_OK, tela_take(subscription, &received.message, &taken, nullptr)) << what;
          if (taken) {
            taken_stamps.push_back(received.message.stamp.sec);
          }
        }
      };
    // The first pass makes room, which lets samples held back in the stream come in; the loop
    // after it waits and takes in turn until the expected number is reached. The loop's own result
    // is dropped because the comparison below shows the stamps themselves if some are missing.
    take_all();
    (void)ScopedAgent::eventually([this, &c, &taken_stamps, &take_all] {
      const tela_time_t short_wait = ms(10u);
      (void)wait_subscription(&short_wait);
      take_all();
      return taken_stamps.size() >= c.taken.size();
    });
    EXPECT_EQ(c.taken, taken_stamps) << what;
    destroy_pair();
  }
}

TEST_F(DataTest, TakeWithoutTakenFlagStillConsumesAndSequenceTakeStopsWhenEmpty)
{
  create_pair(profile(TELA_QOS_POLICY_RELIABILITY_RELIABLE, TELA_QOS_POLICY_HISTORY_KEEP_ALL, 4u));
  for (int32_t i = 1; i <= 3; ++i) {
    const HeaderMessage sent("s" + std::to_string(i), i);
    ASSERT_EQ(TELA_RET_OK, tela_publish(publisher, &sent.message, nullptr));
  }
  // A wait with a zero timeout takes in what has arrived and returns, so this polls until all
  // three samples lie in buffers. The takes below can then rely on a known stock.
  ASSERT_TRUE(ScopedAgent::eventually([this] {
    const tela_time_t zero = ms(0u);
    (void)wait_subscription(&zero);
    return tela_daxce_count_static_input_buffer_for_entity(subscription->data) == 3u;
  }));
  HeaderMessage first = HeaderMessage::receiver();
  // No taken flag and no info are given. That the sample is consumed all the same shows below,
  // where the sequence begins with s2.
  EXPECT_EQ(TELA_RET_OK, tela_take_with_info(subscription, &first.message, nullptr, nullptr, nullptr));
  EXPECT_EQ("s1", first.frame_id());

  // Three places for the two samples left, so that the take has to stop by itself. The third
  // message must keep the -1 seconds it was created with.
  HeaderMessage rest[3] = {
    HeaderMessage::receiver(), HeaderMessage::receiver(), HeaderMessage::receiver()};
  // The middleware gets pointers to the C messages inside the wrappers, so the wrappers must
  // outlive the take.
  void * slots[3] = {&rest[0].message, &rest[1].message, &rest[2].message};
  tela_message_info_t infos[3] = {};
  // The sequences start with size 0 and room for 3; the take sets the size to the number it
  // filled.
  tela_message_sequence_t messages{slots, 0u, 3u, nullptr};
  tela_message_info_sequence_t info_sequence{infos, 0u, 3u, nullptr};
  // A value that no correct take could return here, so a count left unwritten would show.
  size_t taken = 99u;
  EXPECT_EQ(TELA_RET_OK,
    tela_take_sequence(subscription, 3u, &messages, &info_sequence, &taken, nullptr));
  EXPECT_EQ(2u, taken);
  EXPECT_EQ(2u, messages.size);
  EXPECT_EQ(2u, info_sequence.size);
  EXPECT_EQ("s2", rest[0].frame_id());
  EXPECT_EQ("s3", rest[1].frame_id());
  EXPECT_EQ(-1, rest[2].message.stamp.sec);
}

TEST_F(DataTest, RequestIsAnsweredAndTheReplyMatchedByItsSequenceNumber)
{
  const tela_qos_profile_t qos = profile();
  create_service_pair(qos);

  zalidl_test_interfaces__srv__Query_Request request{};
  request.structure_needs_at_least_one_member = 5u;
  int64_t sequence = 0;
  ASSERT_EQ(TELA_RET_OK, tela_send_request(client, &request, &sequence));
  // Zero is what a request that could not be written leaves, as a later test checks, so a sent one
  // must have another number.
  EXPECT_NE(0, sequence);

  // The entry is a copy, because the wait would replace it with null if no request came.
  void * service_entry = service->data;
  tela_services_t services{1u, &service_entry};
  const tela_time_t timeout = ms(3000u);
  ASSERT_EQ(TELA_RET_OK, tela_wait(nullptr, nullptr, &services, nullptr, nullptr, nullptr, &timeout));
  EXPECT_EQ(service->data, service_entry);
  tela_service_info_t request_header{};
  zalidl_test_interfaces__srv__Query_Request received_request{};
  bool taken = false;
  ASSERT_EQ(TELA_RET_OK, tela_take_request(service, &request_header, &received_request, &taken));
  ASSERT_TRUE(taken);
  EXPECT_EQ(5u, received_request.structure_needs_at_least_one_member);

  // Not zeroed by its declaration, so __init has to run before a member is used. It and the
  // sequence and text calls below allocate memory, which the __fini calls give back.
  zalidl_test_interfaces__srv__Query_Response response;
  ASSERT_TRUE(zalidl_test_interfaces__srv__Query_Response__init(&response));
  response.found = true;
  ASSERT_TRUE(zalidl_test_interfaces__msg__Leaf__Sequence__init(&response.leaves, 1u));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&response.leaves.data[0].name, "leaf"));
  response.leaves.data[0].tag = 7u;
  // The id from the request's header goes back with the reply; it is what lets the client tell
  // which request was answered.
  ASSERT_EQ(TELA_RET_OK, tela_send_response(service, &request_header.request_id, &response));

  void * client_entry = client->data;
  tela_clients_t clients{1u, &client_entry};
  ASSERT_EQ(TELA_RET_OK, tela_wait(nullptr, nullptr, nullptr, &clients, nullptr, nullptr, &timeout));
  EXPECT_EQ(client->data, client_entry);
  zalidl_test_interfaces__srv__Query_Response reply;
  ASSERT_TRUE(zalidl_test_interfaces__srv__Query_Response__init(&reply));
  // The reply gets one leaf and a name of eight characters before the take, so there is already
  // memory for "leaf" and its terminator. The different starting text also shows that the take
  // wrote the name.
  ASSERT_TRUE(zalidl_test_interfaces__msg__Leaf__Sequence__init(&reply.leaves, 1u));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&reply.leaves.data[0].name, "........"));
  tela_service_info_t reply_header{};
  ASSERT_EQ(TELA_RET_OK, tela_take_response(client, &reply_header, &reply, &taken));
  EXPECT_TRUE(taken);
  EXPECT_EQ(sequence, reply_header.request_id.sequence_number);
  // Compares the leaf and its name as well as the flag, so it must come before the two __fini
  // calls.
  EXPECT_TRUE(zalidl_test_interfaces__srv__Query_Response__are_equal(&response, &reply));
  zalidl_test_interfaces__srv__Query_Response__fini(&response);
  zalidl_test_interfaces__srv__Query_Response__fini(&reply);

  // Nothing left on either side.
  EXPECT_EQ(TELA_RET_OK, tela_take_request(service, &request_header, &received_request, &taken));
  EXPECT_FALSE(taken);
}

TEST_F(DataTest, ReplyCarriesTheIdentityOfTheRequestAheadOfTheResponse)
{
  const tela_qos_profile_t qos = profile(TELA_QOS_POLICY_RELIABILITY_BEST_EFFORT);
  service = tela_create_service(node, fake_service_type(), "/blob", &qos);
  ASSERT_NE(nullptr, service);
  tela_request_id_t id{};
  // In memory the identity holds the kind (3), the entity key (10, 11, 12) and then the twelve
  // bytes of the prefix. On the wire the prefix comes first, then the key, then the kind, so the
  // leading 3 ends up as the sixteenth byte. Distinct values within each part show any wrong
  // order.
  const int8_t guid[16] = {3, 10, 11, 12, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  std::memcpy(id.writer_guid, guid, sizeof(guid));
  // As 64 bits this is 0xFFFFFFFF00000005: the high half is all ones and the low half is 5.
  // Swapped halves or a lost sign would therefore change the bytes expected below.
  id.sequence_number = -(int64_t{1} << 32) + 5;
  // The response itself is four bytes of 0xEE, easy to tell from the identity ahead of it.
  fake_type().size = 4u;
  fake_type().written = 4u;
  fake_type().fill = 0xEEu;
  int response = 0;
  std::vector<std::vector<uint8_t>> sent;
  {
    const SentDatagrams capture(context.impl);
    ASSERT_EQ(TELA_RET_OK, tela_send_response(service, &id, &response));
    // The reply went out on the best-effort stream.
    sent = capture.on_stream(context.impl->best_effort_output);
  }
  ASSERT_EQ(1u, sent.size());
  // Session header (4), WRITE_DATA subheader (4), request record (4), then
  // the identity: prefix, entity key and kind, sequence number high and low.
  const std::vector<uint8_t> expected{
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0x0A, 0x0B, 0x0C, 0x03,
    0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0x00, 0x00, 0x00, 0xEE, 0xEE, 0xEE, 0xEE};
  // 12 bytes of headers, 24 of identity and 4 of payload make 40.
  ASSERT_EQ(12u + expected.size(), sent[0].size());
  EXPECT_EQ(expected, std::vector<uint8_t>(sent[0].begin() + 12, sent[0].end()));
}

// A size callback that changes nothing. Its mere presence makes the publish reserve the announced
// size, which the test of unwritten bytes relies on.
void keep_length(uint32_t *) {}

TEST_F(DataTest, SampleThatFitsOneMessageGoesOutWithTheLengthItWrote)
{
  // No size pass: the WRITE_DATA is as long as what the serialisation wrote,
  // whatever the size function would have said.
  create_pair(profile(TELA_QOS_POLICY_RELIABILITY_BEST_EFFORT), fake_message_type(), "/blob");
  // The announced size and the written length differ on purpose of the test: 40 would show up as a
  // longer datagram, 6 is what must go out.
  fake_type().size = 40u;
  fake_type().written = 6u;
  fake_type().fill = 0xBBu;
  // Set back to zero so that the count covers this publish alone.
  fake_type().size_calls = 0;
  int message = 0;
  std::vector<std::vector<uint8_t>> sent;
  {
    const SentDatagrams capture(context.impl);
    ASSERT_EQ(TELA_RET_OK, tela_publish(publisher, &message, nullptr));
    sent = SentDatagrams::datagrams();
  }
  EXPECT_EQ(0, fake_type().size_calls);
  ASSERT_EQ(1u, sent.size());
  // Session header (4), WRITE_DATA subheader (4) with the length 10, request
  // record (4), the 6 bytes and the submessage's 2 bytes of padding as zeros.
  ASSERT_EQ(12u + 8u, sent[0].size());
  // The length stands low byte first in bytes 6 and 7 of the datagram: 0x0A and 0x00 give 10, the
  // record of 4 and the sample of 6. The padding is not part of it.
  EXPECT_EQ(10u, sent[0][6] | (sent[0][7] << 8));
  const std::vector<uint8_t> expected{0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0x00, 0x00};
  EXPECT_EQ(expected, std::vector<uint8_t>(sent[0].begin() + 12, sent[0].end()));

  // A sample larger than one message is sized and goes in fragments.
  destroy_pair();
  // The pair is made anew as reliable, because a best-effort publish of more than one message
  // fails.
  create_pair(profile(TELA_QOS_POLICY_RELIABILITY_RELIABLE), fake_message_type(), "/blob");
  fake_type().size = 1500u;
  fake_type().written = 1500u;
  ASSERT_EQ(TELA_RET_OK, tela_publish(publisher, &message, nullptr));
  // Still counted from the zero set above, so the small sample cost no size call and the large one
  // cost exactly one.
  EXPECT_EQ(1, fake_type().size_calls);
  ASSERT_TRUE(sample_arrives());
  // Looks the payload up by its owner, the subscription's record, and reads it in place; nothing
  // is taken.
  const tela_daxce_static_input_buffer_t * buffer =
    tela_daxce_find_static_input_buffer_by_owner(subscription->data);
  ASSERT_NE(nullptr, buffer);
  EXPECT_EQ(1500u, buffer->length);
}

TEST_F(DataTest, PublishGoesByTheTextNotByAStaleSizeField)
{
  // The serializer writes a text up to its NUL whatever its size field says;
  // a size pass that believed the field reserved too little for it.
  create_pair(profile());
  HeaderMessage sent("abcdef");
  // The text and its NUL stay in memory; only the field that gives its length is made wrong.
  sent.message.frame_id.size = 0u;
  ASSERT_EQ(TELA_RET_OK, tela_publish(publisher, &sent.message, nullptr));
  ASSERT_TRUE(sample_arrives());
  const tela_daxce_static_input_buffer_t * buffer =
    tela_daxce_find_static_input_buffer_by_owner(subscription->data);
  ASSERT_NE(nullptr, buffer);
  // The stamp takes 8 bytes, the length prefix 4 and the text with its NUL 7, so 19 in all. Going
  // by the field would have left out the six characters.
  EXPECT_EQ(8u + 4u + 7u, buffer->length);
  // The publish also puts the caller's size field right, from 0 to 6, so the message is not left
  // exactly as it was passed in.
  EXPECT_EQ(6u, sent.message.frame_id.size);
}

TEST_F(DataTest, BytesASerialisationLeavesUnwrittenGoOutAsZeros)
{
  // Best effort: the bytes are read back from the datagram; reliable and in
  // fragments: from the sample the agent delivers back. A sample that fits
  // one message is reserved at its announced size only with a size callback
  // (without one it takes the length it wrote).
  create_pair(profile(TELA_QOS_POLICY_RELIABILITY_BEST_EFFORT), fake_message_type(), "/blob");
  // The second callback is null: the size is announced, but nothing is written after the message.
  tela_pixo_set_continous_serialization_callbacks(publisher, keep_length, nullptr);
  fake_type().size = 40u;
  fake_type().written = 40u;
  int message = 0;
  ASSERT_EQ(TELA_RET_OK, tela_publish(publisher, &message, nullptr));
  // The announced size stays at 40 while 4 bytes are written, so the other 36 have to be filled by
  // the middleware.
  fake_type().written = 4u;
  fake_type().fill = 0xBBu;
  std::vector<std::vector<uint8_t>> sent;
  {
    const SentDatagrams capture(context.impl);
    ASSERT_EQ(TELA_RET_OK, tela_publish(publisher, &message, nullptr));
    sent = SentDatagrams::datagrams();
  }
  ASSERT_EQ(1u, sent.size());
  // 12 bytes of headers and the 40 announced bytes.
  ASSERT_EQ(52u, sent[0].size());
  std::vector<uint8_t> expected(40u, 0u);
  std::fill(expected.begin(), expected.begin() + 4, 0xBBu);
  EXPECT_EQ(expected, std::vector<uint8_t>(sent[0].begin() + 12, sent[0].end()));
  destroy_pair();

  create_pair(profile(TELA_QOS_POLICY_RELIABILITY_RELIABLE), fake_message_type(), "/blob");
  tela_pixo_set_continous_serialization_callbacks(publisher, keep_length, nullptr);
  fake_type().size = 1500u;
  fake_type().written = 1500u;
  // A mark for the first large sample. If its bytes were still in the stream's memory and went out
  // again, they would show as 0xAA among the expected zeros.
  fake_type().fill = 0xAAu;
  ASSERT_EQ(TELA_RET_OK, tela_publish(publisher, &message, nullptr));
  ASSERT_TRUE(sample_arrives());
  // Frees the first sample without a take, so that the wait and the look-up below can find only
  // the second one.
  tela_daxce_release_static_input_buffers_of(subscription->data);
  fake_type().written = 10u;
  fake_type().fill = 0xCCu;
  ASSERT_EQ(TELA_RET_OK, tela_publish(publisher, &message, nullptr));
  ASSERT_TRUE(sample_arrives());
  const tela_daxce_static_input_buffer_t * buffer =
    tela_daxce_find_static_input_buffer_by_owner(subscription->data);
  ASSERT_NE(nullptr, buffer);
  ASSERT_EQ(1500u, buffer->length);
  // Ten written bytes, then 1490 zeros across all the fragments.
  std::vector<uint8_t> expected_fragmented(1500u, 0u);
  std::fill(expected_fragmented.begin(), expected_fragmented.begin() + 10, 0xCCu);
  EXPECT_EQ(expected_fragmented, std::vector<uint8_t>(buffer->buffer, buffer->buffer + 1500));
}

// Wraps a request or a reply as a call without arguments, so that both go through the same loop.
struct SendCase
{
  const char * what;
  std::function<tela_ret_t()> send;
  size_t identity_size;  // bytes ahead of the payload
};

TEST_F(DataTest, BytesARequestOrReplySerialisationLeavesUnwrittenGoOutAsZeros)
{
  const tela_qos_profile_t qos = profile(TELA_QOS_POLICY_RELIABILITY_BEST_EFFORT);
  create_service_pair(qos, fake_service_type(), "/blob");
  int message = 0;
  int64_t sequence = 0;
  tela_request_id_t id{};
  // The lambdas capture by reference, so they use the message, sequence and id declared above,
  // which live as long as the table. A request carries no identity ahead of its payload here, a
  // reply carries 24 bytes.
  const SendCase cases[] = {
    {"request", [&] {return tela_send_request(client, &message, &sequence);}, 0u},
    {"reply", [&] {return tela_send_response(service, &id, &message);}, 24u},
  };
  for (const SendCase & c : cases) {
    // A full message first leaves its bytes in the stream's memory.
    fake_type().size = 8u;
    fake_type().written = 8u;
    fake_type().fill = 0xEEu;
    ASSERT_EQ(TELA_RET_OK, c.send()) << c.what;
    // The size stays at 8, so 6 bytes are left unwritten where the first message had 0xEE.
    fake_type().written = 2u;
    fake_type().fill = 0xBBu;
    std::vector<std::vector<uint8_t>> sent;
    {
      const SentDatagrams capture(context.impl);
      ASSERT_EQ(TELA_RET_OK, c.send()) << c.what;
      sent = capture.on_stream(context.impl->best_effort_output);
    }
    ASSERT_EQ(1u, sent.size()) << c.what;
    // Session header (4), WRITE_DATA subheader (4), request record (4).
    const size_t start = 12u + c.identity_size;
    // The 8 payload bytes follow at 12 for the request and at 36 for the reply, which makes
    // datagrams of 20 and 44 bytes.
    ASSERT_EQ(start + 8u, sent[0].size()) << c.what;
    const std::vector<uint8_t> expected{0xBB, 0xBB, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(expected, std::vector<uint8_t>(sent[0].begin() + start, sent[0].end())) << c.what;
  }
}

TEST_F(DataTest, FailedSerialisationFailsPublishRequestAndReply)
{
  const tela_qos_profile_t qos = profile();
  create_pair(qos, fake_message_type(), "/blob");
  create_service_pair(qos, fake_service_type(), "/blob_service");
  // From here the fake serialisation reports failure, for the message as well as for the request
  // and the reply.
  fake_type().result = false;
  int message = 0;
  int64_t sequence = 0;
  tela_request_id_t id{};
  EXPECT_EQ(TELA_RET_ERROR, tela_publish(publisher, &message, nullptr));
  EXPECT_EQ(TELA_RET_ERROR, tela_send_request(client, &message, &sequence));
  // The request has its number although it failed in the serialisation. That differs from a
  // request for which no room could be reserved, which leaves 0.
  EXPECT_NE(0, sequence);
  EXPECT_EQ(TELA_RET_ERROR, tela_send_response(service, &id, &message));
  // The same entities are used again, which shows that a failed serialisation does not block the
  // streams for what comes after it.
  fake_type().result = true;
  EXPECT_EQ(TELA_RET_OK, tela_publish(publisher, &message, nullptr));
  EXPECT_EQ(TELA_RET_OK, tela_send_request(client, &message, &sequence));
}

// An announced size that the stream of the given reliability cannot take.
struct UnwritableCase
{
  const char * what;
  int32_t reliability;
  uint32_t size;
};

TEST_F(DataTest, RequestAndReplyThatCannotBeWrittenFailAndSendNothing)
{
  // The second size equals the whole memory of the reliable stream, which leaves no room for
  // headers. The third is the largest 32-bit value: adding a record of 4 to it in 32 bits would
  // wrap round to 3, and such a size must not pass as a small one.
  const UnwritableCase cases[] = {
    {"best effort, larger than one message", TELA_QOS_POLICY_RELIABILITY_BEST_EFFORT, 600u},
    {"reliable, larger than every slot", TELA_QOS_POLICY_RELIABILITY_RELIABLE,
      TELA_DAXCE_RELIABLE_STREAM_BUFFER_SIZE},
    {"a size that saturated", TELA_QOS_POLICY_RELIABILITY_RELIABLE, UINT32_MAX},
  };
  for (const UnwritableCase & c : cases) {
    create_service_pair(profile(c.reliability), fake_service_type(), "/unwritable");
    fake_type().size = c.size;
    fake_type().written = c.size;
    int message = 0;
    // Not zero, so the 0 expected below must have been written by the refused call.
    int64_t sequence = 7;
    tela_request_id_t id{};
    {
      // The capture covers both refused calls, and both streams are looked at, so a message sent
      // on the wrong stream would be seen too.
      const SentDatagrams capture(context.impl);
      EXPECT_EQ(TELA_RET_ERROR, tela_send_request(client, &message, &sequence)) << c.what;
      EXPECT_EQ(0, sequence) << c.what;
      EXPECT_EQ(TELA_RET_ERROR, tela_send_response(service, &id, &message)) << c.what;
      EXPECT_TRUE(capture.on_stream(context.impl->best_effort_output).empty()) << c.what;
      EXPECT_TRUE(capture.on_stream(context.impl->reliable_output).empty()) << c.what;
    }
    // The streams are as they were: what fits goes.
    fake_type() = tela_daxwire_testing::FakeType{};
    EXPECT_EQ(TELA_RET_OK, tela_send_request(client, &message, &sequence)) << c.what;
    EXPECT_EQ(TELA_RET_OK, tela_send_response(service, &id, &message)) << c.what;
    // destroy_pair() does not cover services and clients, so they are destroyed here, and the next
    // case can create its own under the same name.
    EXPECT_EQ(TELA_RET_OK, tela_destroy_client(node, client));
    EXPECT_EQ(TELA_RET_OK, tela_destroy_service(node, service));
    client = nullptr;
    service = nullptr;
  }
}

TEST_F(DataTest, ReliablePublishFailsWhenTheAgentDoesNotConfirmAndBestEffortDoesNot)
{
  create_pair(profile());
  // Kept short because the publish below waits for a confirmation that does not come, and it is
  // this timeout that ends the wait.
  ASSERT_EQ(TELA_RET_OK, tela_pixo_set_publisher_session_timeout(publisher, 100));
  EXPECT_EQ(100, static_cast<tela_daxce_publisher_t *>(publisher->data)->session_timeout);
  daxwire_agent_faults_t faults;
  daxwire_agent_faults_init(&faults);
  // Set after the pair is created, since creating entities on the reliable stream needs the
  // agent's answers.
  faults.silent = true;
  agent().set_faults(faults);
  const HeaderMessage sent("x");
  EXPECT_EQ(TELA_RET_ERROR, tela_publish(publisher, &sent.message, nullptr));
  // The agent is still silent, so the deletion cannot be confirmed either. The shorter timeout
  // keeps the wait brief, and the result is dropped.
  context.impl->destroy_timeout = 100;
  (void)tela_destroy_publisher(node, publisher);
  publisher = nullptr;

  const tela_qos_profile_t best_effort = profile(TELA_QOS_POLICY_RELIABILITY_BEST_EFFORT);
  // Creation now goes out on the best-effort stream and waits for no answer; with the default
  // settings the silent agent would make it fail.
  context.impl->creation_timeout = 0;
  context.impl->creation_stream = &context.impl->best_effort_output;
  const tela_publisher_options_t options = tela_get_default_publisher_options();
  publisher = tela_create_publisher(node, header_type(), "/fast", &best_effort, &options);
  ASSERT_NE(nullptr, publisher);
  // Succeeds with the agent silent, because a best-effort publish does not wait for a
  // confirmation.
  EXPECT_EQ(TELA_RET_OK, tela_publish(publisher, &sent.message, nullptr));
  // The agent answers again from here, so what follows the test is not held up by timeouts.
  agent().clear_faults();
}

// How far the agent's clock moves once the sample is buffered, the lifespan in the profile (zero
// stands for the default) and whether a take should still return the sample.
struct ExpiryCase
{
  const char * what;
  int64_t agent_ahead_ns;
  tela_time_t lifespan;
  bool kept;
};

TEST_F(DataTest, AgentClockAfterSynchronisationExpiresBufferedSamples)
{
  const ExpiryCase cases[] = {
    {"40 s ahead: older than the default 30 s", 40 * kSecond, {0u, 0u}, false},
    {"2 s ahead: within the default 30 s", 2 * kSecond, {0u, 0u}, true},
    {"2 s ahead: older than a 1 s lifespan", 2 * kSecond, {1u, 0u}, false},
    {"40 s behind: stamped in the future", -40 * kSecond, {0u, 0u}, false},
  };
  for (const ExpiryCase & c : cases) {
    // Each sample is stamped with the agent's time as it is then known.
    agent().set_clock_offset(0);
    // Must come before the publish: the sample's stamp is made from the offset learned here.
    ASSERT_EQ(TELA_RET_OK, tela_pixo_sync_session(1000)) << c.what;
    tela_qos_profile_t qos = profile();
    qos.lifespan = c.lifespan;
    create_pair(qos);
    const HeaderMessage sent("expiring");
    ASSERT_EQ(TELA_RET_OK, tela_publish(publisher, &sent.message, nullptr));
    ASSERT_TRUE(sample_arrives()) << c.what;
    // Moving the clock and synchronising again ages the buffered sample without any real delay.
    // Stamped at T, it is seen at T + 40 s in the first case, beyond the default of 30 s, and at T
    // + 2 s in the second. In the last case the time is T - 40 s, so the stamp lies in the future
    // and the sample is dropped too.
    agent().set_clock_offset(c.agent_ahead_ns);
    ASSERT_EQ(TELA_RET_OK, tela_pixo_sync_session(1000)) << c.what;
    HeaderMessage received = HeaderMessage::receiver();
    bool taken = false;
    // An expired sample is no error: the take succeeds and reports that nothing was taken.
    EXPECT_EQ(TELA_RET_OK, tela_take(subscription, &received.message, &taken, nullptr)) << c.what;
    EXPECT_EQ(c.kept, taken) << c.what;
    destroy_pair();
  }
}

TEST_F(DataTest, TimeSynchronisationMovesTheEpochByTheAgentsOffset)
{
  // Before the first synchronisation the epoch is the local clock, so its value must lie between
  // the two readings taken around it.
  EXPECT_FALSE(tela_pixo_epoch_synchronized());
  const int64_t before = dax_nanos();
  const int64_t epoch = tela_pixo_epoch_nanos();
  EXPECT_GE(epoch, before);
  EXPECT_LE(epoch, dax_nanos());

  agent().set_clock_offset(3600 * kSecond);
  ASSERT_EQ(TELA_RET_OK, tela_pixo_sync_session(1000));
  EXPECT_TRUE(tela_pixo_epoch_synchronized());
  // The agent is 3600 s ahead. One second either way allows for the time that the exchange and the
  // two clock readings take.
  const int64_t ahead = tela_pixo_epoch_nanos() - dax_nanos();
  EXPECT_GT(ahead, 3599 * kSecond);
  EXPECT_LT(ahead, 3601 * kSecond);
  const int64_t ahead_ms = tela_pixo_epoch_millis() - dax_millis();
  EXPECT_GT(ahead_ms, 3599 * 1000);
  EXPECT_LT(ahead_ms, 3601 * 1000);

  // An agent that does not answer leaves the offset as it was.
  const int64_t offset = context.impl->session.time_offset;
  daxwire_agent_faults_t faults;
  daxwire_agent_faults_init(&faults);
  faults.silent = true;
  agent().set_faults(faults);
  // The timeout runs out without an answer. The stored offset is compared directly, since clock
  // readings would differ anyway.
  EXPECT_EQ(TELA_RET_ERROR, tela_pixo_sync_session(50));
  EXPECT_EQ(offset, context.impl->session.time_offset);
  agent().clear_faults();
}

TEST_F(DataTest, WaitReportsGuardConditionsAtOnceAndOnlyOnce)
{
  // All arrays null: ready at once.
  EXPECT_EQ(TELA_RET_OK, tela_wait(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));

  tela_guard_condition_t * guard = tela_create_guard_condition(&context);
  ASSERT_NE(nullptr, guard);
  EXPECT_STREQ(tela_get_implementation_identifier(), guard->implementation_identifier);
  EXPECT_EQ(&context, guard->context);
  const tela_guard_condition_t * graph = tela_node_get_graph_guard_condition(node);
  // The wait gets the data pointers, not the handles, and sets those that are not ready to null.
  void * entries[2] = {guard->data, graph->data};
  tela_guard_conditions_t guards{2u, entries};
  // Guard conditions only: nothing is waited for, even without a limit.
  EXPECT_EQ(TELA_RET_TIMEOUT, tela_wait(nullptr, &guards, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(nullptr, entries[0]);

  ASSERT_EQ(TELA_RET_OK, tela_trigger_guard_condition(guard));
  // The wait before wrote null here, so the guard has to be entered again before it can be
  // reported.
  entries[0] = guard->data;
  EXPECT_EQ(TELA_RET_OK, tela_wait(nullptr, &guards, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(guard->data, entries[0]);
  EXPECT_EQ(nullptr, entries[1]);  // the graph guard condition is never ready
  // The last wait reported the guard as ready and so left its entry in place. The timeout
  // therefore shows that the trigger was used up, not that the entry was missing.
  EXPECT_EQ(TELA_RET_TIMEOUT, tela_wait(nullptr, &guards, nullptr, nullptr, nullptr, nullptr, nullptr));

  // A triggered guard condition ends an unlimited wait on a silent
  // subscription at once.
  create_pair(profile());
  // Triggered before the wait begins: the trigger is remembered until a wait reports it.
  ASSERT_EQ(TELA_RET_OK, tela_trigger_guard_condition(guard));
  entries[0] = guard->data;
  void * sub_entry = subscription->data;
  tela_subscriptions_t subscriptions{1u, &sub_entry};
  EXPECT_EQ(TELA_RET_OK,
    tela_wait(&subscriptions, &guards, nullptr, nullptr, nullptr, nullptr, nullptr));
  // No sample was published, so the subscription's entry is cleared although the wait as a whole
  // succeeds.
  EXPECT_EQ(nullptr, sub_entry);
  EXPECT_EQ(guard->data, entries[0]);

  // The graph guard condition has a null data pointer, as the context test checks, so there is
  // nothing to trigger.
  EXPECT_EQ(TELA_RET_ERROR, tela_trigger_guard_condition(graph));
  EXPECT_EQ(TELA_RET_ERROR, tela_trigger_guard_condition(nullptr));
  EXPECT_EQ(TELA_RET_OK, tela_destroy_guard_condition(guard));
  // Once destroyed, the guard is refused by a second destroy and by a trigger alike.
  EXPECT_EQ(TELA_RET_ERROR, tela_destroy_guard_condition(guard));
  EXPECT_EQ(TELA_RET_ERROR, tela_trigger_guard_condition(guard));
}

TEST_F(DataTest, WaitOnSilenceTimesOutAndOnBufferedDataReturnsAtOnce)
{
  create_pair(profile());
  // Starts as true, so that the wait has to clear it by way of the entry.
  bool ready = true;
  const tela_time_t short_timeout = ms(50u);
  EXPECT_EQ(TELA_RET_TIMEOUT, wait_subscription(&short_timeout, &ready));
  EXPECT_FALSE(ready);

  // An unlimited wait returns when the sample arrives.
  const HeaderMessage sent("wake");
  ASSERT_EQ(TELA_RET_OK, tela_publish(publisher, &sent.message, nullptr));
  // A null timeout has no limit, so this returns only because the sample comes in. The sample is
  // not taken, which leaves it buffered for the next wait.
  EXPECT_EQ(TELA_RET_OK, wait_subscription(nullptr, &ready));
  EXPECT_TRUE(ready);
  // Already buffered: reported at once, also without a limit.
  const tela_time_t infinite = TELA_DURATION_INFINITE;
  EXPECT_EQ(TELA_RET_OK, wait_subscription(&infinite, &ready));
  EXPECT_TRUE(ready);
}

TEST_F(DataTest, WaitSetsComeFromTheirPool)
{
  std::vector<tela_wait_set_t *> sets;
  // Uses up the pool exactly, whatever its configured size, so the next creation must fail with
  // null.
  for (int i = 0; i < TELA_DAXCE_MAX_WAIT_SETS; ++i) {
    sets.push_back(tela_create_wait_set(&context, 4u));
    ASSERT_NE(nullptr, sets.back());
  }
  EXPECT_EQ(nullptr, tela_create_wait_set(&context, 4u));
  for (tela_wait_set_t * set : sets) {
    EXPECT_EQ(TELA_RET_OK, tela_destroy_wait_set(set));
  }
  // The set has gone back to its pool already, so destroying it again is an error, as it is for
  // null.
  EXPECT_EQ(TELA_RET_ERROR, tela_destroy_wait_set(sets[0]));
  EXPECT_EQ(TELA_RET_ERROR, tela_destroy_wait_set(nullptr));
}

TEST_F(DataTest, DestroyedSubscriptionsSamplesNeverReachItsSuccessor)
{
  create_pair(profile());
  const HeaderMessage sent("stale");
  ASSERT_EQ(TELA_RET_OK, tela_publish(publisher, &sent.message, nullptr));
  ASSERT_TRUE(sample_arrives());
  // Buffers name their owner by the address of its record. As the next subscription gets the same
  // record, a sample left behind would look like its own.
  void * record = subscription->data;
  ASSERT_EQ(TELA_RET_OK, tela_destroy_subscription(node, subscription));
  const tela_qos_profile_t qos = profile();
  const tela_subscription_options_t options = tela_get_default_subscription_options();
  subscription = tela_create_subscription(node, header_type(), "/chatter", &qos, &options);
  ASSERT_NE(nullptr, subscription);
  ASSERT_EQ(record, subscription->data);  // the same pooled record
  HeaderMessage received = HeaderMessage::receiver();
  bool taken = true;
  // No wait comes first, so the take sees just what was buffered under this record.
  EXPECT_EQ(TELA_RET_OK, tela_take(subscription, &received.message, &taken, nullptr));
  EXPECT_FALSE(taken);
}

TEST_F(DataTest, DestroyedServiceAndClientLeaveNoPayloadToTheirSuccessors)
{
  const tela_qos_profile_t qos =
    profile(TELA_QOS_POLICY_RELIABILITY_RELIABLE, TELA_QOS_POLICY_HISTORY_KEEP_ALL, 4u);
  create_service_pair(qos);
  void * service_entry = nullptr;
  void * client_entry = nullptr;
  tela_services_t services{1u, &service_entry};
  tela_clients_t clients{1u, &client_entry};
  const tela_time_t short_wait = ms(10u);

  // Two requests reach the service; one is answered, so that the client
  // holds a reply and the service the other request.
  zalidl_test_interfaces__srv__Query_Request request{};
  int64_t sequence = 0;
  // Two requests, so that one can be answered while the other stays unread until the service is
  // destroyed.
  ASSERT_EQ(TELA_RET_OK, tela_send_request(client, &request, &sequence));
  ASSERT_EQ(TELA_RET_OK, tela_send_request(client, &request, &sequence));
  ASSERT_TRUE(ScopedAgent::eventually([&] {
    // Entered again in each round, because a wait that finds no request sets the entry to null.
    service_entry = service->data;
    (void)tela_wait(nullptr, nullptr, &services, nullptr, nullptr, nullptr, &short_wait);
    return tela_daxce_count_static_input_buffer_for_entity(service->data) == 2u;
  }));
  tela_service_info_t header{};
  bool taken = false;
  ASSERT_EQ(TELA_RET_OK, tela_take_request(service, &header, &request, &taken));
  ASSERT_TRUE(taken);
  zalidl_test_interfaces__srv__Query_Response response{};
  ASSERT_TRUE(zalidl_test_interfaces__srv__Query_Response__init(&response));
  ASSERT_EQ(TELA_RET_OK, tela_send_response(service, &header.request_id, &response));
  ASSERT_TRUE(ScopedAgent::eventually([&] {
    // Set anew for each wait for the same reason as the service's entry above.
    client_entry = client->data;
    (void)tela_wait(nullptr, nullptr, nullptr, &clients, nullptr, nullptr, &short_wait);
    return tela_daxce_count_static_input_buffer_for_entity(client->data) == 1u;
  }));
  // States the starting point of the test: one request and one reply are still unread when their
  // owners go.
  ASSERT_EQ(1u, tela_daxce_count_static_input_buffer_for_entity(service->data));

  // Kept to compare with the new records. The handles themselves must not be read once they are
  // destroyed.
  void * const service_record = service->data;
  void * const client_record = client->data;
  ASSERT_EQ(TELA_RET_OK, tela_destroy_service(node, service));
  ASSERT_EQ(TELA_RET_OK, tela_destroy_client(node, client));
  // The count covers the whole pool, so both the request and the reply were released by the
  // destroy calls.
  EXPECT_EQ(0u, in_use(static_buffer_memory));

  // The same pooled records again: nothing stale to take.
  create_service_pair(qos);
  // Without the same records the takes below would prove nothing, so the test stops here if the
  // pool hands out others.
  ASSERT_EQ(service_record, service->data);
  ASSERT_EQ(client_record, client->data);
  taken = true;
  EXPECT_EQ(TELA_RET_OK, tela_take_request(service, &header, &request, &taken));
  EXPECT_FALSE(taken);
  // Set back to true, since the take before has just cleared it.
  taken = true;
  EXPECT_EQ(TELA_RET_OK, tela_take_response(client, &header, &response, &taken));
  EXPECT_FALSE(taken);
  zalidl_test_interfaces__srv__Query_Response__fini(&response);
}

// Gives all kinds of take the same form, with a flag as the single output, so that one loop can
// check them.
struct EmptyTakeCase
{
  const char * what;
  std::function<tela_ret_t(bool *)> take;
};

TEST_F(DataTest, TakeThatFindsNothingSucceedsWithNothingTaken)
{
  const tela_qos_profile_t qos = profile();
  create_pair(qos);
  create_service_pair(qos);
  HeaderMessage message = HeaderMessage::receiver();
  zalidl_test_interfaces__srv__Query_Request request{};
  zalidl_test_interfaces__srv__Query_Response response{};
  tela_service_info_t header{};
  tela_message_info_t info{};
  void * slot = &message.message;
  tela_message_sequence_t messages{&slot, 0u, 1u, nullptr};
  tela_message_info_sequence_t infos{&info, 0u, 1u, nullptr};
  const EmptyTakeCase cases[] = {
    {"take", [&](bool * taken) {return tela_take(subscription, &message.message, taken, nullptr);}},
    {"take with info", [&](bool * taken) {
        return tela_take_with_info(subscription, &message.message, taken, &info, nullptr);
      }},
    {"take of a sequence", [&](bool * taken) {
        // This take reports a count instead of a flag. The count starts at 99, and it and both
        // sequence sizes must end at 0 for the case to pass as nothing taken.
        size_t count = 99u;
        const tela_ret_t ret =
          tela_take_sequence(subscription, 1u, &messages, &infos, &count, nullptr);
        *taken = count != 0u || messages.size != 0u || infos.size != 0u;
        return ret;
      }},
    {"take of a request", [&](bool * taken) {
        return tela_take_request(service, &header, &request, taken);
      }},
    {"take of a reply", [&](bool * taken) {
        return tela_take_response(client, &header, &response, taken);
      }},
  };
  for (const EmptyTakeCase & c : cases) {
    // Starts as true, so a take that left the flag alone would fail the check.
    bool taken = true;
    EXPECT_EQ(TELA_RET_OK, c.take(&taken)) << c.what;
    EXPECT_FALSE(taken) << c.what;
  }
}

// The room in the two arrays, with the result and the number of messages expected when two samples
// are asked for.
struct RoomCase
{
  const char * what;
  size_t message_room;
  size_t info_room;
  tela_ret_t result;
  size_t taken;
};

TEST_F(DataTest, SequenceTakeBeyondTheCallersRoomTakesNothing)
{
  create_pair(profile(TELA_QOS_POLICY_RELIABILITY_RELIABLE, TELA_QOS_POLICY_HISTORY_KEEP_ALL, 4u));
  for (int32_t i = 1; i <= 2; ++i) {
    const HeaderMessage sent("r" + std::to_string(i), i);
    ASSERT_EQ(TELA_RET_OK, tela_publish(publisher, &sent.message, nullptr));
  }
  ASSERT_TRUE(ScopedAgent::eventually([this] {
    const tela_time_t zero = ms(0u);
    (void)wait_subscription(&zero);
    return tela_daxce_count_static_input_buffer_for_entity(subscription->data) == 2u;
  }));
  // Two samples asked for each time; the arrays hold exactly the room given.
  const RoomCase cases[] = {
    {"room for one message", 1u, 2u, TELA_RET_INVALID_ARGUMENT, 0u},
    {"room for one message info", 2u, 1u, TELA_RET_INVALID_ARGUMENT, 0u},
    {"room for both", 2u, 2u, TELA_RET_OK, 2u},
  };
  for (const RoomCase & c : cases) {
    std::vector<HeaderMessage> received;
    // slots keeps pointers into the elements of received. Without the reserve, a later push_back
    // could move the elements and leave those pointers invalid.
    received.reserve(c.message_room);
    std::vector<void *> slots;
    for (size_t i = 0u; i < c.message_room; ++i) {
      received.push_back(HeaderMessage::receiver());
      slots.push_back(&received.back().message);
    }
    // Exactly as many entries as the case names, so the capacity passed below is the true end of
    // the array.
    std::vector<tela_message_info_t> infos(c.info_room);
    tela_message_sequence_t messages{slots.data(), 0u, slots.size(), nullptr};
    tela_message_info_sequence_t info_sequence{infos.data(), 0u, infos.size(), nullptr};
    size_t taken = 0u;
    EXPECT_EQ(c.result,
      tela_take_sequence(subscription, 2u, &messages, &info_sequence, &taken, nullptr)) << c.what;
    EXPECT_EQ(c.taken, messages.size) << c.what;
    // A refused call must leave both samples buffered, 2 - 0 = 2, and the next case takes them
    // from there. The case that succeeds empties the store, 2 - 2 = 0, so it has to stay last in
    // the table.
    EXPECT_EQ(2u - c.taken, tela_daxce_count_static_input_buffer_for_entity(subscription->data))
      << c.what;
    if (c.result == TELA_RET_OK) {
      EXPECT_EQ(2u, taken) << c.what;
      EXPECT_EQ("r1", received[0].frame_id()) << c.what;
      EXPECT_EQ("r2", received[1].frame_id()) << c.what;
    }
  }
}

TEST_F(DataTest, DataOperationsRefuseZeroDestroyedAndForeignHandles)
{
  const tela_qos_profile_t qos = profile();
  create_pair(qos);
  create_service_pair(qos);

  HeaderMessage message = HeaderMessage::receiver();
  zalidl_test_interfaces__srv__Query_Request request{};
  tela_service_info_t header{};
  tela_request_id_t id{};
  int64_t sequence = 0;
  bool taken = true;
  size_t count = 0u;
  void * slot = &message.message;
  tela_message_info_t info{};
  tela_message_sequence_t messages{&slot, 0u, 1u, nullptr};
  tela_message_info_sequence_t infos{&info, 0u, 1u, nullptr};

  // Null message or output.
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_take(subscription, nullptr, &taken, nullptr));
  // The flag began as true, so even a refused take clears it.
  EXPECT_FALSE(taken);
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_send_request(client, nullptr, &sequence));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_send_request(client, &request, nullptr));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_take_request(service, &header, nullptr, &taken));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_send_response(service, &id, nullptr));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_take_response(client, nullptr, &request, &taken));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_take_response(client, &header, nullptr, &taken));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT,
    tela_take_with_info(subscription, nullptr, &taken, &info, nullptr));
  // A count beyond the caller's room writes nothing.
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT,
    tela_take_sequence(subscription, 2u, &messages, &infos, &count, nullptr));
  // Two samples were asked for with room for one: the size stays at 0 instead of being filled as
  // far as it goes.
  EXPECT_EQ(0u, messages.size);

  // Zero handles.
  const tela_subscription_t zero_subscription{};
  const tela_service_t zero_service{};
  const tela_client_t zero_client{};
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_take(&zero_subscription, &message.message, &taken, nullptr));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT,
    tela_take_with_info(&zero_subscription, &message.message, &taken, &info, nullptr));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_take(nullptr, &message.message, &taken, nullptr));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT,
    tela_take_sequence(&zero_subscription, 1u, &messages, &infos, &count, nullptr));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_send_request(&zero_client, &request, &sequence));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_take_response(&zero_client, &header, &request, &taken));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_take_request(&zero_service, &header, &request, &taken));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_send_response(&zero_service, &id, &request));

  // Handles of another implementation.
  tela_subscription_t foreign_subscription = *subscription;
  foreign_subscription.implementation_identifier = "another_middleware";
  tela_service_t foreign_service = *service;
  foreign_service.implementation_identifier = "another_middleware";
  tela_client_t foreign_client = *client;
  foreign_client.implementation_identifier = "another_middleware";
  EXPECT_EQ(TELA_RET_INCORRECT_TELA_IMPLEMENTATION,
    tela_take(&foreign_subscription, &message.message, &taken, nullptr));
  EXPECT_EQ(TELA_RET_INCORRECT_TELA_IMPLEMENTATION,
    tela_take_sequence(&foreign_subscription, 1u, &messages, &infos, &count, nullptr));
  EXPECT_EQ(TELA_RET_INCORRECT_TELA_IMPLEMENTATION,
    tela_send_request(&foreign_client, &request, &sequence));
  EXPECT_EQ(TELA_RET_INCORRECT_TELA_IMPLEMENTATION,
    tela_take_request(&foreign_service, &header, &request, &taken));
  tela_publisher_t foreign_publisher = *publisher;
  foreign_publisher.implementation_identifier = "another_middleware";
  // tela_publish answers with the general error here, where the calls above name the wrong
  // implementation.
  EXPECT_EQ(TELA_RET_ERROR, tela_publish(&foreign_publisher, &message.message, nullptr));

  // Destroyed handles: the caller's copies still point at the records.
  const tela_subscription_t old_subscription = *subscription;
  const tela_service_t old_service = *service;
  const tela_client_t old_client = *client;
  const tela_publisher_t old_publisher = *publisher;
  destroy_pair();
  ASSERT_EQ(TELA_RET_OK, tela_destroy_service(node, service));
  ASSERT_EQ(TELA_RET_OK, tela_destroy_client(node, client));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_take(&old_subscription, &message.message, &taken, nullptr));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT,
    tela_take_with_info(&old_subscription, &message.message, &taken, &info, nullptr));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT,
    tela_take_sequence(&old_subscription, 1u, &messages, &infos, &count, nullptr));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_send_request(&old_client, &request, &sequence));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_take_response(&old_client, &header, &request, &taken));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_take_request(&old_service, &header, &request, &taken));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_send_response(&old_service, &id, &request));
  // Again the general error, while the other calls on destroyed handles answer with an invalid
  // argument.
  EXPECT_EQ(TELA_RET_ERROR, tela_publish(&old_publisher, &message.message, nullptr));
  tela_gid_t gid{};
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_get_gid_for_publisher(&old_publisher, &gid));
}

TEST_F(DataTest, NotOfferedOperationsAnswerUnsupported)
{
  create_pair(profile());
  bool taken = false;
  tela_serialized_message_t serialized{};
  void * loaned = nullptr;
  // These calls get valid handles, so the answer is not owed to a bad argument.
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_publish_serialized_message(publisher, &serialized, nullptr));
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_publish_loaned_message(publisher, nullptr, nullptr));
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_publisher_wait_for_all_acked(publisher, ms(10u)));
  EXPECT_EQ(TELA_RET_UNSUPPORTED,
    tela_take_serialized_message(subscription, &serialized, &taken, nullptr));
  EXPECT_EQ(TELA_RET_UNSUPPORTED,
    tela_take_serialized_message_with_info(subscription, &serialized, &taken, nullptr, nullptr));
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_take_loaned_message(subscription, &loaned, &taken, nullptr));
  EXPECT_EQ(TELA_RET_UNSUPPORTED,
    tela_take_loaned_message_with_info(subscription, &loaned, &taken, nullptr, nullptr));
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_return_loaned_message_from_subscription(subscription, nullptr));
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_take_event(nullptr, nullptr, &taken));
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_subscription_set_on_new_message_callback(subscription, nullptr, nullptr));
  // Null handles get the same answer: for these calls, unsupported comes before any complaint
  // about the arguments.
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_service_set_on_new_request_callback(nullptr, nullptr, nullptr));
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_client_set_on_new_response_callback(nullptr, nullptr, nullptr));
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_event_set_callback(nullptr, nullptr, nullptr));
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_serialize(nullptr, header_type(), &serialized));
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_deserialize(&serialized, header_type(), nullptr));
  size_t size = 0u;
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_get_serialized_message_size(header_type(), nullptr, &size));
}

// Continuous serialisation: the size callback enlarges the payload and the
// serialisation callback writes the bytes after the message.
void add_four(uint32_t * length) {*length += 4u;}
// Writes the four bytes that add_four announces. The two belong together, since the payload's
// length is settled by the size callback and filled by this one.
void write_tail(marl_buffer_t * mb)
{
  if (!marl_serialize_uint32_t(mb, 0xA1B2C3D4u)) {
    // The failure stays in the buffer's error flag, which the publish reads.
  }
}

TEST_F(DataTest, ContinuousSerialisationCallbacksExtendThePayload)
{
  create_pair(profile());
  tela_pixo_set_continous_serialization_callbacks(publisher, add_four, write_tail);
  const HeaderMessage sent("abc");  // 8 + 4 + 4 bytes: the tail lands aligned
  ASSERT_EQ(TELA_RET_OK, tela_publish(publisher, &sent.message, nullptr));
  ASSERT_TRUE(sample_arrives());
  const tela_daxce_static_input_buffer_t * buffer =
    tela_daxce_find_static_input_buffer_by_owner(subscription->data);
  ASSERT_NE(nullptr, buffer);
  // The 16 bytes of the message and the 4 of the tail.
  ASSERT_EQ(20u, buffer->length);
  // The value 0xA1B2C3D4 with its low byte first, at offset 16, right after the message.
  const std::vector<uint8_t> tail{0xD4, 0xC3, 0xB2, 0xA1};
  EXPECT_EQ(tail, std::vector<uint8_t>(buffer->buffer + 16, buffer->buffer + 20));
  // Null callbacks switch the extension off again, which the publisher's record shows directly.
  tela_pixo_set_continous_serialization_callbacks(publisher, nullptr, nullptr);
  EXPECT_EQ(nullptr, static_cast<tela_daxce_publisher_t *>(publisher->data)->cs_cb_size);
}

}  // namespace
