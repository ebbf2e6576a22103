// The transition map: states and transitions in arrays that grow by exactly
// one element per registration, each state with its own list of the
// transitions that leave it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>

#include "nex_lifecycle/state_machine.h"
#include "nex_lifecycle/transition_map.h"

namespace
{

using State = nex_lifecycle_state_t;
using Transition = nex_lifecycle_transition_t;

// Appends one element to an array that holds exactly `size` elements. The
// array and its count change only on success.
template<typename T>
bool append(T *& array, uint32_t & size, const T & element, const corva_allocator_t * allocator)
{
  if (size == UINT32_MAX) {
    return false;
  }
  auto * grown = static_cast<T *>(
    allocator->reallocate(array, (static_cast<size_t>(size) + 1u) * sizeof(T), allocator->state));
  if (grown == nullptr) {
    return false;
  }
  grown[size] = element;
  array = grown;
  ++size;
  return true;
}

// State ids are 8-bit: this is the comparison every registration uses.
State * find_state(const nex_lifecycle_transition_map_t & map, uint8_t id)
{
  for (uint32_t i = 0; i < map.states_size; ++i) {
    if (map.states[i].id == id) {
      return &map.states[i];
    }
  }
  return nullptr;
}

bool points_into(const State * pointer, const State * base, uint32_t size)
{
  // std::less gives a total order even for pointers outside the array.
  return pointer != nullptr && !std::less<const State *>{}(pointer, base) &&
         std::less<const State *>{}(pointer, base + size);
}

// The current state of the machine that holds the map, null for a map on its
// own. The machine is found from where the map sits inside it rather than
// through a pointer kept in the map, which a copy of the machine would carry
// back to the record it was copied from.
State ** tracked_state(nex_lifecycle_transition_map_t & map)
{
  if (!map.in_state_machine) {
    return nullptr;
  }
  static_assert(std::is_standard_layout<nex_lifecycle_state_machine_t>::value,
    "the machine is found from its map's offset");
  auto * machine = reinterpret_cast<nex_lifecycle_state_machine_t *>(
    reinterpret_cast<char *>(&map) - offsetof(nex_lifecycle_state_machine_t, transition_map));
  return &machine->current_state;
}

// The machine's current state, when it points into the array.
bool tracked_into_states(nex_lifecycle_transition_map_t & map)
{
  State ** tracked = tracked_state(map);
  return tracked != nullptr && points_into(*tracked, map.states, map.states_size);
}

bool refers_into_states(nex_lifecycle_transition_map_t & map)
{
  if (tracked_into_states(map)) {
    return true;
  }
  const auto any_in = [&map](const Transition * list, uint32_t count) {
      for (uint32_t i = 0; i < count; ++i) {
        if (points_into(list[i].start, map.states, map.states_size) ||
          points_into(list[i].goal, map.states, map.states_size))
        {
          return true;
        }
      }
      return false;
    };
  if (any_in(map.transitions, map.transitions_size)) {
    return true;
  }
  for (uint32_t i = 0; i < map.states_size; ++i) {
    if (any_in(map.states[i].valid_transitions, map.states[i].valid_transition_size)) {
      return true;
    }
  }
  return false;
}

void rebase(Transition * list, uint32_t count, const State * old_base, uint32_t size,
  State * new_base)
{
  for (uint32_t i = 0; i < count; ++i) {
    if (points_into(list[i].start, old_base, size)) {
      list[i].start = new_base + (list[i].start - old_base);
    }
    if (points_into(list[i].goal, old_base, size)) {
      list[i].goal = new_base + (list[i].goal - old_base);
    }
  }
}

// Registered transitions and a state machine's current state point into the
// state array. When there are any, the array is moved by hand so that every
// such pointer can be re-pointed while the old array is still alive; a plain
// reallocation would leave them pointing at freed memory.
bool append_state(
  nex_lifecycle_transition_map_t & map, const State & state, const corva_allocator_t * allocator)
{
  if (!refers_into_states(map)) {
    return append(map.states, map.states_size, state, allocator);
  }
  const uint32_t size = map.states_size;
  auto * moved = static_cast<State *>(
    allocator->allocate((static_cast<size_t>(size) + 1u) * sizeof(State), allocator->state));
  if (moved == nullptr) {
    return false;
  }
  std::memcpy(moved, map.states, size * sizeof(State));
  moved[size] = state;
  rebase(map.transitions, map.transitions_size, map.states, size, moved);
  for (uint32_t i = 0; i <= size; ++i) {
    rebase(moved[i].valid_transitions, moved[i].valid_transition_size, map.states, size, moved);
  }
  if (tracked_into_states(map)) {
    State ** tracked = tracked_state(map);
    *tracked = moved + (*tracked - map.states);
  }
  allocator->deallocate(map.states, allocator->state);
  map.states = moved;
  map.states_size = size + 1u;
  return true;
}

}  // namespace

