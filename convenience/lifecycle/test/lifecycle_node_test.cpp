// The lifecycle node over the real middleware, against the in-process test
// agent: transitions with their callbacks and follow-ups, the three services
// driven from a second node, and the bounds of the callback tables and the
// available-states answer.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "corva/error_handling.h"
#include "nex_lifecycle/transition_map.h"
#include "nexa/executor.h"
#include "nexa_lifecycle/lifecycle_node.h"
#include "zal_testing/lifecycle_driver.hpp"
#include "zal_testing/nex_agent_fixture.hpp"

namespace
{

using zal_testing::LifecycleEvent;
using zal_testing::LifecycleState;

// What the callbacks did, and what each id's callback answers.
std::vector<uint32_t> g_ran;
// Indexed by transition id and as long as the node's own callback table, so each id that can be
// registered has a slot.
int g_result[NEXA_LIFECYCLE_CALLBACK_TABLE_SIZE];

// A lifecycle callback takes no arguments and so cannot learn which transition called it. The
// template makes a separate function per id; Id names the function, not the slot it sits in, so
// record<4> registered for transition 3 still logs 4 and answers g_result[4].
template<uint32_t Id>
int record()
{
  g_ran.push_back(Id);
  return g_result[Id];
}

const LifecycleState kUnconfigured{1u, "unconfigured"};
const LifecycleState kInactive{2u, "inactive"};
const LifecycleState kActive{3u, "active"};
const LifecycleState kConfiguring{10u, "configuring"};
const LifecycleState kActivating{13u, "activating"};

// Holds the node under test, its machine and a second node for the driver. SetUp does not make the
// lifecycle node: a test calls make() itself, so that others can try the calls on a zero-filled
// one. The helpers use ASSERT, which leaves just the helper, so tests wrap them in
// ASSERT_NO_FATAL_FAILURE to stop as well.
class LifecycleNodeTest : public zal_testing::NexAgentTest
{
protected:
  void SetUp() override
  {
    // The log and the results are globals that outlive a test; without this reset one test's
    // callbacks would show up in the next.
    g_ran.clear();
    for (int & result : g_result) {
      result = 0;
    }
    ASSERT_NO_FATAL_FAILURE(start("cam"));
    const nex_node_options_t options = nex_node_get_default_options();
    ASSERT_EQ(NEX_RET_OK, nex_node_init(&driver_node_, "driver", "", &context_, &options));
    // Taken once both plain nodes exist and before make(), so that a finished lifecycle node has
    // to bring the count back to exactly this.
    baseline_ = agent().objects();
  }

  void TearDown() override
  {
    // The executor goes first because its handles point at the services and records of lifecycle_.
    // The lifecycle node follows while node_ still exists, since its machine is finished against
    // that node. Tests that start no executor finish the zero-initialised one, which must succeed
    // too.
    EXPECT_EQ(NEX_RET_OK, nexa_executor_fini(&executor_));
    driver_.stop();
    if (made_) {
      EXPECT_EQ(NEX_RET_OK, nexa_lifecycle_node_fini(&lifecycle_, &node_));
    }
    EXPECT_EQ(NEX_RET_OK, nex_node_fini(&driver_node_));
    stop();
  }

  void make(bool enable_com_interface = true)
  {
    ASSERT_EQ(NEX_RET_OK, nexa_make_node_a_lifecycle_node(
        &lifecycle_, &node_, &machine_, &allocator_, enable_com_interface));
    // Reached only when creation succeeded, as the ASSERT above returns otherwise; TearDown then
    // knows there is a machine to finish.
    made_ = true;
  }

  // The node's three servers in an executor, and the driver on the second
  // node with that executor as its pump.
  void serve()
  {
    // Three handles, one for each server added below.
    ASSERT_EQ(NEX_RET_OK, nexa_executor_init(&executor_, &context_, 3u, &allocator_));
    ASSERT_EQ(NEX_RET_OK, nexa_lifecycle_init_change_state_server(&service_context_, &executor_));
    ASSERT_EQ(NEX_RET_OK, nexa_lifecycle_init_get_state_server(&service_context_, &executor_));
    ASSERT_EQ(NEX_RET_OK,
      nexa_lifecycle_init_get_available_states_server(&service_context_, &executor_));
    ASSERT_NO_FATAL_FAILURE(watch());
    // The driver and the servers share one thread, so the driver has to run this executor while it
    // waits for an answer. The timeout of 0 keeps a pass from waiting for work.
    driver_.set_pump([this] {ASSERT_EQ(NEX_RET_OK, nexa_executor_spin_some(&executor_, 0));});
  }

