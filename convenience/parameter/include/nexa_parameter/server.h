#ifndef NEXA_PARAMETER__SERVER_H_
#define NEXA_PARAMETER__SERVER_H_

/* The parameter server: a small table of named bool, integer and double
 * parameters on one node, read, listed, described and changed by other
 * participants through five services and announced on "/parameter_events".
 *
 * Everything the server uses is allocated when it is created (the stores,
 * one request and one response record per service, the event message);
 * answering requests and changing parameters allocate nothing. The services
 * run inside the executor's spin, one request of each at a time, on the
 * application's thread; nothing is locked.
 *
 * Services of the node "node" in namespace "/ns": "/ns/node/get_parameters",
 * "/ns/node/get_parameter_types", "/ns/node/set_parameters",
 * "/ns/node/list_parameters", "/ns/node/describe_parameters"; the event
 * topic is "/parameter_events" for every node. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "nex/node.h"
#include "nex/publisher.h"
#include "nex/service.h"
#include "nex/types.h"
#include "nex_interfaces/msg/parameter.h"
#include "nex_interfaces/msg/parameter_descriptor.h"
#include "nex_interfaces/msg/parameter_event.h"
#include "nex_interfaces/srv/describe_parameters.h"
#include "nex_interfaces/srv/get_parameter_types.h"
#include "nex_interfaces/srv/get_parameters.h"
#include "nex_interfaces/srv/list_parameters.h"
#include "nex_interfaces/srv/set_parameters.h"
#include "nexa/executor.h"
#include "zalidl_runtime/type_support.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The value types the server handles: the `type` of a ParameterValue. The
 * string and array kinds (4 and above) are not supported. */
typedef uint8_t nexa_parameter_type_t;
enum
{
  NEXA_PARAMETER_NOT_SET = 0,
  NEXA_PARAMETER_BOOL = 1,   /* bool_value */
  NEXA_PARAMETER_INT = 2,    /* integer_value (int64) */
  NEXA_PARAMETER_DOUBLE = 3  /* double_value */
};

/* The longest parameter name: stored names have 50-byte buffers. */
#define NEXA_PARAMETER_NAME_MAX_LENGTH 49u
/* The longest node name a server accepts: the node name and the longest
 * service suffix ("/describe_parameters") fill the 50-byte service name. */
#define NEXA_PARAMETER_NODE_NAME_MAX_LENGTH 29u

/* Read only by creation. */
typedef struct nexa_parameter_options_s
{
  /* Create the event publisher and publish an event for every addition,
   * change and deletion. */
  bool notify_changes;
  /* Capacity of the store; in normal mode also the element capacity of
   * every request and response. */
  size_t max_parameters;
  /* A set request may add a parameter that is not stored yet. */
  bool allow_undeclared;
  /* One-element requests and responses, no descriptor texts, shared name
   * storage. */
  bool low_memory_mode;
} nexa_parameter_options_t;

/* Notification on, 4 parameters, no undeclared parameters, normal mode. */
extern const nexa_parameter_options_t DEFAULT_PARAMETER_SERVER_OPTIONS;

/* The on-change callback: true accepts the change, false refuses it. A value
 * change gives the stored parameter (still with its old value) and a
 * temporary copy holding the new value, valid only during the call; an
 * addition through the set service gives NULL and the received parameter; a
 * deletion through the set service the stored parameter and NULL. While it
 * runs, the functions that change parameters answer
 * NEXA_RET_PARAMETER_IN_CALLBACK. */
typedef bool (*nexa_parameter_modification_callback_t)(
  const nex_interfaces__msg__Parameter * old_parameter,
  const nex_interfaces__msg__Parameter * new_parameter, void * context);

/* Declared (zero-initialised) and owned by the application. The request and
 * response records belong to the server: the executor takes each request
 * into them and sends the response back. */
typedef struct nexa_parameter_server_s
{
  nex_service_t get_service;
  nex_service_t get_types_service;
  nex_service_t set_service;
  nex_service_t list_service;
  nex_service_t describe_service;
  /* Created only with notify_changes. */
  nex_publisher_t event_publisher;

  nex_interfaces__srv__GetParameters_Request get_request;
  nex_interfaces__srv__GetParameters_Response get_response;
  nex_interfaces__srv__GetParameterTypes_Request get_types_request;
  nex_interfaces__srv__GetParameterTypes_Response get_types_response;
  nex_interfaces__srv__SetParameters_Request set_request;
  nex_interfaces__srv__SetParameters_Response set_response;
  nex_interfaces__srv__ListParameters_Request list_request;
  nex_interfaces__srv__ListParameters_Response list_response;
  nex_interfaces__srv__DescribeParameters_Request describe_request;
  nex_interfaces__srv__DescribeParameters_Response describe_response;

  /* The store: size = parameters held, capacity = max_parameters, in the
   * order they were added. Entry i of `descriptors` describes entry i of
   * `parameters`. */
  nex_interfaces__msg__Parameter__Sequence parameters;
  nex_interfaces__msg__ParameterDescriptor__Sequence descriptors;
  /* The one event the server publishes; its parameter sequences point into
   * the store. */
  nex_interfaces__msg__ParameterEvent event;

  nexa_parameter_modification_callback_t on_change;
  void * context;
  /* True exactly while on_change runs. */
  bool in_callback;

  bool notify_changes;
  bool allow_undeclared;
  bool low_memory_mode;
} nexa_parameter_server_t;

