// The normal-mode memory of a parameter server: every request and response
// holds max_parameters elements and every text buffer has room for a
// 49-character name. Built and released with the generated record functions.

#include "nexa_parameter/memory.h"

#include "nex_interfaces/msg/floating_point_range.h"
#include "nex_interfaces/msg/integer_range.h"
#include "nex_interfaces/msg/set_parameters_result.h"
#include "nexa_parameter/utilities.h"
#include "zalidl_runtime/primitives_sequence.h"

namespace
{

// Collects the outcome of every step; a failed step does not stop the later
// ones.
struct Steps
{
  bool ok = true;
  void operator()(bool step) { ok = ok && step; }
};

// A sequence of `n` elements from its generated init, each then prepared by
// `prepare`; size 0 after.
template<typename Sequence, typename Prepare>
bool prepared(
  Sequence & sequence, size_t n, bool (*init)(Sequence *, size_t), const Prepare & prepare)
{
  if (!init(&sequence, n)) {
    return false;
  }
  bool ok = true;
  for (size_t i = 0; i < sequence.capacity; ++i) {
    ok = prepare(sequence.data[i]) && ok;
  }
  sequence.size = 0u;
  return ok;
}

bool widen(zalidl_runtime_c__String & string)
{
  return nexa_parameter_descriptor_initialize_string(&string);
}

bool widen_strings(zalidl_runtime_c__String__Sequence & strings, size_t n)
{
  return prepared(strings, n, zalidl_runtime_c__String__Sequence__init, widen);
}

bool parameters(nex_interfaces__msg__Parameter__Sequence & sequence, size_t n)
{
  return prepared(sequence, n, nex_interfaces__msg__Parameter__Sequence__init,
    [](nex_interfaces__msg__Parameter & p) {return widen(p.name);});
}

bool descriptors(nex_interfaces__msg__ParameterDescriptor__Sequence & sequence, size_t n)
{
  return prepared(sequence, n, nex_interfaces__msg__ParameterDescriptor__Sequence__init,
    [](nex_interfaces__msg__ParameterDescriptor & d) {
      bool ok = widen(d.name);
      ok = widen(d.description) && ok;
      ok = widen(d.additional_constraints) && ok;
      // One range element of each kind, used or not.
      ok = nex_interfaces__msg__FloatingPointRange__Sequence__init(&d.floating_point_range, 1u) && ok;
      d.floating_point_range.size = 0u;
      ok = nex_interfaces__msg__IntegerRange__Sequence__init(&d.integer_range, 1u) && ok;
      d.integer_range.size = 0u;
      return ok;
    });
}

bool results(nex_interfaces__msg__SetParametersResult__Sequence & sequence, size_t n)
{
  return prepared(sequence, n, nex_interfaces__msg__SetParametersResult__Sequence__init,
    [](nex_interfaces__msg__SetParametersResult & r) {return widen(r.reason);});
}

template<typename Element>
bool as_initialised(Element &)
{
  return true;
}

bool values(nex_interfaces__msg__ParameterValue__Sequence & sequence, size_t n)
{
  return prepared(sequence, n, nex_interfaces__msg__ParameterValue__Sequence__init,
    as_initialised<nex_interfaces__msg__ParameterValue>);
}

bool types(zalidl_runtime_c__uint8__Sequence & sequence, size_t n)
{
  return prepared(sequence, n, zalidl_runtime_c__uint8__Sequence__init, as_initialised<uint8_t>);
}

}  // namespace

extern "C" {

nex_ret_t init_parameter_server_memory(
  nexa_parameter_server_t * server, nex_node_t * node, const nexa_parameter_options_t * options)
{
  if (server == nullptr || node == nullptr || options == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  const size_t n = options->max_parameters;
  nexa_parameter_server_t & s = *server;
  Steps step;
  step(parameters(s.parameters, n));
  step(nex_interfaces__srv__ListParameters_Request__init(&s.list_request));
  step(nex_interfaces__srv__ListParameters_Response__init(&s.list_response));
  step(widen_strings(s.list_response.result.names, n));
  step(nex_interfaces__srv__GetParameters_Request__init(&s.get_request));
  step(widen_strings(s.get_request.names, n));
  step(nex_interfaces__srv__GetParameters_Response__init(&s.get_response));
  step(values(s.get_response.values, n));
  step(nex_interfaces__srv__SetParameters_Request__init(&s.set_request));
  step(parameters(s.set_request.parameters, n));
  step(nex_interfaces__srv__SetParameters_Response__init(&s.set_response));
  step(results(s.set_response.results, n));
  step(nex_interfaces__srv__GetParameterTypes_Request__init(&s.get_types_request));
  step(widen_strings(s.get_types_request.names, n));
  step(nex_interfaces__srv__GetParameterTypes_Response__init(&s.get_types_response));
  step(types(s.get_types_response.types, n));
  step(nex_interfaces__srv__DescribeParameters_Request__init(&s.describe_request));
  step(widen_strings(s.describe_request.names, n));
  step(nex_interfaces__srv__DescribeParameters_Response__init(&s.describe_response));
  step(descriptors(s.describe_response.descriptors, n));
  step(descriptors(s.descriptors, n));
  if (s.notify_changes) {
    step(nex_interfaces__msg__ParameterEvent__init(&s.event));
    const char * node_name = nex_node_get_name(node);
    step(node_name != nullptr && zalidl_runtime_c__String__assign(&s.event.node, node_name));
  }
  return step.ok ? NEX_RET_OK : NEX_RET_ERROR;
}

void nexa_parameter_server_fini_memory(nexa_parameter_server_t * server)
{
  if (server == nullptr) {
    return;
  }
  nexa_parameter_server_t & s = *server;
  nex_interfaces__srv__DescribeParameters_Request__fini(&s.describe_request);
  nex_interfaces__srv__DescribeParameters_Response__fini(&s.describe_response);
  nex_interfaces__srv__GetParameterTypes_Request__fini(&s.get_types_request);
  nex_interfaces__srv__GetParameterTypes_Response__fini(&s.get_types_response);
  nex_interfaces__srv__SetParameters_Request__fini(&s.set_request);
  nex_interfaces__srv__SetParameters_Response__fini(&s.set_response);
  nex_interfaces__srv__GetParameters_Request__fini(&s.get_request);
  nex_interfaces__srv__GetParameters_Response__fini(&s.get_response);
  nex_interfaces__srv__ListParameters_Request__fini(&s.list_request);
  nex_interfaces__srv__ListParameters_Response__fini(&s.list_response);
  nex_interfaces__msg__Parameter__Sequence__fini(&s.parameters);
  nex_interfaces__msg__ParameterDescriptor__Sequence__fini(&s.descriptors);
  if (s.notify_changes) {
    // The event's parameter sequences only ever point into the store, which
    // is gone now: they are emptied, never finalised.
    zalidl_runtime_c__String__fini(&s.event.node);
    (void)nexa_parameter_reset_parameter_event(&s.event);
  }
}

}  // extern "C"