  // Only the driver, for the transition events.
  void watch()
  {
    ASSERT_TRUE(driver_.start(&driver_node_, &context_, "/cam"));
  }

  // Reads the machine directly rather than through a service, so it also works with services
  // disabled. It needs a made machine: before that there is no current state to follow.
  uint8_t state() const {return machine_.current_state->id;}

  corva_allocator_t allocator_ = corva_get_default_allocator();
  nex_lifecycle_state_machine_t machine_ = nex_lifecycle_get_zero_initialized_state_machine();
  nexa_lifecycle_node_t lifecycle_{};
  // One context serves all three servers. The executor keeps its address, so it has to live as
  // long as the handles do.
  nexa_lifecycle_service_context_t service_context_{&lifecycle_};
  nexa_executor_t executor_ = nexa_executor_get_zero_initialized_executor();
  nex_node_t driver_node_ = nex_get_zero_initialized_node();
  zal_testing::LifecycleDriver driver_;
  bool made_ = false;
  size_t baseline_ = 0u;
};

// Each change of state is two transitions and so two events: into the transition state, then out
// of it by the follow-up. Configure gives 1 to 10 and 10 to 2, activate gives 2 to 13 and 13 to 3,
// four events in all.
TEST_F(LifecycleNodeTest, ConfigureThenActivateReachesActiveWithFourEvents)
{
  ASSERT_NO_FATAL_FAILURE(make());
  ASSERT_NO_FATAL_FAILURE(watch());
  ASSERT_EQ(NEX_RET_OK, nexa_lifecycle_register_on_configure(&lifecycle_, record<1>));
  ASSERT_EQ(NEX_RET_OK, nexa_lifecycle_register_on_activate(&lifecycle_, record<3>));

  EXPECT_EQ(NEX_RET_OK, nexa_lifecycle_change_state(&lifecycle_, 1u, true));
  EXPECT_EQ(2u, state());
  EXPECT_EQ(NEX_RET_OK, nexa_lifecycle_change_state(&lifecycle_, 3u, true));
  EXPECT_EQ(3u, state());
  EXPECT_EQ((std::vector<uint32_t>{1u, 3u}), g_ran);

  ASSERT_TRUE(driver_.wait_for_events(4u)) << driver_.events().size() << " events";
  EXPECT_EQ((std::vector<LifecycleEvent>{{kUnconfigured, kConfiguring}, {kConfiguring, kInactive},
      {kInactive, kActivating}, {kActivating, kActive}}), driver_.events());
  // Without publication nothing goes out.
  EXPECT_EQ(NEX_RET_OK, nexa_lifecycle_change_state(&lifecycle_, 4u, false));
  // No callback is registered for transition 4. A missing one counts as success, so the node still
  // goes on to inactive.
  EXPECT_EQ(2u, state());
  EXPECT_TRUE(driver_.no_events_beyond(4u));
}

// One request to the node and what must follow.
struct Step
{
  uint32_t id;
  int callback_result;  // what the id's callback answers
  // Tells whether the transitions were taken, not what the callback answered: a configure whose
  // callback returns 1 still gives NEX_RET_OK, with the node back in state 1.
  nex_ret_t code;
  uint8_t state_after;
  std::vector<uint32_t> ran;  // the callbacks that ran
};

// The steps run in order on one node, so each starts in the state the one before it left.
struct Path
{
  const char * what;
  std::vector<Step> steps;
};

// In these steps 0 is the callback's success and 1, 7 and -1 all count as failure. For example,
// activate from state 2 with -1 passes through activating and ends in 2 again, while with 0 it
// ends in 3. Shutdown differs: 5 and 6 stop in state 12 whatever the callback answers, and a
// separate request such as 50 or 51 leads on to 4. In the last path 257 would become 1, a valid
// configure, if cut to eight bits; 255 fits but names no transition, hence the other error code.
const std::vector<Path> kPaths = {
  {"a failed configure leads back to unconfigured",
    {{1u, 1, NEX_RET_OK, 1u, {1u}}, {1u, 0, NEX_RET_OK, 2u, {1u}}}},
  {"activate from unconfigured runs nothing",
    {{3u, 0, NEX_RET_ERROR, 1u, {}}, {4u, 0, NEX_RET_ERROR, 1u, {}}}},
  {"failed cleanup, activate and deactivate lead back",
    {{1u, 0, NEX_RET_OK, 2u, {1u}}, {2u, 7, NEX_RET_OK, 2u, {2u}}, {3u, -1, NEX_RET_OK, 2u, {3u}},
      {3u, 0, NEX_RET_OK, 3u, {3u}}, {4u, 1, NEX_RET_OK, 3u, {4u}}, {4u, 0, NEX_RET_OK, 2u, {4u}},
      {2u, 0, NEX_RET_OK, 1u, {2u}}}},
  {"a shutdown stops in shuttingdown whatever its callback says",
    {{1u, 0, NEX_RET_OK, 2u, {1u}}, {6u, 1, NEX_RET_OK, 12u, {6u}}, {50u, 0, NEX_RET_OK, 4u, {50u}},
      {1u, 0, NEX_RET_ERROR, 4u, {}}}},
  {"a transition state's own transitions take no follow-up",
    {{5u, 0, NEX_RET_OK, 12u, {5u}}, {51u, 1, NEX_RET_OK, 4u, {51u}}}},
  {"ids above 255 are refused, not narrowed",
    {{257u, 0, NEX_RET_INVALID_ARGUMENT, 1u, {}}, {256u, 0, NEX_RET_INVALID_ARGUMENT, 1u, {}},
      {UINT32_MAX, 0, NEX_RET_INVALID_ARGUMENT, 1u, {}}, {255u, 0, NEX_RET_ERROR, 1u, {}}}},
};

// Runs every path of kPaths on a freshly made node. The callbacks are registered once, before the
// loop, because finishing and making the node again must keep them.
TEST_F(LifecycleNodeTest, ChangeStateRunsCallbackAndTheFollowUpItSelects)
{
  ASSERT_NO_FATAL_FAILURE(make());
  for (const auto & [id, callback] : std::vector<std::pair<uint32_t, nexa_lifecycle_callback_t>>{
      {1u, record<1>}, {2u, record<2>}, {3u, record<3>}, {4u, record<4>}, {5u, record<5>},
      {6u, record<6>}, {50u, record<50>}, {51u, record<51>}, {99u, record<99>}})
  {
    ASSERT_EQ(NEX_RET_OK, nexa_lifecycle_register_callback(&lifecycle_, id, callback));
  }
  for (const Path & path : kPaths) {
    SCOPED_TRACE(path.what);
    // Each path starts from a fresh node in "unconfigured".
    ASSERT_EQ(NEX_RET_OK, nexa_lifecycle_node_fini(&lifecycle_, &node_));
    // A copy taken between finish and creation, to compare with the tables afterwards. It is a
    // plain struct copy and is not finished itself.
    const nexa_lifecycle_node_t registered = lifecycle_;
    ASSERT_NO_FATAL_FAILURE(make());
    EXPECT_EQ(0, std::memcmp(registered.callbacks, lifecycle_.callbacks,
      sizeof(registered.callbacks))) << "creation leaves the tables alone";
    for (const Step & step : path.steps) {
      SCOPED_TRACE("transition " + std::to_string(step.id));
      g_ran.clear();
      // Steps with ids such as 255 or UINT32_MAX have no slot in g_result; the test keeps the
      // write inside the array.
      if (step.id < NEXA_LIFECYCLE_CALLBACK_TABLE_SIZE) {
        g_result[step.id] = step.callback_result;
      }
      EXPECT_EQ(step.code, nexa_lifecycle_change_state(&lifecycle_, step.id, false));
      EXPECT_EQ(step.state_after, state());
      EXPECT_EQ(step.ran, g_ran);
      // Holds for refused steps as well: the return code is the whole report, and no error text is
      // left for a later call to trip over.
      EXPECT_FALSE(corva_error_is_set());
    }
  }
}

// Sends requests from the driver's node through the executor to the three servers. The expected
// answers depend on one another: the event list and the callback log collect everything since the
// start of the test, so a step added in between changes the later expectations.
TEST_F(LifecycleNodeTest, ServicesChangeAndReportTheStateForASecondNode)
{
  ASSERT_NO_FATAL_FAILURE(make());
  ASSERT_NO_FATAL_FAILURE(serve());
  ASSERT_EQ(NEX_RET_OK, nexa_lifecycle_register_on_configure(&lifecycle_, record<1>));
  ASSERT_EQ(NEX_RET_OK, nexa_lifecycle_register_on_activate(&lifecycle_, record<3>));

  EXPECT_EQ(std::optional<LifecycleState>(kUnconfigured), driver_.get_state());
  // In the order the machine holds its states, which the answer keeps: ids 0 to 4 first, then the
  // transition states 10 to 15.
  const std::vector<LifecycleState> all = {{0u, "unknown"}, kUnconfigured, kInactive, kActive,
    {4u, "finalized"}, kConfiguring, {11u, "cleaningup"}, {12u, "shuttingdown"}, kActivating,
    {14u, "deactivating"}, {15u, "errorprocessing"}};
  EXPECT_EQ(std::optional<std::vector<LifecycleState>>(all), driver_.get_available_states());

  // A configure whose callback fails is still a transition taken: the answer
  // is true, and the node is back in unconfigured.
  g_result[1] = 1;
  EXPECT_EQ(std::optional<bool>(true), driver_.change_state(1u));
  EXPECT_EQ(std::optional<LifecycleState>(kUnconfigured), driver_.get_state());
  // Activate from unconfigured is refused and runs no callback.
  EXPECT_EQ(std::optional<bool>(false), driver_.change_state(3u));
  // One entry, from the failed configure; the refused activate added none.
  EXPECT_EQ((std::vector<uint32_t>{1u}), g_ran);
  EXPECT_FALSE(corva_error_is_set());

  // A peer may name the transition as well; the id is what counts.
  g_result[1] = 0;
  EXPECT_EQ(std::optional<bool>(true), driver_.change_state(1u, "configure"));
  // This label has 18 characters and so fits the 19 that creation reserved in the request record.
  // It does not match transition 3, which is taken all the same.
  EXPECT_EQ(std::optional<bool>(true), driver_.change_state(3u, "transition_failure"));
  EXPECT_EQ(std::optional<LifecycleState>(kActive), driver_.get_state());
  EXPECT_EQ((std::vector<uint32_t>{1u, 1u, 3u}), g_ran);
  // The service always publishes.
  ASSERT_TRUE(driver_.wait_for_events(6u));
  // Three accepted requests with two events each make six. The refused activate published nothing,
  // so the second configure follows directly on the failed one.
  EXPECT_EQ((std::vector<LifecycleEvent>{{kUnconfigured, kConfiguring},
      {kConfiguring, kUnconfigured}, {kUnconfigured, kConfiguring}, {kConfiguring, kInactive},
      {kInactive, kActivating}, {kActivating, kActive}}), driver_.events());
  // The answers' labels were made with room at creation; still the states'.
  EXPECT_EQ(std::optional<std::vector<LifecycleState>>(all), driver_.get_available_states());
}

// Calls the service callback directly, without an executor, with three contexts that lead to no
// machine: one with a null node, one whose node was not made, and a null context.
TEST_F(LifecycleNodeTest, ChangeStateServiceAnswersFalseWithoutAUsableNode)
{
  lifecycle_msgs__srv__ChangeState_Request request{};
  request.transition.id = 1u;
  lifecycle_msgs__srv__ChangeState_Response response{};
  nexa_lifecycle_service_context_t no_node{nullptr};
  for (void * context : {static_cast<void *>(&no_node), static_cast<void *>(&service_context_),
      static_cast<void *>(nullptr)})
  {
    // Set to true each time round, so that the false below has to come from this call and not from
    // the one before.
    response.success = true;
    // Plants an earlier error, to show that the callback leaves the error state empty even when it
    // did not raise the error itself.
    corva_set_error_state("left over", __FILE__, __LINE__);
    nexa_lifecycle_change_state_callback(&request, &response, context);
    EXPECT_FALSE(response.success);
    EXPECT_FALSE(corva_error_is_set());
  }
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_lifecycle_change_state(nullptr, 1u, true));
  EXPECT_EQ(NEX_RET_ERROR, nexa_lifecycle_change_state(&lifecycle_, 1u, true))
    << "a node never made";
}

