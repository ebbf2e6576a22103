#ifndef NEX__TYPES_H_
#define NEX__TYPES_H_

/* The client library's return codes. Every client-library function that can
 * fail returns a nex_ret_t; the action, lifecycle and convenience layers add
 * codes of their own in the same type. */

#include <stdint.h>

#include "tela/ret_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t nex_ret_t;

#define NEX_RET_OK 0
/* Generic failure; also every middleware code the conversion does not keep. */
#define NEX_RET_ERROR 1
/* A wait ended with nothing ready, or a graph wait ran out of time. */
#define NEX_RET_TIMEOUT 2
/* The middleware does not offer the operation. */
#define NEX_RET_UNSUPPORTED 3
#define NEX_RET_BAD_ALLOC 10
/* A null or malformed argument, an invalid allocator, or a handle in the wrong
 * state for the call. */
#define NEX_RET_INVALID_ARGUMENT 11

/* Context and start-up. */
/* The handle given to an init already has an implementation record. */
#define NEX_RET_ALREADY_INIT 100
/* The context given to the init of a node, guard condition or wait set is not
 * valid. */
#define NEX_RET_NOT_INIT 101
/* The requested middleware identifier differs from the linked middleware's. */
#define NEX_RET_MISMATCHED_TELA_ID 102
#define NEX_RET_TOPIC_NAME_INVALID 103
#define NEX_RET_SERVICE_NAME_INVALID 104
/* A substitution in braces inside a name has no value. */
#define NEX_RET_UNKNOWN_SUBSTITUTION 105
/* Shutdown of a context that is no longer valid. */
#define NEX_RET_ALREADY_SHUTDOWN 106

/* Nodes. */
#define NEX_RET_NODE_INVALID 200
#define NEX_RET_NODE_INVALID_NAME 201
#define NEX_RET_NODE_INVALID_NAMESPACE 202
/* Passed on unchanged from the middleware's graph queries; never produced by
 * the client library itself. */
#define NEX_RET_NODE_NAME_NON_EXISTENT 203

/* Entities. */
#define NEX_RET_PUBLISHER_INVALID 300
#define NEX_RET_SUBSCRIPTION_INVALID 400
/* A take from a subscription found nothing. */
#define NEX_RET_SUBSCRIPTION_TAKE_FAILED 401
#define NEX_RET_CLIENT_INVALID 500
/* A take of a response found nothing. */
#define NEX_RET_CLIENT_TAKE_FAILED 501
#define NEX_RET_SERVICE_INVALID 600
/* A take of a request found nothing. */
#define NEX_RET_SERVICE_TAKE_FAILED 601

/* Timers. */
#define NEX_RET_TIMER_INVALID 800
#define NEX_RET_TIMER_CANCELED 801

/* Wait sets. */
/* No implementation record, or destroying the middleware wait set failed. */
#define NEX_RET_WAIT_SET_INVALID 900
/* Every entity array of the wait set is empty. */
#define NEX_RET_WAIT_SET_EMPTY 901
/* No free slot for the entity kind. */
#define NEX_RET_WAIT_SET_FULL 902

/* Argument lexer: the next lexeme is not the expected one. */
#define NEX_RET_WRONG_LEXEME 1002

/* QoS events. */
/* A null event handle or an event of the invalid type. */
#define NEX_RET_EVENT_INVALID 2000
#define NEX_RET_EVENT_TAKE_FAILED 2001

/* Actions. The action-name code shares 2000 with the event code above. */
#define NEX_RET_ACTION_NAME_INVALID 2000
/* The convenience action server accepted the goal. */
#define NEX_RET_ACTION_GOAL_ACCEPTED 2100
#define NEX_RET_ACTION_CLIENT_INVALID 2102
/* A take from an action client found nothing waiting. */
#define NEX_RET_ACTION_CLIENT_TAKE_FAILED 2103
/* The convenience action server has no result request for the goal yet. */
#define NEXA_RET_ACTION_GOAL_NOT_RUNNING 2104
#define NEX_RET_ACTION_SERVER_INVALID 2200
/* A take from an action server found nothing waiting. */
#define NEX_RET_ACTION_SERVER_TAKE_FAILED 2201
#define NEX_RET_ACTION_GOAL_HANDLE_INVALID 2300
/* The event is not allowed in the goal's current state. */
#define NEX_RET_ACTION_GOAL_EVENT_INVALID 2301

/* Lifecycle. */
#define NEX_RET_LIFECYCLE_STATE_REGISTERED 3000
#define NEX_RET_LIFECYCLE_STATE_NOT_REGISTERED 3001

/* Parameter server. */
/* The change was refused (read-only, out of range, or by the on-change
 * callback). */
#define NEXA_RET_PARAMETER_REJECTED 4001
#define NEXA_RET_PARAMETER_TYPE_MISMATCH 4002
/* The operation needs memory that low-memory mode does not keep. */
#define NEXA_RET_PARAMETER_LOW_MEMORY 4003
/* A parameter was set from inside the on-change callback. */
#define NEXA_RET_PARAMETER_IN_CALLBACK 40004

/* Keeps TELA_RET_OK, TELA_RET_UNSUPPORTED, TELA_RET_BAD_ALLOC,
 * TELA_RET_INVALID_ARGUMENT and TELA_RET_NODE_NAME_NON_EXISTENT as the
 * NEX_RET_ codes of the same value and turns every other code, the
 * middleware's time-out included, into NEX_RET_ERROR. */
nex_ret_t nex_convert_tela_ret_to_nex_ret(tela_ret_t tela_ret);

#ifdef __cplusplus
}
#endif

#endif /* NEX__TYPES_H_ */
