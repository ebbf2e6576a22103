/*
 * Creates and releases the arrays behind message and message info sequences. The public functions
 * forward to two templates, so both kinds follow the same rules. A sequence keeps a pointer to its
 * allocator from init to fini, and that allocator must stay alive in between.
 */
#include "tela/message_sequence.h"

#include <type_traits>

#include "owned_memory.hpp"

namespace
{

// Both sequences share one layout: data, size, capacity, allocator.
template<typename Sequence>
tela_ret_t sequence_init(Sequence * sequence, size_t size, corva_allocator_t * allocator)
{
  if (sequence == nullptr || !corva_allocator_is_valid(allocator)) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  using Element = typename std::remove_pointer<decltype(sequence->data)>::type;
  Element * data = nullptr;
  // A size of 0 asks for no memory and is not a failure: data stays null.
  if (size > 0) {
    data = static_cast<Element *>(tela_detail::allocate_array(*allocator, size, sizeof(Element)));
    if (data == nullptr) {
      return TELA_RET_BAD_ALLOC;
    }
  }
  sequence->data = data;
  // An init with 8 gives capacity 8 and size 0; the slots themselves are not initialised here.
  sequence->size = 0;
  sequence->capacity = size;
  sequence->allocator = allocator;
  return TELA_RET_OK;
}

template<typename Sequence>
tela_ret_t sequence_fini(Sequence * sequence)
{
  if (sequence == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  // The allocator is needed only when there is data, so a zero-initialised or already finalised
  // sequence passes with TELA_RET_OK.
  if (sequence->data != nullptr) {
    if (!corva_allocator_is_valid(sequence->allocator)) {
      return TELA_RET_INVALID_ARGUMENT;
    }
    sequence->allocator->deallocate(sequence->data, sequence->allocator->state);
  }
  sequence->data = nullptr;
  sequence->size = 0;
  sequence->capacity = 0;
  sequence->allocator = nullptr;
  return TELA_RET_OK;
}

}  // namespace

extern "C" {

tela_message_sequence_t tela_get_zero_initialized_message_sequence(void)
{
  return tela_message_sequence_t{nullptr, 0, 0, nullptr};
}

tela_message_info_sequence_t tela_get_zero_initialized_message_info_sequence(void)
{
  return tela_message_info_sequence_t{nullptr, 0, 0, nullptr};
}

tela_ret_t tela_message_sequence_init(
  tela_message_sequence_t * sequence, size_t size, corva_allocator_t * allocator)
{
  return sequence_init(sequence, size, allocator);
}

tela_ret_t tela_message_info_sequence_init(
  tela_message_info_sequence_t * sequence, size_t size, corva_allocator_t * allocator)
{
  return sequence_init(sequence, size, allocator);
}

tela_ret_t tela_message_sequence_fini(tela_message_sequence_t * sequence)
{
  return sequence_fini(sequence);
}

tela_ret_t tela_message_info_sequence_fini(tela_message_info_sequence_t * sequence)
{
  return sequence_fini(sequence);
}

}  // extern "C"