// Separates moving the node from publishing the move: a lost event is reported as an error, but
// the state reached is not rolled back.
TEST_F(LifecycleNodeTest, FollowUpWhoseEventCannotGoOutIsReported)
{
  ASSERT_NO_FATAL_FAILURE(make());
  // The configure callback takes the event publisher away, so the follow-up
  // moves the node but its event cannot be published.
  static nexa_lifecycle_node_t * lifecycle = nullptr;
  static nex_node_t * node = nullptr;
  lifecycle = &lifecycle_;
  node = &node_;
  // The callback type is a plain function pointer, so the lambda may not capture; it reaches the
  // node through the static pointers set above.
  const nexa_lifecycle_callback_t drop_publisher = [] {
      return nex_publisher_fini(
        &lifecycle->state_machine->com_interface.pub_transition_event, node) == NEX_RET_OK ? 0 : 1;
    };
  ASSERT_EQ(NEX_RET_OK, nexa_lifecycle_register_on_configure(&lifecycle_, drop_publisher));
  // Both transitions are taken, 1 to 10 and 10 to 2, and just the second lacks its event. The
  // error code therefore does not mean that the node stayed where it was.
  EXPECT_EQ(NEX_RET_ERROR, nexa_lifecycle_change_state(&lifecycle_, 1u, true));
  EXPECT_EQ(2u, state());

  // Through the service, the same failure answers false.
  ASSERT_EQ(NEX_RET_OK, nexa_lifecycle_register_on_cleanup(&lifecycle_, record<2>));
  lifecycle_msgs__srv__ChangeState_Request request{};
  lifecycle_msgs__srv__ChangeState_Response response{};
  // The publisher is already gone, so this time the first transition's event is the one that
  // fails. The call stops there: the cleanup callback does not run and no follow-up leads out of
  // state 11.
  request.transition.id = 2u;
  response.success = true;
  nexa_lifecycle_change_state_callback(&request, &response, &service_context_);
  EXPECT_FALSE(response.success);
  EXPECT_EQ(11u, state()) << "the first transition is taken although its event is lost";
  EXPECT_TRUE(g_ran.empty());
  EXPECT_FALSE(corva_error_is_set());
}

