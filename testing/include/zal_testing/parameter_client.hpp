#ifndef ZAL_TESTING__PARAMETER_CLIENT_HPP_
#define ZAL_TESTING__PARAMETER_CLIENT_HPP_

// Drives a parameter server from another node, as a remote participant
// would: the five service clients and a subscription on "/parameter_events",
// all served by an executor on the test's thread. The request and response
// records are preallocated (the normal-mode memory of a parameter server
// record, whose capacities fit), so once set up a call allocates nothing.
// The program links nexa_parameter.
//
//   zal_testing::ParameterClient client;
//   ASSERT_NO_FATAL_FAILURE(client.init(&node, "/ns/node"));
//   ASSERT_EQ(NEX_RET_OK, client.add_to(&executor));      // six slots
//   client.names(client.records.get_request.names, {"speed"});
//   ASSERT_TRUE(client.call(ParameterClient::kGet, &executor));
//   client.records.get_response.values.data[0] ...
//   client.fini(&node);
//
// One client at a time: the executor's client callbacks carry no context, so
// they reach the client through one static pointer.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

#include "nex/client.h"
#include "nex/subscription.h"
#include "nex_interfaces/msg/parameter_event.h"
#include "nex_interfaces/msg/parameter_event__type_support.h"
#include "nex_interfaces/srv/describe_parameters__type_support.h"
#include "nex_interfaces/srv/get_parameter_types__type_support.h"
#include "nex_interfaces/srv/get_parameters__type_support.h"
#include "nex_interfaces/srv/list_parameters__type_support.h"
#include "nex_interfaces/srv/set_parameters__type_support.h"
#include "nexa/entities.h"
#include "nexa/executor.h"
#include "nexa_parameter/memory.h"
#include "nexa_parameter/server.h"
#include "nexa_parameter/utilities.h"
#include "tela/qos_profiles.h"

namespace zal_testing
{

class ParameterClient
{
public:
  enum Service { kGet, kGetTypes, kSet, kList, kDescribe, kServiceCount };

  // Clients of the server on the node whose fully qualified name is
  // `server_node` ("/ns/node"), from `node`.
  void init(nex_node_t * node, const std::string & server_node, size_t capacity = 4u)
  {
    nexa_parameter_options_t options = DEFAULT_PARAMETER_SERVER_OPTIONS;
    options.max_parameters = capacity;
    records.notify_changes = false;
    ASSERT_EQ(NEX_RET_OK, init_parameter_server_memory(&records, node, &options));
    ASSERT_TRUE(init_event_record());
    const char * suffixes[kServiceCount] = {"/get_parameters", "/get_parameter_types",
      "/set_parameters", "/list_parameters", "/describe_parameters"};
    const zalidl_service_type_support_t * types[kServiceCount] = {
      zalidl_typesupport_c__get_service_type_support_handle__nex_interfaces__srv__GetParameters(),
      zalidl_typesupport_c__get_service_type_support_handle__nex_interfaces__srv__GetParameterTypes(),
      zalidl_typesupport_c__get_service_type_support_handle__nex_interfaces__srv__SetParameters(),
      zalidl_typesupport_c__get_service_type_support_handle__nex_interfaces__srv__ListParameters(),
      zalidl_typesupport_c__get_service_type_support_handle__nex_interfaces__srv__DescribeParameters()};
    for (int s = 0; s < kServiceCount; ++s) {
      const std::string name = server_node + suffixes[s];
      ASSERT_EQ(NEX_RET_OK,
        nexa_client_init(&clients[s], node, types[s], name.c_str(), &tela_qos_profile_parameters))
        << name;
    }
    const nex_subscription_options_t subscription_options = [] {
        nex_subscription_options_t o = nex_subscription_get_default_options();
        o.qos = tela_qos_profile_parameter_events;
        return o;
      }();
    ASSERT_EQ(NEX_RET_OK, nex_subscription_init(&events, node,
      zalidl_typesupport_c__get_message_type_support_handle__nex_interfaces__msg__ParameterEvent(),
      "/parameter_events", &subscription_options));
  }

  void fini(nex_node_t * node)
  {
    for (nex_client_t & client : clients) {
      EXPECT_EQ(NEX_RET_OK, nex_client_fini(&client, node));
    }
    EXPECT_EQ(NEX_RET_OK, nex_subscription_fini(&events, node));
    nexa_parameter_server_fini_memory(&records);
    nex_interfaces__msg__ParameterEvent__fini(&event);
    if (current_ == this) {
      current_ = nullptr;
    }
  }

  // Five client slots and the event subscription.
  nex_ret_t add_to(nexa_executor_t * executor)
  {
    current_ = this;
    nex_ret_t ret = nexa_executor_add_client(
      executor, &clients[kGet], &records.get_response, &ParameterClient::answered);
    ret |= nexa_executor_add_client(
      executor, &clients[kGetTypes], &records.get_types_response, &ParameterClient::answered);
    ret |= nexa_executor_add_client(
      executor, &clients[kSet], &records.set_response, &ParameterClient::answered);
    ret |= nexa_executor_add_client(
      executor, &clients[kList], &records.list_response, &ParameterClient::answered);
    ret |= nexa_executor_add_client(
      executor, &clients[kDescribe], &records.describe_response, &ParameterClient::answered);
    ret |= nexa_executor_add_subscription_with_context(executor, &events, &event,
      &ParameterClient::event_arrived, this, NEXA_INVOKE_ON_NEW_DATA);
    return ret;
  }

