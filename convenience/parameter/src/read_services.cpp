// The services that only read the store: get, get types, list, describe.

#include <stdint.h>

#include "nexa_parameter/server.h"
#include "nexa_parameter/utilities.h"
#include "store.hpp"

namespace
{

using nexa_parameter_detail::counted_name;

// What a low-memory describe answer names when the request's name did not
// arrive whole: an empty text, never freed (the answer's names are shared).
char g_empty_text[1] = {'\0'};

const nex_interfaces__msg__Parameter * stored(
  const nexa_parameter_server_t & server, const zalidl_runtime_c__String & requested)
{
  return nexa_parameter_search(&server.parameters, counted_name(requested));
}

// Room for one answer per requested name; else the answer is empty.
template<typename Answers>
bool sized(const zalidl_runtime_c__String__Sequence & names, Answers & answers)
{
  if (names.size > answers.capacity || (names.size > 0u && names.data == nullptr)) {
    answers.size = 0u;
    return false;
  }
  answers.size = names.size;
  return true;
}

void describe_low_memory(
  const nexa_parameter_server_t & server, const zalidl_runtime_c__String & requested,
  nex_interfaces__msg__ParameterDescriptor & answer)
{
  // The answer's name is the request's own text, not a copy.
  if (counted_name(requested) != nullptr) {
    answer.name = requested;
  } else {
    answer.name = zalidl_runtime_c__String{g_empty_text, 0u, 1u};
  }
  const size_t index = nexa_parameter_search_index(&server.parameters, counted_name(requested));
  if (index != SIZE_MAX) {
    (void)nexa_parameter_descriptor_copy(&answer, &server.descriptors.data[index], true);
  }
}

void describe_normal(
  const nexa_parameter_server_t & server, const zalidl_runtime_c__String & requested,
  nex_interfaces__msg__ParameterDescriptor & answer)
{
  const char * name = counted_name(requested);
  const size_t index = nexa_parameter_search_index(&server.parameters, name);
  if (index != SIZE_MAX &&
    nexa_parameter_descriptor_copy(&answer, &server.descriptors.data[index], false) == NEX_RET_OK)
  {
    return;
  }
  // Not stored: the requested name with empty texts. A name that did not
  // arrive whole is answered as the empty name.
  nexa_parameter_detail::write_text(answer.name, name != nullptr ? name : "");
  nexa_parameter_detail::write_text(answer.description, "");
  nexa_parameter_detail::write_text(answer.additional_constraints, "");
}

}  // namespace

extern "C" {

void nexa_parameter_server_get_service_callback(
  const void * request, void * response, void * server)
{
  if (request == nullptr || response == nullptr || server == nullptr) {
    return;
  }
  const auto & self = *static_cast<const nexa_parameter_server_t *>(server);
  const auto & names = static_cast<const nex_interfaces__srv__GetParameters_Request *>(request)->names;
  auto & values = static_cast<nex_interfaces__srv__GetParameters_Response *>(response)->values;
  if (!sized(names, values)) {
    return;
  }
  for (size_t i = 0; i < names.size; ++i) {
    nex_interfaces__msg__ParameterValue & value = values.data[i];
    // The response record serves every request: an answer starts from a
    // zero value, so that it carries nothing of the one before it.
    value.type = NEXA_PARAMETER_NOT_SET;
    value.bool_value = false;
    value.integer_value = 0;
    value.double_value = 0.0;
    const nex_interfaces__msg__Parameter * parameter = stored(self, names.data[i]);
    if (parameter != nullptr) {
      // A stored type the server does not handle is answered as not set.
      (void)nexa_parameter_value_copy(&value, &parameter->value);
    }
  }
}

void nexa_parameter_server_get_types_service_callback(
  const void * request, void * response, void * server)
{
  if (request == nullptr || response == nullptr || server == nullptr) {
    return;
  }
  const auto & self = *static_cast<const nexa_parameter_server_t *>(server);
  const auto & names =
    static_cast<const nex_interfaces__srv__GetParameterTypes_Request *>(request)->names;
  auto & types = static_cast<nex_interfaces__srv__GetParameterTypes_Response *>(response)->types;
  if (!sized(names, types)) {
    return;
  }
  for (size_t i = 0; i < names.size; ++i) {
    const nex_interfaces__msg__Parameter * parameter = stored(self, names.data[i]);
    types.data[i] =
      parameter != nullptr ? parameter->value.type : uint8_t{NEXA_PARAMETER_NOT_SET};
  }
}

void nexa_parameter_server_list_service_callback(
  const void * request, void * response, void * server)
{
  // The request (prefixes and depth) is not read: every name is listed.
  (void)request;
  if (response == nullptr || server == nullptr) {
    return;
  }
  const auto & self = *static_cast<const nexa_parameter_server_t *>(server);
  auto & names = static_cast<nex_interfaces__srv__ListParameters_Response *>(response)->result.names;
  const size_t count = self.parameters.size;
  if (count > names.capacity || (count > 0u && names.data == nullptr)) {
    names.size = 0u;
    return;
  }
  names.size = count;
  for (size_t i = 0; i < count; ++i) {
    const zalidl_runtime_c__String & name = self.parameters.data[i].name;
    if (self.low_memory_mode) {
      // The answer's names share the store's buffers: only the size moves.
      names.data[i].size = name.size;
    } else if (!nexa_parameter_set_string(&names.data[i], name.data)) {
      names.size = i;
      return;
    }
  }
}

void nexa_parameter_server_describe_service_callback(
  const void * request, void * response, void * server)
{
  if (request == nullptr || response == nullptr || server == nullptr) {
    return;
  }
  const auto & self = *static_cast<const nexa_parameter_server_t *>(server);
  const auto & names =
    static_cast<const nex_interfaces__srv__DescribeParameters_Request *>(request)->names;
  auto & descriptors =
    static_cast<nex_interfaces__srv__DescribeParameters_Response *>(response)->descriptors;
  if (!sized(names, descriptors)) {
    return;
  }
  for (size_t i = 0; i < names.size; ++i) {
    nex_interfaces__msg__ParameterDescriptor & answer = descriptors.data[i];
    answer.type = NEXA_PARAMETER_NOT_SET;
    answer.read_only = false;
    answer.floating_point_range.size = 0u;
    answer.integer_range.size = 0u;
    if (self.low_memory_mode) {
      describe_low_memory(self, names.data[i], answer);
    } else {
      describe_normal(self, names.data[i], answer);
    }
  }
}

}  // extern "C"