// Works on the zero-filled node without make(): registering and executing callbacks needs no state
// machine.
TEST_F(LifecycleNodeTest, CallbackTablesTakeIdsBelowOneHundredOnly)
{
  struct Registration
  {
    nexa_lifecycle_node_t * node;
    uint32_t id;
    nexa_lifecycle_callback_t callback;
    nex_ret_t code;
  };
  // 99 is the last slot and 100 the first id past it. 255 would still fit a byte, which shows that
  // the table size is the limit here. The last two rows have a valid id, so the null callback or
  // the null node alone must be the cause of the refusal.
  const Registration registrations[] = {
    {&lifecycle_, 0u, record<0>, NEX_RET_OK},
    {&lifecycle_, 99u, record<99>, NEX_RET_OK},
    {&lifecycle_, 100u, record<0>, NEX_RET_INVALID_ARGUMENT},
    {&lifecycle_, 255u, record<0>, NEX_RET_INVALID_ARGUMENT},
    {&lifecycle_, UINT32_MAX, record<0>, NEX_RET_INVALID_ARGUMENT},
    {&lifecycle_, 7u, nullptr, NEX_RET_INVALID_ARGUMENT},
    {nullptr, 7u, record<7>, NEX_RET_INVALID_ARGUMENT},
  };
  for (const Registration & r : registrations) {
    EXPECT_EQ(r.code, nexa_lifecycle_register_callback(r.node, r.id, r.callback)) << r.id;
  }
  // The refused null callback must not mark its slot as registered; executing id 7 further down
  // relies on that.
  EXPECT_FALSE(lifecycle_.callback_registered[7]);

  using Named = nex_ret_t (*)(nexa_lifecycle_node_t *, nexa_lifecycle_callback_t);
  // Pairs each named function with the transition id whose slot it has to fill.
  const std::pair<Named, uint32_t> named[] = {{nexa_lifecycle_register_on_configure, 1u},
    {nexa_lifecycle_register_on_cleanup, 2u}, {nexa_lifecycle_register_on_activate, 3u},
    {nexa_lifecycle_register_on_deactivate, 4u}};
  const nexa_lifecycle_callback_t callbacks[] = {record<1>, record<2>, record<3>, record<4>};
  for (size_t i = 0; i < 4u; ++i) {
    // The valid registration comes before the two refused ones. Executing id 3 below still reaches
    // record<3>, so a refused null callback does not clear the slot.
    EXPECT_EQ(NEX_RET_OK, named[i].first(&lifecycle_, callbacks[i]));
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, named[i].first(nullptr, callbacks[i]));
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, named[i].first(&lifecycle_, nullptr));
  }

  // Values outside the usual return codes, to show that execute hands back the callback's answer
  // unchanged.
  g_result[99] = 42;
  g_result[3] = -5;
  EXPECT_EQ(42, nexa_lifecycle_execute_callback(&lifecycle_, 99u));
  EXPECT_EQ(-5, nexa_lifecycle_execute_callback(&lifecycle_, 3u));
  // An empty slot and an id outside the table both answer NEX_RET_OK, which is why a transition
  // without a callback goes on as a success.
  EXPECT_EQ(NEX_RET_OK, nexa_lifecycle_execute_callback(&lifecycle_, 7u)) << "none registered";
  EXPECT_EQ(NEX_RET_OK, nexa_lifecycle_execute_callback(&lifecycle_, 100u));
  EXPECT_EQ(NEX_RET_OK, nexa_lifecycle_execute_callback(&lifecycle_, UINT32_MAX));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_lifecycle_execute_callback(nullptr, 1u));
  // The calls for 7, 100, UINT32_MAX and the null node added nothing to the log.
  EXPECT_EQ((std::vector<uint32_t>{99u, 3u}), g_ran);

  // A second registration replaces the first.
  ASSERT_EQ(NEX_RET_OK, nexa_lifecycle_register_callback(&lifecycle_, 3u, record<4>));
  // record<4> now sits in slot 3 and reads g_result[4], so 9 proves the replacement; the old
  // callback would have answered -5.
  g_result[4] = 9;
  EXPECT_EQ(9, nexa_lifecycle_execute_callback(&lifecycle_, 3u));
}