  // Writes `texts` into a preallocated request name sequence.
  static bool names(zalidl_runtime_c__String__Sequence & sequence, std::initializer_list<const char *> texts)
  {
    if (texts.size() > sequence.capacity) {
      return false;
    }
    size_t i = 0;
    for (const char * text : texts) {
      if (!nexa_parameter_set_string(&sequence.data[i++], text)) {
        return false;
      }
    }
    sequence.size = texts.size();
    return true;
  }

  // Writes one parameter of the set request (`index` below its capacity).
  bool set_parameter(size_t index, const char * name, const nex_interfaces__msg__ParameterValue & value)
  {
    nex_interfaces__msg__Parameter__Sequence & parameters = records.set_request.parameters;
    if (index >= parameters.capacity || !nexa_parameter_set_string(&parameters.data[index].name, name)) {
      return false;
    }
    parameters.data[index].value.type = value.type;
    parameters.data[index].value.bool_value = value.bool_value;
    parameters.data[index].value.integer_value = value.integer_value;
    parameters.data[index].value.double_value = value.double_value;
    if (parameters.size <= index) {
      parameters.size = index + 1u;
    }
    return true;
  }

  // Sends the service's request record (or `request`, a record of that
  // service's request type) and spins until its answer is in the response
  // record; false when none came within the time-out.
  bool call(Service service, nexa_executor_t * executor, const void * request = nullptr)
  {
    const void * requests[kServiceCount] = {&records.get_request, &records.get_types_request,
      &records.set_request, &records.list_request, &records.describe_request};
    const long before = answers[service];
    int64_t sequence_number = 0;
    if (nex_send_request(&clients[service], request != nullptr ? request : requests[service],
      &sequence_number) != NEX_RET_OK)
    {
      return false;
    }
    return spin_until(executor, [&] {return answers[service] > before;});
  }

  // Spins until `events_seen` reaches `count`.
  bool wait_for_events(nexa_executor_t * executor, long count)
  {
    return spin_until(executor, [&] {return events_seen >= count;});
  }

  // Spins `executor` (and `also_spin`, when set) in short passes until `done`
  // holds; false after `timeout_ms`.
  template<typename Done>
  bool spin_until(nexa_executor_t * executor, const Done & done)
  {
    const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) {
        return false;
      }
      (void)nexa_executor_spin_some(executor, 10000000);
      if (also_spin != nullptr) {
        (void)nexa_executor_spin_some(also_spin, 10000000);
      }
    }
    return true;
  }

  // Long enough for a loaded machine.
  int timeout_ms = 20000;
  // A second executor to spin with the client's, e.g. the server's own.
  nexa_executor_t * also_spin = nullptr;

  nex_client_t clients[kServiceCount] = {
    nex_get_zero_initialized_client(), nex_get_zero_initialized_client(),
    nex_get_zero_initialized_client(), nex_get_zero_initialized_client(),
    nex_get_zero_initialized_client()};
  nex_subscription_t events = nex_get_zero_initialized_subscription();
  // The requests sent and the answers received.
  nexa_parameter_server_t records{};
  // The last event received, and how many arrived.
  nex_interfaces__msg__ParameterEvent event{};
  long events_seen = 0;
  // What the first events announced: the kind ('n'ew, 'c'hanged,
  // 'd'eleted), the parameter's name and its value's type and scalars.
  struct Announcement
  {
    char kind;
    char name[50];
    nex_interfaces__msg__ParameterValue value;
  };
  static constexpr long kAnnouncements = 32;
  Announcement announced[kAnnouncements] = {};
  long answers[kServiceCount] = {};

private:
  // Room for one parameter of each kind and a node name of 49 characters.
  bool init_event_record()
  {
    if (!nex_interfaces__msg__ParameterEvent__init(&event) ||
      !nexa_parameter_descriptor_initialize_string(&event.node))
    {
      return false;
    }
    for (nex_interfaces__msg__Parameter__Sequence * sequence :
      {&event.new_parameters, &event.changed_parameters, &event.deleted_parameters})
    {
      if (!nex_interfaces__msg__Parameter__Sequence__init(sequence, 1u) ||
        !nexa_parameter_descriptor_initialize_string(&sequence->data[0].name))
      {
        return false;
      }
      sequence->size = 0u;
    }
    return true;
  }

  static void answered(const void * response)
  {
    ParameterClient & self = *current_;
    const void * responses[kServiceCount] = {&self.records.get_response,
      &self.records.get_types_response, &self.records.set_response, &self.records.list_response,
      &self.records.describe_response};
    for (int s = 0; s < kServiceCount; ++s) {
      if (responses[s] == response) {
        ++self.answers[s];
      }
    }
  }

  static void event_arrived(const void *, void * context)
  {
    ParameterClient & self = *static_cast<ParameterClient *>(context);
    if (self.events_seen < kAnnouncements) {
      Announcement & a = self.announced[self.events_seen];
      const std::pair<char, const nex_interfaces__msg__Parameter__Sequence *> kinds[] = {
        {'n', &self.event.new_parameters}, {'c', &self.event.changed_parameters},
        {'d', &self.event.deleted_parameters}};
      for (const auto & kind : kinds) {
        if (kind.second->size > 0u) {
          const nex_interfaces__msg__Parameter & p = kind.second->data[0];
          a.kind = kind.first;
          snprintf(a.name, sizeof(a.name), "%s", p.name.data);
          a.value.type = p.value.type;
          a.value.bool_value = p.value.bool_value;
          a.value.integer_value = p.value.integer_value;
          a.value.double_value = p.value.double_value;
        }
      }
    }
    ++self.events_seen;
  }

  static inline ParameterClient * current_ = nullptr;
};

}  // namespace zal_testing

#endif  // ZAL_TESTING__PARAMETER_CLIENT_HPP_
