// The store operations that the application's functions and the set service
// share: look-up of received names, the guarded change of a value, addition
// and deletion.

#ifndef NEXA_PARAMETER__STORE_HPP_
#define NEXA_PARAMETER__STORE_HPP_

#include <stddef.h>

#include "nex/types.h"
#include "nex_interfaces/msg/parameter.h"
#include "nex_interfaces/msg/parameter_value.h"
#include "nexa_parameter/server.h"
#include "zalidl_runtime/string.h"

namespace nexa_parameter_detail
{

// The text of a received name, or null when its size is not its text's
// length: a name too long for its record is skipped on receipt, and what the
// record then holds is not the name that was sent.
const char * counted_name(const zalidl_runtime_c__String & name);

// Writes an answer's text into its buffer; a buffer too small for it (one
// that could not be had at creation) is left as an empty text.
void write_text(zalidl_runtime_c__String & string, const char * text);

// Whether another parameter fits (both stores have room).
bool store_full(const nexa_parameter_server_t & server);

// Changes the value of stored entry `index` to `value`, whose type must be
// the stored one: guard, type check, on-change callback, store, event.
// NEX_RET_OK; NEXA_RET_PARAMETER_IN_CALLBACK; NEXA_RET_PARAMETER_TYPE_MISMATCH;
// NEXA_RET_PARAMETER_REJECTED.
nex_ret_t change_value(
  nexa_parameter_server_t & server, size_t index, const nex_interfaces__msg__ParameterValue & value);

// Whether an addition was made, or why not.
enum class Addition
{
  kAdded,
  kStoreFull,
  kAlreadyStored,
  kTypeNotHandled,   // a copied value of a type the server does not keep
  kNameDoesNotFit,   // null, or longer than the name buffers hold
};

struct AddResult
{
  Addition addition;
  // For an addition made with notification: what publishing its event gave
  // (publish_event); NEX_RET_OK otherwise.
  nex_ret_t event;
};

// Adds `name` with `value` after the stored entries: only the value's type,
// unchecked, or with `copy_value` the whole value, which must be of a type
// the server keeps. A refused addition changes nothing.
AddResult add_entry(
  nexa_parameter_server_t & server, const char * name,
  const nex_interfaces__msg__ParameterValue & value, bool copy_value);

// What the application's add functions return for an addition: the event's
// code for one made (an event that could not be sent does not undo it),
// NEX_RET_ERROR for one refused.
inline nex_ret_t code_of(const AddResult & result)
{
  return result.addition == Addition::kAdded ? result.event : NEX_RET_ERROR;
}

// Deletes stored entry `index`: event first, then the later entries move
// down and the freed entry is cleared for its next use. NEX_RET_OK;
// NEX_RET_ERROR, with nothing changed, when a later entry cannot move down
// (its memory could not be had at creation).
nex_ret_t delete_entry(nexa_parameter_server_t & server, size_t index);

// Stamps the event with the real-time clock and publishes it; nex_publish's
// code when it failed, else NEX_RET_ERROR when the clock could not be read
// (the event went out stamped 0).
nex_ret_t publish_event(nexa_parameter_server_t & server);

}  // namespace nexa_parameter_detail

#endif  // NEXA_PARAMETER__STORE_HPP_