// The answer's elements are made once, at creation, one per state in the map. The callback fills
// at most that many, however far the map grows later.
TEST_F(LifecycleNodeTest, AvailableStatesAnswerNeverOutgrowsItsRecord)
{
  ASSERT_NO_FATAL_FAILURE(make());
  lifecycle_msgs__srv__GetAvailableStates_Response & answer =
    lifecycle_.get_available_states_response;
  // Creation sets the size to 0 but keeps the capacity, so the record holds 11 prepared elements
  // while it reports none.
  EXPECT_EQ(0u, answer.available_states.size);
  ASSERT_EQ(11u, answer.available_states.capacity);

  // A state registered after creation has no element in the answer.
  nex_lifecycle_state_t extra = nex_lifecycle_get_zero_initialized_state();
  extra.id = 20u;
  extra.label = "extra";
  // Uses the allocator the machine was created with, since the same map is later released by that
  // machine.
  ASSERT_EQ(NEX_RET_OK,
    nex_lifecycle_register_state(&machine_.transition_map, extra, &machine_.options.allocator));
  ASSERT_EQ(12u, machine_.transition_map.states_size);
  nexa_lifecycle_get_available_states_callback(
    &lifecycle_.get_available_states_request, &answer, &service_context_);
  // The count is the smaller of 12 states and 11 elements, so 11. Index 10 then holds the last of
  // the original states, id 15, and "extra" is left out.
  ASSERT_EQ(11u, answer.available_states.size);
  EXPECT_EQ(15u, answer.available_states.data[10].id);
  EXPECT_STREQ("errorprocessing", answer.available_states.data[10].label.data);
  EXPECT_EQ(11u, answer.available_states.capacity);
}

