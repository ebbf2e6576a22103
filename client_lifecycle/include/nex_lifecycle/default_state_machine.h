#ifndef NEX_LIFECYCLE__DEFAULT_STATE_MACHINE_H_
#define NEX_LIFECYCLE__DEFAULT_STATE_MACHINE_H_

/* The standard managed-node lifecycle: primary states 0 "unknown",
 * 1 "unconfigured", 2 "inactive", 3 "active", 4 "finalized"; transition
 * states 10 "configuring", 11 "cleaningup", 12 "shuttingdown", 13
 * "activating", 14 "deactivating", 15 "errorprocessing"; and 25 transitions:
 * 1 configure, 2 cleanup, 3 activate, 4 deactivate, 5/6/7 shutdown (from
 * unconfigured, inactive, active), and from each transition state its
 * success, failure and error transitions (10-12, 20-22, 30-32, 40-42, 50-52,
 * 60-62). */

#include "corva/allocator.h"
#include "nex/types.h"
#include "nex_lifecycle/state_machine.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The transition labels. A transition takes the pointer these hold at the
 * moment it is registered, so an application may point them at its own
 * texts before it fills a map; maps already filled keep the old texts. */
extern const char * nex_lifecycle_configure_label;           /* "configure" */
extern const char * nex_lifecycle_cleanup_label;             /* "cleanup" */
extern const char * nex_lifecycle_activate_label;            /* "activate" */
extern const char * nex_lifecycle_deactivate_label;          /* "deactivate" */
extern const char * nex_lifecycle_shutdown_label;            /* "shutdown" */
extern const char * nex_lifecycle_transition_success_label;  /* "transition_success" */
extern const char * nex_lifecycle_transition_failure_label;  /* "transition_failure" */
extern const char * nex_lifecycle_transition_error_label;    /* "transition_error" */

/* Registers the default states and transitions in the machine's map with the
 * allocator and makes "unconfigured" the current state.
 * NEX_RET_OK; NEX_RET_INVALID_ARGUMENT for a null machine; NEX_RET_ERROR when
 * any registration fails (an invalid allocator, memory, or a map that
 * already holds one of the ids): the map is then emptied, the current state
 * is null and the error state is cleared. */
nex_ret_t nex_lifecycle_init_default_state_machine(
  nex_lifecycle_state_machine_t * state_machine, const corva_allocator_t * allocator);

#ifdef __cplusplus
}
#endif

#endif /* NEX_LIFECYCLE__DEFAULT_STATE_MACHINE_H_ */
