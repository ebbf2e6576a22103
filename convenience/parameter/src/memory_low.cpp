// The low-memory mode of a parameter server: one element per request and
// response, no descriptor names or texts, and the list answer's names share
// the store's name buffers. Everything comes straight from the default
// allocator, so the release frees exactly the blocks made here.

#include <stdint.h>
#include <string.h>

#include <type_traits>

#include "corva/allocator.h"
#include "nexa_parameter/memory.h"
#include "nexa_parameter/utilities.h"
#include "set_replies.hpp"

namespace
{

constexpr size_t kNameCapacity = NEXA_PARAMETER_NAME_MAX_LENGTH + 1u;
// "Parameter server is full", the longest reply text, and its NUL.
constexpr size_t kReasonCapacity = 25u;
static_assert(kReasonCapacity == nexa_parameter_detail::kLongestReplySize,
  "the reason buffer holds the longest reply text of the set service and its NUL");
constexpr size_t kDescriptionCapacity = kNameCapacity;
constexpr size_t kEmptyTextCapacity = 1u;

corva_allocator_t allocator()
{
  return corva_get_default_allocator();
}

// `n` zeroed records for the data of a sequence; capacity n, size 0, or an
// empty sequence when they cannot be had.
template<typename Sequence>
bool zeroed(Sequence & sequence, size_t n)
{
  using Record = typename std::remove_pointer<decltype(sequence.data)>::type;
  sequence = Sequence{nullptr, 0u, 0u};
  if (n == 0u) {
    return true;
  }
  if (n > SIZE_MAX / sizeof(Record)) {
    return false;
  }
  const corva_allocator_t a = allocator();
  auto * data = static_cast<Record *>(a.zero_allocate(n, sizeof(Record), a.state));
  if (data == nullptr) {
    return false;
  }
  sequence = Sequence{data, 0u, n};
  return true;
}

bool text(zalidl_runtime_c__String & string, size_t capacity)
{
  return nexa_parameter_initialize_empty_string(&string, capacity) == NEX_RET_OK;
}

// `n` string records, each with an empty buffer of `capacity` bytes.
bool strings(zalidl_runtime_c__String__Sequence & sequence, size_t n, size_t capacity)
{
  if (!zeroed(sequence, n)) {
    return false;
  }
  bool ok = true;
  for (size_t i = 0; i < n; ++i) {
    ok = text(sequence.data[i], capacity) && ok;
  }
  return ok;
}

// A descriptor without a name; one range element of each kind.
bool descriptor(nex_interfaces__msg__ParameterDescriptor & d, size_t description_capacity)
{
  bool ok = text(d.description, description_capacity);
  ok = text(d.additional_constraints, kEmptyTextCapacity) && ok;
  ok = zeroed(d.floating_point_range, 1u) && ok;
  ok = zeroed(d.integer_range, 1u) && ok;
  return ok;
}

void release(void * block)
{
  const corva_allocator_t a = allocator();
  a.deallocate(block, a.state);
}

void release(zalidl_runtime_c__String & string)
{
  release(string.data);
  string = zalidl_runtime_c__String{nullptr, 0u, 0u};
}

// Frees the array of a sequence whose elements own nothing any more.
template<typename Sequence>
void release_array(Sequence & sequence)
{
  release(sequence.data);
  sequence = Sequence{nullptr, 0u, 0u};
}

void release_strings(zalidl_runtime_c__String__Sequence & sequence)
{
  for (size_t i = 0; i < sequence.capacity; ++i) {
    release(sequence.data[i]);
  }
  release_array(sequence);
}

void release_descriptors(nex_interfaces__msg__ParameterDescriptor__Sequence & sequence)
{
  for (size_t i = 0; i < sequence.capacity; ++i) {
    nex_interfaces__msg__ParameterDescriptor & d = sequence.data[i];
    // Never allocated here: empty, or a describe answer's name that is the
    // request's own text.
    d.name = zalidl_runtime_c__String{nullptr, 0u, 0u};
    release(d.description);
    release(d.additional_constraints);
    release_array(d.floating_point_range);
    release_array(d.integer_range);
  }
  release_array(sequence);
}

}  // namespace