// Without the com interface the service records stay zero, and each server is refused for its null
// impl before the executor is asked. Transition events do not depend on that switch, so the driver
// still sees both of them.
TEST_F(LifecycleNodeTest, NodeWithoutServicesIsNotServedButChangesState)
{
  ASSERT_NO_FATAL_FAILURE(make(false));
  ASSERT_NO_FATAL_FAILURE(watch());
  ASSERT_EQ(NEX_RET_OK, nexa_executor_init(&executor_, &context_, 3u, &allocator_));
  EXPECT_EQ(NEX_RET_ERROR, nexa_lifecycle_init_change_state_server(&service_context_, &executor_));
  EXPECT_EQ(NEX_RET_ERROR, nexa_lifecycle_init_get_state_server(&service_context_, &executor_));
  EXPECT_EQ(NEX_RET_ERROR,
    nexa_lifecycle_init_get_available_states_server(&service_context_, &executor_));
  // A refused server takes no handle, so the executor can still be used.
  EXPECT_EQ(0u, executor_.handle_count);
  EXPECT_FALSE(corva_error_is_set());

  EXPECT_EQ(NEX_RET_OK, nexa_lifecycle_change_state(&lifecycle_, 1u, true));
  EXPECT_EQ(2u, state());
  ASSERT_TRUE(driver_.wait_for_events(2u));
  EXPECT_EQ((std::vector<LifecycleEvent>{{kUnconfigured, kConfiguring}, {kConfiguring, kInactive}}),
    driver_.events());
}

