/*
 * Checks the action server's C API against a fake tela middleware whose queued requests and return
 * codes the tests control. The fixture supplies the node, clock, context, options and a counting
 * allocator; a test usually calls init_server() first and then looks inside the server through
 * impl(). Tables of cases run the same checks over the goal, cancel and result services. Failure
 * tests compare the live records or allocations before and after a call to see that nothing stays
 * behind. A code forced through fake_tela::control() holds until it is set back, so a test that
 * goes on afterwards must reset it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "codes.hpp"
#include "corva/error_handling.h"
#include "fake_tela.hpp"
#include "nex/wait_set.h"
#include "server_fixture.hpp"

namespace
{

using nex_action_test::ActionServerTest;
using nex_action_test::kSecond;

// One row per QoS profile; the pointer to member lets a single loop pick each profile out of the
// same options struct.
struct QosCase
{
  const char * field;
  tela_qos_profile_t nex_action_server_options_t::*member;
  size_t depth;
  tela_qos_durability_policy_t durability;
};

// Only the status row differs: depth 1 with transient local durability, where the other four keep
// 10 samples and are volatile.
const QosCase kDefaultQos[] = {
  {"goal", &nex_action_server_options_t::goal_service_qos, 10u, TELA_QOS_POLICY_DURABILITY_VOLATILE},
  {"cancel", &nex_action_server_options_t::cancel_service_qos, 10u, TELA_QOS_POLICY_DURABILITY_VOLATILE},
  {"result", &nex_action_server_options_t::result_service_qos, 10u, TELA_QOS_POLICY_DURABILITY_VOLATILE},
  {"feedback", &nex_action_server_options_t::feedback_topic_qos, 10u, TELA_QOS_POLICY_DURABILITY_VOLATILE},
  {"status", &nex_action_server_options_t::status_topic_qos, 1u,
   TELA_QOS_POLICY_DURABILITY_TRANSIENT_LOCAL},
};

TEST(ActionServerOptionsTest, DefaultsAreReliableKeepLastWithALatchedStatusTopic)
{
  const nex_action_server_options_t options = nex_action_server_get_default_options();
  for (const QosCase & c : kDefaultQos) {
    SCOPED_TRACE(c.field);
    EXPECT_TRUE(nex_action_test::qos_is(options.*c.member, c.depth, c.durability));
  }
  // The allocator is a plain C struct without an equality operator, so its allocate function
  // pointer is compared instead.
  const corva_allocator_t default_allocator = corva_get_default_allocator();
  EXPECT_EQ(default_allocator.allocate, options.allocator.allocate);
  EXPECT_EQ(900LL * kSecond, options.result_timeout);
}

// Runs every client library code in the table through each mapping function, so a change to one
// mapping shows up in one column. A timeout, for example, survives a send but becomes
// NEX_RET_ERROR from a take.
TEST(ActionServerCodesTest, TheClientLibrarysCodesMapToTheServers)
{
  using namespace nex_action_detail;
  // The first field is the input and the rest are the results expected from each mapping, in the
  // order in which the loop checks them.
  struct Case
  {
    nex_ret_t from;
    nex_ret_t take;
    nex_ret_t send;
    nex_ret_t name;
    nex_ret_t service_creation;
    nex_ret_t topic_creation;
  };
  // NEX_RET_OK stays OK for take and send but becomes NEX_RET_ERROR in the name and creation
  // columns, so those functions may only be given a code already known to be a failure.
  // NEX_RET_BAD_ALLOC is kept everywhere except by send.
  const Case cases[] = {
    {NEX_RET_OK, NEX_RET_OK, NEX_RET_OK, NEX_RET_ERROR, NEX_RET_ERROR, NEX_RET_ERROR},
    {NEX_RET_ERROR, NEX_RET_ERROR, NEX_RET_ERROR, NEX_RET_ERROR, NEX_RET_ERROR, NEX_RET_ERROR},
    {NEX_RET_TIMEOUT, NEX_RET_ERROR, NEX_RET_TIMEOUT, NEX_RET_ERROR, NEX_RET_ERROR, NEX_RET_ERROR},
    {NEX_RET_BAD_ALLOC, NEX_RET_BAD_ALLOC, NEX_RET_ERROR, NEX_RET_BAD_ALLOC, NEX_RET_BAD_ALLOC,
     NEX_RET_BAD_ALLOC},
    {NEX_RET_INVALID_ARGUMENT, NEX_RET_ERROR, NEX_RET_ERROR, NEX_RET_ERROR, NEX_RET_ERROR,
     NEX_RET_ERROR},
    {NEX_RET_SERVICE_TAKE_FAILED, NEX_RET_ACTION_SERVER_TAKE_FAILED, NEX_RET_ERROR, NEX_RET_ERROR,
     NEX_RET_ERROR, NEX_RET_ERROR},
    {NEX_RET_SERVICE_INVALID, NEX_RET_ERROR, NEX_RET_ERROR, NEX_RET_ERROR, NEX_RET_ERROR,
     NEX_RET_ERROR},
    {NEX_RET_ACTION_NAME_INVALID, NEX_RET_ERROR, NEX_RET_ERROR, NEX_RET_ACTION_NAME_INVALID,
     NEX_RET_ERROR, NEX_RET_ERROR},
    {NEX_RET_SERVICE_NAME_INVALID, NEX_RET_ERROR, NEX_RET_ERROR, NEX_RET_ERROR,
     NEX_RET_ACTION_NAME_INVALID, NEX_RET_ERROR},
    {NEX_RET_TOPIC_NAME_INVALID, NEX_RET_ERROR, NEX_RET_ERROR, NEX_RET_ERROR, NEX_RET_ERROR,
     NEX_RET_ACTION_NAME_INVALID},
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.from);
    // take_code is told which code means an empty queue and what to return for it; here
    // NEX_RET_SERVICE_TAKE_FAILED becomes NEX_RET_ACTION_SERVER_TAKE_FAILED.
    EXPECT_EQ(c.take,
      take_code(c.from, NEX_RET_SERVICE_TAKE_FAILED, NEX_RET_ACTION_SERVER_TAKE_FAILED));
    EXPECT_EQ(c.send, send_response_code(c.from));
    EXPECT_EQ(c.name, server_name_code(c.from));
    // One function serves services and topics: its second argument is the code to turn into
    // NEX_RET_ACTION_NAME_INVALID. The service name code is therefore translated here but is a
    // plain error in the topic check below.
    EXPECT_EQ(c.service_creation, creation_code(c.from, NEX_RET_SERVICE_NAME_INVALID));
    EXPECT_EQ(c.topic_creation, creation_code(c.from, NEX_RET_TOPIC_NAME_INVALID));
  }
}

// The first two cases leave the later arguments null, so their codes show that the server and then
// the node are looked at first. From "null options" on, exactly one argument is wrong in each
// case.
TEST_F(ActionServerTest, InitRefusesItsArgumentsInOrder)
{
  nex_node_t invalid_node = nex_get_zero_initialized_node();
  // Changed in a copy, because init_server() still needs the good options at the end of the test.
  nex_action_server_options_t invalid_allocator = options_;
  invalid_allocator.allocator.reallocate = nullptr;
  nex_clock_t unset_clock{};
  struct Case
  {
    const char * what;
    nex_ret_t expected;
    // The calls are stored as closures so that none of them runs before the allocation count is
    // read.
    std::function<nex_ret_t()> call;
  };
  const std::vector<Case> cases = {
    {"null server", NEX_RET_INVALID_ARGUMENT, [&] {
       return nex_action_server_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
     }},
    {"invalid node first", NEX_RET_NODE_INVALID, [&] {
       return nex_action_server_init(&server_, &invalid_node, nullptr, nullptr, nullptr, nullptr);
     }},
    {"null options", NEX_RET_INVALID_ARGUMENT, [&] {
       return nex_action_server_init(&server_, &node_, clock_.get(), &type_support_, "a", nullptr);
     }},
    {"null name", NEX_RET_INVALID_ARGUMENT, [&] {
       return nex_action_server_init(&server_, &node_, clock_.get(), &type_support_, nullptr, &options_);
     }},
    {"null type support", NEX_RET_INVALID_ARGUMENT, [&] {
       return nex_action_server_init(&server_, &node_, clock_.get(), nullptr, "a", &options_);
     }},
    {"invalid clock", NEX_RET_INVALID_ARGUMENT, [&] {
       return nex_action_server_init(&server_, &node_, &unset_clock, &type_support_, "a", &options_);
     }},
    {"invalid allocator", NEX_RET_INVALID_ARGUMENT, [&] {
       return nex_action_server_init(
         &server_, &node_, clock_.get(), &type_support_, "a", &invalid_allocator);
     }},
  };
  const long allocations = counting_.allocations;
  for (const Case & c : cases) {
    EXPECT_EQ(c.expected, c.call()) << c.what;
    // Each case reuses server_, so a refusal must leave it without a record; otherwise the next
    // case would start from a server that is already initialised.
    EXPECT_EQ(nullptr, server_.impl) << c.what;
  }
  EXPECT_EQ(allocations, counting_.allocations) << "refused before anything is allocated";

  ASSERT_EQ(NEX_RET_OK, init_server());
  // A second init, even under another name, must neither replace nor free the existing record, so
  // the pointer is compared before and after.
  nex_action_server_impl_t * before = server_.impl;
  EXPECT_EQ(NEX_RET_ALREADY_INIT, init_server("other"));
  EXPECT_EQ(before, server_.impl);
}

TEST_F(ActionServerTest, InitMakesFiveNamedEntitiesAndACancelledTimer)
{
  // Both values differ from the defaults (900 seconds and depth 1), so reading back 5 seconds and
  // 3 proves that the caller's options reached the timer and the status publisher.
  options_.result_timeout = 5 * kSecond;
  options_.status_topic_qos.depth = 3u;
  ASSERT_EQ(NEX_RET_OK, init_server());
  ASSERT_TRUE(nex_action_server_is_valid(&server_));
  EXPECT_STREQ("fibonacci", nex_action_server_get_action_name(&server_));
  EXPECT_NE(nullptr, nex_action_server_get_options(&server_));
  EXPECT_EQ(5 * kSecond, nex_action_server_get_options(&server_)->result_timeout);

  // The server keeps the action name as it was given, while the entities report their names
  // expanded with a leading slash.
  EXPECT_STREQ("/fibonacci/_action/send_goal", nex_service_get_service_name(&impl()->goal_service));
  EXPECT_STREQ("/fibonacci/_action/cancel_goal", nex_service_get_service_name(&impl()->cancel_service));
  EXPECT_STREQ("/fibonacci/_action/get_result", nex_service_get_service_name(&impl()->result_service));
  EXPECT_STREQ("/fibonacci/_action/feedback", nex_publisher_get_topic_name(&impl()->feedback_publisher));
  EXPECT_STREQ("/fibonacci/_action/status", nex_publisher_get_topic_name(&impl()->status_publisher));
  EXPECT_EQ(3u, nex_publisher_get_options(&impl()->status_publisher)->qos.depth);
  // The allocator's state pointer identifies it: finding &counting_ shows that the service was
  // given the allocator from the options and not the default one.
  EXPECT_EQ(&counting_, nex_service_get_options(&impl()->goal_service)->allocator.state);

  // The timer exists from init on, with the result timeout as its period, but starts cancelled so
  // that it cannot fire before a goal has finished.
  bool canceled = false;
  ASSERT_EQ(NEX_RET_OK, nex_timer_is_canceled(&impl()->expire_timer, &canceled));
  EXPECT_TRUE(canceled);
  int64_t period = 0;
  ASSERT_EQ(NEX_RET_OK, nex_timer_get_period(&impl()->expire_timer, &period));
  EXPECT_EQ(5 * kSecond, period);
  EXPECT_EQ(clock_.get(), impl()->clock);
  EXPECT_EQ(nullptr, impl()->goal_handles);
  EXPECT_EQ(0u, impl()->num_goal_handles);
}

TEST_F(ActionServerTest, NamesTheEntitiesRefuseMakeInitReturnNameInvalid)
{
  // The baselines are taken after the fixture has set itself up, so its own records and
  // allocations are not counted as leaks.
  const size_t baseline = fake_tela::live_records();
  const long live = counting_.live;
  // An empty name, a space, a doubled slash and a leading digit each break a naming rule. All must
  // come back as the one action name code, whichever step of init refuses them.
  for (const char * name : {"", "two words", "a//b", "1starts_with_digit"}) {
    EXPECT_EQ(NEX_RET_ACTION_NAME_INVALID, init_server(name)) << name;
    EXPECT_EQ(nullptr, server_.impl) << name;
    EXPECT_EQ(baseline, fake_tela::live_records()) << name;
    EXPECT_EQ(live, counting_.live) << name;
  }
}

TEST_F(ActionServerTest, AFailedCreationUndoesTheEntitiesMadeBeforeIt)
{
  // The helper gets two closures: one runs init, the other tells whether the server still holds a
  // record afterwards.
  nex_action_test::expect_every_failed_creation_undone(
    [this] { return init_server(); }, [this] { return server_.impl != nullptr; });
}

TEST_F(ActionServerTest, ANegativeResultTimeoutFailsTheTimerAndUndoesEverything)
{
  const size_t baseline = fake_tela::live_records();
  // A timeout of -1 yields the same code as a null argument, so the code alone does not tell how
  // far init got; the live record count shows that nothing made on the way remains.
  options_.result_timeout = -1;
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, init_server());
  EXPECT_EQ(nullptr, server_.impl);
  EXPECT_EQ(baseline, fake_tela::live_records());
}

TEST_F(ActionServerTest, EveryFailedAllocationOfInitLeavesNothingBehind)
{
  // The counting allocator is passed along because it is the one init allocates through.
  nex_action_test::expect_every_failed_allocation_undone(
    counting_, [this] { return init_server(); }, [this] { return server_.impl != nullptr; });
}

// The three takes and sends, by the service they use.
struct ServiceCase
{
  const char * name;
  // A pointer to member, since the service itself exists only after init; it is applied to impl()
  // when a test needs it.
  nex_service_t nex_action_server_impl_t::*service;
  // Messages travel as void pointers, so the tests can use a bare int32_t as request and response.
  nex_ret_t (*take)(const nex_action_server_t *, tela_request_id_t *, void *);
  nex_ret_t (*send)(const nex_action_server_t *, tela_request_id_t *, void *);
};

const ServiceCase kServices[] = {
  {"goal", &nex_action_server_impl_t::goal_service, &nex_action_take_goal_request,
   &nex_action_send_goal_response},
  {"cancel", &nex_action_server_impl_t::cancel_service, &nex_action_take_cancel_request,
   &nex_action_send_cancel_response},
  {"result", &nex_action_server_impl_t::result_service, &nex_action_take_result_request,
   &nex_action_send_result_response},
};

// Runs the whole sequence for each service: null arguments, an empty queue, a successful take,
// then forced failures.
TEST_F(ActionServerTest, TakesFillTheRequestAndItsIdOrSayNothingWasWaiting)
{
  ASSERT_EQ(NEX_RET_OK, init_server());
  for (const ServiceCase & c : kServices) {
    SCOPED_TRACE(c.name);
    int32_t request = 0;
    tela_request_id_t id{};
    // A null id is refused both with and without a request buffer, and this comes before the queue
    // is looked at.
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, c.take(&server_, nullptr, nullptr));
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, c.take(&server_, nullptr, &request));
    // An empty queue has a code of its own, so a caller can tell "nothing waiting" from a real
    // failure.
    EXPECT_EQ(NEX_RET_ACTION_SERVER_TAKE_FAILED, c.take(&server_, &id, &request));

    // The values are all non-zero and differ from the cleared id and request, so finding 42, 7 and
    // 99 afterwards proves that the sequence number, the writer and the payload were all filled
    // in.
    tela_request_id_t sent{};
    sent.sequence_number = 42;
    sent.writer_guid[0] = 7;
    fake_tela::push_request(nex_service_get_tela_handle(&(impl()->*c.service)), 99, sent);
    ASSERT_EQ(NEX_RET_OK, c.take(&server_, &id, &request));
    EXPECT_EQ(99, request);
    EXPECT_EQ(42, id.sequence_number);
    EXPECT_EQ(7, id.writer_guid[0]);

    // A failing middleware take: out of memory passes, the rest is an error.
    for (const auto & forced : {std::make_pair(TELA_RET_BAD_ALLOC, NEX_RET_BAD_ALLOC),
                                std::make_pair(TELA_RET_ERROR, NEX_RET_ERROR),
                                std::make_pair(TELA_RET_UNSUPPORTED, NEX_RET_ERROR)})
    {
      // The forced failure leaves this request queued. The take after the reset succeeds and
      // removes it, so the next round starts with an empty queue.
      fake_tela::push_request(nex_service_get_tela_handle(&(impl()->*c.service)), 1, sent);
      fake_tela::control().take_ret = forced.first;
      EXPECT_EQ(forced.second, c.take(&server_, &id, &request));
      fake_tela::control().take_ret = TELA_RET_OK;
      ASSERT_EQ(NEX_RET_OK, c.take(&server_, &id, &request));
    }
  }
}

// Sends are stricter than takes about what they pass on: only a timeout keeps its code, and
// running out of memory becomes a plain error.
TEST_F(ActionServerTest, SendsAnswerTheRequestAndPassOnlyATimeout)
{
  ASSERT_EQ(NEX_RET_OK, init_server());
  for (const ServiceCase & c : kServices) {
    SCOPED_TRACE(c.name);
    int32_t response = 5;
    tela_request_id_t id{};
    id.sequence_number = 17;
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, c.send(&server_, nullptr, nullptr));
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, c.send(&server_, nullptr, &response));
    ASSERT_EQ(NEX_RET_OK, c.send(&server_, &id, &response));
    // The response must carry the id of the request it answers, here sequence number 17, because
    // that is how it is matched to its request.
    EXPECT_EQ(17, fake_tela::observed().response_request_id.sequence_number);
    EXPECT_EQ(5, fake_tela::observed().response_value);
    for (const auto & forced : {std::make_pair(TELA_RET_TIMEOUT, NEX_RET_TIMEOUT),
                                std::make_pair(TELA_RET_ERROR, NEX_RET_ERROR),
                                std::make_pair(TELA_RET_BAD_ALLOC, NEX_RET_ERROR)})
    {
      fake_tela::control().send_response_ret = forced.first;
      EXPECT_EQ(forced.second, c.send(&server_, &id, &response));
    }
    // The forced code is shared by all services, so it must be cleared before the next one expects
    // a successful send.
    fake_tela::control().send_response_ret = TELA_RET_OK;
  }
}

TEST_F(ActionServerTest, PublishesFeedbackAndStatus)
{
  ASSERT_EQ(NEX_RET_OK, init_server());
  int32_t feedback = 11;
  const int32_t status = 12;
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_action_publish_feedback(&server_, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_action_publish_status(&server_, nullptr));
  ASSERT_EQ(NEX_RET_OK, nex_action_publish_feedback(&server_, &feedback));
  ASSERT_EQ(NEX_RET_OK, nex_action_publish_status(&server_, &status));
  // Both publishers write to one observed list, so distinct values in order, 11 then 12, show that
  // each call published its own message once.
  EXPECT_EQ((std::vector<int32_t>{11, 12}), fake_tela::observed().published);
  // Unlike a take, publishing does not pass on an out-of-memory code; both calls turn it into
  // NEX_RET_ERROR.
  fake_tela::control().publish_ret = TELA_RET_BAD_ALLOC;
  EXPECT_EQ(NEX_RET_ERROR, nex_action_publish_feedback(&server_, &feedback));
  EXPECT_EQ(NEX_RET_ERROR, nex_action_publish_status(&server_, &status));
}

// The server is checked before the other arguments: several calls below also pass null pointers
// and still report the invalid server.
TEST_F(ActionServerTest, EveryOperationRefusesAServerWithoutRecord)
{
  int32_t message = 0;
  tela_request_id_t id{};
  size_t count = 0;
  bool flag = false;
  nex_wait_set_t wait_set = nex_get_zero_initialized_wait_set();
  nex_action_cancel_response_t response = nex_action_get_zero_initialized_cancel_response();
  const action_msgs__srv__CancelGoal_Request request = nex_action_get_zero_initialized_cancel_request();
  nex_action_goal_status_array_t status = nex_action_get_zero_initialized_goal_status_array();
  nex_action_goal_handle_t ** handles = nullptr;
  // Covers a null pointer and a zero-initialised server. The cast gives both list elements the
  // same type, without which the loop's list type could not be deduced.
  for (nex_action_server_t * server : {static_cast<nex_action_server_t *>(nullptr), &server_}) {
    for (const ServiceCase & c : kServices) {
      EXPECT_EQ(NEX_RET_ACTION_SERVER_INVALID, c.take(server, &id, &message));
      EXPECT_EQ(NEX_RET_ACTION_SERVER_INVALID, c.send(server, &id, &message));
    }
    EXPECT_EQ(NEX_RET_ACTION_SERVER_INVALID, nex_action_publish_feedback(server, &message));
    EXPECT_EQ(NEX_RET_ACTION_SERVER_INVALID, nex_action_publish_status(server, &message));
    EXPECT_EQ(nullptr, nex_action_server_get_action_name(server));
    EXPECT_EQ(nullptr, nex_action_server_get_options(server));
    EXPECT_FALSE(nex_action_server_is_valid(server));
    EXPECT_FALSE(nex_action_server_is_valid_except_context(server));
    EXPECT_EQ(NEX_RET_ACTION_SERVER_INVALID,
      nex_action_server_wait_set_get_num_entities(server, &count, &count, &count, &count, &count));
    EXPECT_EQ(NEX_RET_ACTION_SERVER_INVALID, nex_action_wait_set_add_action_server(&wait_set, server, nullptr));
    EXPECT_EQ(NEX_RET_ACTION_SERVER_INVALID, nex_action_server_wait_set_get_entities_ready(
      &wait_set, server, &flag, &flag, &flag, &flag));
    EXPECT_EQ(NEX_RET_ACTION_SERVER_INVALID,
      nex_action_server_set_goal_service_callback(server, nullptr, nullptr));
    EXPECT_EQ(NEX_RET_ACTION_SERVER_INVALID,
      nex_action_server_set_cancel_service_callback(server, nullptr, nullptr));
    EXPECT_EQ(NEX_RET_ACTION_SERVER_INVALID,
      nex_action_server_set_result_service_callback(server, nullptr, nullptr));
    EXPECT_EQ(nullptr, nex_action_accept_new_goal(server, &request.goal_info));
    EXPECT_FALSE(nex_action_server_goal_exists(server, &request.goal_info));
    EXPECT_EQ(NEX_RET_ACTION_SERVER_INVALID, nex_action_server_get_goal_handles(server, &handles, &count));
    EXPECT_EQ(NEX_RET_ACTION_SERVER_INVALID, nex_action_get_goal_status_array(server, &status));
    EXPECT_EQ(NEX_RET_ACTION_SERVER_INVALID,
      nex_action_process_cancel_request(server, &request, &response));
    EXPECT_EQ(NEX_RET_ACTION_SERVER_INVALID, nex_action_expire_goals(server, nullptr, 0u, nullptr));
    EXPECT_EQ(NEX_RET_ACTION_SERVER_INVALID, nex_action_notify_goal_done(server));
  }
  // A null wait set is named before the server.
  EXPECT_EQ(NEX_RET_WAIT_SET_INVALID, nex_action_wait_set_add_action_server(nullptr, nullptr, nullptr));
  EXPECT_EQ(NEX_RET_WAIT_SET_INVALID,
    nex_action_server_wait_set_get_entities_ready(nullptr, nullptr, &flag, &flag, &flag, &flag));
}

TEST_F(ActionServerTest, AFailingEntityTestClearsTheErrorStateOnlyInTheFullTest)
{
  ASSERT_EQ(NEX_RET_OK, init_server());
  // This plain copy keeps hold of the real service while a zero one takes its place. It must be
  // put back before the server is finalised, or the real service would never be released.
  nex_service_t goal_service = impl()->goal_service;
  impl()->goal_service = nex_get_zero_initialized_service();
  // An error is set beforehand to show which test clears it. The test without context must run
  // first, because the full test resets the error state and would hide the difference.
  corva_set_error_state("left over", __FILE__, __LINE__);
  EXPECT_FALSE(nex_action_server_is_valid_except_context(&server_));
  EXPECT_TRUE(corva_error_is_set());
  EXPECT_FALSE(nex_action_server_is_valid(&server_));
  EXPECT_FALSE(corva_error_is_set());
  impl()->goal_service = goal_service;
  EXPECT_TRUE(nex_action_server_is_valid(&server_));
}

// NEX_RET_UNSUPPORTED must arrive unchanged, so that a caller can tell a missing feature from a
// failure.
TEST_F(ActionServerTest, CallbackSettersPassTheClientLibrarysAnswer)
{
  ASSERT_EQ(NEX_RET_OK, init_server());
  // The stand-in, like this system's middleware, offers no such callbacks.
  EXPECT_EQ(NEX_RET_UNSUPPORTED, nex_action_server_set_goal_service_callback(&server_, nullptr, nullptr));
  EXPECT_EQ(NEX_RET_UNSUPPORTED, nex_action_server_set_cancel_service_callback(&server_, nullptr, nullptr));
  EXPECT_EQ(NEX_RET_UNSUPPORTED, nex_action_server_set_result_service_callback(&server_, nullptr, nullptr));
}

TEST_F(ActionServerTest, FiniCases)
{
  nex_node_t invalid_node = nex_get_zero_initialized_node();
  EXPECT_EQ(NEX_RET_ACTION_SERVER_INVALID, nex_action_server_fini(nullptr, &node_));
  // Finalising a server that was never initialised succeeds, so cleanup code need not track
  // whether init ran, as long as the node is valid.
  EXPECT_EQ(NEX_RET_OK, nex_action_server_fini(&server_, &node_)) << "a zero server";
  ASSERT_EQ(NEX_RET_OK, init_server());
  // The node is checked before anything is released, so the caller can still finalise the server
  // later with the right node.
  EXPECT_EQ(NEX_RET_NODE_INVALID, nex_action_server_fini(&server_, &invalid_node));
  EXPECT_TRUE(nex_action_server_is_valid(&server_)) << "an invalid node releases nothing";
  EXPECT_EQ(NEX_RET_OK, nex_action_server_fini(&server_, &node_));
  // Clearing the record returns the server to its zero state, which is also what makes it invalid
  // for later calls.
  EXPECT_EQ(nullptr, server_.impl);
  EXPECT_FALSE(nex_action_server_is_valid(&server_));
}

TEST_F(ActionServerTest, AFailingEntityFiniIsReportedButReleasesEverything)
{
  ASSERT_EQ(NEX_RET_OK, init_server());
  // Makes the middleware's destroy calls fail. The error is reported, but the record is gone
  // anyway, so a caller must not retry fini in the hope of releasing more.
  fake_tela::control().destroy_ret = TELA_RET_ERROR;
  EXPECT_EQ(NEX_RET_ERROR, nex_action_server_fini(&server_, &node_));
  EXPECT_EQ(nullptr, server_.impl);
  // Without this reset the forced failure would also hit whatever is destroyed after this point.
  fake_tela::control().destroy_ret = TELA_RET_OK;
}

TEST_F(ActionServerTest, WaitSetCountsAndReadinessBySlot)
{
  ASSERT_EQ(NEX_RET_OK, init_server());
  // Starting at 9 shows that the zeros expected below are really written and not merely left over.
  size_t subscriptions = 9, guard_conditions = 9, timers = 9, clients = 9, services = 9;
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_action_server_wait_set_get_num_entities(
    &server_, &subscriptions, &guard_conditions, &timers, &clients, nullptr));
  ASSERT_EQ(NEX_RET_OK, nex_action_server_wait_set_get_num_entities(
    &server_, &subscriptions, &guard_conditions, &timers, &clients, &services));
  EXPECT_EQ(0u, subscriptions);
  EXPECT_EQ(0u, guard_conditions);
  // The one timer is the expire timer and the three services are goal, cancel and result. The two
  // publishers do not count, since nothing waits on them.
  EXPECT_EQ(1u, timers);
  EXPECT_EQ(0u, clients);
  EXPECT_EQ(3u, services);

  nex_wait_set_t wait_set = nex_get_zero_initialized_wait_set();
  // Sized from exactly the counts reported above, which is what lets the second add below run out
  // of room.
  ASSERT_EQ(NEX_RET_OK, nex_wait_set_init(&wait_set, subscriptions, guard_conditions, timers,
    clients, services, 0u, &context_, allocator()));
  size_t goal_slot = 9;
  ASSERT_EQ(NEX_RET_OK, nex_action_wait_set_add_action_server(&wait_set, &server_, &goal_slot));
  EXPECT_EQ(0u, goal_slot);
  // The counts are exact: there is no room for a second time.
  EXPECT_EQ(NEX_RET_WAIT_SET_FULL, nex_action_wait_set_add_action_server(&wait_set, &server_, nullptr));

  // Clearing empties the slots but keeps their number, so the server fits again.
  ASSERT_EQ(NEX_RET_OK, nex_wait_set_clear(&wait_set));
  ASSERT_EQ(NEX_RET_OK, nex_action_wait_set_add_action_server(&wait_set, &server_, nullptr));
  fake_tela::push_request(nex_service_get_tela_handle(&impl()->cancel_service), 1, tela_request_id_t{});
  // A timeout of 0 polls once without blocking; the request pushed above is already waiting.
  ASSERT_EQ(NEX_RET_OK, nex_wait(&wait_set, 0));
  // Each flag starts as the opposite of what is expected, so a flag that was never written would
  // fail its check.
  bool goal = true, cancel = false, result = true, expired = true;
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_action_server_wait_set_get_entities_ready(
    &wait_set, &server_, &goal, &cancel, &result, nullptr));
  ASSERT_EQ(NEX_RET_OK, nex_action_server_wait_set_get_entities_ready(
    &wait_set, &server_, &goal, &cancel, &result, &expired));
  EXPECT_FALSE(goal);
  EXPECT_TRUE(cancel);
  EXPECT_FALSE(result);
  EXPECT_FALSE(expired) << "the expire timer is cancelled while no goal has finished";
  EXPECT_EQ(NEX_RET_OK, nex_wait_set_fini(&wait_set));
}

// Adding a server makes it remember its slots, so the readiness call must check them against the
// wait set it is given, which may be a smaller one.
TEST_F(ActionServerTest, ReadinessRefusesSlotsBeyondTheWaitSetsArrays)
{
  ASSERT_EQ(NEX_RET_OK, init_server());
  nex_wait_set_t large = nex_get_zero_initialized_wait_set();
  nex_wait_set_t small = nex_get_zero_initialized_wait_set();
  // The large set has room for five services and the small one for three, so the small set's last
  // service index is 2.
  ASSERT_EQ(NEX_RET_OK, nex_wait_set_init(&large, 0u, 0u, 2u, 0u, 5u, 0u, &context_, allocator()));
  ASSERT_EQ(NEX_RET_OK, nex_wait_set_init(&small, 0u, 0u, 1u, 0u, 3u, 0u, &context_, allocator()));
  // Services of another server first, so that this one's slots are 2 to 4.
  ASSERT_EQ(NEX_RET_OK, nex_wait_set_add_service(&large, &impl()->goal_service, nullptr));
  ASSERT_EQ(NEX_RET_OK, nex_wait_set_add_service(&large, &impl()->goal_service, nullptr));
  size_t goal_slot = 0;
  // With slots 0 and 1 taken, the goal service gets slot 2, which would still fit the small set,
  // but the cancel and result services get 3 and 4, which do not.
  ASSERT_EQ(NEX_RET_OK, nex_action_wait_set_add_action_server(&large, &server_, &goal_slot));
  EXPECT_EQ(2u, goal_slot);
  bool goal = false, cancel = false, result = false, expired = false;
  EXPECT_EQ(NEX_RET_ERROR, nex_action_server_wait_set_get_entities_ready(
    &small, &server_, &goal, &cancel, &result, &expired));
  // The same remembered slots are accepted for the wait set they came from, so the refusal above
  // was due to the array sizes alone.
  EXPECT_EQ(NEX_RET_OK, nex_action_server_wait_set_get_entities_ready(
    &large, &server_, &goal, &cancel, &result, &expired));
  EXPECT_EQ(NEX_RET_OK, nex_wait_set_fini(&large));
  EXPECT_EQ(NEX_RET_OK, nex_wait_set_fini(&small));
}

TEST_F(ActionServerTest, AServerWhoseContextWasShutDownPassesOnlyTheTestWithoutContext)
{
  ASSERT_EQ(NEX_RET_OK, init_server());
  ASSERT_EQ(NEX_RET_OK, nex_shutdown(&context_));

  EXPECT_FALSE(nex_action_server_is_valid(&server_));
  EXPECT_TRUE(nex_action_server_is_valid_except_context(&server_));
  int32_t message = 0;
  // Publishing relies on the full validity test, so it stops working as soon as the context is
  // shut down.
  EXPECT_EQ(NEX_RET_ACTION_SERVER_INVALID, nex_action_publish_feedback(&server_, &message));
  // What an executor asks while it takes the server down still answers.
  size_t subscriptions = 9, guard_conditions = 9, timers = 9, clients = 9, services = 9;
  EXPECT_EQ(NEX_RET_OK, nex_action_server_wait_set_get_num_entities(
    &server_, &subscriptions, &guard_conditions, &timers, &clients, &services));
  // Fini must still work after shutdown, or a server that outlives its context could never be
  // released.
  EXPECT_EQ(NEX_RET_OK, nex_action_server_fini(&server_, &node_));
}

}  // namespace