extern "C" {

nex_ret_t init_parameter_server_memory_low(
  nexa_parameter_server_t * server, nex_node_t * node, const nexa_parameter_options_t * options)
{
  if (server == nullptr || node == nullptr || options == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  const size_t n = options->max_parameters;
  nexa_parameter_server_t & s = *server;
  bool ok = true;

  // The store.
  if (zeroed(s.parameters, n)) {
    for (size_t i = 0; i < n; ++i) {
      ok = text(s.parameters.data[i].name, kNameCapacity) && ok;
      ok = text(s.parameters.data[i].value.string_value, kEmptyTextCapacity) && ok;
    }
  } else {
    ok = false;
  }
  if (zeroed(s.descriptors, n)) {
    for (size_t i = 0; i < n; ++i) {
      ok = descriptor(s.descriptors.data[i], kEmptyTextCapacity) && ok;
    }
  } else {
    ok = false;
  }

  // List: nothing to receive; the answer's names are the store's names.
  s.list_request = nex_interfaces__srv__ListParameters_Request{};
  s.list_response = nex_interfaces__srv__ListParameters_Response{};
  zalidl_runtime_c__String__Sequence & listed = s.list_response.result.names;
  if (zeroed(listed, s.parameters.capacity)) {
    for (size_t i = 0; i < listed.capacity; ++i) {
      listed.data[i] = s.parameters.data[i].name;
    }
  } else {
    ok = false;
  }

  // Get.
  ok = strings(s.get_request.names, 1u, kNameCapacity) && ok;
  if (zeroed(s.get_response.values, 1u)) {
    ok = text(s.get_response.values.data[0].string_value, kEmptyTextCapacity) && ok;
  } else {
    ok = false;
  }

  // Set. Every set request carries a string value, empty for the types the
  // server handles; a record without room for it could not be received.
  if (zeroed(s.set_request.parameters, 1u)) {
    ok = text(s.set_request.parameters.data[0].name, kNameCapacity) && ok;
    ok = text(s.set_request.parameters.data[0].value.string_value, kEmptyTextCapacity) && ok;
  } else {
    ok = false;
  }
  if (zeroed(s.set_response.results, 1u)) {
    ok = text(s.set_response.results.data[0].reason, kReasonCapacity) && ok;
  } else {
    ok = false;
  }

  // Get types.
  ok = strings(s.get_types_request.names, 1u, kNameCapacity) && ok;
  ok = zeroed(s.get_types_response.types, 1u) && ok;

  // Describe: the answer's name is filled from the request.
  ok = strings(s.describe_request.names, 1u, kNameCapacity) && ok;
  if (zeroed(s.describe_response.descriptors, 1u)) {
    ok = descriptor(s.describe_response.descriptors.data[0], kDescriptionCapacity) && ok;
  } else {
    ok = false;
  }

  // The event names the node by the node's own text, not a copy.
  if (s.notify_changes) {
    s.event = nex_interfaces__msg__ParameterEvent{};
    const char * node_name = nex_node_get_name(node);
    if (node_name != nullptr) {
      const size_t length = strlen(node_name);
      s.event.node = zalidl_runtime_c__String{const_cast<char *>(node_name), length, length + 1u};
    } else {
      ok = false;
    }
  }
  return ok ? NEX_RET_OK : NEX_RET_ERROR;
}

void nexa_parameter_server_fini_memory_low(nexa_parameter_server_t * server)
{
  if (server == nullptr) {
    return;
  }
  nexa_parameter_server_t & s = *server;
  release_strings(s.describe_request.names);
  release_descriptors(s.describe_response.descriptors);
  release_strings(s.get_types_request.names);
  release_array(s.get_types_response.types);
  if (s.set_request.parameters.data != nullptr) {
    release(s.set_request.parameters.data[0].name);
    release(s.set_request.parameters.data[0].value.string_value);
  }
  release_array(s.set_request.parameters);
  if (s.set_response.results.data != nullptr) {
    release(s.set_response.results.data[0].reason);
  }
  release_array(s.set_response.results);
  release_strings(s.get_request.names);
  if (s.get_response.values.data != nullptr) {
    release(s.get_response.values.data[0].string_value);
  }
  release_array(s.get_response.values);
  // The listed names are the store's: cleared here, freed with the store.
  zalidl_runtime_c__String__Sequence & listed = s.list_response.result.names;
  for (size_t i = 0; i < listed.capacity; ++i) {
    listed.data[i] = zalidl_runtime_c__String{nullptr, 0u, 0u};
  }
  release_array(listed);
  for (size_t i = 0; i < s.parameters.capacity; ++i) {
    release(s.parameters.data[i].name);
    release(s.parameters.data[i].value.string_value);
  }
  release_array(s.parameters);
  release_descriptors(s.descriptors);
  if (s.notify_changes) {
    s.event.node = zalidl_runtime_c__String{nullptr, 0u, 0u};
    (void)nexa_parameter_reset_parameter_event(&s.event);
  }
}

}  // extern "C"
