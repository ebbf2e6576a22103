#ifndef ZAL_TESTING__LIFECYCLE_DRIVER_HPP_
#define ZAL_TESTING__LIFECYCLE_DRIVER_HPP_

// Drives a managed node from a second node, as a peer on the data space
// does: clients of its change_state, get_state and get_available_states
// services, and a subscription to its transition events. The program links
// nex, pixo_utilities and lifecycle_msgs__zalidl_typesupport_c.
//
//   zal_testing::LifecycleDriver driver;
//   ASSERT_TRUE(driver.start(&node, &context, "/cam"));
//   driver.set_pump([&] { nexa_executor_spin_some(&executor, 0); });  // same process
//   EXPECT_EQ(std::optional<bool>(true), driver.change_state(1u));
//   driver.stop();
//
// Every call waits for its answer (up to a time-out long enough for a loaded
// machine) and takes the transition events that arrive meanwhile, so none is
// lost to a full sample pool. The pump runs between the waits: it serves the
// managed node when that lives in the same process.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "corva/allocator.h"
#include "lifecycle_msgs/msg/transition_event.h"
#include "lifecycle_msgs/msg/transition_event__type_support.h"
#include "lifecycle_msgs/srv/change_state.h"
#include "lifecycle_msgs/srv/change_state__type_support.h"
#include "lifecycle_msgs/srv/get_available_states.h"
#include "lifecycle_msgs/srv/get_available_states__type_support.h"
#include "lifecycle_msgs/srv/get_state.h"
#include "lifecycle_msgs/srv/get_state__type_support.h"
#include "nex/client.h"
#include "nex/context.h"
#include "nex/node.h"
#include "nex/subscription.h"
#include "nex/wait_set.h"
#include "pixo_utilities/memory.h"
#include "zalidl_runtime/string.h"

namespace zal_testing
{

struct LifecycleState
{
  uint8_t id;
  std::string label;
  bool operator==(const LifecycleState & other) const
  {
    return id == other.id && label == other.label;
  }
};

inline std::ostream & operator<<(std::ostream & out, const LifecycleState & state)
{
  return out << int{state.id} << " \"" << state.label << "\"";
}

struct LifecycleEvent
{
  LifecycleState start;
  LifecycleState goal;
  bool operator==(const LifecycleEvent & other) const
  {
    return start == other.start && goal == other.goal;
  }
};

inline std::ostream & operator<<(std::ostream & out, const LifecycleEvent & event)
{
  return out << "{" << event.start << " -> " << event.goal << "}";
}

class LifecycleDriver
{
public:
  LifecycleDriver() = default;
  LifecycleDriver(const LifecycleDriver &) = delete;
  LifecycleDriver & operator=(const LifecycleDriver &) = delete;
  ~LifecycleDriver() {stop();}

  // Makes the clients and the subscription on `node` for the managed node
  // whose fully qualified name is `target` ("/cam").
  ::testing::AssertionResult start(nex_node_t * node, nex_context_t * context,
    const std::string & target)
  {
    node_ = node;
    const nex_client_options_t client_options = nex_client_get_default_options();
    const struct
    {
      nex_client_t * client;
      const zalidl_service_type_support_t * type;
      const char * name;
    } clients[] = {
      {&change_state_client_,
        zalidl_typesupport_c__get_service_type_support_handle__lifecycle_msgs__srv__ChangeState(),
        "/change_state"},
      {&get_state_client_,
        zalidl_typesupport_c__get_service_type_support_handle__lifecycle_msgs__srv__GetState(),
        "/get_state"},
      {&get_available_states_client_,
        zalidl_typesupport_c__get_service_type_support_handle__lifecycle_msgs__srv__GetAvailableStates(),
        "/get_available_states"},
    };
    for (const auto & c : clients) {
      const std::string name = target + c.name;
      if (nex_client_init(c.client, node, c.type, name.c_str(), &client_options) != NEX_RET_OK) {
        return ::testing::AssertionFailure() << "client of " << name;
      }
    }
    const std::string topic = target + "/transition_event";
    const nex_subscription_options_t subscription_options =
      nex_subscription_get_default_options();
    if (nex_subscription_init(&events_subscription_, node, event_type(), topic.c_str(),
      &subscription_options) != NEX_RET_OK)
    {
      return ::testing::AssertionFailure() << "subscription to " << topic;
    }
    if (nex_wait_set_init(&wait_set_, 1u, 0u, 0u, 3u, 0u, 0u, context,
      corva_get_default_allocator()) != NEX_RET_OK)
    {
      return ::testing::AssertionFailure() << "wait set";
    }
    // A take reads each text only into the room the record has, and a
    // sequence only into the elements it has.
    if (!pixo_utilities_create_message_memory(event_type(), &event_, memory()) ||
      !pixo_utilities_create_message_memory(get_state_type(), &state_answer_, memory()) ||
      !pixo_utilities_create_message_memory(available_states_type(), &states_answer_, memory()))
    {
      return ::testing::AssertionFailure() << "memory for the answers";
    }
    records_made_ = true;
    return ::testing::AssertionSuccess();
  }

