#ifndef NEXA_PARAMETER__UTILITIES_H_
#define NEXA_PARAMETER__UTILITIES_H_

/* Operations on nex_interfaces parameter records that work in preallocated
 * memory: copies, look-up by name, writing a text into a string's buffer,
 * pointing the parameter event at one parameter. None of them allocates but
 * the two string preparations. Only the bool, integer and double values are
 * ever copied; the string and array fields of a value are never touched. */

#include <stdbool.h>
#include <stddef.h>

#include "corva/macros.h"
#include "nex/types.h"
#include "nex_interfaces/msg/parameter.h"
#include "nex_interfaces/msg/parameter_descriptor.h"
#include "nex_interfaces/msg/parameter_event.h"
#include "nex_interfaces/msg/parameter_value.h"
#include "zalidl_runtime/string.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Copies the type and, for bool, integer and double, that value. NEX_RET_OK;
 * NEX_RET_ERROR for any other type (the destination's type becomes
 * NEXA_PARAMETER_NOT_SET); NEX_RET_INVALID_ARGUMENT for null. */
nex_ret_t nexa_parameter_value_copy(
  nex_interfaces__msg__ParameterValue * destination,
  const nex_interfaces__msg__ParameterValue * source);

/* Copies the name into the destination's buffer (never reallocated), then
 * the value as nexa_parameter_value_copy. NEX_RET_OK; NEX_RET_ERROR when the
 * source name is null or does not fit (destination unchanged) or the type is
 * not handled; NEX_RET_INVALID_ARGUMENT for null. */
nex_ret_t nexa_parameter_copy(
  nex_interfaces__msg__Parameter * destination, const nex_interfaces__msg__Parameter * source);

/* Copies a descriptor into preallocated buffers: unless `low_memory`, the
 * name, description and constraints texts in that order (the first that is
 * null or does not fit ends the copy, the texts before it stay copied); then
 * the type, the read-only flag and the first element of each range with the
 * range's size (0 or 1). dynamic_typing is not copied. NEX_RET_OK;
 * NEX_RET_ERROR when a text is null or does not fit, or either descriptor
 * lacks its range elements (nothing copied); NEX_RET_INVALID_ARGUMENT for
 * null. */
nex_ret_t nexa_parameter_descriptor_copy(
  nex_interfaces__msg__ParameterDescriptor * destination,
  const nex_interfaces__msg__ParameterDescriptor * source, bool low_memory);

/* The first of the sequence's `size` parameters whose name equals `name`
 * exactly; NULL for a null sequence or name, an empty sequence or no match. */
nex_interfaces__msg__Parameter * nexa_parameter_search(
  const nex_interfaces__msg__Parameter__Sequence * parameters, const char * name);

/* Its index, or SIZE_MAX. */
size_t nexa_parameter_search_index(
  const nex_interfaces__msg__Parameter__Sequence * parameters, const char * name);

/* Writes `text` and its NUL into the string's existing buffer and sets the
 * size. False, with the string unchanged, for a null argument or a text that
 * does not fit the capacity. */
CORVA_WARN_UNUSED bool nexa_parameter_set_string(zalidl_runtime_c__String * string, const char * text);

/* Points the event's sequence of that kind at `parameter` (size and capacity
 * 1, nothing copied) and empties the other two (no data, size 0, capacity 0).
 * NEX_RET_OK; NEX_RET_INVALID_ARGUMENT for null. */
nex_ret_t nexa_parameter_prepare_new_event(
  nex_interfaces__msg__ParameterEvent * event, nex_interfaces__msg__Parameter * parameter);
nex_ret_t nexa_parameter_prepare_changed_event(
  nex_interfaces__msg__ParameterEvent * event, nex_interfaces__msg__Parameter * parameter);
nex_ret_t nexa_parameter_prepare_deleted_event(
  nex_interfaces__msg__ParameterEvent * event, nex_interfaces__msg__Parameter * parameter);

/* Empties all three sequences without freeing anything. NEX_RET_OK;
 * NEX_RET_INVALID_ARGUMENT for null. */
nex_ret_t nexa_parameter_reset_parameter_event(nex_interfaces__msg__ParameterEvent * event);

/* Gives the string a new empty buffer of `capacity` bytes from the default
 * allocator (an earlier buffer is not freed). NEX_RET_OK;
 * NEX_RET_INVALID_ARGUMENT for null or a capacity of 0; NEX_RET_ERROR when the
 * allocation fails (string unchanged). */
nex_ret_t nexa_parameter_initialize_empty_string(zalidl_runtime_c__String * string, size_t capacity);

/* Makes the initialised string an empty text in a 50-byte buffer (room for
 * a 49-character name). False for null or a failed allocation, with the
 * string as it was. */
CORVA_WARN_UNUSED bool nexa_parameter_descriptor_initialize_string(zalidl_runtime_c__String * string);

#ifdef __cplusplus
}
#endif

#endif /* NEXA_PARAMETER__UTILITIES_H_ */
