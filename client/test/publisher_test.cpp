#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "fake_context.hpp"
#include "nex/client.h"
#include "nex/publisher.h"
#include "nex/service.h"
#include "nex/subscription.h"
#include "node_impl.hpp"
#include "scoped_env.hpp"

namespace
{

using nex_test::FakeMiddlewareTest;
using nex_test::ScopedEnv;

// Init refuses a null type, so the tests need some non-null handle to pass.
const zalidl_message_type_support_t * const kType =
  nex_test::dummy_type_support<zalidl_message_type_support_t>();

// Owns one publisher, which a test may create, finish early or leave to TearDown.
class PublisherTest : public FakeMiddlewareTest
{
protected:
  void TearDown() override
  {
    // Goes before the base's TearDown, because fini needs the node still in place and the base
    // then checks for leftover records. A test that finished its publisher has a null record here
    // and is skipped.
    if (publisher_.impl != nullptr) {
      (void)nex_publisher_fini(&publisher_, &node_);
    }
    FakeMiddlewareTest::TearDown();
  }
  // Routes the publisher's memory through the fixture's allocator, so leaks show in its live
  // count.
  nex_publisher_options_t options()
  {
    nex_publisher_options_t o = nex_publisher_get_default_options();
    o.allocator = allocator();
    return o;
  }
  // Starts the node first, since a publisher cannot be made without a valid one. A failed ASSERT
  // here leaves only this helper, so the calling test would carry on with a zero publisher.
  void start_publisher(const char * topic = "chatter")
  {
    start_node();
    const nex_publisher_options_t o = options();
    ASSERT_EQ(NEX_RET_OK, nex_publisher_init(&publisher_, &node_, kType, topic, &o));
  }