extern "C" {

nex_lifecycle_transition_map_t nex_lifecycle_get_zero_initialized_transition_map(void)
{
  return nex_lifecycle_transition_map_t{nullptr, 0u, nullptr, 0u, false};
}

nex_ret_t nex_lifecycle_transition_map_is_initialized(const nex_lifecycle_transition_map_t * map)
{
  if (map == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return map->states != nullptr || map->transitions != nullptr ? NEX_RET_OK : NEX_RET_ERROR;
}

nex_ret_t nex_lifecycle_transition_map_fini(
  nex_lifecycle_transition_map_t * map, const corva_allocator_t * allocator)
{
  if (map == nullptr || !corva_allocator_is_valid(allocator)) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  for (uint32_t i = 0; i < map->states_size; ++i) {
    State & state = map->states[i];
    if (state.valid_transitions != nullptr) {
      allocator->deallocate(state.valid_transitions, allocator->state);
      state.valid_transitions = nullptr;
    }
  }
  allocator->deallocate(map->states, allocator->state);
  map->states = nullptr;
  map->states_size = 0u;
  allocator->deallocate(map->transitions, allocator->state);
  map->transitions = nullptr;
  map->transitions_size = 0u;
  return NEX_RET_OK;
}

nex_ret_t nex_lifecycle_register_state(
  nex_lifecycle_transition_map_t * map, nex_lifecycle_state_t state,
  const corva_allocator_t * allocator)
{
  if (map == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (find_state(*map, state.id) != nullptr) {
    return NEX_RET_LIFECYCLE_STATE_REGISTERED;
  }
  if (!corva_allocator_is_valid(allocator)) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return append_state(*map, state, allocator) ? NEX_RET_OK : NEX_RET_BAD_ALLOC;
}

nex_ret_t nex_lifecycle_register_transition(
  nex_lifecycle_transition_map_t * map, nex_lifecycle_transition_t transition,
  const corva_allocator_t * allocator)
{
  if (map == nullptr || !corva_allocator_is_valid(allocator) || transition.start == nullptr ||
    transition.goal == nullptr)
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  State * start = find_state(*map, transition.start->id);
  if (start == nullptr || find_state(*map, transition.goal->id) == nullptr) {
    return NEX_RET_LIFECYCLE_STATE_NOT_REGISTERED;
  }
  if (!append(map->transitions, map->transitions_size, transition, allocator)) {
    return NEX_RET_BAD_ALLOC;
  }
  if (!append(start->valid_transitions, start->valid_transition_size, transition, allocator)) {
    return NEX_RET_BAD_ALLOC;
  }
  return NEX_RET_OK;
}

nex_lifecycle_state_t * nex_lifecycle_get_state(
  nex_lifecycle_transition_map_t * map, uint32_t state_id)
{
  if (map == nullptr) {
    return nullptr;
  }
  for (uint32_t i = 0; i < map->states_size; ++i) {
    if (static_cast<uint32_t>(map->states[i].id) == state_id) {
      return &map->states[i];
    }
  }
  return nullptr;
}

nex_lifecycle_transition_t * nex_lifecycle_get_transitions(
  nex_lifecycle_transition_map_t * map, uint32_t transition_id)
{
  if (map == nullptr) {
    return nullptr;
  }
  for (uint32_t i = 0; i < map->transitions_size; ++i) {
    if (map->transitions[i].id == transition_id) {
      return &map->transitions[i];
    }
  }
  return nullptr;
}

}  // extern "C"
