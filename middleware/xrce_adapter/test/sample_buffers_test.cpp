// The sample buffers without an agent: payloads handed to the receive
// callbacks as the session would, for a subscription, service and client
// whose records are taken from the pools by hand.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "daxwire_client/time.h"
#include "receive_callbacks.hpp"
#include "tela_daxwire/tela_daxwire.h"
#include "zalidl_test_interfaces/srv/query.h"
#include "zalidl_test_interfaces/srv/query__type_support_daxwire.h"

using tela_daxwire_detail::on_request;
using tela_daxwire_detail::on_topic;

namespace
{

// Calls on_topic and on_request directly with hand-made payloads and checks what ends up in the
// shared pool of sample buffers, what the takes return and what loss report they leave. The
// fixture wires a context, node, subscription and service together from the record pools, so the
// callbacks can find them without a transport. Subscription and service draw on the same four
// buffers, and hold_for_others ties some up to create shortage. Time is simulated by moving stored
// stamps or the session's clock offset, not by sleeping. Pools and the pending report outlive a
// test, so SetUp checks or clears them and TearDown returns the records.
constexpr int64_t kSecond = 1000000000LL;

// Takes a record and casts it to the type the caller names, which must be the type the pool was
// initialised with. An exhausted pool gives null.
template<typename Record>
Record * take_record(tela_daxce_mempool_t & pool)
{
  tela_daxce_mempool_item_t * item = get_memory(&pool);
  return item != nullptr ? static_cast<Record *>(item->data) : nullptr;
}

// Counts by walking the in-use list, so the result reflects the pool itself and not a separate
// counter.
size_t in_use(const tela_daxce_mempool_t & pool)
{
  size_t n = 0u;
  for (const tela_daxce_mempool_item_t * i = pool.allocated; i != nullptr; i = i->next) {
    ++n;
  }
  return n;
}

// Supplies the smallest set of linked records the callbacks and takes need. Fields are written by
// hand because no create call runs here, and reused records may still hold values from an earlier
// test.
class SampleBuffersTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // These calls do nothing once a pool is set up, so the two checks below confirm that the
    // previous test gave its records back.
    tela_daxce_init_session_memory(&session_memory, custom_sessions, TELA_DAXCE_MAX_SESSIONS);
    tela_daxce_init_static_input_buffer_memory(
      &static_buffer_memory, custom_static_buffers, TELA_DAXCE_MAX_SAMPLE_BUFFERS);
    tela_daxce_init_node_memory(&node_memory, custom_nodes, TELA_DAXCE_MAX_NODES);
    tela_daxce_init_subscription_memory(
      &subscription_memory, custom_subscriptions, TELA_DAXCE_MAX_SUBSCRIPTIONS);
    tela_daxce_init_service_memory(&service_memory, custom_services, TELA_DAXCE_MAX_SERVICES);
    tela_daxce_init_client_memory(&client_memory, custom_clients, TELA_DAXCE_MAX_CLIENTS);
    ASSERT_EQ(0u, in_use(session_memory));
    ASSERT_EQ(0u, in_use(static_buffer_memory));
    // Fetching a report also clears it, so this discards one that an earlier test left unread.
    char stale[8];
    (void)tela_daxce_get_take_report(stale, sizeof stale);

