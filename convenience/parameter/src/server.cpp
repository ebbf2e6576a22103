// Creating and destroying a parameter server, its services and event
// publisher, and handing its services to an executor.

#include "nexa_parameter/server.h"

#include <string.h>

#include "corva/error_handling.h"
#include "nex_interfaces/msg/parameter_event__type_support.h"
#include "nex_interfaces/srv/describe_parameters__type_support.h"
#include "nex_interfaces/srv/get_parameter_types__type_support.h"
#include "nex_interfaces/srv/get_parameters__type_support.h"
#include "nex_interfaces/srv/list_parameters__type_support.h"
#include "nex_interfaces/srv/set_parameters__type_support.h"
#include "nexa/entities.h"
#include "nexa_parameter/memory.h"
#include "orders.hpp"
#include "tela/qos_profiles.h"

namespace
{

// Room for a node name of NEXA_PARAMETER_NODE_NAME_MAX_LENGTH characters,
// the longest suffix and the NUL.
constexpr size_t kServiceNameCapacity = 50u;

constexpr char kEventTopic[] = "/parameter_events";

// One service of the server. The three orders in which the server goes
// through its services are columns: the place of each service when they are
// created, when they are finalised, and when they are added to an executor
// (which is also the order in which the executor serves them in one pass).
struct ServiceRow
{
  nex_service_t nexa_parameter_server_t::* service;
  const char * suffix;
  const zalidl_service_type_support_t * (*type_support)(void);
  void * (*request)(nexa_parameter_server_t & server);
  void * (*response)(nexa_parameter_server_t & server);
  nexa_service_callback_with_context_t callback;
  int created;
  int finalised;
  int served;
};

#define NEXA_PARAMETER_RECORDS(request_field, response_field) \
  [](nexa_parameter_server_t & s) -> void * {return &s.request_field;}, \
  [](nexa_parameter_server_t & s) -> void * {return &s.response_field;}

constexpr ServiceRow kServices[] = {
  {&nexa_parameter_server_t::get_service, "/get_parameters",
    zalidl_typesupport_c__get_service_type_support_handle__nex_interfaces__srv__GetParameters,
    NEXA_PARAMETER_RECORDS(get_request, get_response),
    nexa_parameter_server_get_service_callback, 0, 2, 3},
  {&nexa_parameter_server_t::get_types_service, "/get_parameter_types",
    zalidl_typesupport_c__get_service_type_support_handle__nex_interfaces__srv__GetParameterTypes,
    NEXA_PARAMETER_RECORDS(get_types_request, get_types_response),
    nexa_parameter_server_get_types_service_callback, 1, 3, 1},
  {&nexa_parameter_server_t::set_service, "/set_parameters",
    zalidl_typesupport_c__get_service_type_support_handle__nex_interfaces__srv__SetParameters,
    NEXA_PARAMETER_RECORDS(set_request, set_response),
    nexa_parameter_server_set_service_callback, 2, 1, 2},
  {&nexa_parameter_server_t::list_service, "/list_parameters",
    zalidl_typesupport_c__get_service_type_support_handle__nex_interfaces__srv__ListParameters,
    NEXA_PARAMETER_RECORDS(list_request, list_response),
    nexa_parameter_server_list_service_callback, 3, 0, 0},
  {&nexa_parameter_server_t::describe_service, "/describe_parameters",
    zalidl_typesupport_c__get_service_type_support_handle__nex_interfaces__srv__DescribeParameters,
    NEXA_PARAMETER_RECORDS(describe_request, describe_response),
    nexa_parameter_server_describe_service_callback, 4, 4, 4},
};

#undef NEXA_PARAMETER_RECORDS

static_assert(nexa_parameter_detail::is_an_order(kServices, &ServiceRow::created) &&
  nexa_parameter_detail::is_an_order(kServices, &ServiceRow::finalised) &&
  nexa_parameter_detail::is_an_order(kServices, &ServiceRow::served),
  "each order names every service once");

// Keeps the first failure of steps that all run whatever the earlier ones
// gave: a bitwise OR of two codes reads as a third (NEX_RET_BAD_ALLOC with
// NEX_RET_ERROR as NEX_RET_INVALID_ARGUMENT), and 0 still means that every
// step succeeded.
void keep_first_failure(nex_ret_t & ret, nex_ret_t step)
{
  if (ret == NEX_RET_OK) {
    ret = step;
  }
}

// The services in one of the orders, each with `visit`; the first failure
// of what it returns. Every service is visited whatever the others gave.
template<typename Visit>
nex_ret_t each_service(int ServiceRow::* order, const Visit & visit)
{
  nex_ret_t ret = NEX_RET_OK;
  nexa_parameter_detail::in_order(kServices, order, [&ret, &visit](const ServiceRow & row) {
      keep_first_failure(ret, visit(row));
    });
  return ret;
}

// The services' node name, or null when the node has none or it is too
// long for every service name to fit.
const char * usable_node_name(const nex_node_t * node)
{
  const char * name = nex_node_get_name(node);
  if (name == nullptr || strlen(name) > NEXA_PARAMETER_NODE_NAME_MAX_LENGTH) {
    return nullptr;
  }
  return name;
}

}  // namespace

