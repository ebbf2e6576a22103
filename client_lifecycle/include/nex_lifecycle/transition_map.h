#ifndef NEX_LIFECYCLE__TRANSITION_MAP_H_
#define NEX_LIFECYCLE__TRANSITION_MAP_H_

/* Lifecycle states, transitions and the transition map that a managed node's
 * state machine runs on. Everything allocates only through the allocator the
 * caller passes and reports by return code; nothing here touches the error
 * state. */

#include <stdbool.h>
#include <stdint.h>

#include "corva/allocator.h"
#include "nex/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct nex_lifecycle_transition_s nex_lifecycle_transition_t;

typedef struct nex_lifecycle_state_s
{
  /* Not owned by a map; a state made with nex_lifecycle_state_init owns a
   * copy. */
  const char * label;
  uint8_t id;
  /* Copies of the transitions that start here, in registration order.
   * Inside a map the map owns this array. */
  nex_lifecycle_transition_t * valid_transitions;
  uint32_t valid_transition_size;
} nex_lifecycle_state_t;

struct nex_lifecycle_transition_s
{
  /* Owned as a state's label is. */
  const char * label;
  uint32_t id;
  nex_lifecycle_state_t * start;
  nex_lifecycle_state_t * goal;
};

/* Each array holds exactly as many elements as it counts. The map owns both
 * arrays and every state's valid_transitions; it owns no label. */
typedef struct nex_lifecycle_transition_map_s
{
  nex_lifecycle_state_t * states;
  uint32_t states_size;
  nex_lifecycle_transition_t * transitions;
  uint32_t transitions_size;
  /* True for the map of a nex_lifecycle_state_machine_t once the machine's
   * init (or nex_lifecycle_init_default_state_machine) has run: a state
   * registered later then moves the machine's current_state along with the
   * array. The map finds its machine from its own place inside it, so a
   * machine copied or moved whole keeps working; a map copied out of its
   * machine alone must not be registered into. False for a map on its own. */
  bool in_state_machine;
} nex_lifecycle_transition_map_t;

/* No label, id 0, no valid transitions. */
nex_lifecycle_state_t nex_lifecycle_get_zero_initialized_state(void);
/* No label, id 0, no start, no goal. */
nex_lifecycle_transition_t nex_lifecycle_get_zero_initialized_transition(void);
/* Both arrays null, both counts 0, not in a state machine. */
nex_lifecycle_transition_map_t nex_lifecycle_get_zero_initialized_transition_map(void);

/* ---- Standalone records ------------------------------------------------- */

/* Stores the id, then a copy of the label made with the allocator; the
 * valid-transition fields are not touched.
 * NEX_RET_INVALID_ARGUMENT for a null state or label or an invalid allocator;
 * NEX_RET_ERROR when the label cannot be copied (the id is stored, the label
 * is null). */
nex_ret_t nex_lifecycle_state_init(
  nex_lifecycle_state_t * state, uint8_t id, const char * label,
  const corva_allocator_t * allocator);

/* Frees the label and sets it null; the valid-transition array is not freed.
 * NEX_RET_INVALID_ARGUMENT for an invalid allocator (tested first);
 * NEX_RET_OK otherwise, also for a null state. */
nex_ret_t nex_lifecycle_state_fini(
  nex_lifecycle_state_t * state, const corva_allocator_t * allocator);

/* Stores id, start and goal, then a copy of the label made with the
 * allocator.
 * NEX_RET_INVALID_ARGUMENT for a null transition or label or an invalid
 * allocator; NEX_RET_ERROR when the label cannot be copied (the label is
 * null, the other fields are stored). */
nex_ret_t nex_lifecycle_transition_init(
  nex_lifecycle_transition_t * transition, uint32_t id, const char * label,
  nex_lifecycle_state_t * start, nex_lifecycle_state_t * goal,
  const corva_allocator_t * allocator);

/* A standalone transition owns its start and goal state records (allocated
 * with the same allocator, or null) and their labels: finalises and frees the
 * start state, then the goal state (once when both are the same record),
 * then the label, and sets all three null. Never pass a transition of a map.
 * NEX_RET_INVALID_ARGUMENT for an invalid allocator; NEX_RET_OK otherwise,
 * also for a null transition. */
nex_ret_t nex_lifecycle_transition_fini(
  nex_lifecycle_transition_t * transition, const corva_allocator_t * allocator);

/* ---- The map ------------------------------------------------------------ */

/* Note the sense: NEX_RET_OK when either array is set (initialised),
 * NEX_RET_ERROR when neither is, NEX_RET_INVALID_ARGUMENT for a null map. */
nex_ret_t nex_lifecycle_transition_map_is_initialized(
  const nex_lifecycle_transition_map_t * map);

/* Frees every state's valid_transitions, then the state array, then the
 * transition array, and zeroes the counts; labels are not freed. A second
 * fini does nothing.
 * NEX_RET_INVALID_ARGUMENT for a null map or an invalid allocator. */
nex_ret_t nex_lifecycle_transition_map_fini(
  nex_lifecycle_transition_map_t * map, const corva_allocator_t * allocator);

/* Copies the state record whole into the map (its label pointer, id and
 * whatever valid-transition fields it carries). When the state array moves,
 * the registered transitions that point into it and, in a state machine's
 * map, the machine's current_state move along; any other pointer into it,
 * such as one taken earlier from nex_lifecycle_get_state, is left behind.
 * NEX_RET_INVALID_ARGUMENT for a null map or, after the duplicate test, an
 * invalid allocator; NEX_RET_LIFECYCLE_STATE_REGISTERED when a state of that
 * id is registered; NEX_RET_BAD_ALLOC when the array cannot grow. On failure
 * nothing changes. */
nex_ret_t nex_lifecycle_register_state(
  nex_lifecycle_transition_map_t * map, nex_lifecycle_state_t state,
  const corva_allocator_t * allocator);

/* Appends the transition to the map's transitions and to the valid
 * transitions of the registered state whose id is that of `start`. The
 * start and goal pointers are kept as given: for a state machine they point
 * into the map's state array (see nex_lifecycle_get_state).
 * NEX_RET_INVALID_ARGUMENT for a null map, an invalid allocator or a null
 * start or goal; NEX_RET_LIFECYCLE_STATE_NOT_REGISTERED when no registered
 * state has the id of the start or of the goal (nothing changes);
 * NEX_RET_BAD_ALLOC when an array cannot grow (when the start state's list
 * could not grow, the transition stays in the map's transitions only). */
nex_ret_t nex_lifecycle_register_transition(
  nex_lifecycle_transition_map_t * map, nex_lifecycle_transition_t transition,
  const corva_allocator_t * allocator);

/* The first registered state of that id, null when none matches (an id of
 * 256 or more never does) or for a null or empty map. */
nex_lifecycle_state_t * nex_lifecycle_get_state(
  nex_lifecycle_transition_map_t * map, uint32_t state_id);

/* The first registered transition of that id (one transition, not a list),
 * null when none matches or for a null or empty map. */
nex_lifecycle_transition_t * nex_lifecycle_get_transitions(
  nex_lifecycle_transition_map_t * map, uint32_t transition_id);

#ifdef __cplusplus
}
#endif

#endif /* NEX_LIFECYCLE__TRANSITION_MAP_H_ */