    context = take_record<tela_context_impl_t>(session_memory);
    ASSERT_NE(nullptr, context);
    // No transport is attached. Payloads enter through direct calls of the callbacks.
    dax_init_session(&context->session, nullptr, 1u);
    node = take_record<tela_daxce_node_t>(node_memory);
    ASSERT_NE(nullptr, node);
    // The chain from subscription to node to context ties the entity to this session; a reader id
    // by itself is not enough to identify it.
    node->context = context;
    subscription = take_record<tela_daxce_subscription_t>(subscription_memory);
    ASSERT_NE(nullptr, subscription);
    subscription->owner = node;
    // deliver() passes this same id; the test of unknown readers uses 4 instead.
    subscription->datareader_id = dax_object_id(3u, DAX_KIND_DATAREADER);
    subscription->qos = tela_qos_profile_t{};
    subscription->dropped = tela_daxce_dropped_t{};
    // Its samples are the one byte of the Query request.
    subscription->type_support_callbacks = zalidl_daxwire_message_callbacks_of(
      zalidl_typesupport_daxwire_c__get_service_type_support_handle__zalidl_test_interfaces__srv__Query()
      ->data == nullptr ? nullptr :
      static_cast<const zalidl_daxwire_service_callbacks_t *>(
        zalidl_typesupport_daxwire_c__get_service_type_support_handle__zalidl_test_interfaces__srv__Query()
        ->data)->request_getter());
    subscription->subscription.implementation_identifier = tela_get_implementation_identifier();
    subscription->subscription.data = subscription;
    service = take_record<tela_daxce_service_t>(service_memory);
    ASSERT_NE(nullptr, service);
    service->owner = node;
    // The id by which on_request recognises the service. The tests send 21 for a match and 22 for
    // a miss.
    service->request_data_id = 21u;
    service->qos = tela_qos_profile_t{};
    service->dropped = tela_daxce_dropped_t{};
    service->type_support_callbacks = static_cast<const zalidl_daxwire_service_callbacks_t *>(
      zalidl_typesupport_daxwire_c__get_service_type_support_handle__zalidl_test_interfaces__srv__Query()
      ->data);
    service->service.implementation_identifier = tela_get_implementation_identifier();
    service->service.data = service;
  }

  void TearDown() override
  {
    // put_memory unlinks the item it is given, so returning the head until the list is empty ends
    // after one step per buffer.
    while (static_buffer_memory.allocated != nullptr) {
      put_memory(&static_buffer_memory, static_buffer_memory.allocated);
    }
    for (tela_daxce_mempool_t * pool :
      {&service_memory, &subscription_memory, &node_memory, &session_memory})
    {
      while (pool->allocated != nullptr) {
        put_memory(pool, pool->allocated);
      }
    }
  }

  // Hands a payload to on_topic as the session would; `available` bytes are
  // really there, `length` is what the submessage claims.
  void deliver(const std::vector<uint8_t> & bytes, size_t length)
  {
    // The copy gives the buffer writable memory and disappears on return, so whatever on_topic
    // keeps must already have been copied into a sample buffer.
    std::vector<uint8_t> copy = bytes;
    marl_buffer_t mb;
    // The buffer ends where the real bytes end, so a larger claimed length makes the read run out
    // instead of reaching past the vector.
    marl_init_buffer(&mb, copy.data(), copy.size());
    on_topic(
      &context->session, subscription->datareader_id, 1u, dax_stream_id_t{}, &mb,
      static_cast<uint16_t>(length), context);
  }
  void deliver_value(uint8_t value) {deliver({value}, 1u);}

  // Holds `n` buffers for an entity that is not the subscription.
  void hold_for_others(size_t n)
  {
    for (size_t i = 0u; i < n; ++i) {
      auto * buffer = take_record<tela_daxce_static_input_buffer_t>(static_buffer_memory);
      ASSERT_NE(nullptr, buffer);
      // The address of a plain int serves as owner. It matches no entity record, which the expiry
      // test uses to stand for an entity that is gone.
      buffer->owner = &other_owner;
      buffer->entity_type = TELA_DAXCE_ENTITY_CLIENT;
    }
  }

  // The values buffered for the subscription, oldest first; consumes them.
  std::vector<uint8_t> drain()
  {
    std::vector<uint8_t> values;
    tela_daxce_static_input_buffer_t * buffer = nullptr;
    // The search looks at buffers in use, so each return makes the next oldest one the result,
    // until none is left.
    while ((buffer = tela_daxce_find_static_input_buffer_by_owner(subscription)) != nullptr) {
      values.push_back(buffer->buffer[0]);
      put_memory(&static_buffer_memory, &buffer->mem);
    }
    return values;
  }

  tela_context_impl_t * context = nullptr;
  tela_daxce_node_t * node = nullptr;
  tela_daxce_subscription_t * subscription = nullptr;
  tela_daxce_service_t * service = nullptr;
  int other_owner = 0;
};

// A history setting, the buffers already tied up elsewhere, and the values expected to survive
// when 1 to `arrivals` are delivered in order.
struct PolicyCase
{
  const char * what;
  int32_t history;
  size_t depth;
  size_t held_by_others;
  uint8_t arrivals;
  std::vector<uint8_t> kept;
};