extern "C" {

const nexa_parameter_options_t DEFAULT_PARAMETER_SERVER_OPTIONS = {true, 4u, false, false};

nex_ret_t nexa_parameter_server_init_default(nexa_parameter_server_t * server, nex_node_t * node)
{
  if (server == nullptr || node == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return nexa_parameter_server_init_with_option(server, node, &DEFAULT_PARAMETER_SERVER_OPTIONS);
}

nex_ret_t nexa_parameter_server_init_with_option(
  nexa_parameter_server_t * server, nex_node_t * node, const nexa_parameter_options_t * options)
{
  if (server == nullptr || node == nullptr || options == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // A longer node name would not leave room for every service name; it is
  // refused rather than cut.
  if (usable_node_name(node) == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // Cleared first, so that a creation that fails part-way leaves a record
  // the caller can finalise.
  *server = nexa_parameter_server_t{};
  nex_ret_t ret = each_service(&ServiceRow::created,
      [server, node](const ServiceRow & row) -> nex_ret_t {
        const zalidl_service_type_support_t * type_support = row.type_support();
        if (type_support == nullptr) {
          return NEX_RET_INVALID_ARGUMENT;
        }
        return nexa_parameter_server_init_service(
          &(server->*row.service), node, row.suffix, type_support);
      });
  server->in_callback = false;
  server->notify_changes = options->notify_changes;
  server->allow_undeclared = options->allow_undeclared;
  server->low_memory_mode = options->low_memory_mode;
  if (server->notify_changes) {
    const zalidl_message_type_support_t * type_support =
      zalidl_typesupport_c__get_message_type_support_handle__nex_interfaces__msg__ParameterEvent();
    keep_first_failure(ret, type_support == nullptr ?
      NEX_RET_INVALID_ARGUMENT :
      nexa_publisher_init(&server->event_publisher, node, type_support, kEventTopic,
        &tela_qos_profile_parameter_events));
  }
  keep_first_failure(ret, server->low_memory_mode ?
    init_parameter_server_memory_low(server, node, options) :
    init_parameter_server_memory(server, node, options));
  return ret;
}

nex_ret_t nexa_parameter_server_fini(nexa_parameter_server_t * server, nex_node_t * node)
{
  if (server == nullptr || node == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  nex_ret_t ret = each_service(&ServiceRow::finalised, [server, node](const ServiceRow & row) {
        return nex_service_fini(&(server->*row.service), node);
      });
  if (server->notify_changes) {
    keep_first_failure(ret, nex_publisher_fini(&server->event_publisher, node));
  }
  if (ret != NEX_RET_OK) {
    corva_reset_error();
  }
  if (server->low_memory_mode) {
    nexa_parameter_server_fini_memory_low(server);
  } else {
    nexa_parameter_server_fini_memory(server);
  }
  return ret;
}

nex_ret_t nexa_executor_add_parameter_server(
  nexa_executor_t * executor, nexa_parameter_server_t * server,
  nexa_parameter_modification_callback_t on_change)
{
  return nexa_executor_add_parameter_server_with_context(executor, server, on_change, nullptr);
}

nex_ret_t nexa_executor_add_parameter_server_with_context(
  nexa_executor_t * executor, nexa_parameter_server_t * server,
  nexa_parameter_modification_callback_t on_change, void * context)
{
  if (executor == nullptr || server == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  server->on_change = on_change;
  server->context = context;
  return each_service(&ServiceRow::served, [executor, server](const ServiceRow & row) {
        return nexa_executor_add_service_with_context(executor, &(server->*row.service),
        row.request(*server), row.response(*server), row.callback, server);
      });
}

nex_ret_t nexa_parameter_server_init_service(
  nex_service_t * service, nex_node_t * node, const char * suffix,
  const zalidl_service_type_support_t * type_support)
{
  if (service == nullptr || node == nullptr || suffix == nullptr || type_support == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  const char * node_name = nex_node_get_name(node);
  if (node_name == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  const size_t node_length = strlen(node_name);
  const size_t suffix_length = strlen(suffix);
  if (node_length + suffix_length >= kServiceNameCapacity) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // The service keeps its own copy of the name, so the buffer lives only for
  // this call.
  char name[kServiceNameCapacity] = {};
  memcpy(name, node_name, node_length);
  memcpy(name + node_length, suffix, suffix_length + 1u);
  return nexa_service_init(service, node, type_support, name, &tela_qos_profile_parameters);
}

}  // extern "C"
