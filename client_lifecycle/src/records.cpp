// Standalone lifecycle states and transitions: records that own a copy of
// their label (and, for a transition, its start and goal state records).

#include <cstring>

#include "corva/strdup.h"
#include "nex_lifecycle/transition_map.h"

namespace
{

// Labels are kept as const text, since most of them (those of the default
// lifecycle) are the library's constants; the ones the records copied are
// theirs to free.
void free_label(const char *& label, const corva_allocator_t * allocator)
{
  if (label != nullptr) {
    allocator->deallocate(const_cast<char *>(label), allocator->state);
    label = nullptr;
  }
}

const char * copy_label(const char * label, const corva_allocator_t * allocator)
{
  return corva_strndup(label, std::strlen(label), *allocator);
}

void free_state_record(nex_lifecycle_state_t * state, const corva_allocator_t * allocator)
{
  (void)nex_lifecycle_state_fini(state, allocator);
  allocator->deallocate(state, allocator->state);
}

}  // namespace

extern "C" {

nex_lifecycle_state_t nex_lifecycle_get_zero_initialized_state(void)
{
  return nex_lifecycle_state_t{nullptr, 0u, nullptr, 0u};
}

nex_lifecycle_transition_t nex_lifecycle_get_zero_initialized_transition(void)
{
  return nex_lifecycle_transition_t{nullptr, 0u, nullptr, nullptr};
}

nex_ret_t nex_lifecycle_state_init(
  nex_lifecycle_state_t * state, uint8_t id, const char * label,
  const corva_allocator_t * allocator)
{
  if (state == nullptr || label == nullptr || !corva_allocator_is_valid(allocator)) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  state->id = id;
  state->label = copy_label(label, allocator);
  return state->label == nullptr ? NEX_RET_ERROR : NEX_RET_OK;
}

nex_ret_t nex_lifecycle_state_fini(
  nex_lifecycle_state_t * state, const corva_allocator_t * allocator)
{
  if (!corva_allocator_is_valid(allocator)) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (state != nullptr) {
    free_label(state->label, allocator);
  }
  return NEX_RET_OK;
}

nex_ret_t nex_lifecycle_transition_init(
  nex_lifecycle_transition_t * transition, uint32_t id, const char * label,
  nex_lifecycle_state_t * start, nex_lifecycle_state_t * goal,
  const corva_allocator_t * allocator)
{
  if (transition == nullptr || label == nullptr || !corva_allocator_is_valid(allocator)) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  transition->id = id;
  transition->start = start;
  transition->goal = goal;
  transition->label = copy_label(label, allocator);
  return transition->label == nullptr ? NEX_RET_ERROR : NEX_RET_OK;
}

nex_ret_t nex_lifecycle_transition_fini(
  nex_lifecycle_transition_t * transition, const corva_allocator_t * allocator)
{
  if (!corva_allocator_is_valid(allocator)) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (transition == nullptr) {
    return NEX_RET_OK;
  }
  // A transition that starts and ends in the same state holds one record
  // twice; it is freed once.
  const bool shared = transition->start == transition->goal;
  if (transition->start != nullptr) {
    free_state_record(transition->start, allocator);
    transition->start = nullptr;
  }
  if (transition->goal != nullptr && !shared) {
    free_state_record(transition->goal, allocator);
  }
  transition->goal = nullptr;
  free_label(transition->label, allocator);
  return NEX_RET_OK;
}

}  // extern "C"
