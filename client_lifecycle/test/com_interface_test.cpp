// The state machine's entities over the real middleware, through the
// in-process test agent: the names they take, the events they carry, and
// how a failed creation is undone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com_interface.hpp"
#include "corva/error_handling.h"
#include "daxwire_client/xrce_records.h"
#include "lifecycle_msgs/msg/transition_event.h"
#include "lifecycle_msgs/msg/transition_event__type_support.h"
#include "lifecycle_msgs/srv/change_state.h"
#include "lifecycle_msgs/srv/change_state__type_support.h"
#include "lifecycle_msgs/srv/get_available_states.h"
#include "lifecycle_msgs/srv/get_available_states__type_support.h"
#include "lifecycle_msgs/srv/get_available_transitions.h"
#include "lifecycle_msgs/srv/get_available_transitions__type_support.h"
#include "lifecycle_msgs/srv/get_state.h"
#include "lifecycle_msgs/srv/get_state__type_support.h"
#include "nex/client.h"
#include "nex/subscription.h"
#include "nex_lifecycle/state_machine.h"
#include "tela_daxwire/config.h"
#include "zal_testing/counting_allocator.hpp"
#include "zal_testing/nex_agent_fixture.hpp"
#include "zalidl_runtime/string.h"

namespace
{

// Runs the lifecycle machine against an in-process agent and checks both sides: the handles in the
// machine and the number of objects on the agent. The fixture starts a node named cam, notes the
// agent's object count as a baseline, and after each test finalises the machine before it stops
// the agent. Tests bring the machine up through init_machine, then trigger transitions, send
// requests or make a step fail. expect_nothing_made compares with the baseline, so a test that
// adds objects of its own has to move the baseline first.
const zalidl_message_type_support_t * event_type()
{
  return zalidl_typesupport_c__get_message_type_support_handle__lifecycle_msgs__msg__TransitionEvent();
}
const zalidl_service_type_support_t * change_state_type()
{
  return zalidl_typesupport_c__get_service_type_support_handle__lifecycle_msgs__srv__ChangeState();
}
const zalidl_service_type_support_t * get_state_type()
{
  return zalidl_typesupport_c__get_service_type_support_handle__lifecycle_msgs__srv__GetState();
}
const zalidl_service_type_support_t * get_available_states_type()
{
  return zalidl_typesupport_c__get_service_type_support_handle__lifecycle_msgs__srv__GetAvailableStates();
}
// The transition graph is answered with the available-transitions type.
const zalidl_service_type_support_t * get_available_transitions_type()
{
  return zalidl_typesupport_c__get_service_type_support_handle__lifecycle_msgs__srv__GetAvailableTransitions();
}

// Long enough for a loaded machine; a wait returns as soon as data is there.
constexpr tela_time_t kWait{3u, 0u};
// Only for what must not arrive, so a short wait cannot make a test fail.
constexpr tela_time_t kShortWait{0u, 200000000u};

// Waits for one subscription, one service or both; a null argument gives a set with count 0.
// Anything but TELA_RET_OK, a timeout included, counts as no data, so a false result does not tell
// a timeout from an error.
bool wait_for(tela_subscription_t * subscription, tela_service_t * service,
  const tela_time_t & timeout = kWait)
{
  void * subscriber = subscription != nullptr ? subscription->data : nullptr;
  void * server = service != nullptr ? service->data : nullptr;
  tela_subscriptions_t subscriptions{subscriber != nullptr ? 1u : 0u, &subscriber};
  tela_services_t services{server != nullptr ? 1u : 0u, &server};
  return tela_wait(&subscriptions, nullptr, &services, nullptr, nullptr, nullptr, &timeout) ==
         TELA_RET_OK;
}

// machine_ is finalised in TearDown even when a test has done so already, so fini has to succeed
// on an emptied machine. A test that leaves the machine with an allocator or fault that fini
// cannot work with must put that right before it ends.
class LifecycleAgentTest : public zal_testing::NexAgentTest
{
protected:
  void SetUp() override
  {
    // A fatal failure inside start returns only from start; the macro makes SetUp stop as well.
    ASSERT_NO_FATAL_FAILURE(start("cam"));
    // Counted after the node is up, so that the node's own objects belong to the baseline.
    baseline_ = agent().objects();
  }
  void TearDown() override
  {
    // Comes before stop, since removing the entities needs the node and the agent.
    EXPECT_EQ(NEX_RET_OK, nex_lifecycle_state_machine_fini(&machine_, &node_));
    stop();
  }

