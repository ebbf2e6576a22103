/*
 * Finds the type support handle that belongs to a given identifier. A get_*_handle call hands the
 * question to the function stored in the handle, which either answers for one implementation or
 * searches a map of several. A dispatching handle's map yields a getter, and that getter supplies
 * the final handle. Handles are passed around by pointer and none is allocated or changed here. A
 * null result means that no match was found or that the arguments or the map could not be used.
 */
#include "zalidl_runtime/type_support.h"

#include <cstddef>
#include <cstring>

namespace
{

// The three handle kinds share one layout, so one template serves them all.
template <typename Handle>
constexpr bool kHandleLayout = offsetof(Handle, typesupport_identifier) == 0 &&
  offsetof(Handle, data) == sizeof(void *) && offsetof(Handle, func) == 2 * sizeof(void *);
// Fixes identifier, data and function at pointer offsets 0, 1 and 2 for each kind.
static_assert(kHandleLayout<zalidl_message_type_support_t>);
static_assert(kHandleLayout<zalidl_service_type_support_t>);
static_assert(kHandleLayout<zalidl_sequence_bound_t>);
// The map begins with its count, and three pointers stand between the count and the getter array.
static_assert(offsetof(zalidl_type_support_map_t, package_name) == sizeof(size_t));
static_assert(offsetof(zalidl_type_support_map_t, data) == sizeof(size_t) + 3 * sizeof(void *));
static_assert(sizeof(zalidl_action_type_support_t) == 5 * sizeof(void *));

// Null equals nothing, not even another null, so a handle without an identifier never matches.
bool same_text(const char * a, const char * b)
{
  return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

template <typename Handle>
const Handle * lookup(const Handle * handle, const char * identifier)
{
  // The handle's own function makes the choice; a handle without one cannot be searched.
  if (handle == nullptr || identifier == nullptr || handle->func == nullptr) {
    return nullptr;
  }
  return handle->func(handle, identifier);
}

// Units of one implementation each keep their own copy of the identifier text,
// so the texts are compared, not the pointers.
template <typename Handle>
const Handle * single_implementation_lookup(const Handle * handle, const char * identifier)
{
  if (handle == nullptr || !same_text(handle->typesupport_identifier, identifier)) {
    return nullptr;
  }
  return handle;
}

template <typename Handle>
const Handle * dispatch_lookup(const Handle * handle, const char * identifier)
{
  if (handle == nullptr || identifier == nullptr) {
    return nullptr;
  }
  // Asking a handle for its own identifier returns it directly, without touching the map.
  if (same_text(handle->typesupport_identifier, identifier)) {
    return handle;
  }
  // Only a handle that carries the dispatch identifier's own pointer has a map
  // as its data; anything else would be misread.
  if (handle->typesupport_identifier != zalidl_typesupport_c__typesupport_identifier) {
    return nullptr;
  }
  const auto * map = static_cast<const zalidl_type_support_map_t *>(handle->data);
  if (map == nullptr || map->size == 0 || map->typesupport_identifier == nullptr ||
      map->data == nullptr)
  {
    return nullptr;
  }
  // The first entry with the wanted text decides the result. A null getter there ends the search,
  // even if a later entry has the same text. Null identifier entries are passed over.
  for (size_t i = 0; i < map->size; ++i) {
    if (same_text(map->typesupport_identifier[i], identifier)) {
      if (map->data[i] == nullptr) {
        return nullptr;
      }
      // Back to the getter's own type before the call.
      using Getter = const Handle * (*)(void);
      // Map entries are kept under one generic function pointer type, and calling through a type
      // other than the function's own is undefined. The getter's result is returned as it is, null
      // included.
      return reinterpret_cast<Getter>(map->data[i])();
    }
  }
  return nullptr;
}

}  // namespace

extern "C" {

const char * const zalidl_typesupport_introspection_c__identifier =
  "zalidl_typesupport_introspection_c";

const char zalidl_typesupport_c__typesupport_identifier_text[] = "zalidl_typesupport_c";

// This pointer value is what marks a handle as dispatching. A handle that carries an equal text at
// another address matches a request for that text, but its data is not read as a map.
const char * const zalidl_typesupport_c__typesupport_identifier =
  zalidl_typesupport_c__typesupport_identifier_text;

const zalidl_message_type_support_t * get_message_typesupport_handle(
  const zalidl_message_type_support_t * handle, const char * identifier)
{
  // The function called through the handle is typically one of the two lookup functions exported
  // below.
  return lookup(handle, identifier);
}

const zalidl_service_type_support_t * get_service_typesupport_handle(
  const zalidl_service_type_support_t * handle, const char * identifier)
{
  return lookup(handle, identifier);
}

const zalidl_sequence_bound_t * get_sequence_bound_handle(
  const zalidl_sequence_bound_t * handle, const char * identifier)
{
  return lookup(handle, identifier);
}

const zalidl_message_type_support_t * get_message_typesupport_handle_function(
  const zalidl_message_type_support_t * handle, const char * identifier)
{
  // Meant to be stored in a handle's func field; it returns the handle it was given or null.
  return single_implementation_lookup(handle, identifier);
}

const zalidl_service_type_support_t * get_service_typesupport_handle_function(
  const zalidl_service_type_support_t * handle, const char * identifier)
{
  return single_implementation_lookup(handle, identifier);
}

const zalidl_sequence_bound_t * get_sequence_bound_handle_function(
  const zalidl_sequence_bound_t * handle, const char * identifier)
{
  return single_implementation_lookup(handle, identifier);
}

const zalidl_message_type_support_t * zalidl_typesupport_c__get_message_typesupport_handle_function(
  const zalidl_message_type_support_t * handle, const char * identifier)
{
  // Also for a func field, but the result may be a different handle from the one passed in.
  return dispatch_lookup(handle, identifier);
}

const zalidl_service_type_support_t * zalidl_typesupport_c__get_service_typesupport_handle_function(
  const zalidl_service_type_support_t * handle, const char * identifier)
{
  return dispatch_lookup(handle, identifier);
}

}  // extern "C"