  // Must begin as zero: init refuses a handle that has a record, and TearDown decides by the same
  // pointer.
  nex_publisher_t publisher_ = nex_get_zero_initialized_publisher();
};

TEST(EntityDefaults, KeepLastTenReliableVolatile)
{
  // The four kinds of entity are expected to share one set of defaults, so one loop checks them
  // all.
  const tela_qos_profile_t profiles[] = {
    nex_publisher_get_default_options().qos, nex_subscription_get_default_options().qos,
    nex_client_get_default_options().qos, nex_service_get_default_options().qos};
  for (const tela_qos_profile_t & qos : profiles) {
    EXPECT_EQ(TELA_QOS_POLICY_HISTORY_KEEP_LAST, qos.history);
    EXPECT_EQ(10u, qos.depth);
    EXPECT_EQ(TELA_QOS_POLICY_RELIABILITY_RELIABLE, qos.reliability);
    EXPECT_EQ(TELA_QOS_POLICY_DURABILITY_VOLATILE, qos.durability);
    // One sum covers both durations: by default neither a deadline nor a lifespan is set.
    EXPECT_EQ(0u, qos.deadline.sec + qos.deadline.nsec + qos.lifespan.sec + qos.lifespan.nsec);
    EXPECT_EQ(0, qos.liveliness);
    EXPECT_FALSE(qos.avoid_zal_namespace_conventions);
  }
  const nex_publisher_options_t publisher = nex_publisher_get_default_options();
  EXPECT_TRUE(corva_allocator_is_valid(&publisher.allocator));
  EXPECT_EQ(nullptr,
    nex_subscription_get_default_options().tela_subscription_options.content_filter_options);
}

TEST_F(PublisherTest, ResolvesTheTopicAndKeepsWhatTheMiddlewareApplied)
{
  start_node();
  nex_publisher_options_t o = options();
  // Set to a value other than the default, so the later check can show that the flag was copied
  // from the request and not taken from what the middleware reported.
  o.qos.avoid_zal_namespace_conventions = true;
  ASSERT_EQ(NEX_RET_OK, nex_publisher_init(&publisher_, &node_, kType, "chatter", &o));
  EXPECT_STREQ("/chatter", nex_publisher_get_topic_name(&publisher_));
  EXPECT_EQ("/chatter", fake_tela::observed().entity_name);
  EXPECT_EQ(10u, fake_tela::observed().entity_qos.depth) << "the requested QoS went down";
  const tela_qos_profile_t * actual = nex_publisher_get_actual_qos(&publisher_);
  EXPECT_EQ(7u, actual->depth) << "the middleware's QoS is kept";
  EXPECT_TRUE(actual->avoid_zal_namespace_conventions) << "taken from the request";
  EXPECT_EQ(&context_, nex_publisher_get_context(&publisher_));
  EXPECT_EQ(&counting_, nex_publisher_get_options(&publisher_)->allocator.state);
  EXPECT_TRUE(nex_publisher_is_valid(&publisher_));
  EXPECT_EQ(NEX_RET_ALREADY_INIT, nex_publisher_init(&publisher_, &node_, kType, "x", &o));
}

TEST_F(PublisherTest, InitChecksAndNameFolding)
{
  start_node();
  const nex_publisher_options_t o = options();
  nex_publisher_options_t bad = o;
  bad.allocator = corva_get_zero_initialized_allocator();
  nex_node_t zero_node = nex_get_zero_initialized_node();
  // The rows differ in one argument each, and the label names it in the trace. The three naming
  // faults share one code. In "/a/{ns}" the text is well formed, but the node's namespace "/"
  // turns it into "/a//", so the fault appears only after expansion.
  struct Case
  {
    const char * what;
    const nex_node_t * node;
    const zalidl_message_type_support_t * type;
    const char * topic;
    const nex_publisher_options_t * options;
    nex_ret_t ret;
  };
  const Case cases[] = {
    {"null options", &node_, kType, "a", nullptr, NEX_RET_INVALID_ARGUMENT},
    {"bad allocator", &node_, kType, "a", &bad, NEX_RET_INVALID_ARGUMENT},
    {"zero node", &zero_node, kType, "a", &o, NEX_RET_NODE_INVALID},
    {"null node", nullptr, kType, "a", &o, NEX_RET_NODE_INVALID},
    {"null type", &node_, nullptr, "a", &o, NEX_RET_INVALID_ARGUMENT},
    {"null name", &node_, kType, nullptr, &o, NEX_RET_INVALID_ARGUMENT},
    {"unknown substitution", &node_, kType, "{x}", &o, NEX_RET_TOPIC_NAME_INVALID},
    {"bad name", &node_, kType, "7up", &o, NEX_RET_TOPIC_NAME_INVALID},
    {"bad full name", &node_, kType, "/a/{ns}", &o, NEX_RET_TOPIC_NAME_INVALID},
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.what);
    nex_publisher_t publisher = nex_get_zero_initialized_publisher();
    EXPECT_EQ(c.ret, nex_publisher_init(&publisher, c.node, c.type, c.topic, c.options));
    // A refused init leaves the handle zero, so it can be used again without a fini.
    EXPECT_EQ(nullptr, publisher.impl);
  }
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_publisher_init(nullptr, &node_, kType, "a", &o));
  // The node is tied to its context, so after shutdown the late init is refused because of the
  // node, although its record still exists.
  ASSERT_EQ(NEX_RET_OK, nex_shutdown(&context_));
  nex_publisher_t late = nex_get_zero_initialized_publisher();
  EXPECT_EQ(NEX_RET_NODE_INVALID, nex_publisher_init(&late, &node_, kType, "a", &o));
}