  nex_ret_t init_machine(const nex_lifecycle_state_machine_options_t & options)
  {
    return nex_lifecycle_state_machine_init(
      &machine_, &node_, event_type(), change_state_type(), get_state_type(),
      get_available_states_type(), get_available_transitions_type(),
      get_available_transitions_type(), &options);
  }
  nex_ret_t init_machine() {return init_machine(nex_lifecycle_get_default_state_machine_options());}

  // The order is a contract: the first test pairs it with its list of names and picks entries 3
  // and 4 by index.
  std::vector<const nex_service_t *> services() const
  {
    const nex_lifecycle_com_interface_t & com = machine_.com_interface;
    return {&com.srv_change_state, &com.srv_get_state, &com.srv_get_available_states,
      &com.srv_get_available_transitions, &com.srv_get_transition_graph};
  }

  // No entity of the interface is left, here or on the agent.
  void expect_nothing_made()
  {
    EXPECT_EQ(nullptr, machine_.com_interface.pub_transition_event.impl);
    for (const nex_service_t * service : services()) {
      EXPECT_EQ(nullptr, service->impl);
    }
    // The agent's count is given time to come down rather than read once.
    EXPECT_TRUE(daxwire_agent_testing::ScopedAgent::eventually(
        [this] {return agent().objects() == baseline_;}))
      << agent().objects() << " objects on the agent, " << baseline_ << " before";
  }

  // Sends one request to the absolute service name; true when the machine's
  // service receives it.
  template<typename Request>
  bool request_reaches(const nex_service_t * service, const char * name,
    const zalidl_service_type_support_t * type, bool (*init)(Request *), void (*fini)(Request *))
  {
    // The client sits on the same node as the service, so the request goes out and comes back
    // through the agent. No response is sent: arrival is all that is tested.
    nex_client_t client = nex_get_zero_initialized_client();
    const nex_client_options_t options = nex_client_get_default_options();
    EXPECT_EQ(NEX_RET_OK, nex_client_init(&client, &node_, type, name, &options));
    Request request;
    EXPECT_TRUE(init(&request));
    int64_t sequence = 0;
    EXPECT_EQ(NEX_RET_OK, nex_send_request(&client, &request, &sequence));
    tela_request_id_t request_id{};
    // The take runs only if the wait succeeded, and it overwrites the record that was sent, so one
    // init and one fini cover both uses.
    const bool reached = wait_for(nullptr, nex_service_get_tela_handle(service)) &&
      nex_take_request(service, &request_id, &request) == NEX_RET_OK;
    fini(&request);
    EXPECT_EQ(NEX_RET_OK, nex_client_fini(&client, &node_));
    return reached;
  }