  // Finishes everything start made; safe to call twice.
  void stop()
  {
    if (records_made_) {
      EXPECT_TRUE(pixo_utilities_destroy_message_memory(event_type(), &event_, memory()));
      EXPECT_TRUE(pixo_utilities_destroy_message_memory(get_state_type(), &state_answer_, memory()));
      EXPECT_TRUE(
        pixo_utilities_destroy_message_memory(available_states_type(), &states_answer_, memory()));
      records_made_ = false;
    }
    if (nex_wait_set_is_valid(&wait_set_)) {
      EXPECT_EQ(NEX_RET_OK, nex_wait_set_fini(&wait_set_));
    }
    if (node_ != nullptr) {
      for (nex_client_t * client :
        {&change_state_client_, &get_state_client_, &get_available_states_client_})
      {
        EXPECT_EQ(NEX_RET_OK, nex_client_fini(client, node_));
      }
      EXPECT_EQ(NEX_RET_OK, nex_subscription_fini(&events_subscription_, node_));
      node_ = nullptr;
    }
  }

  // Runs between waits; serves a managed node in the same process.
  void set_pump(std::function<void()> pump) {pump_ = std::move(pump);}

  // The change_state answer's `success`; nothing when no answer came. The
  // request names the transition by its id, and by `label` when one is given.
  std::optional<bool> change_state(uint8_t transition_id, const char * label = nullptr)
  {
    lifecycle_msgs__srv__ChangeState_Request request{};
    request.transition.id = transition_id;
    if (label != nullptr && !zalidl_runtime_c__String__assign(&request.transition.label, label)) {
      return std::nullopt;
    }
    lifecycle_msgs__srv__ChangeState_Response response{};
    const bool answered = call(&change_state_client_, &request, &response);
    zalidl_runtime_c__String__fini(&request.transition.label);
    if (!answered) {
      return std::nullopt;
    }
    return response.success;
  }

  // The get_state answer; nothing when no answer came.
  std::optional<LifecycleState> get_state()
  {
    lifecycle_msgs__srv__GetState_Request request{};
    if (!call(&get_state_client_, &request, &state_answer_)) {
      return std::nullopt;
    }
    return state_of(state_answer_.current_state);
  }

  // The get_available_states answer; nothing when no answer came.
  std::optional<std::vector<LifecycleState>> get_available_states()
  {
    lifecycle_msgs__srv__GetAvailableStates_Request request{};
    if (!call(&get_available_states_client_, &request, &states_answer_)) {
      return std::nullopt;
    }
    std::vector<LifecycleState> states;
    for (size_t i = 0; i < states_answer_.available_states.size; ++i) {
      states.push_back(state_of(states_answer_.available_states.data[i]));
    }
    return states;
  }

  // Waits until `count` events arrived in all; true when they did.
  bool wait_for_events(size_t count)
  {
    return wait_until([&] {return events_.size() >= count;});
  }

