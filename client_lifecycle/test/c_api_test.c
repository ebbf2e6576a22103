/* Compiled as C: proves that nex_lifecycle's public headers are valid C and
 * usable from a C application. Needs no agent: the machine is filled with the
 * default lifecycle without its entities. */
#include <stdio.h>
#include <string.h>

#include "nex_lifecycle/com_interface.h"
#include "nex_lifecycle/default_state_machine.h"
#include "nex_lifecycle/state_machine.h"
#include "nex_lifecycle/transition_map.h"

/* Walks the C interface in one main: a hand-built map, records that own their label, then a
   machine filled with the default lifecycle and triggered by id and label. Each check prints its
   condition and ends the program with 1 on the first failure, so later steps may rely on earlier
   ones having passed. */
#define CHECK(condition) \
  do { \
    if (!(condition)) { \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      return 1; \
    } \
  } while (0)

int main(void)
{
  corva_allocator_t allocator = corva_get_default_allocator();

  nex_lifecycle_transition_map_t map = nex_lifecycle_get_zero_initialized_transition_map();
  CHECK(nex_lifecycle_transition_map_is_initialized(&map) == NEX_RET_ERROR);
  nex_lifecycle_state_t state = nex_lifecycle_get_zero_initialized_state();
  state.id = 7;
  state.label = "seven";
  CHECK(nex_lifecycle_register_state(&map, state, &allocator) == NEX_RET_OK);
  CHECK(nex_lifecycle_register_state(&map, state, &allocator) ==
    NEX_RET_LIFECYCLE_STATE_REGISTERED);
  nex_lifecycle_transition_t transition = nex_lifecycle_get_zero_initialized_transition();
  transition.id = 70;
  transition.label = "stay";
  transition.start = nex_lifecycle_get_state(&map, 7);
  /* Start and goal may be the same state; the transition is then listed once, under state 7. */
  transition.goal = transition.start;
  CHECK(nex_lifecycle_register_transition(&map, transition, &allocator) == NEX_RET_OK);
  CHECK(nex_lifecycle_get_transitions(&map, 70) != NULL);
  /* 263 is 256 + 7: cut to 8 bits it would find state 7, so this shows that the lookup compares
     the full 32-bit id. */
  CHECK(nex_lifecycle_get_state(&map, 263) == NULL);
  CHECK(nex_lifecycle_transition_map_fini(&map, &allocator) == NEX_RET_OK);

  nex_lifecycle_state_t owned = nex_lifecycle_get_zero_initialized_state();
  CHECK(nex_lifecycle_state_init(&owned, 3, "mine", &allocator) == NEX_RET_OK);
  CHECK(strcmp(owned.label, "mine") == 0);
  CHECK(nex_lifecycle_state_fini(&owned, &allocator) == NEX_RET_OK);
  nex_lifecycle_transition_t standalone = nex_lifecycle_get_zero_initialized_transition();
  CHECK(nex_lifecycle_transition_init(&standalone, 1, "go", NULL, NULL, &allocator) ==
    NEX_RET_OK);
  CHECK(nex_lifecycle_transition_fini(&standalone, &allocator) == NEX_RET_OK);

  nex_lifecycle_state_machine_t machine = nex_lifecycle_get_zero_initialized_state_machine();
  /* The default options ask for services and none exists, so the check fails before it looks at
     the map. */
  CHECK(nex_lifecycle_state_machine_is_initialized(&machine) == NEX_RET_INVALID_ARGUMENT);
  CHECK(machine.com_interface.pub_transition_event.impl == NULL);
  CHECK(nex_lifecycle_init_default_state_machine(&machine, &allocator) == NEX_RET_OK);
  CHECK(strcmp(machine.current_state->label, "unconfigured") == 0);
  /* Transition 3 does not leave unconfigured, so it is refused and the machine stays where it was
     for the next trigger. */
  CHECK(nex_lifecycle_trigger_transition_by_id(&machine, 3, false) == NEX_RET_INVALID_ARGUMENT);
  CHECK(nex_lifecycle_trigger_transition_by_label(
    &machine, nex_lifecycle_configure_label, false) == NEX_RET_OK);
  CHECK(machine.current_state->id == 10);
  CHECK(machine.current_state->id == NEX_LIFECYCLE_STATE_CONFIGURING);
  CHECK(nex_lifecycle_get_transition_by_id(machine.current_state, 12) != NULL);
  CHECK(nex_lifecycle_get_transition_by_id(
    machine.current_state, NEX_LIFECYCLE_TRANSITION_ON_CONFIGURE_SUCCESS)->goal->id ==
    NEX_LIFECYCLE_STATE_INACTIVE);
  CHECK(nex_lifecycle_get_transition_by_label(machine.current_state, "transition_error") != NULL);
  nex_print_state_machine(&machine);

  nex_lifecycle_state_machine_options_t options = nex_lifecycle_get_default_state_machine_options();
  CHECK(options.initialize_default_states && options.enable_com_interface);
  /* The null node is refused by the argument check, before the filled map is touched. */
  CHECK(nex_lifecycle_state_machine_init(
    &machine, NULL, NULL, NULL, NULL, NULL, NULL, NULL, &options) == NEX_RET_INVALID_ARGUMENT);

  nex_node_t node = nex_get_zero_initialized_node();
  /* The zero node makes removing the entities fail, but the map is freed all the same, as the next
     check confirms. */
  CHECK(nex_lifecycle_state_machine_fini(&machine, &node) == NEX_RET_ERROR);
  CHECK(machine.current_state == NULL && machine.transition_map.states == NULL);
  return 0;
}