  // Zero-initialised because init refuses a machine with a non-null handle and would otherwise
  // read indeterminate ones.
  nex_lifecycle_state_machine_t machine_ = nex_lifecycle_get_zero_initialized_state_machine();
  size_t baseline_ = 0u;
};

TEST_F(LifecycleAgentTest, EntitiesTakeTheNodesNameAndTheAgentRoutesToThem)
{
  ASSERT_EQ(NEX_RET_OK, init_machine());
  EXPECT_EQ(NEX_RET_OK, nex_lifecycle_state_machine_is_initialized(&machine_));
  EXPECT_EQ(1u, machine_.current_state->id);
  EXPECT_STREQ("/cam/transition_event",
    nex_publisher_get_topic_name(&machine_.com_interface.pub_transition_event));
  // Same order as services(), with the names resolved below the node's name.
  const char * const names[] = {"/cam/change_state", "/cam/get_state",
    "/cam/get_available_states", "/cam/get_available_transitions", "/cam/get_transition_graph"};
  for (size_t i = 0; i < services().size(); ++i) {
    EXPECT_STREQ(names[i], nex_service_get_service_name(services()[i]));
  }

  const nex_lifecycle_com_interface_t & com = machine_.com_interface;
  EXPECT_TRUE(request_reaches(&com.srv_change_state, names[0], change_state_type(),
    &lifecycle_msgs__srv__ChangeState_Request__init,
    &lifecycle_msgs__srv__ChangeState_Request__fini));
  EXPECT_TRUE(request_reaches(&com.srv_get_state, names[1], get_state_type(),
    &lifecycle_msgs__srv__GetState_Request__init, &lifecycle_msgs__srv__GetState_Request__fini));
  EXPECT_TRUE(request_reaches(&com.srv_get_available_states, names[2],
    get_available_states_type(), &lifecycle_msgs__srv__GetAvailableStates_Request__init,
    &lifecycle_msgs__srv__GetAvailableStates_Request__fini));
  // Entries 3 and 4, available transitions and transition graph, share one type and differ only in
  // name, so each must get the request sent to its own name.
  for (size_t i : {3u, 4u}) {
    EXPECT_TRUE(request_reaches(services()[i], names[i], get_available_transitions_type(),
      &lifecycle_msgs__srv__GetAvailableTransitions_Request__init,
      &lifecycle_msgs__srv__GetAvailableTransitions_Request__fini)) << names[i];
  }

  EXPECT_EQ(NEX_RET_OK, nex_lifecycle_state_machine_fini(&machine_, &node_));
  EXPECT_EQ(nullptr, machine_.current_state);
  EXPECT_EQ(nullptr, machine_.transition_map.states);
  expect_nothing_made();
}

TEST_F(LifecycleAgentTest, TransitionEventsReachAPlainSubscription)
{
  ASSERT_EQ(NEX_RET_OK, init_machine());
  nex_subscription_t subscription = nex_get_zero_initialized_subscription();
  const nex_subscription_options_t options = nex_subscription_get_default_options();
  // Subscribed before the first trigger, so that the first event has a reader.
  ASSERT_EQ(NEX_RET_OK, nex_subscription_init(
    &subscription, &node_, event_type(), "/cam/transition_event", &options));
  lifecycle_msgs__msg__TransitionEvent event;
  ASSERT_TRUE(lifecycle_msgs__msg__TransitionEvent__init(&event));
  // A take reads texts into the room the record has.
  const std::string room(31, '.');
  for (zalidl_runtime_c__String * label :
    {&event.transition.label, &event.start_state.label, &event.goal_state.label})
  {
    // 31 characters are more than the longest label read here, "unconfigured" with 12.
    ASSERT_TRUE(zalidl_runtime_c__String__assign(label, room.c_str()));
  }
  const auto take = [&] {
      return wait_for(nex_subscription_get_tela_handle(&subscription), nullptr) &&
             nex_take(&subscription, &event, nullptr, nullptr) == NEX_RET_OK;
    };

  // Transition 1 leads from unconfigured (1) to configuring (10), the two ids the event must
  // carry.
  ASSERT_EQ(NEX_RET_OK, nex_lifecycle_trigger_transition_by_id(&machine_, 1u, true));
  ASSERT_TRUE(take());
  EXPECT_EQ(1u, event.start_state.id);
  EXPECT_STREQ("unconfigured", event.start_state.label.data);
  EXPECT_EQ(10u, event.goal_state.id);
  EXPECT_STREQ("configuring", event.goal_state.label.data);
  EXPECT_EQ(0u, event.uint64_value);
  // The event does not say which transition ran: publishing is given only the start and goal
  // state, so the id stays 0 although transition 1 was triggered.
  EXPECT_EQ(0u, event.transition.id);
  EXPECT_STREQ("", event.transition.label.data);

  // The record is reused: the second event carries only its own states.
  ASSERT_EQ(NEX_RET_OK,
    nex_lifecycle_trigger_transition_by_label(&machine_, "transition_success", true));
  ASSERT_TRUE(take());
  EXPECT_EQ(10u, event.start_state.id);
  EXPECT_STREQ("configuring", event.start_state.label.data);
  EXPECT_EQ(2u, event.goal_state.id);
  EXPECT_STREQ("inactive", event.goal_state.label.data);
  EXPECT_EQ(0u, event.transition.id);

  // Without publication, and for a refused trigger, nothing goes out.
  EXPECT_EQ(NEX_RET_OK, nex_lifecycle_trigger_transition_by_id(&machine_, 3u, false));
  // The silent trigger just before has already left inactive, and transition 3 does not leave the
  // state it led to, so the same id is now refused.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lifecycle_trigger_transition_by_id(&machine_, 3u, true));
  EXPECT_FALSE(wait_for(nex_subscription_get_tela_handle(&subscription), nullptr, kShortWait));

  lifecycle_msgs__msg__TransitionEvent__fini(&event);
  EXPECT_EQ(NEX_RET_OK, nex_subscription_fini(&subscription, &node_));
}

TEST_F(LifecycleAgentTest, MachineWithoutServicesPublishesAndFinishesCleanly)
{
  nex_lifecycle_state_machine_options_t options = nex_lifecycle_get_default_state_machine_options();
  options.enable_com_interface = false;
  ASSERT_EQ(NEX_RET_OK, init_machine(options));
  for (const nex_service_t * service : services()) {
    EXPECT_EQ(nullptr, service->impl);
  }
  // Missing services do not count against the machine, because they are checked only when the
  // options ask for them.
  EXPECT_EQ(NEX_RET_OK, nex_lifecycle_state_machine_is_initialized(&machine_));
  EXPECT_EQ(NEX_RET_OK, nex_lifecycle_trigger_transition_by_label(&machine_, "configure", true));
  EXPECT_EQ(NEX_RET_OK, nex_lifecycle_state_machine_fini(&machine_, &node_));
  expect_nothing_made();
}

TEST_F(LifecycleAgentTest, MachineWithoutDefaultStatesKeepsTheCallersMap)
{
  nex_lifecycle_state_machine_options_t options = nex_lifecycle_get_default_state_machine_options();
  options.initialize_default_states = false;
  ASSERT_EQ(NEX_RET_OK, init_machine(options));
  EXPECT_EQ(nullptr, machine_.current_state);
  // The empty map is what fails here: its NEX_RET_ERROR is turned into NEX_RET_INVALID_ARGUMENT by
  // the machine's check.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lifecycle_state_machine_is_initialized(&machine_))
    << "the services are there, the map is not";
}

TEST_F(LifecycleAgentTest, SecondInitOfALiveMachineIsRefusedAndLeavesItServing)
{
  ASSERT_EQ(NEX_RET_OK, init_machine());
  const size_t objects = agent().objects();
  const nex_lifecycle_state_t * states = machine_.transition_map.states;
  // Refused because the handles are already set, before options or map are touched.
  EXPECT_EQ(NEX_RET_ERROR, init_machine());
  EXPECT_TRUE(nex_publisher_is_valid(&machine_.com_interface.pub_transition_event));
  for (const nex_service_t * service : services()) {
    EXPECT_TRUE(nex_service_is_valid(service));
  }
  EXPECT_EQ(states, machine_.transition_map.states);
  EXPECT_EQ(objects, agent().objects());
  // The trigger with publication proves that the old publisher still works, not just that its
  // handle looks valid.
  EXPECT_EQ(NEX_RET_OK, nex_lifecycle_trigger_transition_by_id(&machine_, 1u, true));
}

TEST_F(LifecycleAgentTest, ThirdServiceThatCannotBeMadeUndoesTheInit)
{
  // Fill the service pool so that only two of the machine's services fit.
  std::vector<nex_service_t> fillers(TELA_DAXCE_MAX_SERVICES - 2, nex_get_zero_initialized_service());
  const nex_service_options_t options = nex_service_get_default_options();
  // The machine needs five services. With all but two places taken, its third one fails after two
  // were made.
  for (size_t i = 0; i < fillers.size(); ++i) {
    const std::string name = "filler_" + std::to_string(i);
    ASSERT_EQ(NEX_RET_OK,
      nex_service_init(&fillers[i], &node_, get_state_type(), name.c_str(), &options));
  }
  // The fillers now count as present, so the checks below look only for what the machine left
  // behind.
  baseline_ = agent().objects();

  EXPECT_EQ(NEX_RET_ERROR, init_machine());
  expect_nothing_made();
  EXPECT_EQ(nullptr, machine_.transition_map.states);

  // The services alone undo their own work too.
  nex_lifecycle_com_interface_t & com = machine_.com_interface;
  EXPECT_EQ(NEX_RET_ERROR, nex_lifecycle_com_interface_services_init(
    &com, &node_, change_state_type(), get_state_type(), get_available_states_type(),
    get_available_transitions_type(), get_available_transitions_type()));
  expect_nothing_made();

  for (nex_service_t & filler : fillers) {
    EXPECT_EQ(NEX_RET_OK, nex_service_fini(&filler, &node_));
  }
  EXPECT_EQ(NEX_RET_OK, init_machine()) << "a failed init leaves the machine reusable";
}

TEST_F(LifecycleAgentTest, ServiceRefusedByTheAgentUndoesThePublisher)
{
  // While this status is set the agent refuses to create repliers, so the machine's first service
  // fails when its publisher is already there.
  agent().set_creation_status(DAX_KIND_REPLIER, 0x81u);
  EXPECT_EQ(NEX_RET_ERROR, init_machine());
  agent().set_creation_status(DAX_KIND_REPLIER, 0u);
  expect_nothing_made();
}

TEST_F(LifecycleAgentTest, PublisherRefusedByTheAgentGivesError)
{
  agent().set_creation_status(DAX_KIND_DATAWRITER, 0x81u);
  EXPECT_EQ(NEX_RET_ERROR, nex_lifecycle_com_interface_publisher_init(
    &machine_.com_interface, &node_, event_type()));
  EXPECT_EQ(NEX_RET_ERROR, init_machine());
  agent().set_creation_status(DAX_KIND_DATAWRITER, 0u);
  // The middleware leaves the topic and publisher of a refused writer on the
  // agent, so only the handles are checked here.
  EXPECT_EQ(nullptr, machine_.com_interface.pub_transition_event.impl);
  EXPECT_EQ(nullptr, machine_.com_interface.srv_change_state.impl);
  // With the refusal lifted the same machine can be initialised, so the two failures left no
  // handle that would make it look live.
  EXPECT_EQ(NEX_RET_OK, init_machine());
}

TEST_F(LifecycleAgentTest, UnconfirmedPublicationGivesErrorAfterTheMove)
{
  ASSERT_EQ(NEX_RET_OK, init_machine());
  daxwire_agent_faults_t faults;
  daxwire_agent_faults_init(&faults);
  // A silent agent does not confirm the publication, which is what makes it fail.
  faults.silent = true;
  agent().set_faults(faults);
  EXPECT_EQ(NEX_RET_ERROR, nex_lifecycle_trigger_transition_by_id(&machine_, 1u, true));
  // current_state moves before the event is sent, so the error does not mean that the machine
  // stayed in unconfigured.
  EXPECT_EQ(10u, machine_.current_state->id);
  // TearDown still has to remove the entities, and for that the agent must answer.
  agent().clear_faults();
}

TEST_F(LifecycleAgentTest, FiniGoesOnPastFailuresAndReportsThem)
{
  ASSERT_EQ(NEX_RET_OK, init_machine());
  // A zero node cannot be used to remove entities, so each of the three levels of fini reports an
  // error.
  nex_node_t not_a_node = nex_get_zero_initialized_node();
  nex_lifecycle_com_interface_t & com = machine_.com_interface;
  EXPECT_EQ(NEX_RET_ERROR, nex_lifecycle_com_interface_services_fini(&com, &not_a_node));
  EXPECT_EQ(NEX_RET_ERROR, nex_lifecycle_com_interface_fini(&com, &not_a_node));
  EXPECT_EQ(NEX_RET_ERROR, nex_lifecycle_state_machine_fini(&machine_, &not_a_node));
  EXPECT_EQ(nullptr, machine_.transition_map.states) << "the map is freed all the same";
  EXPECT_EQ(nullptr, machine_.current_state);
  // The handles outlive the failed calls, so a second fini with the real node removes the entities
  // and returns NEX_RET_OK.
  EXPECT_EQ(NEX_RET_OK, nex_lifecycle_state_machine_fini(&machine_, &node_));
  expect_nothing_made();
}

TEST_F(LifecycleAgentTest, FailedDefaultStatesUndoTheEntities)
{
  // Local to this test and gone before TearDown, although the machine copies an allocator that
  // refers to it; hence the replacement at the end.
  zal_testing::CountingAllocator counting;
  nex_lifecycle_state_machine_options_t options = nex_lifecycle_get_default_state_machine_options();
  options.allocator = counting.allocator();
  // The options' allocator serves the map and is not passed to the com interface, so the entities
  // are made and the first state registration fails.
  counting.fail_after(0, true);
  // An error text set beforehand has to be gone as well, since the undo clears the error state.
  corva_set_error_state("left over", __FILE__, __LINE__);
  EXPECT_EQ(NEX_RET_ERROR, init_machine(options));
  EXPECT_FALSE(corva_error_is_set());
  EXPECT_EQ(nullptr, machine_.current_state);
  EXPECT_EQ(nullptr, machine_.transition_map.states);
  expect_nothing_made();
  EXPECT_EQ(0, counting.live);
  // The machine keeps the copied options; fini must use a usable allocator.
  machine_.options.allocator = corva_get_default_allocator();
}

TEST_F(LifecycleAgentTest, MissingServiceTypeSupportGivesInvalidArgumentAfterUndoing)
{
  nex_lifecycle_com_interface_t & com = machine_.com_interface;
  // One missing type among otherwise good arguments: whatever was made before it was noticed must
  // be gone again.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lifecycle_com_interface_init(
    &com, &node_, event_type(), change_state_type(), get_state_type(), nullptr,
    get_available_transitions_type(), get_available_transitions_type()));
  expect_nothing_made();
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lifecycle_com_interface_init(
    &com, &node_, nullptr, change_state_type(), get_state_type(), get_available_states_type(),
    get_available_transitions_type(), get_available_transitions_type()));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lifecycle_com_interface_services_init(
    &com, &node_, change_state_type(), nullptr, get_available_states_type(),
    get_available_transitions_type(), get_available_transitions_type()));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_lifecycle_com_interface_publisher_init(&com, nullptr, event_type()));
  expect_nothing_made();

  // Through the machine the same failure is a plain error.
  EXPECT_EQ(NEX_RET_ERROR, nex_lifecycle_state_machine_init(
    &machine_, &node_, event_type(), change_state_type(), nullptr, get_available_states_type(),
    get_available_transitions_type(), get_available_transitions_type(),
    &machine_.options));
  // nex_lifecycle_state_machine_init turns any failure of the com interface into NEX_RET_ERROR, so
  // the caller cannot tell a missing type from a refused entity by the code.
  expect_nothing_made();
}

