// The application's parameter functions: add, delete, set, get, describe,
// and the on-change callback's guard.

#include "nexa_parameter/parameters.h"

#include <stdint.h>

#include "nexa_parameter/utilities.h"
#include "store.hpp"

namespace
{

using nexa_parameter_detail::change_value;

// The index of a stored parameter, or SIZE_MAX.
size_t find(const nexa_parameter_server_t & server, const char * name)
{
  return nexa_parameter_search_index(&server.parameters, name);
}

// The index of a stored parameter for the functions the guard keeps from
// running inside the on-change callback.
nex_ret_t guarded_find(nexa_parameter_server_t * server, const char * name, size_t * index)
{
  // Both pointers are checked before the guard, because the guard reads server->in_callback. On
  // this return and the next one *index is left untouched, so callers start it at SIZE_MAX and use
  // it only after NEX_RET_OK.
  if (server == nullptr || name == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // This is where the guard set by nexa_parameter_execute_callback takes effect: setters,
  // deletion, the read-only flag and the range constraints all pass through here, so calling one
  // of them from the on-change callback returns this code before the store is searched.
  if (server->in_callback) {
    return NEXA_RET_PARAMETER_IN_CALLBACK;
  }
  *index = find(*server, name);
  // SIZE_MAX must never reach the arrays as an index, so an unknown name is turned into an error
  // here and callers need only look at the return code.
  return *index == SIZE_MAX ? NEX_RET_ERROR : NEX_RET_OK;
}

// Shared by the typed setters. The value travels whole, type tag included, to change_value, and no
// comparison with the stored type is made at this level.
nex_ret_t set_value(
  nexa_parameter_server_t * server, const char * name,
  const nex_interfaces__msg__ParameterValue & value)
{
  size_t index = SIZE_MAX;
  const nex_ret_t ret = guarded_find(server, name, &index);
  return ret != NEX_RET_OK ? ret : change_value(*server, index, value);
}

// Writes the stored value of `name` when its type is `type`.
template<typename T>
nex_ret_t get_value(
  nexa_parameter_server_t * server, const char * name, T * output, uint8_t type,
  T nex_interfaces__msg__ParameterValue::* field)
{
  // The getters do not look at in_callback, so the on-change callback can still read parameters of
  // its server while it is barred from the guarded functions.
  if (server == nullptr || name == nullptr || output == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  const nex_interfaces__msg__Parameter * parameter =
    nexa_parameter_search(&server->parameters, name);
  if (parameter == nullptr) {
    return NEX_RET_ERROR;
  }
  // A stored parameter of another type gives a different code from a missing one: asking
  // nexa_parameter_get_int for a bool parameter returns NEX_RET_INVALID_ARGUMENT, an unknown name
  // NEX_RET_ERROR. *output is written in neither case.
  if (parameter->value.type != type) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  *output = parameter->value.*field;
  return NEX_RET_OK;
}

// A value of `type` holding `value` in `field`.
template<typename T>
nex_interfaces__msg__ParameterValue value_of(uint8_t type, T nex_interfaces__msg__ParameterValue::* field, T value)
{
  // The empty braces zero the members that are not set below, so string_value has a null data
  // pointer and the result owns no memory that would need freeing.
  nex_interfaces__msg__ParameterValue new_value{};
  new_value.type = type;
  new_value.*field = value;
  return new_value;
}

// The descriptor of `name` for the guarded descriptor functions.
nex_ret_t guarded_descriptor(
  nexa_parameter_server_t * server, const char * name,
  nex_interfaces__msg__ParameterDescriptor ** descriptor)
{
  size_t index = SIZE_MAX;
  const nex_ret_t ret = guarded_find(server, name, &index);
  // Descriptors and parameters are parallel arrays: the index found in parameters selects the
  // descriptor of the same parameter, so both must keep the same order. On failure *descriptor is
  // not written.
  if (ret == NEX_RET_OK) {
    *descriptor = &server->descriptors.data[index];
  }
  return ret;
}

// Stores the one range of a parameter whose descriptor has `type`, in its
// one preallocated element.
template<typename Ranges, typename Range>
nex_ret_t store_range(
  nexa_parameter_server_t * server, const char * name, uint8_t type,
  Ranges nex_interfaces__msg__ParameterDescriptor::* ranges, const Range & range)
{
  nex_interfaces__msg__ParameterDescriptor * descriptor = nullptr;
  const nex_ret_t ret = guarded_descriptor(server, name, &descriptor);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  Ranges & stored = descriptor->*ranges;
  // The type compared is the descriptor's, not the value's. A double range for an integer
  // parameter ends here with nothing stored. The data pointer is null when the one-element array
  // was never obtained, as after a failed allocation in low-memory mode.
  if (descriptor->type != type || stored.data == nullptr) {
    return NEX_RET_ERROR;
  }
  // A later call overwrites the earlier range, as there is only element 0. Setting size to 1 is
  // what makes the range count as present; low-memory initialization leaves it at size 0 with
  // capacity 1.
  stored.data[0] = range;
  stored.size = 1u;
  return NEX_RET_OK;
}

}  // namespace

extern "C" {

nex_ret_t nexa_add_parameter(nexa_parameter_server_t * server, const char * name, uint8_t type)
{
  if (server == nullptr || name == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // The guard is repeated here because guarded_find would report a name that is not stored yet as
  // an error.
  if (server->in_callback) {
    return NEXA_RET_PARAMETER_IN_CALLBACK;
  }
  // Only the type is chosen by the caller; the value itself starts zeroed, so a new bool is false,
  // an integer 0 and a double 0.0.
  nex_interfaces__msg__ParameterValue value{};
  value.type = type;
  return nexa_parameter_detail::code_of(
    nexa_parameter_detail::add_entry(*server, name, value, false));
}

// Here the value comes with the parameter instead of starting at zero, and the last argument of
// add_entry is true where nexa_add_parameter passes false.
nex_ret_t nexa_add_parameter_undeclared(
  nexa_parameter_server_t * server, const nex_interfaces__msg__Parameter * parameter)
{
  if (server == nullptr || parameter == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return nexa_parameter_detail::code_of(
    nexa_parameter_detail::add_entry(*server, parameter->name.data, parameter->value, true));
}

nex_ret_t nexa_delete_parameter(nexa_parameter_server_t * server, const char * name)
{
  size_t index = SIZE_MAX;
  const nex_ret_t ret = guarded_find(server, name, &index);
  return ret != NEX_RET_OK ? ret : nexa_parameter_detail::delete_entry(*server, index);
}

nex_ret_t nexa_parameter_set_bool(nexa_parameter_server_t * server, const char * name, bool value)
{
  // The type tag and the member pointer have to name the same kind of value, since value_of stores
  // both without comparing them.
  return set_value(server, name,
    value_of(NEXA_PARAMETER_BOOL, &nex_interfaces__msg__ParameterValue::bool_value, value));
}

nex_ret_t nexa_parameter_set_int(nexa_parameter_server_t * server, const char * name, int64_t value)
{
  return set_value(server, name,
    value_of(NEXA_PARAMETER_INT, &nex_interfaces__msg__ParameterValue::integer_value, value));
}

nex_ret_t nexa_parameter_set_double(
  nexa_parameter_server_t * server, const char * name, double value)
{
  return set_value(server, name,
    value_of(NEXA_PARAMETER_DOUBLE, &nex_interfaces__msg__ParameterValue::double_value, value));
}

nex_ret_t nexa_parameter_get_bool(
  nexa_parameter_server_t * server, const char * name, bool * output)
{
  return get_value(server, name, output, NEXA_PARAMETER_BOOL,
    &nex_interfaces__msg__ParameterValue::bool_value);
}

nex_ret_t nexa_parameter_get_int(
  nexa_parameter_server_t * server, const char * name, int64_t * output)
{
  return get_value(server, name, output, NEXA_PARAMETER_INT,
    &nex_interfaces__msg__ParameterValue::integer_value);
}

nex_ret_t nexa_parameter_get_double(
  nexa_parameter_server_t * server, const char * name, double * output)
{
  return get_value(server, name, output, NEXA_PARAMETER_DOUBLE,
    &nex_interfaces__msg__ParameterValue::double_value);
}

nex_ret_t nexa_add_parameter_description(
  nexa_parameter_server_t * server, const char * name, const char * description,
  const char * constraints)
{
  if (server == nullptr || name == nullptr || description == nullptr || constraints == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // In this mode the store's descriptor texts have buffers of one byte, room for the terminating
  // NUL only, so the request is refused before the lookup.
  if (server->low_memory_mode) {
    return NEXA_RET_PARAMETER_LOW_MEMORY;
  }
  const size_t index = find(*server, name);
  if (index == SIZE_MAX) {
    return NEX_RET_ERROR;
  }
  nex_interfaces__msg__ParameterDescriptor & descriptor = server->descriptors.data[index];
  // The two texts are written in order and the second is skipped if the first fails. An error from
  // the second leaves the new description in place.
  if (!nexa_parameter_set_string(&descriptor.description, description) ||
    !nexa_parameter_set_string(&descriptor.additional_constraints, constraints))
  {
    return NEX_RET_ERROR;
  }
  return NEX_RET_OK;
}

nex_ret_t nexa_set_parameter_read_only(
  nexa_parameter_server_t * server, const char * name, bool read_only)
{
  nex_interfaces__msg__ParameterDescriptor * descriptor = nullptr;
  const nex_ret_t ret = guarded_descriptor(server, name, &descriptor);
  if (ret == NEX_RET_OK) {
    descriptor->read_only = read_only;
  }
  return ret;
}

nex_ret_t nexa_add_parameter_constraint_double(
  nexa_parameter_server_t * server, const char * name, double range_start, double range_end,
  double step)
{
  return store_range(server, name, NEXA_PARAMETER_DOUBLE,
    &nex_interfaces__msg__ParameterDescriptor::floating_point_range,
    nex_interfaces__msg__FloatingPointRange{range_start, range_end, step});
}

nex_ret_t nexa_add_parameter_constraint_integer(
  nexa_parameter_server_t * server, const char * name, int64_t range_start, int64_t range_end,
  uint64_t step)
{
  return store_range(server, name, NEXA_PARAMETER_INT,
    &nex_interfaces__msg__ParameterDescriptor::integer_range,
    nex_interfaces__msg__IntegerRange{range_start, range_end, step});
}

nex_ret_t nexa_parameter_service_publish_event(nexa_parameter_server_t * server)
{
  if (server == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return nexa_parameter_detail::publish_event(*server);
}

nex_ret_t nexa_parameter_execute_callback(
  nexa_parameter_server_t * server, const nex_interfaces__msg__Parameter * old_parameter,
  const nex_interfaces__msg__Parameter * new_parameter)
{
  if (server == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // Without a callback every change is accepted, and in_callback is not touched.
  if (server->on_change == nullptr) {
    return NEX_RET_OK;
  }
  // The flag is put back as it was, so a callback run from inside another
  // one does not lift the outer one's guard.
  const bool was_in_callback = server->in_callback;
  server->in_callback = true;
  // The callback's verdict is its return value: false becomes NEXA_RET_PARAMETER_REJECTED. Both
  // parameter pointers are handed on as received, null included, so the callback has to expect
  // whatever the caller passes.
  const bool accepted = server->on_change(old_parameter, new_parameter, server->context);
  // With two nested runs the inner one saved true and restores true; only the outer one, which
  // saved false, clears the flag.
  server->in_callback = was_in_callback;
  return accepted ? NEX_RET_OK : NEXA_RET_PARAMETER_REJECTED;
}

}  // extern "C"