TEST_F(PublisherTest, MiddlewareAndAllocationFailuresLeaveTheHandleZero)
{
  start_node();
  // The context and node already hold memory; a failed init must come back to this count.
  const long base = counting_.live;
  const nex_publisher_options_t o = options();
  fake_tela::control().fail_create_entity = true;
  EXPECT_EQ(NEX_RET_ERROR, nex_publisher_init(&publisher_, &node_, kType, "chatter", &o));
  EXPECT_EQ(nullptr, publisher_.impl);
  fake_tela::control().fail_create_entity = false;

  // Here the middleware publisher is created and only reading its QoS fails. Init must then
  // destroy what it made, so the count of destroyed entities grows by exactly one.
  const int destroyed = fake_tela::observed().destroyed_entities;
  fake_tela::control().actual_qos_ret = TELA_RET_ERROR;
  EXPECT_EQ(NEX_RET_ERROR, nex_publisher_init(&publisher_, &node_, kType, "chatter", &o));
  EXPECT_EQ(nullptr, publisher_.impl);
  EXPECT_EQ(destroyed + 1, fake_tela::observed().destroyed_entities);
  fake_tela::control().actual_qos_ret = TELA_RET_OK;

  // Fails the first allocation, then the second, and so on. Once n is past the last allocation
  // init needs, it succeeds and the loop ends; TearDown then finishes that publisher. The loop
  // thus need not know the exact number of allocations.
  for (long n = 0; n < 4; ++n) {
    counting_.fail_after(n);
    const nex_ret_t ret = nex_publisher_init(&publisher_, &node_, kType, "chatter", &o);
    if (ret == NEX_RET_OK) {
      break;
    }
    SCOPED_TRACE("allocation " + std::to_string(n));
    EXPECT_EQ(NEX_RET_BAD_ALLOC, ret);
    EXPECT_EQ(nullptr, publisher_.impl);
    // The failing round must have released what its earlier allocations obtained.
    EXPECT_EQ(base, counting_.live);
  }
  counting_.fail_at = -1;
}

TEST_F(PublisherTest, PublishAndItsCodes)
{
  start_publisher();
  const int32_t value = 17;
  EXPECT_EQ(NEX_RET_OK, nex_publish(&publisher_, &value, nullptr));
  ASSERT_EQ(1u, fake_tela::observed().published.size());
  EXPECT_EQ(17, fake_tela::observed().published[0]);
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_publish(&publisher_, nullptr, nullptr));

  // One middleware code with the result expected from each of two publish calls. They differ in
  // one row: TELA_RET_BAD_ALLOC becomes NEX_RET_ERROR from nex_publish but stays NEX_RET_BAD_ALLOC
  // from the serialized call.
  struct Case
  {
    tela_ret_t tela;
    nex_ret_t publish;
    nex_ret_t serialized;
  };
  const Case cases[] = {
    {TELA_RET_TIMEOUT, NEX_RET_ERROR, NEX_RET_ERROR},
    {TELA_RET_BAD_ALLOC, NEX_RET_ERROR, NEX_RET_BAD_ALLOC},
    {TELA_RET_UNSUPPORTED, NEX_RET_ERROR, NEX_RET_ERROR},
  };
  tela_serialized_message_t serialized{};
  for (const Case & c : cases) {
    SCOPED_TRACE(c.tela);
    fake_tela::control().publish_ret = c.tela;
    EXPECT_EQ(c.publish, nex_publish(&publisher_, &value, nullptr));
    EXPECT_EQ(c.serialized, nex_publish_serialized_message(&publisher_, &serialized, nullptr));
    int32_t loaned = 0;
    // The loaned call folds all three codes into NEX_RET_ERROR, out of memory included.
    EXPECT_EQ(NEX_RET_ERROR, nex_publish_loaned_message(&publisher_, &loaned, nullptr));
  }
  fake_tela::control().publish_ret = TELA_RET_OK;

  // This switch governs middleware calls other than publishing. The same TELA_RET_UNSUPPORTED is
  // passed on by the borrow call but becomes a plain error from the liveliness call below.
  fake_tela::control().other_ret = TELA_RET_UNSUPPORTED;
  void * loan = nullptr;
  EXPECT_EQ(NEX_RET_UNSUPPORTED, nex_borrow_loaned_message(&publisher_, kType, &loan));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_return_loaned_message_from_publisher(&publisher_, nullptr));
  EXPECT_EQ(NEX_RET_ERROR, nex_publisher_assert_liveliness(&publisher_));
  fake_tela::control().other_ret = TELA_RET_OK;
  size_t count = 0u;
  EXPECT_EQ(NEX_RET_OK, nex_publisher_get_subscription_count(&publisher_, &count));
  EXPECT_EQ(3u, count);
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_publisher_get_subscription_count(&publisher_, nullptr));
}

