#ifndef NEXA_PARAMETER__PARAMETERS_H_
#define NEXA_PARAMETER__PARAMETERS_H_

/* The application's side of the parameter server: declaring, changing,
 * reading and deleting parameters, their descriptions, read-only flags and
 * ranges, and the on-change callback's guard. Names and texts are
 * NUL-terminated; names are compared exactly and hold at most
 * NEXA_PARAMETER_NAME_MAX_LENGTH characters.
 *
 * Every function answers NEX_RET_INVALID_ARGUMENT for a null server, name,
 * text or output before anything else. Functions marked "guarded" answer
 * NEXA_RET_PARAMETER_IN_CALLBACK, doing nothing, while the on-change callback
 * runs. A refusal (of the callback, a type or the guard) leaves the store as
 * it was and publishes nothing.
 *
 * With notify_changes every addition, stored change and deletion publishes
 * one event on "/parameter_events": its stamp is the real-time clock's time
 * at sending, its node the server's node name, and exactly one of its three
 * parameter sequences holds the parameter concerned. */

#include <stdbool.h>
#include <stdint.h>

#include "nex/types.h"
#include "nex_interfaces/msg/parameter.h"
#include "nexa_parameter/server.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Adds a parameter of `type` (stored unchecked) with zero value. Guarded.
 * NEX_RET_OK, or with notify_changes nex_publish's failing code, else
 * NEX_RET_ERROR when the clock could not stamp the event; NEX_RET_ERROR when
 * the store is full, the name is stored or too long. A parameter whose event
 * could not be sent (or stamped) is added all the same, and NEX_RET_ERROR
 * then looks like a refusal: nexa_parameter_search tells the two apart. */
nex_ret_t nexa_add_parameter(nexa_parameter_server_t * server, const char * name, uint8_t type);

/* Adds a copy of `parameter` (name and bool, integer or double value). Not
 * guarded. Results as nexa_add_parameter; NEX_RET_ERROR also for a null or
 * too long name or a value type the server does not handle. */
nex_ret_t nexa_add_parameter_undeclared(
  nexa_parameter_server_t * server, const nex_interfaces__msg__Parameter * parameter);

/* Deletes the parameter; the later ones move down one place. Guarded; the
 * on-change callback is not run. With notify_changes the event, carrying the
 * parameter as it was, goes out first. NEX_RET_OK; NEX_RET_ERROR when the
 * name is not stored, or (nothing changed) when a later parameter cannot move
 * down because the server's memory could only partly be had. */
nex_ret_t nexa_delete_parameter(nexa_parameter_server_t * server, const char * name);

/* Changes a stored value after the on-change callback accepted it; the
 * read-only flag and the ranges are not consulted. Guarded. NEX_RET_OK (also
 * when the event could not be published); NEX_RET_ERROR when the name is not
 * stored; NEXA_RET_PARAMETER_TYPE_MISMATCH when the stored type is not the
 * function's; NEXA_RET_PARAMETER_REJECTED when the callback refused. */
nex_ret_t nexa_parameter_set_bool(nexa_parameter_server_t * server, const char * name, bool value);
nex_ret_t nexa_parameter_set_int(nexa_parameter_server_t * server, const char * name, int64_t value);
nex_ret_t nexa_parameter_set_double(
  nexa_parameter_server_t * server, const char * name, double value);

/* Writes the stored value. NEX_RET_OK; NEX_RET_ERROR when the name is not
 * stored; NEX_RET_INVALID_ARGUMENT also when the stored type is not the
 * function's. */
nex_ret_t nexa_parameter_get_bool(
  nexa_parameter_server_t * server, const char * name, bool * output);
nex_ret_t nexa_parameter_get_int(
  nexa_parameter_server_t * server, const char * name, int64_t * output);
nex_ret_t nexa_parameter_get_double(
  nexa_parameter_server_t * server, const char * name, double * output);

/* Writes the description, then the constraints text, into the descriptor
 * (a description written before a failing constraints text stays). Not
 * guarded. NEX_RET_OK; NEXA_RET_PARAMETER_LOW_MEMORY in low-memory mode;
 * NEX_RET_ERROR when the name is not stored or a text is longer than 49
 * characters. */
nex_ret_t nexa_add_parameter_description(
  nexa_parameter_server_t * server, const char * name, const char * description,
  const char * constraints);

/* Sets the descriptor's read-only flag, which only the set service obeys.
 * Guarded. NEX_RET_OK; NEX_RET_ERROR when the name is not stored. */
nex_ret_t nexa_set_parameter_read_only(
  nexa_parameter_server_t * server, const char * name, bool read_only);

/* Stores (or replaces) the one range of a double or integer parameter, which
 * the describe service reports and nothing enforces. Guarded. NEX_RET_OK;
 * NEX_RET_ERROR when the name is not stored or its type is not double
 * (integer). */
nex_ret_t nexa_add_parameter_constraint_double(
  nexa_parameter_server_t * server, const char * name, double range_start, double range_end,
  double step);
nex_ret_t nexa_add_parameter_constraint_integer(
  nexa_parameter_server_t * server, const char * name, int64_t range_start, int64_t range_end,
  uint64_t step);

/* Restamps and publishes the event with whatever it holds, whether or not
 * the server notifies changes. NEX_RET_OK; nex_publish's failing code
 * (NEX_RET_PUBLISHER_INVALID without an event publisher); else NEX_RET_ERROR
 * when the clock could not be read (the stamp is 0, the event went out);
 * NEX_RET_INVALID_ARGUMENT for null. */
nex_ret_t nexa_parameter_service_publish_event(nexa_parameter_server_t * server);

/* Runs the on-change callback with `old_parameter` and `new_parameter` (each
 * may be null) under the guard. NEX_RET_OK without a callback or when it
 * accepted; NEXA_RET_PARAMETER_REJECTED when it refused;
 * NEX_RET_INVALID_ARGUMENT for a null server. */
nex_ret_t nexa_parameter_execute_callback(
  nexa_parameter_server_t * server, const nex_interfaces__msg__Parameter * old_parameter,
  const nex_interfaces__msg__Parameter * new_parameter);

/* The set service answers each request parameter with one result, in
 * order, each handled on its own (a name given twice is handled twice):
 *   stored and read-only                      false "Read only parameter"
 *   stored, type 1-3, changed                 true  ""
 *   stored, type 1-3, stored type differs     false "Type mismatch"
 *   stored, change or deletion refused by the
 *     callback or the in-callback guard       false "Rejected by server"
 *   stored, type 0: deleted                   true  ""
 *   stored, type 4 or above                   false "Type not supported"
 *   stored, the change failed otherwise (a
 *     deletion the store cannot make)         false "Set parameter error"
 *   not stored, undeclared not allowed or
 *     type 0                                  false "Parameter not found"
 *   not stored, store full                    false "Parameter server is full"
 *   not stored, refused by the callback (or
 *     the guard)                              false "New parameter rejected"
 *   not stored, added (also when its event
 *     could not be sent)                      true  "New parameter added"
 *   not stored, not addable (type 4 or above,
 *     a name too long or empty on receipt)    false "Add parameter failed"
 * (nexa_parameter_server_set_service_callback, declared in server.h.) */

#ifdef __cplusplus
}
#endif

#endif /* NEXA_PARAMETER__PARAMETERS_H_ */
