#ifndef NEX_LIFECYCLE__COM_INTERFACE_H_
#define NEX_LIFECYCLE__COM_INTERFACE_H_

/* What a managed node shows to the data space: the publisher of its
 * transition events and its five lifecycle services. The state machine
 * creates, uses and finalises it; the lifecycle node answers the services.
 * The names are relative to the node, so a node /cam serves
 * /cam/change_state and publishes on /cam/transition_event. */

#include "lifecycle_msgs/msg/transition_event.h"
#include "nex/publisher.h"
#include "nex/service.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct nex_lifecycle_com_interface_s
{
  nex_publisher_t pub_transition_event;        /* "~/transition_event" */
  nex_service_t srv_change_state;              /* "~/change_state" */
  nex_service_t srv_get_state;                 /* "~/get_state" */
  nex_service_t srv_get_available_states;      /* "~/get_available_states" */
  nex_service_t srv_get_available_transitions; /* "~/get_available_transitions" */
  nex_service_t srv_get_transition_graph;      /* "~/get_transition_graph" */
  /* The event record, reused for every publication. Only its start_state and
   * goal_state are filled: uint64_value and transition go out as they stand
   * (0, and transition id 0 with an empty label). */
  lifecycle_msgs__msg__TransitionEvent msg;
} nex_lifecycle_com_interface_t;

/* A zero publisher, five zero services and an all-zero event record. */
nex_lifecycle_com_interface_t nex_lifecycle_get_zero_initialized_com_interface(void);

#ifdef __cplusplus
}
#endif

#endif /* NEX_LIFECYCLE__COM_INTERFACE_H_ */