TEST_F(PublisherTest, WaitForAllAckedPassesTheTimeoutAsADuration)
{
  start_publisher();
  struct Case
  {
    int64_t timeout;
    uint64_t sec;
    uint64_t nsec;
  };
  // The timeout is in nanoseconds and is split at 1000000000: 1500000000 gives 1 s and 500000000
  // ns, and 999 stays below one second. A negative timeout becomes the largest signed 64-bit
  // value, 9223372036854775807, which splits into 9223372036 s and 854775807 ns.
  const Case cases[] = {
    {0, 0u, 0u},
    {-1, 9223372036u, 854775807u},
    {1500000000, 1u, 500000000u},
    {999, 0u, 999u},
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.timeout);
    EXPECT_EQ(NEX_RET_OK, nex_publisher_wait_for_all_acked(&publisher_, c.timeout));
    EXPECT_EQ(c.sec, fake_tela::observed().acked_timeout.sec);
    EXPECT_EQ(c.nsec, fake_tela::observed().acked_timeout.nsec);
  }
  // Timeout and unsupported keep their meaning for the caller; the other two codes become a plain
  // error.
  const std::pair<tela_ret_t, nex_ret_t> codes[] = {
    {TELA_RET_TIMEOUT, NEX_RET_TIMEOUT}, {TELA_RET_UNSUPPORTED, NEX_RET_UNSUPPORTED},
    {TELA_RET_INVALID_ARGUMENT, NEX_RET_ERROR}, {TELA_RET_BAD_ALLOC, NEX_RET_ERROR}};
  for (const auto & code : codes) {
    fake_tela::control().other_ret = code.first;
    EXPECT_EQ(code.second, nex_publisher_wait_for_all_acked(&publisher_, 0));
  }
}

TEST_F(PublisherTest, CanLoanMessagesUnlessDisabled)
{
  // Set before the publisher exists, so that its creation already sees a middleware able to loan.
  fake_tela::control().can_loan_messages = true;
  start_publisher();
  ScopedEnv env;
  // Removes any value inherited from the surrounding environment. The later steps change the
  // variable on the same publisher and get different answers, so it is consulted at each call and
  // not fixed at init. "1" disables loans and "0" does not.
  env.set("ZAL_DISABLE_LOANED_MESSAGES", nullptr);
  EXPECT_TRUE(nex_publisher_can_loan_messages(&publisher_));
  env.set("ZAL_DISABLE_LOANED_MESSAGES", "1");
  EXPECT_FALSE(nex_publisher_can_loan_messages(&publisher_));
  env.set("ZAL_DISABLE_LOANED_MESSAGES", "0");
  EXPECT_TRUE(nex_publisher_can_loan_messages(&publisher_));
  EXPECT_FALSE(nex_publisher_can_loan_messages(nullptr));
}

TEST_F(PublisherTest, AShutDownContextInvalidatesThePublisher)
{
  start_publisher();
  ASSERT_EQ(NEX_RET_OK, nex_shutdown(&context_));
  const int32_t value = 1;
  EXPECT_FALSE(nex_publisher_is_valid(&publisher_));
  // The record is still there; only the context makes the publisher invalid. The calls that follow
  // report this with the publisher's own code.
  EXPECT_TRUE(nex_publisher_is_valid_except_context(&publisher_));
  EXPECT_EQ(NEX_RET_PUBLISHER_INVALID, nex_publish(&publisher_, &value, nullptr));
  EXPECT_EQ(NEX_RET_PUBLISHER_INVALID, nex_publisher_assert_liveliness(&publisher_));
  EXPECT_FALSE(nex_publisher_can_loan_messages(&publisher_));
  // Fini frees the client library's record and leaves the middleware's,
  // which the shutdown released, alone (TearDown counts both).
  EXPECT_EQ(NEX_RET_OK, nex_publisher_fini(&publisher_, &node_));
  EXPECT_EQ(nullptr, publisher_.impl);
}

