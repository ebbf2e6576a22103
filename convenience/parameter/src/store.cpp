// Changes of the parameter store: values, additions, deletions and the event
// each of them publishes.

#include "store.hpp"

#include <stdint.h>
#include <string.h>

#include "corva/time.h"
#include "nex/publisher.h"
#include "nexa_parameter/parameters.h"
#include "nexa_parameter/utilities.h"

namespace nexa_parameter_detail
{

namespace
{

constexpr int64_t kNanosecondsPerSecond = 1000000000;

void clear_string(zalidl_runtime_c__String & string)
{
  if (string.data != nullptr && string.capacity > 0u) {
    string.data[0] = '\0';
  }
  string.size = 0u;
}

bool handled(uint8_t type)
{
  return type == NEXA_PARAMETER_BOOL || type == NEXA_PARAMETER_INT ||
         type == NEXA_PARAMETER_DOUBLE;
}

// Leaves a free entry as one that was never used, so that a parameter added
// there later starts from a zero value, writable, without texts or ranges.
void clear_entry(nex_interfaces__msg__Parameter & parameter, nex_interfaces__msg__ParameterDescriptor & descriptor)
{
  clear_string(parameter.name);
  parameter.value.type = NEXA_PARAMETER_NOT_SET;
  parameter.value.bool_value = false;
  parameter.value.integer_value = 0;
  parameter.value.double_value = 0.0;
  clear_string(descriptor.name);
  clear_string(descriptor.description);
  clear_string(descriptor.additional_constraints);
  descriptor.type = NEXA_PARAMETER_NOT_SET;
  descriptor.read_only = false;
  descriptor.dynamic_typing = false;
  if (descriptor.floating_point_range.data != nullptr) {
    descriptor.floating_point_range.data[0] = nex_interfaces__msg__FloatingPointRange{};
  }
  descriptor.floating_point_range.size = 0u;
  if (descriptor.integer_range.data != nullptr) {
    descriptor.integer_range.data[0] = nex_interfaces__msg__IntegerRange{};
  }
  descriptor.integer_range.size = 0u;
}

// The value fields an entry holds in place; its string and array fields keep
// their own buffers.
void move_scalars(
  nex_interfaces__msg__ParameterValue & destination, const nex_interfaces__msg__ParameterValue & source)
{
  destination.type = source.type;
  destination.bool_value = source.bool_value;
  destination.integer_value = source.integer_value;
  destination.double_value = source.double_value;
}

bool fits(const zalidl_runtime_c__String & string, const char * text)
{
  return string.data != nullptr && strlen(text) < string.capacity;
}

bool text_fits(const zalidl_runtime_c__String & destination, const zalidl_runtime_c__String & source)
{
  return source.data != nullptr && fits(destination, source.data);
}

// Whether nexa_parameter_copy and nexa_parameter_descriptor_copy can move an
// entry whole into another.
bool movable(
  const nex_interfaces__msg__Parameter & parameter,
  const nex_interfaces__msg__ParameterDescriptor & descriptor,
  const nex_interfaces__msg__Parameter & to_parameter,
  const nex_interfaces__msg__ParameterDescriptor & to_descriptor, bool low_memory)
{
  const bool ranges = descriptor.floating_point_range.data != nullptr &&
    descriptor.integer_range.data != nullptr &&
    to_descriptor.floating_point_range.data != nullptr &&
    to_descriptor.integer_range.data != nullptr;
  const bool texts = low_memory ||
    (text_fits(to_descriptor.name, descriptor.name) &&
    text_fits(to_descriptor.description, descriptor.description) &&
    text_fits(to_descriptor.additional_constraints, descriptor.additional_constraints));
  return ranges && texts && text_fits(to_parameter.name, parameter.name);
}

}  // namespace

const char * counted_name(const zalidl_runtime_c__String & name)
{
  if (name.data == nullptr || name.size >= name.capacity ||
    strnlen(name.data, name.capacity) != name.size)
  {
    return nullptr;
  }
  return name.data;
}

void write_text(zalidl_runtime_c__String & string, const char * text)
{
  if (!nexa_parameter_set_string(&string, text)) {
    clear_string(string);
  }
}

bool store_full(const nexa_parameter_server_t & server)
{
  return server.parameters.data == nullptr || server.descriptors.data == nullptr ||
         server.parameters.size >= server.parameters.capacity ||
         server.descriptors.size >= server.descriptors.capacity;
}

nex_ret_t change_value(
  nexa_parameter_server_t & server, size_t index, const nex_interfaces__msg__ParameterValue & value)
{
  if (server.in_callback) {
    return NEXA_RET_PARAMETER_IN_CALLBACK;
  }
  nex_interfaces__msg__Parameter & stored = server.parameters.data[index];
  if (stored.value.type != value.type) {
    return NEXA_RET_PARAMETER_TYPE_MISMATCH;
  }
  // The callback sees the new value in a copy that shares the stored name.
  nex_interfaces__msg__Parameter candidate = stored;
  (void)nexa_parameter_value_copy(&candidate.value, &value);
  const nex_ret_t verdict = nexa_parameter_execute_callback(&server, &stored, &candidate);
  if (verdict != NEX_RET_OK) {
    return verdict;
  }
  (void)nexa_parameter_value_copy(&stored.value, &value);
  if (server.notify_changes) {
    (void)nexa_parameter_prepare_changed_event(&server.event, &stored);
    // The change stands whether or not its event could be sent.
    (void)publish_event(server);
  }
  return NEX_RET_OK;
}

AddResult add_entry(
  nexa_parameter_server_t & server, const char * name,
  const nex_interfaces__msg__ParameterValue & value, bool copy_value)
{
  if (store_full(server)) {
    return AddResult{Addition::kStoreFull, NEX_RET_OK};
  }
  if (nexa_parameter_search_index(&server.parameters, name) != SIZE_MAX) {
    return AddResult{Addition::kAlreadyStored, NEX_RET_OK};
  }
  if (copy_value && !handled(value.type)) {
    return AddResult{Addition::kTypeNotHandled, NEX_RET_OK};
  }
  const size_t index = server.parameters.size;
  nex_interfaces__msg__Parameter & entry = server.parameters.data[index];
  nex_interfaces__msg__ParameterDescriptor & descriptor = server.descriptors.data[index];
  // Both names are checked before either is written, so a refused addition
  // leaves the free entry as it was.
  if (name == nullptr || !fits(entry.name, name) ||
    (!server.low_memory_mode && !fits(descriptor.name, name)))
  {
    return AddResult{Addition::kNameDoesNotFit, NEX_RET_OK};
  }
  if (!nexa_parameter_set_string(&entry.name, name) ||
    (!server.low_memory_mode && !nexa_parameter_set_string(&descriptor.name, name)))
  {
    // Not reached: both were checked above.
    return AddResult{Addition::kNameDoesNotFit, NEX_RET_OK};
  }
  if (copy_value) {
    (void)nexa_parameter_value_copy(&entry.value, &value);
  } else {
    entry.value.type = value.type;
  }
  ++server.parameters.size;
  descriptor.type = value.type;
  ++server.descriptors.size;
  if (!server.notify_changes) {
    return AddResult{Addition::kAdded, NEX_RET_OK};
  }
  (void)nexa_parameter_prepare_new_event(&server.event, &entry);
  return AddResult{Addition::kAdded, publish_event(server)};
}

nex_ret_t delete_entry(nexa_parameter_server_t & server, size_t index)
{
  nex_interfaces__msg__Parameter * parameters = server.parameters.data;
  nex_interfaces__msg__ParameterDescriptor * descriptors = server.descriptors.data;
  const size_t count = server.parameters.size;
  // A server whose memory could only partly be had may hold an entry that
  // cannot move down; the deletion is then refused before anything changes.
  for (size_t i = index + 1u; i < count; ++i) {
    if (!movable(parameters[i], descriptors[i], parameters[i - 1u], descriptors[i - 1u],
      server.low_memory_mode))
    {
      return NEX_RET_ERROR;
    }
  }
  if (server.notify_changes) {
    // Sent before the entry changes, so the event carries the parameter as
    // it was.
    (void)nexa_parameter_prepare_deleted_event(&server.event, &parameters[index]);
    (void)publish_event(server);
  }
  clear_entry(parameters[index], descriptors[index]);
  for (size_t i = index + 1u; i < count; ++i) {
    (void)nexa_parameter_copy(&parameters[i - 1u], &parameters[i]);
    // The copy leaves a type the server does not handle behind (it was
    // stored unchecked by nexa_add_parameter); the entry keeps it all the
    // same.
    move_scalars(parameters[i - 1u].value, parameters[i].value);
    (void)nexa_parameter_descriptor_copy(
      &descriptors[i - 1u], &descriptors[i], server.low_memory_mode);
  }
  clear_entry(parameters[count - 1u], descriptors[count - 1u]);
  --server.parameters.size;
  --server.descriptors.size;
  return NEX_RET_OK;
}

nex_ret_t publish_event(nexa_parameter_server_t & server)
{
  // A clock that cannot be read leaves `now` at 0 rather than a stale stamp.
  corva_time_point_value_t now = 0;
  const bool stamped = corva_system_time_now(&now) == CORVA_RET_OK;
  server.event.stamp.sec = static_cast<int32_t>(now / kNanosecondsPerSecond);
  server.event.stamp.nanosec = static_cast<uint32_t>(now % kNanosecondsPerSecond);
  const nex_ret_t published = nex_publish(&server.event_publisher, &server.event, nullptr);
  // The publish's own code first; corva's code of the clock (2) would read as
  // NEX_RET_TIMEOUT.
  if (published != NEX_RET_OK) {
    return published;
  }
  return stamped ? NEX_RET_OK : NEX_RET_ERROR;
}

}  // namespace nexa_parameter_detail