TEST_F(SampleBuffersTest, HistoryKindDepthAndPoolDecideWhichSamplesAreKept)
{
  static_assert(TELA_DAXCE_MAX_SAMPLE_BUFFERS == 4, "the table assumes four buffers");
  // Keep last replaces its oldest sample only once it holds its full depth: at depth 2, arrivals
  // 1, 2, 3 leave 2 and 3. Below its depth it needs a free buffer, so at depth 3 with one buffer
  // free, 1 is stored and 2 and 3 are lost. Keep all refuses new samples at its depth. A depth of
  // 0 sets no limit of its own, leaving the four buffers as the bound.
  const PolicyCase cases[] = {
    {"keep last 1 keeps the newest", TELA_QOS_POLICY_HISTORY_KEEP_LAST, 1u, 0u, 2u, {2}},
    {"keep all 2 drops the third", TELA_QOS_POLICY_HISTORY_KEEP_ALL, 2u, 0u, 3u, {1, 2}},
    {"keep last 0 takes no more once the pool is used up", TELA_QOS_POLICY_HISTORY_KEEP_LAST, 0u,
      0u, 6u, {1, 2, 3, 4}},
    {"keep all 0 drops once the pool is used up", TELA_QOS_POLICY_HISTORY_KEEP_ALL, 0u, 0u, 6u,
      {1, 2, 3, 4}},
    {"keep last 3 with nothing of its own and no free buffer drops",
      TELA_QOS_POLICY_HISTORY_KEEP_LAST, 3u, 4u, 2u, {}},
    {"keep last 3 with one buffer free keeps its first below its depth",
      TELA_QOS_POLICY_HISTORY_KEEP_LAST, 3u, 3u, 3u, {1}},
    {"keep all 3 with one buffer free keeps the first", TELA_QOS_POLICY_HISTORY_KEEP_ALL, 3u, 3u,
      2u, {1}},
    {"system default behaves as keep last", TELA_QOS_POLICY_HISTORY_SYSTEM_DEFAULT, 2u, 0u, 3u,
      {2, 3}},
    {"unknown behaves as keep last", TELA_QOS_POLICY_HISTORY_UNKNOWN, 1u, 0u, 2u, {2}},
    {"another history value keeps nothing", 7, 2u, 0u, 2u, {}},
  };
  for (const PolicyCase & c : cases) {
    subscription->qos.history = c.history;
    subscription->qos.depth = c.depth;
    hold_for_others(c.held_by_others);
    for (uint8_t v = 1u; v <= c.arrivals; ++v) {
      deliver_value(v);
    }
    EXPECT_EQ(c.kept, drain()) << c.what;
    // The subscription's samples are drained by now, so what is left must be exactly the buffers
    // of the other owner: none was taken over to make room.
    EXPECT_EQ(c.held_by_others, in_use(static_buffer_memory)) << c.what;
    tela_daxce_release_static_input_buffers_of(&other_owner);
  }
}

TEST_F(SampleBuffersTest, PayloadTooLargeForABufferLeavesTheBufferedSampleAlone)
{
  subscription->qos.history = TELA_QOS_POLICY_HISTORY_KEEP_LAST;
  subscription->qos.depth = 1u;
  // One byte more than a buffer holds.
  const std::vector<uint8_t> large(TELA_DAXCE_SAMPLE_BUFFER_SIZE + 1u, 0x55u);
  // With nothing buffered no buffer is taken for it either.
  deliver(large, large.size());
  EXPECT_EQ(0u, in_use(static_buffer_memory));
  deliver_value(9u);
  // At depth 1 a storable sample would replace the 9. The size therefore has to be checked before
  // the old sample is given up.
  deliver(large, large.size());
  EXPECT_EQ(std::vector<uint8_t>{9}, drain());

  // The limit is inclusive: a payload of exactly the buffer size is stored whole.
  const std::vector<uint8_t> largest(TELA_DAXCE_SAMPLE_BUFFER_SIZE, 0x66u);
  deliver(largest, largest.size());
  tela_daxce_static_input_buffer_t * buffer = tela_daxce_find_static_input_buffer_by_owner(subscription);
  ASSERT_NE(nullptr, buffer);
  EXPECT_EQ(largest.size(), buffer->length);
  EXPECT_EQ(TELA_DAXCE_ENTITY_SUBSCRIPTION, buffer->entity_type);
}

TEST_F(SampleBuffersTest, PayloadShorterThanItsLengthLeavesNoBufferInUse)
{
  subscription->qos.history = TELA_QOS_POLICY_HISTORY_KEEP_LAST;
  subscription->qos.depth = 1u;
  // Three bytes are there but eight are claimed, so the copy fails after a buffer was chosen, and
  // that buffer must return to the pool.
  deliver({1, 2, 3}, 8u);
  EXPECT_EQ(0u, in_use(static_buffer_memory));
  // Overwriting: the old sample is lost with the buffer, which goes back
  // without an owner.
  deliver_value(4u);
  deliver({1, 2, 3}, 8u);
  EXPECT_EQ(0u, in_use(static_buffer_memory));
  EXPECT_EQ(0u, tela_daxce_count_static_input_buffer_for_entity(subscription));
}

