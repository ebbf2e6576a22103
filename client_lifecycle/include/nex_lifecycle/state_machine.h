#ifndef NEX_LIFECYCLE__STATE_MACHINE_H_
#define NEX_LIFECYCLE__STATE_MACHINE_H_

/* The managed-node state machine: a current state in a transition map, the
 * communication interface (transition-event publisher and lifecycle
 * services) and the options it was made with. A transition is triggered by
 * id or by label and must be one of the current state's valid transitions.
 * The machine runs no user code and everything runs on the caller's thread. */

#include <stdbool.h>
#include <stdint.h>

#include "corva/allocator.h"
#include "nex/node.h"
#include "nex/types.h"
#include "nex_lifecycle/com_interface.h"
#include "nex_lifecycle/transition_map.h"
#include "zalidl_runtime/type_support.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct nex_lifecycle_state_machine_options_s
{
  /* Init fills the map with the default lifecycle. */
  bool initialize_default_states;
  /* Init creates the five lifecycle services as well as the publisher. */
  bool enable_com_interface;
  /* Allocates and frees the transition map. */
  corva_allocator_t allocator;
} nex_lifecycle_state_machine_options_t;

typedef struct nex_lifecycle_state_machine_s
{
  /* An element of transition_map.states; null until set and after fini.
   * Once init (or nex_lifecycle_init_default_state_machine) has run, a state
   * registered in the map later moves this pointer along with the array,
   * also after the machine was copied or moved whole. */
  nex_lifecycle_state_t * current_state;
  nex_lifecycle_transition_map_t transition_map;
  nex_lifecycle_com_interface_t com_interface;
  nex_lifecycle_state_machine_options_t options;
} nex_lifecycle_state_machine_t;

/* Both flags true, the default allocator. */
nex_lifecycle_state_machine_options_t nex_lifecycle_get_default_state_machine_options(void);

/* No current state, the zero map and interface, the default options. */
nex_lifecycle_state_machine_t nex_lifecycle_get_zero_initialized_state_machine(void);

/* Creates the publisher (and with enable_com_interface the five services) on
 * the node and, with initialize_default_states, fills the map with the
 * default lifecycle; without it the map and current state stay as the caller
 * left them. The service type supports are those of change_state, get_state,
 * get_available_states, get_available_transitions and get_transition_graph;
 * without enable_com_interface they are not used. The machine must hold the
 * zero value (its map may be filled) or have been finalised.
 * NEX_RET_INVALID_ARGUMENT for a null machine, node or options or an invalid
 * options allocator (nothing changes); NEX_RET_ERROR for a machine whose
 * publisher or services are already made (nothing changes), or when a type
 * support it needs is null or an entity or the default lifecycle cannot be
 * made (everything made is undone). */
nex_ret_t nex_lifecycle_state_machine_init(
  nex_lifecycle_state_machine_t * state_machine, nex_node_t * node,
  const zalidl_message_type_support_t * ts_event,
  const zalidl_service_type_support_t * ts_change_state,
  const zalidl_service_type_support_t * ts_get_state,
  const zalidl_service_type_support_t * ts_get_available_states,
  const zalidl_service_type_support_t * ts_get_available_transitions,
  const zalidl_service_type_support_t * ts_get_transition_graph,
  const nex_lifecycle_state_machine_options_t * state_machine_options);

/* Finalises the communication interface on the node the machine was made on,
 * then frees the map with the options' allocator; both steps always run.
 * The current state becomes null.
 * NEX_RET_INVALID_ARGUMENT for a null machine; NEX_RET_ERROR when either step
 * failed. */
nex_ret_t nex_lifecycle_state_machine_fini(
  nex_lifecycle_state_machine_t * state_machine, nex_node_t * node);

/* NEX_RET_OK when usable: its map is initialised and, when the options
 * enable the communication interface, its get_state and change_state
 * services exist. NEX_RET_INVALID_ARGUMENT otherwise, also for null. */
nex_ret_t nex_lifecycle_state_machine_is_initialized(
  const nex_lifecycle_state_machine_t * state_machine);

/* The first of the state's valid transitions with that id, or null (also
 * for a null state). */
nex_lifecycle_transition_t * nex_lifecycle_get_transition_by_id(
  const nex_lifecycle_state_t * state, uint8_t id);

/* The first of the state's valid transitions with that label, or null (also
 * for a null state or label). Transitions without a label never match. */
nex_lifecycle_transition_t * nex_lifecycle_get_transition_by_label(
  const nex_lifecycle_state_t * state, const char * label);

/* Moves to the goal of the current state's valid transition with that id
 * and, with publish_notification, publishes the transition event.
 * NEX_RET_OK; NEX_RET_INVALID_ARGUMENT for a null machine, no current state,
 * a current state without that transition, or a transition without goal
 * (nothing changes, nothing is published); NEX_RET_ERROR when the
 * publication failed, with the machine already in the goal state. */
nex_ret_t nex_lifecycle_trigger_transition_by_id(
  nex_lifecycle_state_machine_t * state_machine, uint8_t id, bool publish_notification);

/* As nex_lifecycle_trigger_transition_by_id, choosing the transition by
 * label; a null label gives NEX_RET_INVALID_ARGUMENT. */
nex_ret_t nex_lifecycle_trigger_transition_by_label(
  nex_lifecycle_state_machine_t * state_machine, const char * label, bool publish_notification);

/* Has no effect. */
void nex_print_state_machine(const nex_lifecycle_state_machine_t * state_machine);

#ifdef __cplusplus
}
#endif

#endif /* NEX_LIFECYCLE__STATE_MACHINE_H_ */
