/*
 * Checks the action client against a fake middleware, from its option layout and return codes to
 * creation, sends, takes, wait-set readiness, server discovery and callback setters. The fixture
 * starts a node and prepares options, but leaves creating the client to the test, so a test can
 * change the options first or look at a client without a record. Failures are forced through
 * fake_tela::control() and the counting allocator; results are read from return codes,
 * fake_tela::observed() and live counts. A forced failure has to be set back before the tear-down
 * finishes a client that is still alive, because that fini is expected to succeed.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "action_client_impl.hpp"
#include "codes.hpp"
#include "corva/error_handling.h"
#include "fake_tela.hpp"
#include "nex/wait_set.h"
#include "server_fixture.hpp"

namespace
{

using nex_action_test::dummy_action_type_support;

// Pins the layout of the options struct as well as its values. Code that fills the struct by
// position depends on the order, and two swapped profiles with equal defaults would pass a check
// of the values alone.
TEST(ActionClientOptionsTest, FieldsComeInTheirOrderWithTheDefaults)
{
  struct Field
  {
    const char * name;
    size_t offset;
    // Reads the same profile that the offset describes, so position and content are checked for
    // one member in one pass.
    tela_qos_profile_t nex_action_client_options_t::*member;
    size_t depth;
    tela_qos_durability_policy_t durability;
  };
  // The result service's QoS comes before the cancel service's.
  const Field fields[] = {
    {"goal", offsetof(nex_action_client_options_t, goal_service_qos),
     &nex_action_client_options_t::goal_service_qos, 10u, TELA_QOS_POLICY_DURABILITY_VOLATILE},
    {"result", offsetof(nex_action_client_options_t, result_service_qos),
     &nex_action_client_options_t::result_service_qos, 10u, TELA_QOS_POLICY_DURABILITY_VOLATILE},
    {"cancel", offsetof(nex_action_client_options_t, cancel_service_qos),
     &nex_action_client_options_t::cancel_service_qos, 10u, TELA_QOS_POLICY_DURABILITY_VOLATILE},
    {"feedback", offsetof(nex_action_client_options_t, feedback_topic_qos),
     &nex_action_client_options_t::feedback_topic_qos, 10u, TELA_QOS_POLICY_DURABILITY_VOLATILE},
    {"status", offsetof(nex_action_client_options_t, status_topic_qos),
     &nex_action_client_options_t::status_topic_qos, 1u, TELA_QOS_POLICY_DURABILITY_TRANSIENT_LOCAL},
  };
  const nex_action_client_options_t options = nex_action_client_get_default_options();
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(fields[i].name);
    // With i = 2 the cancel profile has to start exactly two profile sizes into the struct, which
    // leaves no room for padding or another member before it.
    EXPECT_EQ(i * sizeof(tela_qos_profile_t), fields[i].offset);
    EXPECT_TRUE(nex_action_test::qos_is(options.*fields[i].member, fields[i].depth, fields[i].durability));
  }
  // Together with the size check that follows, this fixes the end of the struct: the allocator
  // comes straight after the five profiles and nothing comes after the allocator. A new member
  // therefore fails one of the two checks.
  EXPECT_EQ(5 * sizeof(tela_qos_profile_t), offsetof(nex_action_client_options_t, allocator));
  EXPECT_EQ(sizeof(nex_action_client_options_t),
    offsetof(nex_action_client_options_t, allocator) + sizeof(corva_allocator_t));
  EXPECT_EQ(corva_get_default_allocator().allocate, options.allocator.allocate);
}

// Each row follows one code through three translations. The general error and a failed allocation
// keep their meaning in all three, while a code that belongs to one kind of entity becomes the
// client's take-failed code just for that kind and a plain error elsewhere.
TEST(ActionClientCodesTest, TheClientLibrarysCodesMapToTheClients)
{
  using namespace nex_action_detail;
  struct Case
  {
    nex_ret_t from;
    nex_ret_t response_take;
    nex_ret_t message_take;
    // Even NEX_RET_OK becomes an error here, so client_name_code makes sense only once a name has
    // already failed.
    nex_ret_t name;
  };
  const Case cases[] = {
    {NEX_RET_OK, NEX_RET_OK, NEX_RET_OK, NEX_RET_ERROR},
    {NEX_RET_ERROR, NEX_RET_ERROR, NEX_RET_ERROR, NEX_RET_ERROR},
    {NEX_RET_BAD_ALLOC, NEX_RET_BAD_ALLOC, NEX_RET_BAD_ALLOC, NEX_RET_BAD_ALLOC},
    {NEX_RET_INVALID_ARGUMENT, NEX_RET_ERROR, NEX_RET_ERROR, NEX_RET_ERROR},
    {NEX_RET_CLIENT_TAKE_FAILED, NEX_RET_ACTION_CLIENT_TAKE_FAILED, NEX_RET_ERROR, NEX_RET_ERROR},
    {NEX_RET_SUBSCRIPTION_TAKE_FAILED, NEX_RET_ERROR, NEX_RET_ACTION_CLIENT_TAKE_FAILED,
     NEX_RET_ERROR},
    {NEX_RET_CLIENT_INVALID, NEX_RET_ERROR, NEX_RET_ERROR, NEX_RET_ERROR},
    // An empty action name is an error like any other for the client.
    {NEX_RET_ACTION_NAME_INVALID, NEX_RET_ERROR, NEX_RET_ERROR, NEX_RET_ERROR},
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.from);
    // The second argument is the code that stands for nothing to take, the third its replacement.
    // NEX_RET_CLIENT_TAKE_FAILED therefore becomes NEX_RET_ACTION_CLIENT_TAKE_FAILED here, but
    // NEX_RET_ERROR in the next check, where the subscription's code is the one looked for.
    EXPECT_EQ(c.response_take,
      take_code(c.from, NEX_RET_CLIENT_TAKE_FAILED, NEX_RET_ACTION_CLIENT_TAKE_FAILED));
    EXPECT_EQ(c.message_take,
      take_code(c.from, NEX_RET_SUBSCRIPTION_TAKE_FAILED, NEX_RET_ACTION_CLIENT_TAKE_FAILED));
    EXPECT_EQ(c.name, client_name_code(c.from));
  }
}

// Owns what an init call needs: the client handle, its options and the type support. The handle
// starts out zero and no client is created in the set-up.
class ActionClientTest : public nex_test::FakeMiddlewareTest
{
protected:
  void SetUp() override
  {
    FakeMiddlewareTest::SetUp();
    // A fatal assertion inside a helper ends just that helper. The wrapper stops the set-up as
    // well, so it does not go on without a node.
    ASSERT_NO_FATAL_FAILURE(start_node("client"));
    options_ = nex_action_client_get_default_options();
    // Has to follow the line that fetches the defaults, which would overwrite it. The client's
    // allocations then go through the allocator that tests count and make fail.
    options_.allocator = allocator();
  }

  void TearDown() override
  {
    // A client that was not made, or that the test has finished itself, has a null record, and
    // fini answers that with an error code. The client is finished before the base class tears
    // down, as fini refuses an invalid node.
    if (client_.impl != nullptr) {
      EXPECT_EQ(NEX_RET_OK, nex_action_client_fini(&client_, &node_));
    }
    FakeMiddlewareTest::TearDown();
  }

  // Hands back init's code instead of asserting on it, so the same helper serves the tests that
  // expect a failure. The options are passed as they are at the moment of the call.
  nex_ret_t init_client(const char * action_name = "fibonacci")
  {
    return nex_action_client_init(&client_, &node_, &type_support_, action_name, &options_);
  }

  // Gives access to the entities behind the handle. The result is null before a successful init
  // and after fini, so tests dereference it only in between.
  nex_action_client_impl_t * impl() { return client_.impl; }

  const zalidl_action_type_support_t type_support_ = dummy_action_type_support();
  nex_action_client_options_t options_{};
  // The zero value matters, because init answers NEX_RET_ALREADY_INIT for a handle that already
  // has a record.
  nex_action_client_t client_ = nex_action_get_zero_initialized_client();
};

// The first two rows settle the order: with everything null the client is reported before the
// node, and with a bad node the node is reported before the null arguments after it. The other
// rows spoil one argument each.
TEST_F(ActionClientTest, InitRefusesItsArgumentsInOrder)
{
  nex_node_t invalid_node = nex_get_zero_initialized_node();
  nex_action_client_options_t invalid_allocator = options_;
  // One null function is enough for the whole allocator to be refused.
  invalid_allocator.allocator.zero_allocate = nullptr;
  // The calls are stored, not made, so that they run in the loop below, after the allocation count
  // has been read.
  const std::vector<std::pair<nex_ret_t, std::function<nex_ret_t()>>> cases = {
    {NEX_RET_INVALID_ARGUMENT,
     [&] { return nex_action_client_init(nullptr, nullptr, nullptr, nullptr, nullptr); }},
    {NEX_RET_NODE_INVALID,
     [&] { return nex_action_client_init(&client_, &invalid_node, nullptr, nullptr, nullptr); }},
    {NEX_RET_INVALID_ARGUMENT,
     [&] { return nex_action_client_init(&client_, &node_, &type_support_, "a", nullptr); }},
    {NEX_RET_INVALID_ARGUMENT,
     [&] { return nex_action_client_init(&client_, &node_, &type_support_, nullptr, &options_); }},
    {NEX_RET_INVALID_ARGUMENT,
     [&] { return nex_action_client_init(&client_, &node_, nullptr, "a", &options_); }},
    {NEX_RET_INVALID_ARGUMENT, [&] {
       return nex_action_client_init(&client_, &node_, &type_support_, "a", &invalid_allocator);
     }},
  };
  const long allocations = counting_.allocations;
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].first, cases[i].second()) << i;
    EXPECT_EQ(nullptr, client_.impl) << i;
  }
  // An unchanged count shows that the arguments are refused before any memory is asked for.
  EXPECT_EQ(allocations, counting_.allocations);
  ASSERT_EQ(NEX_RET_OK, init_client());
  // A refused second init must keep the same record. Replacing it would lose the entities that the
  // first one created.
  nex_action_client_impl_t * before = client_.impl;
  EXPECT_EQ(NEX_RET_ALREADY_INIT, init_client("other"));
  EXPECT_EQ(before, client_.impl);
}

TEST_F(ActionClientTest, InitMakesFiveNamedEntitiesWithTheirOptions)
{
  // Changing the result depth alone tells the two services apart: below, the result client has
  // depth 4 and the cancel client still has 10, which would be reversed if the profiles were mixed
  // up.
  options_.result_service_qos.depth = 4u;
  ASSERT_EQ(NEX_RET_OK, init_client());
  ASSERT_TRUE(nex_action_client_is_valid(&client_));
  // The name comes back as it was given, without the leading slash that the entities' names carry.
  EXPECT_STREQ("fibonacci", nex_action_client_get_action_name(&client_));
  ASSERT_NE(nullptr, nex_action_client_get_options(&client_));
  EXPECT_EQ(4u, nex_action_client_get_options(&client_)->result_service_qos.depth);

  // Entity names are built from the resolved action name: "fibonacci" becomes "/fibonacci", then
  // "/_action/" and the entity's own part follow.
  EXPECT_STREQ("/fibonacci/_action/send_goal", nex_client_get_service_name(&impl()->goal_client));
  EXPECT_STREQ("/fibonacci/_action/cancel_goal", nex_client_get_service_name(&impl()->cancel_client));
  EXPECT_STREQ("/fibonacci/_action/get_result", nex_client_get_service_name(&impl()->result_client));
  EXPECT_STREQ("/fibonacci/_action/feedback",
    nex_subscription_get_topic_name(&impl()->feedback_subscription));
  EXPECT_STREQ("/fibonacci/_action/status",
    nex_subscription_get_topic_name(&impl()->status_subscription));
  EXPECT_EQ(4u, nex_client_get_options(&impl()->result_client)->qos.depth);
  EXPECT_EQ(10u, nex_client_get_options(&impl()->cancel_client)->qos.depth);
  const nex_subscription_options_t * status = nex_subscription_get_options(&impl()->status_subscription);
  EXPECT_EQ(TELA_QOS_POLICY_DURABILITY_TRANSIENT_LOCAL, status->qos.durability);
  // The state pointer identifies the fixture's allocator, so this shows that the allocator from
  // the options reached the entity.
  EXPECT_EQ(&counting_, status->allocator.state);
}

TEST_F(ActionClientTest, AnEmptyNameIsAnErrorAndARefusedNameInvalid)
{
  const size_t baseline = fake_tela::live_records();
  const long live = counting_.live;
  // Planted on purpose: without an error state to begin with, the check after init could not tell
  // clearing it from leaving it alone.
  corva_set_error_state("left over", __FILE__, __LINE__);
  EXPECT_EQ(NEX_RET_ERROR, init_client(""));
  EXPECT_FALSE(corva_error_is_set()) << "a failed name clears the error state";
  EXPECT_EQ(nullptr, client_.impl);
  // These names have text but break the naming rules, one by a space and one by a doubled slash.
  // They get a code of their own, unlike the empty name.
  for (const char * name : {"two words", "a//b"}) {
    EXPECT_EQ(NEX_RET_ACTION_NAME_INVALID, init_client(name)) << name;
    EXPECT_EQ(nullptr, client_.impl) << name;
  }
  // Middleware records and memory are compared separately, since a refused name could leave behind
  // either one without the other.
  EXPECT_EQ(baseline, fake_tela::live_records());
  EXPECT_EQ(live, counting_.live);
}

TEST_F(ActionClientTest, AFailedCreationUndoesTheEntitiesMadeBeforeIt)
{
  // The helper receives the attempt and a probe. The probe looks at the record, because a failed
  // init has to leave it null.
  nex_action_test::expect_every_failed_creation_undone(
    [this] { return init_client(); }, [this] { return client_.impl != nullptr; });
}

TEST_F(ActionClientTest, AFailedCleanUpMakesInitAnError)
{
  // Running out of memory once entities exist, whose destruction then fails.
  fake_tela::control().destroy_ret = TELA_RET_ERROR;
  bool cleaned_up_some = false;
  nex_ret_t ret = NEX_RET_ERROR;
  // Each round lets one more allocation through before the failure, until init succeeds. Early
  // rounds fail with no entity made and give NEX_RET_BAD_ALLOC; later ones have entities to
  // destroy, and the failing destruction turns the result into NEX_RET_ERROR. The bound of 200
  // ends the loop if init does not succeed at all.
  for (long failing = 0; ret != NEX_RET_OK && failing < 200; ++failing) {
    // Cleared in each round so that the count belongs to this attempt alone and not to an earlier
    // one.
    fake_tela::observed().entity_creations = 0;
    counting_.fail_after(failing);
    ret = init_client();
    if (ret != NEX_RET_OK) {
      const bool made_entities = fake_tela::observed().entity_creations > 0;
      cleaned_up_some = cleaned_up_some || made_entities;
      EXPECT_EQ(made_entities ? NEX_RET_ERROR : NEX_RET_BAD_ALLOC, ret) << failing;
      EXPECT_EQ(nullptr, client_.impl);
    }
  }
  counting_.fail_at = -1;
  // Guards the test itself: if no round had failed with entities in place, the clean-up path would
  // have gone unchecked while everything passed.
  EXPECT_TRUE(cleaned_up_some);
  // The last round created a client, and destruction still fails, so fini reports that too. It
  // drops the record all the same, which leaves the tear-down no client to finish.
  EXPECT_EQ(NEX_RET_ERROR, nex_action_client_fini(&client_, &node_));
  fake_tela::control().destroy_ret = TELA_RET_OK;
}

// The counterpart of the previous test with destruction working: running out of memory at any step
// then has to be undone completely.
TEST_F(ActionClientTest, EveryFailedAllocationOfInitLeavesNothingBehind)
{
  nex_action_test::expect_every_failed_allocation_undone(
    counting_, [this] { return init_client(); }, [this] { return client_.impl != nullptr; });
}

// Ties a service's public functions to the client entity they have to use. Responses are queued on
// that entity directly, so a take wired to another client would find nothing.
struct ClientCase
{
  const char * name;
  nex_client_t nex_action_client_impl_t::*client;
  nex_ret_t (*send)(const nex_action_client_t *, const void *, int64_t *);
  nex_ret_t (*take)(const nex_action_client_t *, tela_request_id_t *, void *);
};

// Shared by the send and take test and by the test of clients without a record, so a row added
// here is covered by both.
const ClientCase kClients[] = {
  {"goal", &nex_action_client_impl_t::goal_client, &nex_action_send_goal_request,
   &nex_action_take_goal_response},
  {"cancel", &nex_action_client_impl_t::cancel_client, &nex_action_send_cancel_request,
   &nex_action_take_cancel_response},
  {"result", &nex_action_client_impl_t::result_client, &nex_action_send_result_request,
   &nex_action_take_result_response},
};

TEST_F(ActionClientTest, SendsGiveTheSequenceNumberAndTakesTheMatchingResponse)
{
  ASSERT_EQ(NEX_RET_OK, init_client());
  // Starting at 40 separates a number really passed on from the 0 that the variable holds before
  // the send. The check is a lower bound because the loop sends several requests, one client after
  // another.
  fake_tela::control().next_sequence_number = 40;
  for (const ClientCase & c : kClients) {
    SCOPED_TRACE(c.name);
    const int32_t request = 3;
    int64_t sequence = 0;
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, c.send(&client_, nullptr, nullptr));
    // A usable sequence pointer does not make up for a null request.
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, c.send(&client_, nullptr, &sequence));
    ASSERT_EQ(NEX_RET_OK, c.send(&client_, &request, &sequence));
    EXPECT_LE(40, sequence);
    // A time-out of the middleware has no code of its own at this level and comes out as the
    // general error.
    fake_tela::control().send_request_ret = TELA_RET_TIMEOUT;
    EXPECT_EQ(NEX_RET_ERROR, c.send(&client_, &request, &sequence));
    fake_tela::control().send_request_ret = TELA_RET_OK;

    int32_t response = 0;
    tela_request_id_t header{};
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, c.take(&client_, nullptr, nullptr));
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, c.take(&client_, nullptr, &response));
    // Nothing has been queued yet. That gives the take-failed code, which a caller can tell from a
    // real error.
    EXPECT_EQ(NEX_RET_ACTION_CLIENT_TAKE_FAILED, c.take(&client_, &header, &response));
    // Queues the value 77 under the number that the send returned. The take has to give that
    // number back in the header, as it is what pairs a response with its request.
    fake_tela::push_response(nex_client_get_tela_handle(&(impl()->*c.client)), 77, sequence);
    ASSERT_EQ(NEX_RET_OK, c.take(&client_, &header, &response));
    EXPECT_EQ(77, response);
    EXPECT_EQ(sequence, header.sequence_number);
    // The client library reports every failed response take as an error.
    for (const auto & forced : {std::make_pair(TELA_RET_BAD_ALLOC, NEX_RET_ERROR),
                                std::make_pair(TELA_RET_ERROR, NEX_RET_ERROR)})
    {
      // One queued response serves both takes: the forced failure leaves it in the queue, and the
      // take after the reset collects it. That also empties the queue for the next round.
      fake_tela::push_response(nex_client_get_tela_handle(&(impl()->*c.client)), 1, 1);
      fake_tela::control().take_ret = forced.first;
      EXPECT_EQ(forced.second, c.take(&client_, &header, &response));
      fake_tela::control().take_ret = TELA_RET_OK;
      ASSERT_EQ(NEX_RET_OK, c.take(&client_, &header, &response));
    }
  }
}

TEST_F(ActionClientTest, FeedbackAndStatusTakesReadTheirSubscriptions)
{
  ASSERT_EQ(NEX_RET_OK, init_client());
  // Pairs a take function with the subscription it has to read, so that samples can be queued on
  // exactly that one.
  struct Case
  {
    nex_subscription_t nex_action_client_impl_t::*subscription;
    nex_ret_t (*take)(const nex_action_client_t *, void *);
  };
  for (const Case & c : {Case{&nex_action_client_impl_t::feedback_subscription, &nex_action_take_feedback},
                         Case{&nex_action_client_impl_t::status_subscription, &nex_action_take_status}})
  {
    int32_t message = 0;
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, c.take(&client_, nullptr));
    EXPECT_EQ(NEX_RET_ACTION_CLIENT_TAKE_FAILED, c.take(&client_, &message));
    const tela_subscription_t * handle = nex_subscription_get_tela_handle(&(impl()->*c.subscription));
    fake_tela::push_sample(handle, 5);
    ASSERT_EQ(NEX_RET_OK, c.take(&client_, &message));
    EXPECT_EQ(5, message);
    // This one sample outlasts the two forced failures and is collected by the last take, which
    // shows that a failed take loses nothing.
    fake_tela::push_sample(handle, 6);
    fake_tela::control().take_ret = TELA_RET_BAD_ALLOC;
    // Unlike a response take, a subscription take lets a failed allocation through with its own
    // code.
    EXPECT_EQ(NEX_RET_BAD_ALLOC, c.take(&client_, &message));
    fake_tela::control().take_ret = TELA_RET_ERROR;
    EXPECT_EQ(NEX_RET_ERROR, c.take(&client_, &message));
    fake_tela::control().take_ret = TELA_RET_OK;
    ASSERT_EQ(NEX_RET_OK, c.take(&client_, &message));
  }
}

TEST_F(ActionClientTest, EveryOperationRefusesAClientWithoutRecord)
{
  int32_t message = 0;
  int64_t sequence = 0;
  tela_request_id_t header{};
  size_t count = 0;
  bool flag = false;
  nex_wait_set_t wait_set = nex_get_zero_initialized_wait_set();
  // The first round has no handle at all, the second a handle that no init has filled. Both must
  // be refused in the same way.
  for (nex_action_client_t * client : {static_cast<nex_action_client_t *>(nullptr), &client_}) {
    for (const ClientCase & c : kClients) {
      EXPECT_EQ(NEX_RET_ACTION_CLIENT_INVALID, c.send(client, &message, &sequence));
      EXPECT_EQ(NEX_RET_ACTION_CLIENT_INVALID, c.take(client, &header, &message));
    }
    EXPECT_EQ(NEX_RET_ACTION_CLIENT_INVALID, nex_action_take_feedback(client, &message));
    EXPECT_EQ(NEX_RET_ACTION_CLIENT_INVALID, nex_action_take_status(client, &message));
    // This getter and the next return pointers and have no room for a code, so null is their
    // refusal.
    EXPECT_EQ(nullptr, nex_action_client_get_action_name(client));
    EXPECT_EQ(nullptr, nex_action_client_get_options(client));
    EXPECT_FALSE(nex_action_client_is_valid(client));
    EXPECT_EQ(NEX_RET_ACTION_CLIENT_INVALID, nex_action_server_is_available(&node_, client, &flag));
    EXPECT_EQ(NEX_RET_ACTION_CLIENT_INVALID,
      nex_action_client_wait_set_get_num_entities(client, &count, &count, &count, &count, &count));
    // The wait set has not been initialised either, yet the client is what gets reported, so the
    // client is tested before the state of the wait set.
    EXPECT_EQ(NEX_RET_ACTION_CLIENT_INVALID,
      nex_action_wait_set_add_action_client(&wait_set, client, nullptr, nullptr));
    EXPECT_EQ(NEX_RET_ACTION_CLIENT_INVALID, nex_action_client_wait_set_get_entities_ready(
      &wait_set, client, &flag, &flag, &flag, &flag, &flag));
    EXPECT_EQ(NEX_RET_ACTION_CLIENT_INVALID,
      nex_action_client_set_goal_client_callback(client, nullptr, nullptr));
    EXPECT_EQ(NEX_RET_ACTION_CLIENT_INVALID,
      nex_action_client_set_cancel_client_callback(client, nullptr, nullptr));
    EXPECT_EQ(NEX_RET_ACTION_CLIENT_INVALID,
      nex_action_client_set_result_client_callback(client, nullptr, nullptr));
    EXPECT_EQ(NEX_RET_ACTION_CLIENT_INVALID,
      nex_action_client_set_feedback_subscription_callback(client, nullptr, nullptr));
    EXPECT_EQ(NEX_RET_ACTION_CLIENT_INVALID,
      nex_action_client_set_status_subscription_callback(client, nullptr, nullptr));
    // Unlike the server's, the client's fini refuses a zero handle.
    EXPECT_EQ(NEX_RET_ACTION_CLIENT_INVALID, nex_action_client_fini(client, &node_));
  }
  // With wait set and client both null the wait set's code wins. Callers can therefore tell which
  // of the two was absent.
  EXPECT_EQ(NEX_RET_WAIT_SET_INVALID, nex_action_wait_set_add_action_client(nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(NEX_RET_WAIT_SET_INVALID, nex_action_client_wait_set_get_entities_ready(
    nullptr, nullptr, &flag, &flag, &flag, &flag, &flag));
}

TEST_F(ActionClientTest, AFailingEntityTestClearsTheErrorState)
{
  ASSERT_EQ(NEX_RET_OK, init_client());
  // Keeps the real subscription while a zero one takes its place, giving a client that has a
  // record but one invalid entity. It has to be put back, or the tear-down could not release it.
  const nex_subscription_t status = impl()->status_subscription;
  impl()->status_subscription = nex_get_zero_initialized_subscription();
  corva_set_error_state("left over", __FILE__, __LINE__);
  EXPECT_FALSE(nex_action_client_is_valid(&client_));
  // False is an answer and not an error, so neither the earlier state nor one raised by the entity
  // test may remain.
  EXPECT_FALSE(corva_error_is_set());
  impl()->status_subscription = status;
  EXPECT_TRUE(nex_action_client_is_valid(&client_));
}

TEST_F(ActionClientTest, FiniWithAnInvalidNodeReleasesNothing)
{
  ASSERT_EQ(NEX_RET_OK, init_client());
  nex_node_t invalid_node = nex_get_zero_initialized_node();
  // The node is checked before anything is released, so the client stays whole and can still be
  // finished with the right node.
  EXPECT_EQ(NEX_RET_NODE_INVALID, nex_action_client_fini(&client_, &invalid_node));
  EXPECT_TRUE(nex_action_client_is_valid(&client_));
  EXPECT_EQ(NEX_RET_OK, nex_action_client_fini(&client_, &node_));
  EXPECT_EQ(nullptr, client_.impl);
  ASSERT_EQ(NEX_RET_OK, init_client());
  fake_tela::control().destroy_ret = TELA_RET_ERROR;
  // Failed destruction is reported, but the record is given up anyway, so a caller has nothing
  // left to try again with.
  EXPECT_EQ(NEX_RET_ERROR, nex_action_client_fini(&client_, &node_));
  EXPECT_EQ(nullptr, client_.impl) << "released all the same";
  fake_tela::control().destroy_ret = TELA_RET_OK;
}

TEST_F(ActionClientTest, WaitSetCountsAndReadinessBySlot)
{
  ASSERT_EQ(NEX_RET_OK, init_client());
  // Starting at 9 exposes a count that is not written, above all the three that have to come out
  // as 0.
  size_t subscriptions = 9, guard_conditions = 9, timers = 9, clients = 9, services = 9;
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_action_client_wait_set_get_num_entities(
    &client_, nullptr, &guard_conditions, &timers, &clients, &services));
  ASSERT_EQ(NEX_RET_OK, nex_action_client_wait_set_get_num_entities(
    &client_, &subscriptions, &guard_conditions, &timers, &clients, &services));
  EXPECT_EQ(2u, subscriptions);
  EXPECT_EQ(0u, guard_conditions);
  EXPECT_EQ(0u, timers);
  EXPECT_EQ(3u, clients);
  EXPECT_EQ(0u, services);

  nex_wait_set_t wait_set = nex_get_zero_initialized_wait_set();
  // Sized exactly by the counts just read: one client fills it, so the second add below must find
  // it full.
  ASSERT_EQ(NEX_RET_OK, nex_wait_set_init(&wait_set, subscriptions, guard_conditions, timers,
    clients, services, 0u, &context_, allocator()));
  size_t client_slot = 9, subscription_slot = 9;
  ASSERT_EQ(NEX_RET_OK,
    nex_action_wait_set_add_action_client(&wait_set, &client_, &client_slot, &subscription_slot));
  EXPECT_EQ(0u, client_slot);
  EXPECT_EQ(0u, subscription_slot);
  EXPECT_EQ(NEX_RET_WAIT_SET_FULL, nex_action_wait_set_add_action_client(&wait_set, &client_, nullptr, nullptr));

  // The first add still occupies the slots. Clearing empties the set while keeping its size, so
  // the client fits again.
  ASSERT_EQ(NEX_RET_OK, nex_wait_set_clear(&wait_set));
  ASSERT_EQ(NEX_RET_OK, nex_action_wait_set_add_action_client(&wait_set, &client_, nullptr, nullptr));
  // Data goes to one subscription and one client only, so a flag read from the wrong slot would
  // show.
  fake_tela::push_sample(nex_subscription_get_tela_handle(&impl()->status_subscription), 1);
  fake_tela::push_response(nex_client_get_tela_handle(&impl()->result_client), 1, 1);
  ASSERT_EQ(NEX_RET_OK, nex_wait(&wait_set, 0));
  // Each flag starts as the opposite of what is expected, so one that is not written fails its
  // check.
  bool feedback = true, status = false, goal = true, cancel = true, result = false;
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_action_client_wait_set_get_entities_ready(
    &wait_set, &client_, &feedback, &status, &goal, &cancel, nullptr));
  ASSERT_EQ(NEX_RET_OK, nex_action_client_wait_set_get_entities_ready(
    &wait_set, &client_, &feedback, &status, &goal, &cancel, &result));
  EXPECT_FALSE(feedback);
  EXPECT_TRUE(status);
  EXPECT_FALSE(goal);
  EXPECT_FALSE(cancel);
  EXPECT_TRUE(result);
  EXPECT_EQ(NEX_RET_OK, nex_wait_set_fini(&wait_set));
}

TEST_F(ActionClientTest, ReadinessRefusesSlotsBeyondTheWaitSetsArrays)
{
  ASSERT_EQ(NEX_RET_OK, init_client());
  nex_wait_set_t large = nex_get_zero_initialized_wait_set();
  nex_wait_set_t fewer_subscriptions = nex_get_zero_initialized_wait_set();
  nex_wait_set_t fewer_clients = nex_get_zero_initialized_wait_set();
  // The three sets differ by one place. The subscription slots reach 2, which a set of 2 lacks,
  // and the client slots reach 3, which a set of 3 lacks; the large set has room for both.
  ASSERT_EQ(NEX_RET_OK, nex_wait_set_init(&large, 3u, 0u, 0u, 4u, 0u, 0u, &context_, allocator()));
  ASSERT_EQ(NEX_RET_OK,
    nex_wait_set_init(&fewer_subscriptions, 2u, 0u, 0u, 4u, 0u, 0u, &context_, allocator()));
  ASSERT_EQ(NEX_RET_OK,
    nex_wait_set_init(&fewer_clients, 3u, 0u, 0u, 3u, 0u, 0u, &context_, allocator()));
  // Another client and subscription first: this client's slots are 1 to 3 and 1 to 2.
  ASSERT_EQ(NEX_RET_OK, nex_wait_set_add_client(&large, &impl()->goal_client, nullptr));
  ASSERT_EQ(NEX_RET_OK, nex_wait_set_add_subscription(&large, &impl()->status_subscription, nullptr));
  // The readiness call takes no slot numbers, so it works from the ones given out here, even when
  // it is handed another wait set.
  ASSERT_EQ(NEX_RET_OK, nex_action_wait_set_add_action_client(&large, &client_, nullptr, nullptr));
  bool flags[5] = {};
  EXPECT_EQ(NEX_RET_ERROR, nex_action_client_wait_set_get_entities_ready(
    &fewer_subscriptions, &client_, &flags[0], &flags[1], &flags[2], &flags[3], &flags[4]));
  EXPECT_EQ(NEX_RET_ERROR, nex_action_client_wait_set_get_entities_ready(
    &fewer_clients, &client_, &flags[0], &flags[1], &flags[2], &flags[3], &flags[4]));
  // The same slots fit the set they came from, so the two refusals above were due to the array
  // sizes.
  EXPECT_EQ(NEX_RET_OK, nex_action_client_wait_set_get_entities_ready(
    &large, &client_, &flags[0], &flags[1], &flags[2], &flags[3], &flags[4]));
  for (nex_wait_set_t * w : {&large, &fewer_subscriptions, &fewer_clients}) {
    EXPECT_EQ(NEX_RET_OK, nex_wait_set_fini(w));
  }
}

TEST_F(ActionClientTest, ServerIsAvailableWhenEveryServiceAndTopicHasAPeer)
{
  ASSERT_EQ(NEX_RET_OK, init_client());
  bool available = false;
  nex_node_t invalid_node = nex_get_zero_initialized_node();
  EXPECT_EQ(NEX_RET_NODE_INVALID, nex_action_server_is_available(&invalid_node, &client_, &available));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_action_server_is_available(&node_, &client_, nullptr));

  // A row sets the middleware's answer about the services and about the publishers, then gives the
  // code, the flag and the number of service queries to expect.
  struct Case
  {
    const char * what;
    tela_ret_t services_ret;
    bool services;
    tela_ret_t count_ret;
    size_t publishers;
    nex_ret_t expected;
    bool expected_available;
    // A service without a server does not stop the questions, so all 3 are asked; a failing query
    // ends them after 1.
    int service_queries;
  };
  // When the services are not answered the flag still ends up true beside NEX_RET_UNSUPPORTED. The
  // flag therefore means something only together with NEX_RET_OK.
  const Case cases[] = {
    {"all there", TELA_RET_OK, true, TELA_RET_OK, 1u, NEX_RET_OK, true, 3},
    {"no server", TELA_RET_OK, false, TELA_RET_OK, 1u, NEX_RET_OK, false, 3},
    {"no publisher", TELA_RET_OK, true, TELA_RET_OK, 0u, NEX_RET_OK, false, 3},
    {"services not answered", TELA_RET_UNSUPPORTED, true, TELA_RET_OK, 1u, NEX_RET_UNSUPPORTED,
     true, 1},
    // As over this system's middleware: the services' answer is kept.
    {"publishers not counted", TELA_RET_OK, false, TELA_RET_UNSUPPORTED, 1u, NEX_RET_UNSUPPORTED,
     false, 3},
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.what);
    fake_tela::control().server_available_ret = c.services_ret;
    fake_tela::control().server_available = c.services;
    fake_tela::control().other_ret = c.count_ret;
    fake_tela::control().matched_count = c.publishers;
    // The counter runs on across calls, so it is cleared for each row.
    fake_tela::observed().server_available_queries = 0;
    // Begins with the wrong value, so the check also proves that the flag was written, even in the
    // rows that return an error.
    available = !c.expected_available;
    EXPECT_EQ(c.expected, nex_action_server_is_available(&node_, &client_, &available));
    EXPECT_EQ(c.expected_available, available);
    EXPECT_EQ(c.service_queries, fake_tela::observed().server_available_queries);
  }
}

// The code from below has to arrive unchanged and not as the general error. The client is valid
// here, so the null callbacks are passed on instead of being refused by the action client.
TEST_F(ActionClientTest, CallbackSettersPassTheClientLibrarysAnswer)
{
  ASSERT_EQ(NEX_RET_OK, init_client());
  EXPECT_EQ(NEX_RET_UNSUPPORTED, nex_action_client_set_goal_client_callback(&client_, nullptr, nullptr));
  EXPECT_EQ(NEX_RET_UNSUPPORTED, nex_action_client_set_cancel_client_callback(&client_, nullptr, nullptr));
  EXPECT_EQ(NEX_RET_UNSUPPORTED, nex_action_client_set_result_client_callback(&client_, nullptr, nullptr));
  EXPECT_EQ(NEX_RET_UNSUPPORTED,
    nex_action_client_set_feedback_subscription_callback(&client_, nullptr, nullptr));
  EXPECT_EQ(NEX_RET_UNSUPPORTED,
    nex_action_client_set_status_subscription_callback(&client_, nullptr, nullptr));
}

}  // namespace