/* Creation with DEFAULT_PARAMETER_SERVER_OPTIONS. */
nex_ret_t nexa_parameter_server_init_default(nexa_parameter_server_t * server, nex_node_t * node);

/* Creates the five services (named after nex_node_get_name(node), so the
 * client library puts them under the node's namespace), the event publisher
 * with notify_changes, and the memory of the chosen mode. The record is
 * cleared first. Every step runs whatever the earlier ones gave; on failure
 * the server is left as far as it got and the caller finalises it.
 * NEX_RET_OK; NEX_RET_INVALID_ARGUMENT for a null argument, a node without
 * name or a node name longer than NEXA_PARAMETER_NODE_NAME_MAX_LENGTH
 * (nothing done); otherwise the code of the first step that failed (the
 * service and publisher initialisers' codes, NEX_RET_INVALID_ARGUMENT for a
 * missing type support, NEX_RET_ERROR for memory that could not be had); the
 * later steps run all the same. In
 * low-memory mode with notify_changes the event refers to the node's own
 * name text, so the node must outlive the server. */
nex_ret_t nexa_parameter_server_init_with_option(
  nexa_parameter_server_t * server, nex_node_t * node, const nexa_parameter_options_t * options);

/* Finalises the five services and the event publisher on the node they were
 * created on and frees the server's memory. NEX_RET_OK;
 * NEX_RET_INVALID_ARGUMENT for a null argument (nothing done); otherwise the
 * first failing code of nex_service_fini and nex_publisher_fini (every step
 * runs). */
nex_ret_t nexa_parameter_server_fini(nexa_parameter_server_t * server, nex_node_t * node);

/* Stores the on-change callback (NULL accepts every change) and its context,
 * then adds the list, get-types, set, get and describe services to the
 * executor in that order; the executor needs five free slots. NEX_RET_OK;
 * NEX_RET_INVALID_ARGUMENT for a null executor or server; otherwise the
 * first failing add's code (NEX_RET_ERROR for a full executor); the services
 * added before stay. */
nex_ret_t nexa_executor_add_parameter_server(
  nexa_executor_t * executor, nexa_parameter_server_t * server,
  nexa_parameter_modification_callback_t on_change);
nex_ret_t nexa_executor_add_parameter_server_with_context(
  nexa_executor_t * executor, nexa_parameter_server_t * server,
  nexa_parameter_modification_callback_t on_change, void * context);

/* Creates one parameter service named nex_node_get_name(node) + suffix with
 * the parameter services' QoS. NEX_RET_OK; NEX_RET_INVALID_ARGUMENT for a null
 * argument, a node without name or a name of more than 49 characters (never
 * cut); otherwise nexa_service_init's code. */
nex_ret_t nexa_parameter_server_init_service(
  nex_service_t * service, nex_node_t * node, const char * suffix,
  const zalidl_service_type_support_t * type_support);

/* The service callbacks, in the executor's service-with-context form with
 * the server as context. Each does nothing for a null server or response,
 * and all but the list callback for a null request. A request with more
 * names (or parameters) than the response holds is answered with an empty
 * response. A request name counts only when its size equals its text's
 * length, so a name that was too long for the record (skipped on receipt)
 * matches nothing.
 * - get: the stored value of each name, or a value of type
 *   NEXA_PARAMETER_NOT_SET (a name not stored, or a stored type the server
 *   does not handle); the value fields an answer does not use are zero.
 * - get types: the stored type of each name, or NEXA_PARAMETER_NOT_SET.
 * - list: every stored name in store order; the request is not read.
 * - describe: the stored descriptor of each name, or the name with type 0,
 *   empty texts, not read-only and no ranges.
 * - set: one result per request parameter (see parameters.h). */
void nexa_parameter_server_get_service_callback(
  const void * request, void * response, void * server);
void nexa_parameter_server_get_types_service_callback(
  const void * request, void * response, void * server);
void nexa_parameter_server_list_service_callback(
  const void * request, void * response, void * server);
void nexa_parameter_server_describe_service_callback(
  const void * request, void * response, void * server);
void nexa_parameter_server_set_service_callback(
  const void * request, void * response, void * server);

#ifdef __cplusplus
}
#endif

#endif /* NEXA_PARAMETER__SERVER_H_ */