TEST_F(SampleBuffersTest, PayloadsOfUnknownReadersAndOtherSessionsAreDropped)
{
  std::vector<uint8_t> bytes{1};
  marl_buffer_t mb;
  marl_init_buffer(&mb, bytes.data(), bytes.size());
  // Right session, but a reader id that no subscription has.
  on_topic(
    &context->session, dax_object_id(4u, DAX_KIND_DATAREADER), 1u, dax_stream_id_t{}, &mb, 1u,
    context);
  dax_session_t other_session;
  dax_init_session(&other_session, nullptr, 2u);
  marl_init_buffer(&mb, bytes.data(), bytes.size());
  // Right reader id, but another session. Ids are counted per session, so the same number
  // elsewhere must not match.
  on_topic(&other_session, subscription->datareader_id, 1u, dax_stream_id_t{}, &mb, 1u, nullptr);
  EXPECT_EQ(0u, in_use(static_buffer_memory));
}

// The age given to a stored sample, the lifespan in force and whether the sample should survive
// the clean-up.
struct ExpiryCase
{
  const char * what;
  int64_t age_ns;      // negative: stamped in the future
  tela_time_t lifespan;
  bool kept;
};

TEST_F(SampleBuffersTest, ExpiryDropsSamplesOlderThanTheLifespanOrFromTheFuture)
{
  // A zero lifespan means neither "expires at once" nor "lasts for ever": a built-in limit
  // applies, which these rows place between 29 s and 31 s. The infinite duration does switch
  // expiry off.
  const ExpiryCase cases[] = {
    {"zero lifespan keeps 29 s", 29 * kSecond, {0u, 0u}, true},
    {"zero lifespan drops 31 s", 31 * kSecond, {0u, 0u}, false},
    {"1 s lifespan keeps 0.5 s", kSecond / 2, {1u, 0u}, true},
    {"1 s lifespan drops 2 s", 2 * kSecond, {1u, 0u}, false},
    {"a stamp in the future is dropped", -kSecond, {10u, 0u}, false},
    {"an infinite lifespan keeps a day", 86400 * kSecond, TELA_DURATION_INFINITE, true},
  };
  for (const ExpiryCase & c : cases) {
    subscription->qos.lifespan = c.lifespan;
    deliver_value(1u);
    tela_daxce_static_input_buffer_t * buffer = tela_daxce_find_static_input_buffer_by_owner(subscription);
    ASSERT_NE(nullptr, buffer) << c.what;
    // Backdating the stamp replaces waiting. An age of -1 s gives a stamp one second ahead of now.
    buffer->timestamp = tela_pixo_epoch_nanos() - c.age_ns;
    tela_daxce_clean_expired_static_input_buffer();
    EXPECT_EQ(c.kept, tela_daxce_find_static_input_buffer_by_owner(subscription) != nullptr)
      << c.what;
    tela_daxce_release_static_input_buffers_of(subscription);
  }
  // A payload whose entity is gone is dropped too.
  hold_for_others(1u);
  // The owner is the fixture's plain int, so no entity is found for the buffer and it is returned
  // to the pool.
  tela_daxce_clean_expired_static_input_buffer();
  EXPECT_EQ(0u, in_use(static_buffer_memory));
}

TEST_F(SampleBuffersTest, ReceivedSampleIsStampedWithTheAgentsTime)
{
  context->session.time_offset = -40 * kSecond;  // the agent runs 40 s ahead
  // The agent's time is the local time minus the offset, and subtracting -40 s adds 40 s. Reading
  // the clock before and after the delivery brackets the stamp without needing an exact value.
  const int64_t before = dax_nanos() + 40 * kSecond;
  deliver_value(1u);
  const int64_t after = dax_nanos() + 40 * kSecond;
  tela_daxce_static_input_buffer_t * buffer = tela_daxce_find_static_input_buffer_by_owner(subscription);
  ASSERT_NE(nullptr, buffer);
  EXPECT_GE(buffer->timestamp, before);
  EXPECT_LE(buffer->timestamp, after);
  EXPECT_EQ(1u, tela_daxce_count_static_input_buffer_for_entity(subscription));
  // The count goes by owner, so a sample of the subscription does not show up under the service.
  EXPECT_EQ(0u, tela_daxce_count_static_input_buffer_for_entity(service));
}

