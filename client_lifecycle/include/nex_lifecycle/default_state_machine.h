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

/* The ids of the default lifecycle's states. */
enum
{
  /* Primary states. */
  NEX_LIFECYCLE_STATE_UNKNOWN = 0,
  NEX_LIFECYCLE_STATE_UNCONFIGURED = 1,
  NEX_LIFECYCLE_STATE_INACTIVE = 2,
  NEX_LIFECYCLE_STATE_ACTIVE = 3,
  NEX_LIFECYCLE_STATE_FINALIZED = 4,
  /* Transition states. */
  NEX_LIFECYCLE_STATE_CONFIGURING = 10,
  NEX_LIFECYCLE_STATE_CLEANINGUP = 11,
  NEX_LIFECYCLE_STATE_SHUTTINGDOWN = 12,
  NEX_LIFECYCLE_STATE_ACTIVATING = 13,
  NEX_LIFECYCLE_STATE_DEACTIVATING = 14,
  NEX_LIFECYCLE_STATE_ERRORPROCESSING = 15
};

/* The ids of the default lifecycle's transitions: the requested ones, then
 * the success, failure and error transitions that leave each transition
 * state. */
enum
{
  NEX_LIFECYCLE_TRANSITION_CONFIGURE = 1,             /* unconfigured to configuring */
  NEX_LIFECYCLE_TRANSITION_CLEANUP = 2,               /* inactive to cleaningup */
  NEX_LIFECYCLE_TRANSITION_ACTIVATE = 3,              /* inactive to activating */
  NEX_LIFECYCLE_TRANSITION_DEACTIVATE = 4,            /* active to deactivating */
  NEX_LIFECYCLE_TRANSITION_UNCONFIGURED_SHUTDOWN = 5, /* unconfigured to shuttingdown */
  NEX_LIFECYCLE_TRANSITION_INACTIVE_SHUTDOWN = 6,     /* inactive to shuttingdown */
  NEX_LIFECYCLE_TRANSITION_ACTIVE_SHUTDOWN = 7,       /* active to shuttingdown */
  NEX_LIFECYCLE_TRANSITION_ON_CONFIGURE_SUCCESS = 10,  /* to inactive */
  NEX_LIFECYCLE_TRANSITION_ON_CONFIGURE_FAILURE = 11,  /* to unconfigured */
  NEX_LIFECYCLE_TRANSITION_ON_CONFIGURE_ERROR = 12,    /* to errorprocessing */
  NEX_LIFECYCLE_TRANSITION_ON_CLEANUP_SUCCESS = 20,    /* to unconfigured */
  NEX_LIFECYCLE_TRANSITION_ON_CLEANUP_FAILURE = 21,    /* to inactive */
  NEX_LIFECYCLE_TRANSITION_ON_CLEANUP_ERROR = 22,      /* to errorprocessing */
  NEX_LIFECYCLE_TRANSITION_ON_ACTIVATE_SUCCESS = 30,   /* to active */
  NEX_LIFECYCLE_TRANSITION_ON_ACTIVATE_FAILURE = 31,   /* to inactive */
  NEX_LIFECYCLE_TRANSITION_ON_ACTIVATE_ERROR = 32,     /* to errorprocessing */
  NEX_LIFECYCLE_TRANSITION_ON_DEACTIVATE_SUCCESS = 40, /* to inactive */
  NEX_LIFECYCLE_TRANSITION_ON_DEACTIVATE_FAILURE = 41, /* to active */
  NEX_LIFECYCLE_TRANSITION_ON_DEACTIVATE_ERROR = 42,   /* to errorprocessing */
  NEX_LIFECYCLE_TRANSITION_ON_SHUTDOWN_SUCCESS = 50,   /* to finalized */
  NEX_LIFECYCLE_TRANSITION_ON_SHUTDOWN_FAILURE = 51,   /* to finalized */
  NEX_LIFECYCLE_TRANSITION_ON_SHUTDOWN_ERROR = 52,     /* to errorprocessing */
  NEX_LIFECYCLE_TRANSITION_ON_ERROR_SUCCESS = 60,      /* to unconfigured */
  NEX_LIFECYCLE_TRANSITION_ON_ERROR_FAILURE = 61,      /* to finalized */
  NEX_LIFECYCLE_TRANSITION_ON_ERROR_ERROR = 62         /* to finalized */
};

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