TEST_F(LifecycleAgentTest, PublishNotificationCodes)
{
  nex_lifecycle_com_interface_t & com = machine_.com_interface;
  nex_lifecycle_state_t start = nex_lifecycle_get_zero_initialized_state();
  start.id = 3u;
  start.label = "active";
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_lifecycle_com_interface_publish_notification(&com, nullptr, &start));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_lifecycle_com_interface_publish_notification(&com, &start, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_lifecycle_com_interface_publish_notification(nullptr, &start, &start));
  // Both states are given, so only the missing publisher is left to complain about.
  EXPECT_EQ(NEX_RET_PUBLISHER_INVALID,
    nex_lifecycle_com_interface_publish_notification(&com, &start, &start));
  // The refused call has already written labels into the event, and they are released here by
  // hand.
  lifecycle_msgs__msg__TransitionEvent__fini(&com.msg);

  ASSERT_EQ(NEX_RET_OK, nex_lifecycle_com_interface_publisher_init(&com, &node_, event_type()));
  EXPECT_EQ(NEX_RET_OK, nex_lifecycle_com_interface_publish_notification(&com, &start, &start));
  // A state without label keeps the label the event had.
  nex_lifecycle_state_t unlabelled = nex_lifecycle_get_zero_initialized_state();
  unlabelled.id = 4u;
  EXPECT_EQ(NEX_RET_OK,
    nex_lifecycle_com_interface_publish_notification(&com, &start, &unlabelled));
  // The id is replaced while the label is kept, so state 4 goes out as "active", the label of the
  // call before.
  EXPECT_EQ(4u, com.msg.goal_state.id);
  EXPECT_STREQ("active", com.msg.goal_state.label.data);

  EXPECT_EQ(NEX_RET_OK, nex_lifecycle_com_interface_services_fini(&com, &node_))
    << "zero services finalise without error";
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lifecycle_com_interface_services_fini(&com, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lifecycle_com_interface_publisher_fini(nullptr, &node_));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lifecycle_com_interface_fini(&com, nullptr));
  EXPECT_EQ(NEX_RET_OK, nex_lifecycle_com_interface_publisher_fini(&com, &node_));
  expect_nothing_made();
}

TEST_F(LifecycleAgentTest, LabelsFilledBeforeThePublisherExistsAreReleasedByItsInit)
{
  // A trigger with publication on a machine without entities fills the
  // event; the init that follows must not overwrite (and so leak) its labels.
  // The sanitizer build's leak check is what fails here.
  nex_lifecycle_com_interface_t & com = machine_.com_interface;
  nex_lifecycle_state_t state = nex_lifecycle_get_zero_initialized_state();
  state.label = "unconfigured";
  EXPECT_EQ(NEX_RET_PUBLISHER_INVALID,
    nex_lifecycle_com_interface_publish_notification(&com, &state, &state));
  ASSERT_STREQ("unconfigured", com.msg.start_state.label.data);
  ASSERT_EQ(NEX_RET_OK, init_machine());
  // An empty label shows that init put a fresh event in place of the filled one.
  EXPECT_STREQ("", com.msg.start_state.label.data);
}

}  // namespace
