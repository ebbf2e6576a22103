/*
 * Manages a byte buffer with a used length and a capacity, together with the allocator that owns
 * it. Init sets the capacity and leaves the bytes unset with length 0; callers write the bytes and
 * the length themselves. Resize changes the capacity, and fini releases the buffer but keeps the
 * allocator in the record.
 */
#include "corva/uint8_array.h"

extern "C" {

corva_uint8_array_t corva_get_zero_initialized_uint8_array(void)
{
  corva_uint8_array_t array;
  array.buffer = nullptr;
  array.buffer_length = 0;
  array.buffer_capacity = 0;
  array.allocator = corva_get_zero_initialized_allocator();
  return array;
}

corva_ret_t corva_uint8_array_init(
  corva_uint8_array_t * uint8_array, size_t buffer_capacity, const corva_allocator_t * allocator)
{
  if (uint8_array == nullptr || !corva_allocator_is_valid(allocator)) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  uint8_array->allocator = *allocator;
  // The record is made empty before anything can fail, so fini can be called after a failed init.
  uint8_array->buffer = nullptr;
  uint8_array->buffer_length = 0;
  uint8_array->buffer_capacity = 0;
  if (buffer_capacity == 0) {
    return CORVA_RET_OK;
  }
  uint8_array->buffer =
    static_cast<uint8_t *>(allocator->allocate(buffer_capacity, allocator->state));
  if (uint8_array->buffer == nullptr) {
    return CORVA_RET_BAD_ALLOC;
  }
  uint8_array->buffer_capacity = buffer_capacity;
  return CORVA_RET_OK;
}

// Needs a valid allocator even when there is no buffer, so a zero-initialised record is refused.
corva_ret_t corva_uint8_array_fini(corva_uint8_array_t * uint8_array)
{
  if (uint8_array == nullptr || !corva_allocator_is_valid(&uint8_array->allocator)) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  uint8_array->allocator.deallocate(uint8_array->buffer, uint8_array->allocator.state);
  uint8_array->buffer = nullptr;
  uint8_array->buffer_length = 0;
  uint8_array->buffer_capacity = 0;
  return CORVA_RET_OK;
}

// A capacity of 0 is refused; fini is the way to release the buffer. Unlike a failed string array
// resize, a failed one here loses the content.
corva_ret_t corva_uint8_array_resize(corva_uint8_array_t * uint8_array, size_t new_capacity)
{
  if (uint8_array == nullptr || new_capacity == 0 ||
    !corva_allocator_is_valid(&uint8_array->allocator))
  {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  if (new_capacity == uint8_array->buffer_capacity) {
    return CORVA_RET_OK;
  }
  void * resized = corva_reallocf(uint8_array->buffer, new_capacity, &uint8_array->allocator);
  if (resized == nullptr) {
    // corva_reallocf has freed the old block.
    uint8_array->buffer = nullptr;
    uint8_array->buffer_length = 0;
    uint8_array->buffer_capacity = 0;
    return CORVA_RET_BAD_ALLOC;
  }
  uint8_array->buffer = static_cast<uint8_t *>(resized);
  // Shrinking cuts the used length to fit: 10 used bytes resized to 4 leave a length of 4, while
  // growing leaves it alone.
  if (uint8_array->buffer_length > new_capacity) {
    uint8_array->buffer_length = new_capacity;
  }
  uint8_array->buffer_capacity = new_capacity;
  return CORVA_RET_OK;
}

}  // extern "C"