  // Waits a little while for events that should not come; true when none
  // beyond `count` came.
  bool no_events_beyond(size_t count)
  {
    (void)wait_until([&] {return events_.size() > count;}, std::chrono::milliseconds(300));
    return events_.size() == count;
  }

  // Every event taken so far, oldest first.
  const std::vector<LifecycleEvent> & events() const {return events_;}

private:
  static const zalidl_message_type_support_t * event_type()
  {
    return zalidl_typesupport_c__get_message_type_support_handle__lifecycle_msgs__msg__TransitionEvent();
  }
  static const zalidl_message_type_support_t * get_state_type()
  {
    return zalidl_typesupport_c__get_message_type_support_handle__lifecycle_msgs__srv__GetState_Response();
  }
  static const zalidl_message_type_support_t * available_states_type()
  {
    return zalidl_typesupport_c__get_message_type_support_handle__lifecycle_msgs__srv__GetAvailableStates_Response();
  }

  // Room for 32 states and labels of 63 characters.
  static pixo_utilities_memory_conf_t memory()
  {
    static const pixo_utilities_memory_rule_t rules[] = {{"available_states", 32u}};
    pixo_utilities_memory_conf_t conf{};
    conf.max_string_capacity = 64u;
    conf.rules = rules;
    conf.n_rules = 1u;
    return conf;
  }

  static LifecycleState state_of(const lifecycle_msgs__msg__State & state)
  {
    return LifecycleState{state.id,
      std::string(state.label.data != nullptr ? state.label.data : "", state.label.size)};
  }

  bool wait_until(const std::function<bool()> & done,
    std::chrono::milliseconds timeout = std::chrono::seconds(20))
  {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) {
        return false;
      }
      if (pump_) {
        pump_();
      }
      wait_once();
    }
    return true;
  }

  // One wait on the clients and the subscription; takes every event there.
  void wait_once()
  {
    if (nex_wait_set_clear(&wait_set_) != NEX_RET_OK ||
      nex_wait_set_add_subscription(&wait_set_, &events_subscription_, nullptr) != NEX_RET_OK)
    {
      return;
    }
    for (const nex_client_t * client :
      {&change_state_client_, &get_state_client_, &get_available_states_client_})
    {
      (void)nex_wait_set_add_client(&wait_set_, client, nullptr);
    }
    // Short, so that a pump in the same process runs often.
    (void)nex_wait(&wait_set_, 20000000);
    while (nex_take(&events_subscription_, &event_, nullptr, nullptr) == NEX_RET_OK) {
      events_.push_back({state_of(event_.start_state), state_of(event_.goal_state)});
    }
  }

  // Sends the request and waits for the response that answers it.
  bool call(nex_client_t * client, const void * request, void * response)
  {
    int64_t sequence = 0;
    if (nex_send_request(client, request, &sequence) != NEX_RET_OK) {
      return false;
    }
    return wait_until([&] {
             tela_request_id_t id{};
             while (nex_take_response(client, &id, response) == NEX_RET_OK) {
               if (id.sequence_number == sequence) {
                 return true;
               }
             }
             return false;
           });
  }

  nex_node_t * node_ = nullptr;
  nex_client_t change_state_client_ = nex_get_zero_initialized_client();
  nex_client_t get_state_client_ = nex_get_zero_initialized_client();
  nex_client_t get_available_states_client_ = nex_get_zero_initialized_client();
  nex_subscription_t events_subscription_ = nex_get_zero_initialized_subscription();
  nex_wait_set_t wait_set_ = nex_get_zero_initialized_wait_set();
  bool records_made_ = false;
  lifecycle_msgs__msg__TransitionEvent event_{};
  lifecycle_msgs__srv__GetState_Response state_answer_{};
  lifecycle_msgs__srv__GetAvailableStates_Response states_answer_{};
  std::vector<LifecycleEvent> events_;
  std::function<void()> pump_;
};

}  // namespace zal_testing

#endif  // ZAL_TESTING__LIFECYCLE_DRIVER_HPP_