// The executor has room for two handles while three servers are tried, so the last valid call
// meets a full executor.
TEST_F(LifecycleNodeTest, ServersCheckTheirArgumentsAndTheExecutorsRoom)
{
  ASSERT_NO_FATAL_FAILURE(make());
  using Server = nex_ret_t (*)(nexa_lifecycle_service_context_t *, nexa_executor_t *);
  const Server servers[] = {nexa_lifecycle_init_change_state_server,
    nexa_lifecycle_init_get_state_server, nexa_lifecycle_init_get_available_states_server};
  nexa_lifecycle_service_context_t no_node{nullptr};
  ASSERT_EQ(NEX_RET_OK, nexa_executor_init(&executor_, &context_, 2u, &allocator_));
  for (Server server : servers) {
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, server(nullptr, &executor_));
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, server(&no_node, &executor_));
  }
  // The change_state server does not test the executor itself; the null pointer travels to the
  // executor's own check, and add_server turns the refusal into NEX_RET_ERROR. The other two test
  // it first and answer NEX_RET_INVALID_ARGUMENT.
  EXPECT_EQ(NEX_RET_ERROR, servers[0](&service_context_, nullptr)) << "refused by the executor";
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, servers[1](&service_context_, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, servers[2](&service_context_, nullptr));

  EXPECT_EQ(NEX_RET_OK, servers[0](&service_context_, &executor_));
  EXPECT_EQ(NEX_RET_OK, servers[1](&service_context_, &executor_));
  EXPECT_EQ(NEX_RET_ERROR, servers[2](&service_context_, &executor_)) << "no free slot";
  // The executor's refusals may have set an error; add_server clears it before it returns.
  EXPECT_FALSE(corva_error_is_set());
  ASSERT_EQ(2u, executor_.handle_count);
  // Handles stand in the order of adding and hold addresses, not copies: the service inside the
  // machine, the records inside lifecycle_ and the shared context. None of these may move or go
  // away while the executor is in use.
  EXPECT_EQ(NEXA_HANDLE_SERVICE_WITH_CONTEXT, executor_.handles[0].type);
  EXPECT_EQ(&machine_.com_interface.srv_change_state, executor_.handles[0].entity);
  EXPECT_EQ(&lifecycle_.change_state_request, executor_.handles[0].data);
  EXPECT_EQ(&lifecycle_.change_state_response, executor_.handles[0].response);
  EXPECT_EQ(&service_context_, executor_.handles[0].callback_context);
  EXPECT_EQ(&machine_.com_interface.srv_get_state, executor_.handles[1].entity);
}