TEST_F(SampleBuffersTest, RequestIdentityBecomesTheRequestIdOfTheTakenRequest)
{
  service->qos.history = TELA_QOS_POLICY_HISTORY_KEEP_ALL;
  SampleIdentity identity{};
  // Distinct bytes in every part of the identity make any change of order visible in the
  // comparison below.
  for (uint8_t i = 0u; i < 12u; ++i) {
    identity.writer_guid.guid_prefix.data[i] = i;
  }
  identity.writer_guid.entity_id.entity_key[0] = 0x0Au;
  identity.writer_guid.entity_id.entity_key[1] = 0x0Bu;
  identity.writer_guid.entity_id.entity_key[2] = 0x0Cu;
  identity.writer_guid.entity_id.entity_kind = 0x03u;
  identity.sequence_number.high = -1;
  identity.sequence_number.low = 5u;
  std::vector<uint8_t> request{0x01};  // the request's one byte
  marl_buffer_t mb;
  marl_init_buffer(&mb, request.data(), request.size());
  on_request(&context->session, service->service_id, 21u, &identity, &mb, 1u, nullptr);
  // Another request id belongs to no service.
  marl_init_buffer(&mb, request.data(), request.size());
  // The id 22 matches no service, so the count below stays at the one request stored before.
  on_request(&context->session, service->service_id, 22u, &identity, &mb, 1u, nullptr);
  EXPECT_EQ(1u, in_use(static_buffer_memory));

  tela_service_info_t header{};
  zalidl_test_interfaces__srv__Query_Request message{};
  bool taken = false;
  ASSERT_EQ(TELA_RET_OK, tela_take_request(&service->service, &header, &message, &taken));
  EXPECT_TRUE(taken);
  EXPECT_EQ(1u, message.structure_needs_at_least_one_member);
  // The writer id is laid out as the entity kind (3), the three key bytes (10, 11, 12) and then
  // the twelve prefix bytes 0 to 11.
  const int8_t expected[16] = {3, 10, 11, 12, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  EXPECT_EQ(0, std::memcmp(expected, header.request_id.writer_guid, sizeof(expected)));
  // The high word is signed and counts in steps of 2^32: -1 and 5 give -4294967296 + 5 =
  // -4294967291.
  EXPECT_EQ(-(int64_t{1} << 32) + 5, header.request_id.sequence_number);
  // A successful take hands the buffer back to the pool.
  EXPECT_EQ(0u, in_use(static_buffer_memory));

  // Nothing left: success with nothing taken.
  EXPECT_EQ(TELA_RET_OK, tela_take_request(&service->service, &header, &message, &taken));
  EXPECT_FALSE(taken);
}

// The take of the subscription's next sample: its one byte, 0 for none, -1
// for a failed take.
int take_value(tela_subscription_t * handle)
{
  zalidl_test_interfaces__srv__Query_Request message{};
  bool taken = false;
  if (tela_take(handle, &message, &taken, nullptr) != TELA_RET_OK) {
    // A failed take that still claims to have taken something gives -2, which no test expects, so
    // that mix fails whichever check it meets.
    return taken ? -2 : -1;
  }
  // Since 0 stands for "nothing taken", the tests deliver values from 1 upwards.
  return taken ? message.structure_needs_at_least_one_member : 0;
}

// Fetches the pending loss report, or an empty text if there is none. Reading uses it up, so a
// test that needs the text more than once keeps it in a variable.
std::string report()
{
  char text[256];
  return tela_daxce_get_take_report(text, sizeof text) ? std::string(text) : std::string();
}

TEST_F(SampleBuffersTest, PayloadLargerThanTheBuffersIsReportedByTheTakeInItsPlace)
{
  // Keep all with depth 0 has no limit of its own, so the size is the one reason for a loss here.
  subscription->qos.history = TELA_QOS_POLICY_HISTORY_KEEP_ALL;
  const std::vector<uint8_t> four_kib(4096u, 0x55u);
  deliver_value(1u);
  deliver(four_kib, four_kib.size());
  deliver_value(2u);
  EXPECT_EQ(2u, in_use(static_buffer_memory));  // no buffer holds the large one
  // The large payload arrived between 1 and 2, and its loss keeps that place: the takes give 1,
  // then the error, then 2.
  EXPECT_EQ(1, take_value(&subscription->subscription));
  EXPECT_EQ("", report());
  // In its place: nothing taken, an error, and the report names the cause and
  // the setting that raises the limit.
  EXPECT_EQ(-1, take_value(&subscription->subscription));
  const std::string text = report();
  EXPECT_NE(std::string::npos, text.find("a sample of 4096 bytes was dropped")) << text;
  EXPECT_NE(std::string::npos, text.find("sample buffers of 2048 bytes")) << text;
  EXPECT_NE(std::string::npos, text.find("TELA_DAXCE_SAMPLE_BUFFER_SIZE")) << text;
  EXPECT_EQ("", report());  // given once
  EXPECT_EQ(2, take_value(&subscription->subscription));
  EXPECT_EQ(0, take_value(&subscription->subscription));

  // Several before a take: one report for all, the largest named.
  deliver(four_kib, four_kib.size());
  // The claimed length decides, not the bytes present: this counts as 3000 bytes, and the report
  // names the larger of 4096 and 3000.
  deliver(four_kib, 3000u);
  tela_message_sequence_t messages{};
  tela_message_info_sequence_t infos{};
  zalidl_test_interfaces__srv__Query_Request one{};
  void * slots[1] = {&one};
  tela_message_info_t info_slots[1]{};
  messages.data = slots;
  messages.capacity = 1u;
  infos.data = info_slots;
  infos.capacity = 1u;
  // Starts at a value the call would not produce, so the check for 0 proves that a failed take
  // writes the count.
  size_t taken = 7u;
  EXPECT_EQ(TELA_RET_ERROR, tela_take_sequence(&subscription->subscription, 1u, &messages, &infos, &taken, nullptr));
  EXPECT_EQ(0u, taken);
  EXPECT_NE(std::string::npos, report().find("2 samples of up to 4096 bytes were dropped"));
  // The one error settled both losses, so the next take succeeds with nothing to give.
  EXPECT_EQ(0, take_value(&subscription->subscription));
}

TEST_F(SampleBuffersTest, RequestLargerThanTheBuffersIsReportedByTheRequestTake)
{
  service->qos.history = TELA_QOS_POLICY_HISTORY_KEEP_ALL;
  SampleIdentity identity{};
  std::vector<uint8_t> large(3000u, 0x01u);
  marl_buffer_t mb;
  marl_init_buffer(&mb, large.data(), large.size());
  on_request(&context->session, service->service_id, 21u, &identity, &mb, 3000u, nullptr);
  EXPECT_EQ(0u, in_use(static_buffer_memory));
  tela_service_info_t header{};
  zalidl_test_interfaces__srv__Query_Request message{};
  // Starts true, so the check shows that the failing take clears it.
  bool taken = true;
  EXPECT_EQ(TELA_RET_ERROR, tela_take_request(&service->service, &header, &message, &taken));
  EXPECT_FALSE(taken);
  EXPECT_NE(std::string::npos, report().find("a request of 3000 bytes was dropped"));
  // The loss is reported once; after that the service is simply empty.
  EXPECT_EQ(TELA_RET_OK, tela_take_request(&service->service, &header, &message, &taken));
  EXPECT_FALSE(taken);
}

TEST_F(SampleBuffersTest, EntityLeftUntakenGivesUpItsOldestToDataThatFindsNoBuffer)
{
  static_assert(TELA_DAXCE_MAX_SAMPLE_BUFFERS == 4, "four samples fill the pool");
  // The limit is configured in milliseconds and the stamps are in nanoseconds.
  constexpr int64_t kLimitNs = TELA_DAXCE_UNTAKEN_LIMIT * 1000000LL;
  subscription->qos.history = TELA_QOS_POLICY_HISTORY_KEEP_LAST;
  subscription->qos.depth = 10u;
  service->qos.history = TELA_QOS_POLICY_HISTORY_KEEP_LAST;
  service->qos.depth = 10u;
  const auto request = [this](uint8_t value) {
      SampleIdentity identity{};
      std::vector<uint8_t> bytes{value};
      marl_buffer_t mb;
      marl_init_buffer(&mb, bytes.data(), bytes.size());
      on_request(&context->session, service->service_id, 21u, &identity, &mb, 1u, nullptr);
    };
  // Simulates the passing of `by` nanoseconds by moving back both the sample stamps and the moment
  // from which the subscription counts as untaken.
  const auto age_subscription_samples = [this](int64_t by) {
      for (auto * i = static_buffer_memory.allocated; i != nullptr; i = i->next) {
        static_cast<tela_daxce_static_input_buffer_t *>(i->data)->timestamp -= by;
      }
      subscription->dropped.untaken_since -= by;
    };
  for (uint8_t v = 1u; v <= 4u; ++v) {
    deliver_value(v);
  }
  // Sends a request into the full pool and tells whether it was stored. The loss record is reset
  // afterwards, so a refused request does not affect the next attempt.
  const auto request_finds_room = [&request, this](uint8_t value) {
      request(value);
      const bool stored = tela_daxce_count_static_input_buffer_for_entity(service) == 1u;
      service->dropped = tela_daxce_dropped_t{};
      return stored;
    };
  // Taken now and then: however old its samples, nothing is taken from it.
  EXPECT_EQ(1, take_value(&subscription->subscription));
  // Refills the buffer freed by the take, so the pool is full again with 2, 3, 4 and 5.
  deliver_value(5u);
  age_subscription_samples(kLimitNs / 2);
  {
    // The object marks the application as waiting for input for as long as it lives, so the braces
    // limit the effect to this one request.
    const tela_daxwire_detail::WaitingForInput waiting;
    EXPECT_FALSE(request_finds_room(7u));
  }
  // Untaken for longer than the limit: its oldest makes room, but only while
  // the application waits for input.
  age_subscription_samples(kLimitNs);
  // By now the subscription has been untaken for one and a half times the limit, yet without a
  // WaitingForInput object it still gives nothing up.
  EXPECT_FALSE(request_finds_room(8u)) << "while the application only sends";
  {
    const tela_daxwire_detail::WaitingForInput waiting;
    EXPECT_TRUE(request_finds_room(9u));
  }
  // Sample 2, the oldest, made way for the request; 3, 4 and 5 remain.
  EXPECT_EQ(3u, tela_daxce_count_static_input_buffer_for_entity(subscription));
  // Its next take reports the loss in the place of the lost sample, then the
  // rest follow.
  EXPECT_EQ(-1, take_value(&subscription->subscription));
  const std::string text = report();
  EXPECT_NE(std::string::npos, text.find("a sample was dropped: left untaken")) << text;
  EXPECT_NE(std::string::npos, text.find("TELA_DAXCE_UNTAKEN_LIMIT")) << text;
  EXPECT_EQ(3, take_value(&subscription->subscription));
  EXPECT_EQ(4, take_value(&subscription->subscription));
  EXPECT_EQ(5, take_value(&subscription->subscription));
  EXPECT_EQ(0, take_value(&subscription->subscription));
}

// Separates how far the agent's clock jumps from how long the subscription really went untaken;
// only the second may decide whether it gives up a sample.
struct ClockStepCase
{
  const char * what;
  int64_t step_ns;      // how far the agent's clock moves after the last take
  int64_t untaken_ns;   // how long the subscription was really left untaken
  bool given_up;
};

TEST_F(SampleBuffersTest, GiveUpCountsTheTimeLeftUntakenWhateverTheAgentsClockDoes)
{
  static_assert(TELA_DAXCE_MAX_SAMPLE_BUFFERS == 4, "four samples fill the pool");
  constexpr int64_t kLimitNs = TELA_DAXCE_UNTAKEN_LIMIT * 1000000LL;
  constexpr int64_t kHour = 3600LL * kSecond;
  // Judged by sample stamps, both rows would come out wrong: after a step back of an hour the old
  // samples seem to lie in the future, and after a step forward fresh ones seem an hour old.
  const ClockStepCase cases[] = {
    {"clock stepped back, untaken past the limit", -kHour, 2 * kLimitNs, true},
    {"clock stepped forward, taken just now", kHour, 0, false},
  };
  subscription->qos.history = TELA_QOS_POLICY_HISTORY_KEEP_LAST;
  subscription->qos.depth = 10u;
  service->qos.history = TELA_QOS_POLICY_HISTORY_KEEP_LAST;
  service->qos.depth = 10u;
  for (const ClockStepCase & c : cases) {
    SCOPED_TRACE(c.what);
    // Undoes the step of the previous row, so that the samples are again stored at the unshifted
    // time.
    context->session.time_offset = 0;
    for (uint8_t v = 1u; v <= 4u; ++v) {
      deliver_value(v);
    }
    EXPECT_EQ(1, take_value(&subscription->subscription));
    deliver_value(5u);
    // Only the start of the untaken period moves; the sample stamps stay, unlike in the test
    // before.
    subscription->dropped.untaken_since -= c.untaken_ns;
    // A time synchronisation moves the agent's clock by the step.
    context->session.time_offset -= c.step_ns;
    SampleIdentity identity{};
    std::vector<uint8_t> bytes{9u};
    marl_buffer_t mb;
    marl_init_buffer(&mb, bytes.data(), bytes.size());
    {
      const tela_daxwire_detail::WaitingForInput waiting;
      on_request(&context->session, service->service_id, 21u, &identity, &mb, 1u, nullptr);
    }
    // Giving up moves one of the four buffers from the subscription to the service, 3 and 1;
    // otherwise the split stays at 4 and 0.
    EXPECT_EQ(c.given_up ? 1u : 0u, tela_daxce_count_static_input_buffer_for_entity(service));
    EXPECT_EQ(c.given_up ? 3u : 4u, tela_daxce_count_static_input_buffer_for_entity(subscription));
    tela_daxce_release_static_input_buffers_of(service);
    tela_daxce_release_static_input_buffers_of(subscription);
    // Losses left unreported in this row would make the first take of the next one fail, so both
    // records are cleared.
    subscription->dropped = tela_daxce_dropped_t{};
    service->dropped = tela_daxce_dropped_t{};
  }
}

TEST_F(SampleBuffersTest, BestEffortPayloadsThatFindNoBufferAreCountedAndReported)
{
  // Outside a reliable stream nothing can be kept for later: what finds no
  // buffer is dropped, and the next take says how many.
  subscription->qos.history = TELA_QOS_POLICY_HISTORY_KEEP_LAST;
  subscription->qos.depth = 10u;
  subscription->qos.reliability = TELA_QOS_POLICY_RELIABILITY_BEST_EFFORT;
  // Ties up the whole pool, so that 1 and 2 find no buffer; 3 arrives after the release and is
  // stored.
  hold_for_others(TELA_DAXCE_MAX_SAMPLE_BUFFERS);
  deliver_value(1u);
  deliver_value(2u);
  tela_daxce_release_static_input_buffers_of(&other_owner);
  deliver_value(3u);
  // Both losses came before 3, so the error comes first and a single report counts the two
  // together.
  EXPECT_EQ(-1, take_value(&subscription->subscription));
  const std::string text = report();
  EXPECT_NE(std::string::npos, text.find("2 samples were dropped: best effort")) << text;
  EXPECT_NE(std::string::npos, text.find("TELA_DAXCE_MAX_SAMPLE_BUFFERS")) << text;
  EXPECT_EQ(3, take_value(&subscription->subscription));
  EXPECT_EQ(0, take_value(&subscription->subscription));
}

// A reliability and history setting, the shortage to create, and the part of the report that must
// name the reason for the loss.
struct UnkeptCase
{
  const char * what;
  int32_t reliability;
  int32_t history;
  size_t depth;
  size_t held_by_others;
  const char * cause;
};

TEST_F(SampleBuffersTest, PayloadThatCanNeitherFindNorAwaitABufferIsReportedWithItsCause)
{
  // Delivered outside a session's hand-on, as a reliable message longer than
  // an input slot is: the session cannot keep it either.
  const UnkeptCase cases[] = {
    {"best effort, pool full", TELA_QOS_POLICY_RELIABILITY_BEST_EFFORT,
      TELA_QOS_POLICY_HISTORY_KEEP_LAST, 10u, TELA_DAXCE_MAX_SAMPLE_BUFFERS,
      "best effort, and none of the 4 sample buffers"},
    {"best effort, keep all at its depth", TELA_QOS_POLICY_RELIABILITY_BEST_EFFORT,
      TELA_QOS_POLICY_HISTORY_KEEP_ALL, 1u, 0u, "best effort, and its history (keep all) already held"},
    {"reliable, pool full", TELA_QOS_POLICY_RELIABILITY_RELIABLE,
      TELA_QOS_POLICY_HISTORY_KEEP_LAST, 10u, TELA_DAXCE_MAX_SAMPLE_BUFFERS - 1u,
      "reliable, but no sample buffer was free"},
    {"reliable, keep all at its depth", TELA_QOS_POLICY_RELIABILITY_RELIABLE,
      TELA_QOS_POLICY_HISTORY_KEEP_ALL, 1u, 0u, "reliable, but no sample buffer was free"},
  };
  // The first cause spells out the number of buffers, so another pool size would need another
  // text.
  static_assert(TELA_DAXCE_MAX_SAMPLE_BUFFERS == 4, "the texts name four buffers");
  for (const UnkeptCase & c : cases) {
    SCOPED_TRACE(c.what);
    subscription->qos.reliability = c.reliability;
    subscription->qos.history = c.history;
    subscription->qos.depth = c.depth;
    hold_for_others(c.held_by_others);
    deliver_value(1u);
    deliver_value(2u);
    // With all four buffers held, both samples are lost. With three held, or with keep all at
    // depth 1, the first is stored and the second is lost.
    const bool first_kept = c.held_by_others < TELA_DAXCE_MAX_SAMPLE_BUFFERS;
    if (first_kept) {
      EXPECT_EQ(1, take_value(&subscription->subscription));
    }
    // One failed take covers the losses of this row, whether one or two, so the following take
    // finds nothing and the next row starts without a pending loss.
    EXPECT_EQ(-1, take_value(&subscription->subscription));
    const std::string text = report();
    EXPECT_NE(std::string::npos, text.find(c.cause)) << text;
    EXPECT_EQ(0, take_value(&subscription->subscription));
    tela_daxce_release_static_input_buffers_of(&other_owner);
  }
}

}  // namespace
