/*
 * Takes a subscription through its life against a fake middleware: init on a node, single and
 * sequence takes, loans, content filters and fini. The fixture adds one subscription handle to the
 * context, node and counting allocator of FakeMiddlewareTest. Tests steer the middleware through
 * fake_tela::control() and push_sample() and check what the client calls make of its answers.
 * Order matters at both ends: the node has to exist before the subscription, and the subscription
 * has to be finalised before the node.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "fake_context.hpp"
#include "nex/subscription.h"
#include "scoped_env.hpp"

namespace
{

using nex_test::FakeMiddlewareTest;
using nex_test::ScopedEnv;

const zalidl_message_type_support_t * const kType =
  nex_test::dummy_type_support<zalidl_message_type_support_t>();

// Holds the one subscription that most helpers work on. A test calls either start_subscription(),
// which also starts the node, or start_node() followed by its own init when it needs special names
// or options.
class SubscriptionTest : public FakeMiddlewareTest
{
protected:
  void TearDown() override
  {
    // A set impl means the subscription is still initialised. It has to go before the base class
    // tears down, since fini is refused once the node is gone. Tests that finalise it themselves
    // leave impl null and skip this.
    if (subscription_.impl != nullptr) {
      (void)nex_subscription_fini(&subscription_, &node_);
    }
    FakeMiddlewareTest::TearDown();
  }
  // Puts the fixture's counting allocator into the options, so that a test can recognise it later
  // or make its allocations fail.
  nex_subscription_options_t options()
  {
    nex_subscription_options_t o = nex_subscription_get_default_options();
    o.allocator = allocator();
    return o;
  }
  void start_subscription(const char * topic = "chatter")
  {
    start_node();
    const nex_subscription_options_t o = options();
    ASSERT_EQ(NEX_RET_OK, nex_subscription_init(&subscription_, &node_, kType, topic, &o));
  }
  // push_sample() wants the middleware's handle, not the client's, so call this only after a
  // successful init.
  const tela_subscription_t * tela() { return nex_subscription_get_tela_handle(&subscription_); }

  nex_subscription_t subscription_ = nex_get_zero_initialized_subscription();
};

TEST_F(SubscriptionTest, InitResolvesTheTopicAndChecksInOrder)
{
  start_node("talker", "/robot");
  const nex_subscription_options_t o = options();
  ASSERT_EQ(NEX_RET_OK, nex_subscription_init(&subscription_, &node_, kType, "~/scan", &o));
  // For node talker in `/robot`, `~/scan` becomes `/robot/talker/scan`; the handle reports the
  // full name, not the written one.
  EXPECT_STREQ("/robot/talker/scan", nex_subscription_get_topic_name(&subscription_));
  EXPECT_EQ(7u, nex_subscription_get_actual_qos(&subscription_)->depth);
  EXPECT_EQ(&counting_, nex_subscription_get_options(&subscription_)->allocator.state);
  // The node is checked before the handle's state.
  nex_node_t zero_node = nex_get_zero_initialized_node();
  EXPECT_EQ(NEX_RET_NODE_INVALID, nex_subscription_init(&subscription_, &zero_node, kType, "a", &o));
  // The handle is already in use here as well, yet the null type support is what gets reported.
  // Only the next call, with nothing else wrong, reaches the already-init code.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_subscription_init(&subscription_, &node_, nullptr, "a", &o));
  EXPECT_EQ(NEX_RET_ALREADY_INIT, nex_subscription_init(&subscription_, &node_, kType, "a", &o));

  nex_subscription_t other = nex_get_zero_initialized_subscription();
  EXPECT_EQ(NEX_RET_TOPIC_NAME_INVALID, nex_subscription_init(&other, &node_, kType, "{nope}", &o));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_subscription_init(&other, &node_, kType, "a", nullptr));
  // A failed init leaves no impl behind, so this handle needs no fini.
  EXPECT_EQ(nullptr, other.impl);
}

TEST_F(SubscriptionTest, TakeCopiesTheOldestSampleAndAnEmptyTakeIs401)
{
  start_subscription();
  int32_t message = -1;
  tela_message_info_t info;
  // Filled with a non-zero pattern so that the zero sequence number checked below can only have
  // been written by the call.
  std::memset(&info, 0xAB, sizeof(info));
  // The middleware reports an empty take as success with nothing taken.
  EXPECT_EQ(NEX_RET_SUBSCRIPTION_TAKE_FAILED, nex_take(&subscription_, &message, &info, nullptr));
  EXPECT_EQ(-1, message) << "the message is left as it was";
  EXPECT_EQ(0u, info.publication_sequence_number) << "the info starts from its zero value";
  EXPECT_EQ(NEX_RET_SUBSCRIPTION_TAKE_FAILED, nex_take(&subscription_, &message, nullptr, nullptr));

  fake_tela::push_sample(tela(), 5);
  fake_tela::push_sample(tela(), 6);
  // Samples come out in the order they were pushed, 5 and then 6. The info pointer is optional:
  // this take goes without it, the next one passes it.
  EXPECT_EQ(NEX_RET_OK, nex_take(&subscription_, &message, nullptr, nullptr));
  EXPECT_EQ(5, message);
  EXPECT_EQ(NEX_RET_OK, nex_take(&subscription_, &message, &info, nullptr));
  EXPECT_EQ(6, message);

  fake_tela::push_sample(tela(), 7);
  // A sample the middleware could not read is an error, not an empty take.
  const std::pair<tela_ret_t, nex_ret_t> codes[] = {
    {TELA_RET_ERROR, NEX_RET_ERROR},
    {TELA_RET_INVALID_ARGUMENT, NEX_RET_INVALID_ARGUMENT},
    {TELA_RET_INCORRECT_TELA_IMPLEMENTATION, NEX_RET_ERROR},
    {TELA_RET_BAD_ALLOC, NEX_RET_BAD_ALLOC}};
  for (const auto & code : codes) {
    // Makes the fake's take return this code. The sample pushed above is waiting, so an empty
    // queue cannot be the cause of the result.
    fake_tela::control().take_ret = code.first;
    EXPECT_EQ(code.second, nex_take(&subscription_, &message, nullptr, nullptr));
  }
  // The fake is still set to TELA_RET_BAD_ALLOC, so the different codes from here on show that the
  // client library checks its arguments before it asks the middleware.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_take(&subscription_, nullptr, nullptr, nullptr));
  nex_subscription_t zero = nex_get_zero_initialized_subscription();
  EXPECT_EQ(NEX_RET_SUBSCRIPTION_INVALID, nex_take(&zero, &message, nullptr, nullptr));
  EXPECT_EQ(NEX_RET_SUBSCRIPTION_INVALID, nex_take(nullptr, &message, nullptr, nullptr));
}

TEST_F(SubscriptionTest, TakeSequenceReportsWhatItTook)
{
  start_subscription();
  int32_t values[3] = {0, 0, 0};
  // The slots point at the integers, so samples taken through the sequence land directly in
  // `values`.
  void * slots[3] = {&values[0], &values[1], &values[2]};
  tela_message_info_t infos[3];
  // The size starts at 9, more than the three slots, so the 0 and 2 found later must have been set
  // by the call.
  tela_message_sequence_t messages{slots, 9u, 3u, nullptr};
  tela_message_info_sequence_t message_infos{infos, 9u, 3u, nullptr};

  EXPECT_EQ(NEX_RET_SUBSCRIPTION_TAKE_FAILED,
    nex_take_sequence(&subscription_, 3u, &messages, &message_infos, nullptr));
  EXPECT_EQ(0u, messages.size);

  // Two samples for a count of 3: the middleware fails the call, but the two
  // samples it took are the caller's.
  fake_tela::push_sample(tela(), 1);
  fake_tela::push_sample(tela(), 2);
  // OK means that at least one sample was taken, not that the count was reached: asking for 3 with
  // 2 waiting gives OK and a size of 2. Callers have to go by the size.
  EXPECT_EQ(NEX_RET_OK, nex_take_sequence(&subscription_, 3u, &messages, &message_infos, nullptr));
  EXPECT_EQ(2u, messages.size);
  EXPECT_EQ(2u, message_infos.size);
  EXPECT_EQ(1, values[0]);
  EXPECT_EQ(2, values[1]);

  // The count has to fit the capacity: 3 samples do not fit into 2 slots. The queue is empty by
  // now, yet the result is an invalid argument and not a failed take.
  messages.capacity = 2u;
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_take_sequence(&subscription_, 3u, &messages, &message_infos, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_take_sequence(&subscription_, 1u, nullptr, &message_infos, nullptr));
}

TEST_F(SubscriptionTest, OtherTakesAndQueries)
{
  start_subscription();
  tela_serialized_message_t serialized{};
  EXPECT_EQ(NEX_RET_UNSUPPORTED, nex_take_serialized_message(&subscription_, &serialized, nullptr, nullptr));
  void * loan = nullptr;
  EXPECT_EQ(NEX_RET_UNSUPPORTED, nex_take_loaned_message(&subscription_, &loan, nullptr, nullptr));
  // The loan pointer must be null on entry. The address of this local serves only as some non-null
  // value, and the call is then refused with a different code than the null pointer got above.
  int32_t not_null = 0;
  loan = &not_null;
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_take_loaned_message(&subscription_, &loan, nullptr, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_return_loaned_message_from_subscription(&subscription_, nullptr));
  size_t count = 0u;
  EXPECT_EQ(NEX_RET_OK, nex_subscription_get_publisher_count(&subscription_, &count));
  // No publisher is made in this test, so the 3 is the fake's answer handed through.
  EXPECT_EQ(3u, count);
  // The middleware's code as it is.
  EXPECT_EQ(TELA_RET_UNSUPPORTED,
    nex_subscription_set_on_new_message_callback(&subscription_, nullptr, nullptr));
  nex_subscription_t zero = nex_get_zero_initialized_subscription();
  // A zero handle gives the invalid-argument code here, unlike the takes, which report
  // NEX_RET_SUBSCRIPTION_INVALID for it.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_subscription_set_on_new_message_callback(&zero, nullptr, nullptr));
}

TEST_F(SubscriptionTest, CanLoanMessagesOnlyWhenLoansAreExplicitlyAllowed)
{
  // The middleware offers loans throughout, so each false in the table is due to the environment
  // variable.
  fake_tela::control().can_loan_messages = true;
  start_subscription();
  struct Case
  {
    const char * value;
    bool can_loan;
  };
  // Only the exact text `0` allows loans. This is stricter than nex_get_disable_loaned_message,
  // which reports "not disabled" for an unset variable, while loans stay off here in that case.
  const Case cases[] = {{"0", true}, {"1", false}, {"", false}, {nullptr, false}, {"00", false}};
  for (const Case & c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "(unset)" : c.value);
    ScopedEnv env;
    env.set("ZAL_DISABLE_LOANED_MESSAGES", c.value);
    // The same subscription answers differently as the variable changes, so the setting is read at
    // the call and not fixed at init.
    EXPECT_EQ(c.can_loan, nex_subscription_can_loan_messages(&subscription_));
  }
  EXPECT_FALSE(nex_subscription_can_loan_messages(nullptr));
}

TEST_F(SubscriptionTest, ContentFilterOptionsAreTakenOverByTheSubscription)
{
  start_node();
  nex_subscription_options_t o = options();
  // One more than the limit: 101 parameters are refused and 100 are accepted below. All entries
  // are valid texts, which leaves the count as the only thing wrong in the first call.
  const char * params[101];
  for (const char *& p : params) {
    p = "1";
  }
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_subscription_options_set_content_filter_options("x > %0", 101u, params, &o));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_subscription_options_set_content_filter_options(nullptr, 0u, params, &o));
  ASSERT_EQ(NEX_RET_OK, nex_subscription_options_set_content_filter_options("x > %0", 100u, params, &o));
  ASSERT_NE(nullptr, o.tela_subscription_options.content_filter_options);
  EXPECT_EQ(100u, o.tela_subscription_options.content_filter_options->expression_parameters.size);
  // A second set replaces in place.
  tela_subscription_content_filter_options_t * held = o.tela_subscription_options.content_filter_options;
  ASSERT_EQ(NEX_RET_OK, nex_subscription_options_set_content_filter_options("y < 2", 0u, nullptr, &o));
  // Same address, new text: a pointer to the filter options taken earlier stays usable, but what
  // it shows changes with each set.
  EXPECT_EQ(held, o.tela_subscription_options.content_filter_options);
  EXPECT_STREQ("y < 2", held->filter_expression);

  // From here on the filter belongs to the subscription, although `o` still points to it. Calling
  // nex_subscription_options_fini on `o` as well would free the same filter twice.
  ASSERT_EQ(NEX_RET_OK, nex_subscription_init(&subscription_, &node_, kType, "chatter", &o));
  EXPECT_TRUE(nex_subscription_is_cft_enabled(&subscription_));
  // Fini of the subscription (in TearDown) finalises and frees the filter.
}

TEST_F(SubscriptionTest, ContentFilterOfALiveSubscription)
{
  start_subscription();
  EXPECT_FALSE(nex_subscription_is_cft_enabled(&subscription_));
  // This record belongs to the caller and is separate from the options inside the subscription.
  nex_subscription_content_filter_options_t filter =
    nex_get_zero_initialized_subscription_content_filter_options();
  const char * params[] = {"3"};
  ASSERT_EQ(NEX_RET_OK,
    nex_subscription_content_filter_options_init(&subscription_, "x > %0", 1u, params, &filter));
  // Besides going to the middleware, the filter is recorded in the subscription's own options,
  // which had none after init.
  ASSERT_EQ(NEX_RET_OK, nex_subscription_set_content_filter(&subscription_, &filter));
  const nex_subscription_options_t * own = nex_subscription_get_options(&subscription_);
  ASSERT_NE(nullptr, own->tela_subscription_options.content_filter_options);
  EXPECT_STREQ("x > %0", own->tela_subscription_options.content_filter_options->filter_expression);
  ASSERT_EQ(NEX_RET_OK,
    nex_subscription_content_filter_options_set(&subscription_, "z", 0u, nullptr, &filter));
  EXPECT_STREQ("z", filter.tela_subscription_content_filter_options.filter_expression);
  // Setting a filter on a live subscription does not hand the record over, unlike the options
  // given to init, so the caller still finalises it.
  EXPECT_EQ(NEX_RET_OK, nex_subscription_content_filter_options_fini(&subscription_, &filter));

  nex_subscription_content_filter_options_t got =
    nex_get_zero_initialized_subscription_content_filter_options();
  ASSERT_EQ(NEX_RET_OK, nex_subscription_get_content_filter(&subscription_, &got));
  // The test put in `x > %0` and never this text, so it is the fake's answer: the getter asks the
  // middleware and does not return the stored options. The result is a new record that the caller
  // has to finalise too.
  EXPECT_STREQ("x > 1", got.tela_subscription_content_filter_options.filter_expression);
  EXPECT_EQ(NEX_RET_OK, nex_subscription_content_filter_options_fini(&subscription_, &got));

  fake_tela::control().content_filter_ret = TELA_RET_UNSUPPORTED;
  EXPECT_EQ(NEX_RET_UNSUPPORTED, nex_subscription_set_content_filter(&subscription_, &filter));
  EXPECT_EQ(NEX_RET_UNSUPPORTED, nex_subscription_get_content_filter(&subscription_, &got));
  const char * many[101] = {};
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_subscription_content_filter_options_init(&subscription_, "x", 101u, many, &filter));
  nex_subscription_t zero = nex_get_zero_initialized_subscription();
  EXPECT_EQ(NEX_RET_SUBSCRIPTION_INVALID, nex_subscription_set_content_filter(&zero, &filter));
  // Even finalising a filter record needs a valid subscription, so do it before the subscription
  // itself is finalised.
  EXPECT_EQ(NEX_RET_SUBSCRIPTION_INVALID,
    nex_subscription_content_filter_options_fini(&zero, &filter));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_subscription_get_content_filter(&subscription_, nullptr));
}

TEST_F(SubscriptionTest, OptionsFiniFreesTheFilter)
{
  // No node is started: option records can be filled and freed on their own.
  nex_subscription_options_t o = options();
  EXPECT_EQ(NEX_RET_OK, nex_subscription_options_fini(&o)) << "no filter";
  ASSERT_EQ(NEX_RET_OK, nex_subscription_options_set_content_filter_options("x", 0u, nullptr, &o));
  EXPECT_EQ(NEX_RET_OK, nex_subscription_options_fini(&o));
  // The pointer is cleared along with the memory, so a further fini would find no filter, as in
  // the first call.
  EXPECT_EQ(nullptr, o.tela_subscription_options.content_filter_options);
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_subscription_options_fini(nullptr));
  // Makes the very next allocation fail. The failed set must leave the pointer null, or a later
  // fini would work on a half-made filter.
  counting_.fail_after(0);
  EXPECT_EQ(NEX_RET_BAD_ALLOC, nex_subscription_options_set_content_filter_options("x", 0u, nullptr, &o));
  EXPECT_EQ(nullptr, o.tela_subscription_options.content_filter_options);
}

TEST_F(SubscriptionTest, StaysValidAfterShutdownAndFiniLeavesTheMiddlewareAlone)
{
  start_subscription();
  ASSERT_EQ(NEX_RET_OK, nex_shutdown(&context_));
  // Validity does not depend on the context still running, which is what allows the clean-up after
  // shutdown in the next step.
  EXPECT_TRUE(nex_subscription_is_valid(&subscription_));
  EXPECT_EQ(NEX_RET_OK, nex_subscription_fini(&subscription_, &node_));
  // The null impl also tells TearDown that nothing is left to finalise.
  EXPECT_EQ(nullptr, subscription_.impl);
  EXPECT_EQ(NEX_RET_SUBSCRIPTION_INVALID, nex_subscription_fini(nullptr, &node_));
  // After the node went, an entity can no longer be finalised.
  ASSERT_EQ(NEX_RET_OK, nex_node_fini(&node_));
  nex_subscription_t other = nex_get_zero_initialized_subscription();
  // This handle was never initialised and holds nothing, but the node is still checked and decides
  // the result.
  EXPECT_EQ(NEX_RET_NODE_INVALID, nex_subscription_fini(&other, &node_));
}

}  // namespace
