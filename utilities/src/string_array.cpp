/*
 * Keeps an array of owned C strings together with the allocator it was set up with, so that
 * resizing and freeing go through the same functions. Init yields null entries for the caller to
 * fill; the texts must come from that allocator, since fini and a shrinking resize free them with
 * it. The size counts null entries too.
 */
#include "corva/string_array.h"

#include <cstdint>
#include <cstring>

namespace
{

// Largest entry count whose size in bytes still fits in size_t; with 4-byte pointers that is
// 0x3FFFFFFF.
constexpr size_t kMaxEntries = SIZE_MAX / sizeof(char *);

// Null entries are handed to deallocate as well, so an allocator has to accept null as free does.
void free_texts(char ** texts, size_t count, const corva_allocator_t & allocator)
{
  for (size_t i = 0; i < count; ++i) {
    allocator.deallocate(texts[i], allocator.state);
  }
}

}  // namespace

extern "C" {

corva_string_array_t corva_get_zero_initialized_string_array(void)
{
  corva_string_array_t array;
  array.size = 0;
  array.data = nullptr;
  array.allocator = corva_get_zero_initialized_allocator();
  return array;
}

corva_ret_t corva_string_array_init(
  corva_string_array_t * string_array, size_t size, const corva_allocator_t * allocator)
{
  if (string_array == nullptr || !corva_allocator_is_valid(allocator)) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  // The size stays 0 until the block exists, so a failed init leaves a record that fini accepts.
  string_array->size = 0;
  string_array->allocator = *allocator;
  if (size > kMaxEntries) {
    string_array->data = nullptr;
    return CORVA_RET_BAD_ALLOC;
  }
  string_array->data =
    static_cast<char **>(allocator->zero_allocate(size, sizeof(char *), allocator->state));
  // An allocator may answer null for zero bytes, so null is a failure only when entries were asked
  // for.
  if (string_array->data == nullptr && size != 0) {
    return CORVA_RET_BAD_ALLOC;
  }
  string_array->size = size;
  return CORVA_RET_OK;
}

corva_ret_t corva_string_array_fini(corva_string_array_t * string_array)
{
  if (string_array == nullptr) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  // Tested before the allocator, so finalising a zero record, or the same array twice, succeeds.
  if (string_array->data == nullptr) {
    return CORVA_RET_OK;
  }
  if (!corva_allocator_is_valid(&string_array->allocator)) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  const corva_allocator_t & allocator = string_array->allocator;
  free_texts(string_array->data, string_array->size, allocator);
  allocator.deallocate(string_array->data, allocator.state);
  string_array->data = nullptr;
  string_array->size = 0;
  return CORVA_RET_OK;
}

corva_ret_t corva_string_array_resize(corva_string_array_t * string_array, size_t new_size)
{
  if (string_array == nullptr || !corva_allocator_is_valid(&string_array->allocator)) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  const size_t old_size = string_array->size;
  if (new_size == old_size) {
    return CORVA_RET_OK;
  }
  if (new_size > kMaxEntries) {
    return CORVA_RET_BAD_ALLOC;
  }
  const corva_allocator_t & allocator = string_array->allocator;

  // The texts beyond a smaller size are set aside first, so that a failed
  // reallocation leaves the array exactly as it was.
  char ** dropped = nullptr;
  // Shrinking from 5 to 2 sets aside 3 pointers, starting at index 2.
  const size_t dropped_count = new_size < old_size ? old_size - new_size : 0;
  if (dropped_count > 0) {
    dropped = static_cast<char **>(allocator.allocate(dropped_count * sizeof(char *), allocator.state));
    if (dropped == nullptr) {
      return CORVA_RET_BAD_ALLOC;
    }
    std::memcpy(dropped, string_array->data + new_size, dropped_count * sizeof(char *));
  }

  if (new_size == 0) {
    // Reallocating to zero bytes may free the block and still answer null:
    // free it ourselves.
    allocator.deallocate(string_array->data, allocator.state);
    string_array->data = nullptr;
  } else {
    char ** resized = static_cast<char **>(
      allocator.reallocate(string_array->data, new_size * sizeof(char *), allocator.state));
    if (resized == nullptr) {
      allocator.deallocate(dropped, allocator.state);
      return CORVA_RET_BAD_ALLOC;
    }
    // Reallocation leaves the added space unset; without the nulls a later fini would free garbage
    // pointers.
    for (size_t i = old_size; i < new_size; ++i) {
      resized[i] = nullptr;
    }
    string_array->data = resized;
  }
  string_array->size = new_size;

  // The dropped texts are freed only here, after the last step that can fail.
  if (dropped != nullptr) {
    free_texts(dropped, dropped_count, allocator);
    allocator.deallocate(dropped, allocator.state);
  }
  return CORVA_RET_OK;
}

// The first differing pair decides; if the shared entries match, the shorter array comes first, so
// {"a"} against {"a", "b"} gives -1. A null entry met before any difference is an error and leaves
// result unwritten.
corva_ret_t corva_string_array_cmp(
  const corva_string_array_t * lhs, const corva_string_array_t * rhs, int * result)
{
  if (lhs == nullptr || rhs == nullptr || result == nullptr) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  if (lhs->data == nullptr || rhs->data == nullptr) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  const size_t common = lhs->size < rhs->size ? lhs->size : rhs->size;
  for (size_t i = 0; i < common; ++i) {
    if (lhs->data[i] == nullptr || rhs->data[i] == nullptr) {
      return CORVA_RET_ERROR;
    }
    int order = std::strcmp(lhs->data[i], rhs->data[i]);
    if (order != 0) {
      *result = order;
      return CORVA_RET_OK;
    }
  }
  *result = lhs->size < rhs->size ? -1 : (lhs->size > rhs->size ? 1 : 0);
  return CORVA_RET_OK;
}

// Comparator in the form qsort expects: the arguments point at array entries, not at characters.
// Null entries sort last and equal each other.
int corva_string_array_sort_compare(const void * lhs, const void * rhs)
{
  const char * left = *static_cast<const char * const *>(lhs);
  const char * right = *static_cast<const char * const *>(rhs);
  if (left == nullptr) {
    return right == nullptr ? 0 : 1;
  }
  if (right == nullptr) {
    return -1;
  }
  return std::strcmp(left, right);
}

}  // extern "C"