TEST_F(LifecycleNodeTest, CreationAndFinishCheckTheirArgumentsAndLeaveNothingBehind)
{
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nexa_make_node_a_lifecycle_node(nullptr, &node_, &machine_, &allocator_, true));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nexa_make_node_a_lifecycle_node(&lifecycle_, nullptr, &machine_, &allocator_, true));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nexa_make_node_a_lifecycle_node(&lifecycle_, &node_, &machine_, nullptr, true));
  // A null machine is not among the arguments creation tests itself. It is refused when the
  // machine is initialised, hence the other code, and before the pointer is stored, so
  // state_machine stays null.
  EXPECT_EQ(NEX_RET_ERROR,
    nexa_make_node_a_lifecycle_node(&lifecycle_, &node_, nullptr, &allocator_, true));
  EXPECT_EQ(nullptr, lifecycle_.state_machine);
  EXPECT_EQ(NEX_RET_ERROR, nexa_lifecycle_node_fini(&lifecycle_, &node_)) << "never made";
  // Checked after the failed finish, which resets the error state before it returns.
  EXPECT_FALSE(corva_error_is_set());

  ASSERT_NO_FATAL_FAILURE(make());
  EXPECT_EQ(&machine_, lifecycle_.state_machine);
  EXPECT_EQ(&node_, lifecycle_.node);
  EXPECT_TRUE(lifecycle_.enable_com_interface);
  EXPECT_EQ(1u, state());
  // The machine is in use: a second creation on it is refused and changes
  // nothing.
  nexa_lifecycle_node_t other{};
  EXPECT_EQ(NEX_RET_ERROR,
    nexa_make_node_a_lifecycle_node(&other, &node_, &machine_, &allocator_, true));
  // The refused creation must not have torn down the machine that the first node still uses.
  EXPECT_EQ(NEX_RET_OK, nex_lifecycle_state_machine_is_initialized(&machine_));

  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_lifecycle_node_fini(nullptr, &node_));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_lifecycle_node_fini(&lifecycle_, nullptr));
  EXPECT_EQ(NEX_RET_OK, nexa_lifecycle_node_fini(&lifecycle_, &node_));
  // The node is finished already; without this TearDown would finish it a second time and fail.
  made_ = false;
  // Null pointers show that the label room and the prepared elements were released with their
  // records.
  EXPECT_EQ(nullptr, lifecycle_.get_available_states_response.available_states.data);
  EXPECT_EQ(nullptr, lifecycle_.get_state_response.current_state.label.data);
  // Polls instead of comparing once, because the agent may still be removing objects when the
  // finish call returns.
  EXPECT_TRUE(daxwire_agent_testing::ScopedAgent::eventually(
      [this] {return agent().objects() == baseline_;}))
    << agent().objects() << " objects on the agent, " << baseline_ << " before";
}

// Fills the same record again after each change of state and checks that its label buffer stays
// the one made at creation.
TEST_F(LifecycleNodeTest, GetStateAnswerFollowsTheNodeWithoutAllocating)
{
  ASSERT_NO_FATAL_FAILURE(make());
  lifecycle_msgs__srv__GetState_Response & answer = lifecycle_.get_state_response;
  // Remembered to be compared by address: copy_label writes into this buffer as long as the text
  // is shorter than the capacity of 20. The longest label used here, "errorprocessing", has 15
  // characters.
  const char * room = answer.current_state.label.data;
  ASSERT_EQ(20u, answer.current_state.label.capacity);
  // Id 0 marks the first entry, which is read without a change of state. No callbacks are
  // registered, so 1 and 3 succeed and reach 2 and 3, while 7 and 52 stop in the transition states
  // 12 and 15.
  const std::vector<std::pair<uint32_t, LifecycleState>> steps = {
    {0u, kUnconfigured}, {1u, kInactive}, {3u, kActive}, {7u, {12u, "shuttingdown"}},
    {52u, {15u, "errorprocessing"}}};
  for (const auto & [id, expected] : steps) {
    if (id != 0u) {
      ASSERT_EQ(NEX_RET_OK, nexa_lifecycle_change_state(&lifecycle_, id, false));
    }
    nexa_lifecycle_get_state_callback(&lifecycle_.get_state_request, &answer, &service_context_);
    EXPECT_EQ(expected.id, answer.current_state.id);
    // The labels get shorter before they get longer, from "unconfigured" to "active", so the
    // terminator and the size have to be written anew each time or the tail of the old text would
    // show.
    EXPECT_EQ(expected.label, std::string(answer.current_state.label.data));
    EXPECT_EQ(expected.label.size(), answer.current_state.label.size);
    EXPECT_EQ(room, answer.current_state.label.data) << "copied into the room made at creation";
  }
}

}  // namespace
