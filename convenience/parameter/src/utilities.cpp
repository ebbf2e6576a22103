// Copies, look-ups and event preparation on preallocated parameter records.

#include "nexa_parameter/utilities.h"

#include <stdint.h>
#include <string.h>

#include "corva/allocator.h"
#include "nexa_parameter/server.h"

namespace
{

// The source of a widened name buffer: 49 characters' room and the NUL.
constexpr size_t kWideCapacity = NEXA_PARAMETER_NAME_MAX_LENGTH + 1u;
// Copied as a whole by nexa_parameter_descriptor_initialize_string, so the text copied has a
// chosen length although it reads as empty.
constexpr char kZeros[kWideCapacity] = {};

// The comparison is strict because the NUL needs a byte too: a capacity of 50 takes 49 characters
// and refuses 50. Both null tests come first, since strlen must not see a null text.
bool fits(const zalidl_runtime_c__String & string, const char * text)
{
  return text != nullptr && string.data != nullptr && strlen(text) < string.capacity;
}

// Points one of the event's sequences at `parameter` and empties the others.
nex_ret_t prepare_event(
  nex_interfaces__msg__ParameterEvent * event, nex_interfaces__msg__Parameter * parameter,
  nex_interfaces__msg__Parameter__Sequence nex_interfaces__msg__ParameterEvent::* kind)
{
  // Checked before the reset below, so a refused call leaves the event as it was.
  if (event == nullptr || parameter == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  (void)nexa_parameter_reset_parameter_event(event);
  (event->*kind).data = parameter;
  (event->*kind).size = 1u;
  (event->*kind).capacity = 1u;
  // The event only borrows `parameter`: it must stay alive and unchanged until the event has been
  // published, or reset.
  return NEX_RET_OK;
}

}  // namespace

extern "C" {

nex_ret_t nexa_parameter_value_copy(
  nex_interfaces__msg__ParameterValue * destination,
  const nex_interfaces__msg__ParameterValue * source)
{
  if (destination == nullptr || source == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // Written ahead of the switch and overwritten in its default branch, so a failed copy never
  // leaves the destination with its former type. Only the member that belongs to the type is
  // written; the others keep what they held.
  destination->type = source->type;
  switch (source->type) {
    case NEXA_PARAMETER_BOOL:
      destination->bool_value = source->bool_value;
      return NEX_RET_OK;
    case NEXA_PARAMETER_INT:
      destination->integer_value = source->integer_value;
      return NEX_RET_OK;
    case NEXA_PARAMETER_DOUBLE:
      destination->double_value = source->double_value;
      return NEX_RET_OK;
    // NEXA_PARAMETER_NOT_SET has no case of its own and lands here as well: copying an unset value
    // gives an unset destination, but returns NEX_RET_ERROR.
    default:
      destination->type = NEXA_PARAMETER_NOT_SET;
      return NEX_RET_ERROR;
  }
}

nex_ret_t nexa_parameter_copy(
  nex_interfaces__msg__Parameter * destination, const nex_interfaces__msg__Parameter * source)
{
  if (destination == nullptr || source == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // The name goes first: when it does not fit, the value is untouched. When the value's type is
  // not handled, the destination already has the new name and an unset value.
  if (!nexa_parameter_set_string(&destination->name, source->name.data)) {
    return NEX_RET_ERROR;
  }
  return nexa_parameter_value_copy(&destination->value, &source->value);
}

nex_ret_t nexa_parameter_descriptor_copy(
  nex_interfaces__msg__ParameterDescriptor * destination,
  const nex_interfaces__msg__ParameterDescriptor * source, bool low_memory)
{
  if (destination == nullptr || source == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // The first range elements are copied whatever the sizes, so both
  // descriptors must have them.
  if (destination->floating_point_range.data == nullptr ||
    source->floating_point_range.data == nullptr || destination->integer_range.data == nullptr ||
    source->integer_range.data == nullptr)
  {
    return NEX_RET_ERROR;
  }
  // With low_memory the destination's texts stay as they are. Otherwise the first text that does
  // not fit ends the copy: texts before it are already replaced, while type and ranges are still
  // the old ones.
  if (!low_memory) {
    if (!nexa_parameter_set_string(&destination->name, source->name.data) ||
      !nexa_parameter_set_string(&destination->description, source->description.data) ||
      !nexa_parameter_set_string(
        &destination->additional_constraints, source->additional_constraints.data))
    {
      return NEX_RET_ERROR;
    }
  }
  destination->type = source->type;
  destination->read_only = source->read_only;
  // One element is copied, so the destination holds at most one.
  destination->floating_point_range.data[0] = source->floating_point_range.data[0];
  // A source size of 3 becomes 1, and 0 stays 0; the element itself is copied either way, but a
  // size of 0 marks it as not valid.
  destination->floating_point_range.size = source->floating_point_range.size > 0u ? 1u : 0u;
  destination->integer_range.data[0] = source->integer_range.data[0];
  destination->integer_range.size = source->integer_range.size > 0u ? 1u : 0u;
  return NEX_RET_OK;
}

nex_interfaces__msg__Parameter * nexa_parameter_search(
  const nex_interfaces__msg__Parameter__Sequence * parameters, const char * name)
{
  const size_t index = nexa_parameter_search_index(parameters, name);
  // The pointer leads into the sequence's own storage, so it names a position: after a deletion
  // moves entries down, it may show another parameter.
  return index == SIZE_MAX ? nullptr : &parameters->data[index];
}

size_t nexa_parameter_search_index(
  const nex_interfaces__msg__Parameter__Sequence * parameters, const char * name)
{
  if (parameters == nullptr || name == nullptr || parameters->data == nullptr) {
    return SIZE_MAX;
  }
  // Goes by size, not capacity, and returns the first match. Entries without a text are passed
  // over, since strcmp must not get null.
  for (size_t i = 0; i < parameters->size; ++i) {
    const char * stored = parameters->data[i].name.data;
    if (stored != nullptr && strcmp(stored, name) == 0) {
      return i;
    }
  }
  return SIZE_MAX;
}

bool nexa_parameter_set_string(zalidl_runtime_c__String * string, const char * text)
{
  if (string == nullptr || !fits(*string, text)) {
    return false;
  }
  const size_t length = strlen(text);
  // The extra byte carries the NUL. `text` must not overlap the string's buffer, which memcpy does
  // not allow. A text that does not fit was refused above, with the old one kept.
  memcpy(string->data, text, length + 1u);
  string->size = length;
  return true;
}

nex_ret_t nexa_parameter_prepare_new_event(
  nex_interfaces__msg__ParameterEvent * event, nex_interfaces__msg__Parameter * parameter)
{
  return prepare_event(event, parameter, &nex_interfaces__msg__ParameterEvent::new_parameters);
}

nex_ret_t nexa_parameter_prepare_changed_event(
  nex_interfaces__msg__ParameterEvent * event, nex_interfaces__msg__Parameter * parameter)
{
  return prepare_event(event, parameter, &nex_interfaces__msg__ParameterEvent::changed_parameters);
}

nex_ret_t nexa_parameter_prepare_deleted_event(
  nex_interfaces__msg__ParameterEvent * event, nex_interfaces__msg__Parameter * parameter)
{
  return prepare_event(event, parameter, &nex_interfaces__msg__ParameterEvent::deleted_parameters);
}

nex_ret_t nexa_parameter_reset_parameter_event(nex_interfaces__msg__ParameterEvent * event)
{
  if (event == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // Nothing is freed here: the prepare functions put borrowed parameters in these sequences. A
  // sequence that owned its data would lose it.
  event->new_parameters = nex_interfaces__msg__Parameter__Sequence{nullptr, 0u, 0u};
  event->changed_parameters = nex_interfaces__msg__Parameter__Sequence{nullptr, 0u, 0u};
  event->deleted_parameters = nex_interfaces__msg__Parameter__Sequence{nullptr, 0u, 0u};
  return NEX_RET_OK;
}

nex_ret_t nexa_parameter_initialize_empty_string(zalidl_runtime_c__String * string, size_t capacity)
{
  if (string == nullptr || capacity == 0u) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // A buffer the string already has is neither reused nor freed. The string is written only after
  // the allocation succeeded, so a failure leaves it unchanged.
  const corva_allocator_t allocator = corva_get_default_allocator();
  char * data = static_cast<char *>(allocator.allocate(capacity, allocator.state));
  if (data == nullptr) {
    return NEX_RET_ERROR;
  }
  data[0] = '\0';
  string->data = data;
  string->size = 0u;
  string->capacity = capacity;
  return NEX_RET_OK;
}

bool nexa_parameter_descriptor_initialize_string(zalidl_runtime_c__String * string)
{
  if (string == nullptr ||
    !zalidl_runtime_c__String__assignn(string, kZeros, kWideCapacity - 1u))
  {
    return false;
  }
  // Only the length goes back to 0; the capacity stays, so a later nexa_parameter_set_string finds
  // room for a full-length name. Assigning an empty text instead would not have asked for that
  // room.
  string->size = 0u;
  return true;
}

}  // extern "C"