TEST_F(PublisherTest, FiniCodes)
{
  start_publisher();
  nex_node_t zero_node = nex_get_zero_initialized_node();
  EXPECT_EQ(NEX_RET_PUBLISHER_INVALID, nex_publisher_fini(nullptr, &node_));
  // A refusal over the node leaves the record in place, so the caller can repeat the call with the
  // right node.
  EXPECT_EQ(NEX_RET_NODE_INVALID, nex_publisher_fini(&publisher_, &zero_node));
  EXPECT_NE(nullptr, publisher_.impl);
  // Once the arguments are accepted, a failing destroy no longer keeps the record. The code
  // becomes NEX_RET_ERROR and the handle is zero, which is why the next fini succeeds with nothing
  // to do.
  fake_tela::control().destroy_ret = TELA_RET_TIMEOUT;
  EXPECT_EQ(NEX_RET_ERROR, nex_publisher_fini(&publisher_, &node_));
  EXPECT_EQ(nullptr, publisher_.impl);
  fake_tela::control().destroy_ret = TELA_RET_OK;
  EXPECT_EQ(NEX_RET_OK, nex_publisher_fini(&publisher_, &node_)) << "no record";
  EXPECT_EQ(nullptr, nex_publisher_get_topic_name(&publisher_));
  EXPECT_EQ(nullptr, nex_publisher_get_tela_handle(nullptr));
}

TEST_F(PublisherTest, EveryEntityFiniRefusesANodeWithoutMiddlewareNodeAsInvalid)
{
  start_publisher();
  nex_subscription_options_t subscription_options = nex_subscription_get_default_options();
  subscription_options.allocator = allocator();
  nex_client_options_t client_options = nex_client_get_default_options();
  client_options.allocator = allocator();
  nex_service_options_t service_options = nex_service_get_default_options();
  service_options.allocator = allocator();
  const auto * service_type = nex_test::dummy_type_support<zalidl_service_type_support_t>();
  nex_subscription_t subscription = nex_get_zero_initialized_subscription();
  nex_client_t client = nex_get_zero_initialized_client();
  nex_service_t service = nex_get_zero_initialized_service();
  // All four entities are made on the same node, so a single change to it affects them all.
  ASSERT_EQ(NEX_RET_OK,
    nex_subscription_init(&subscription, &node_, kType, "chatter", &subscription_options));
  ASSERT_EQ(NEX_RET_OK, nex_client_init(&client, &node_, service_type, "add", &client_options));
  ASSERT_EQ(NEX_RET_OK, nex_service_init(&service, &node_, service_type, "add", &service_options));

  // The four handle types have nothing in common, so each is wrapped in a fini call and a test for
  // its record. The lambdas capture by reference and therefore see the handle as it is at the time
  // of the call.
  struct Entity
  {
    const char * kind;
    std::function<nex_ret_t(nex_node_t *)> fini;
    std::function<bool()> has_record;
  };
  const Entity entities[] = {
    {"publisher", [&](nex_node_t * n) { return nex_publisher_fini(&publisher_, n); },
      [&] { return publisher_.impl != nullptr; }},
    {"subscription", [&](nex_node_t * n) { return nex_subscription_fini(&subscription, n); },
      [&] { return subscription.impl != nullptr; }},
    {"client", [&](nex_node_t * n) { return nex_client_fini(&client, n); },
      [&] { return client.impl != nullptr; }},
    {"service", [&](nex_node_t * n) { return nex_service_fini(&service, n); },
      [&] { return service.impl != nullptr; }},
  };
  tela_node_t * const tela_node = node_.impl->tela_node;
  // The node keeps its own record but loses its middleware node. Each fini must notice this before
  // it frees anything, or the entity could not be finished later.
  node_.impl->tela_node = nullptr;
  for (const Entity & entity : entities) {
    EXPECT_EQ(NEX_RET_NODE_INVALID, entity.fini(&node_)) << entity.kind;
    EXPECT_TRUE(entity.has_record()) << entity.kind;
  }
  // Restored before the second pass, because fini and the fixture's teardown need the real
  // middleware node.
  node_.impl->tela_node = tela_node;
  // The subscription, client and service are locals unknown to TearDown, so they must be finished
  // here.
  for (const Entity & entity : entities) {
    EXPECT_EQ(NEX_RET_OK, entity.fini(&node_)) << entity.kind;
    EXPECT_FALSE(entity.has_record()) << entity.kind;
  }
}

}  // namespace
