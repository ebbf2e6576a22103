#ifndef TELA__TELA_H_
#define TELA__TELA_H_

/* The entry points of a middleware implementation: what the client library
 * calls and what an application may call for the agent. The records they
 * take are those of the other tela headers; this header adds only the few
 * records that exist for these calls alone.
 *
 * Every entry point reports by its tela_ret_t (or a null handle for a failed
 * creation) and never sets the error state. An operation that an
 * implementation does not offer returns TELA_RET_UNSUPPORTED. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "corva/allocator.h"
#include "corva/string_array.h"
#include "corva/uint8_array.h"
#include "tela/init_options.h"
#include "tela/message_sequence.h"
#include "tela/names_and_types.h"
#include "tela/network_flow_endpoint_array.h"
#include "tela/qos_profile.h"
#include "tela/ret_types.h"
#include "tela/subscription_content_filter_options.h"
#include "tela/time.h"
#include "tela/topic_endpoint_info_array.h"
#include "tela/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Type-support handles of the interface type runtime (zalidl_runtime/
 * type_support.h); the middleware interface only passes them through. */
typedef struct zalidl_message_type_support_s zalidl_message_type_support_t;
typedef struct zalidl_service_type_support_s zalidl_service_type_support_t;
typedef struct zalidl_sequence_bound_s zalidl_sequence_bound_t;
/* The CDR buffer of marl/buffer.h. */
typedef struct marl_buffer_t marl_buffer_t;

/* A serialized message: bytes, their length and capacity, and the allocator
 * that owns them. */
typedef corva_uint8_array_t tela_serialized_message_t;

/* Storage that an implementation may prepare for publishing or taking one
 * type; null means none. */
typedef struct tela_publisher_allocation_s
{
  const char * implementation_identifier;
  void * data;
} tela_publisher_allocation_t;

typedef struct tela_subscription_allocation_s
{
  const char * implementation_identifier;
  void * data;
} tela_subscription_allocation_t;

/* Called when new data or events arrive, with the user data given when it was
 * set and the number of arrivals. */
typedef void (*tela_event_callback_t)(const void * user_data, size_t number_of_events);

/* A publisher's continuous-serialization callbacks: the first may enlarge the
 * payload length before room is reserved; the second may write further bytes
 * into that room after the message. */
typedef void (*tela_pixo_continous_serialization_size_t)(uint32_t * topic_length);
typedef void (*tela_pixo_continous_serialization_t)(marl_buffer_t * buffer);

/* ---- Identity ---------------------------------------------------------------- */

/* The implementation's identifier text, the same for the whole process. */
const char * tela_get_implementation_identifier(void);

/* ---- Init options, init and shutdown ------------------------------------------ */

/* TELA_RET_INVALID_ARGUMENT for null options, an invalid allocator, or options
 * already initialised; TELA_RET_ERROR when no implementation record is free. */
tela_ret_t tela_init_options_init(tela_init_options_t * init_options, corva_allocator_t allocator);
/* The destination must be zero-initialised. The enclave is copied with the
 * source's allocator. TELA_RET_INVALID_ARGUMENT for a null argument, a
 * destination that is not zero or a source allocator that is not valid;
 * TELA_RET_INCORRECT_TELA_IMPLEMENTATION for options of another
 * implementation; TELA_RET_BAD_ALLOC when the enclave cannot be copied;
 * TELA_RET_ERROR when no implementation record is free. On failure the
 * destination is the zero init options. */
tela_ret_t tela_init_options_copy(const tela_init_options_t * src, tela_init_options_t * dst);
/* Gives back the implementation's record and the enclave; the options become
 * the zero init options. TELA_RET_INVALID_ARGUMENT for null options or an
 * invalid allocator; TELA_RET_INCORRECT_TELA_IMPLEMENTATION for options of
 * another implementation; TELA_RET_ERROR for options without a record in use. */
tela_ret_t tela_init_options_fini(tela_init_options_t * init_options);

/* The agent's address and port from the command line: argv[1] and argv[2],
 * each cut to its field. TELA_RET_INVALID_ARGUMENT for fewer than 3 arguments,
 * a null text, or options without a record. */
tela_ret_t tela_pixo_init_options(
  int argc, const char * const argv[], tela_init_options_t * init_options);
/* The agent's IPv4 address or host name and its UDP port, 1 to 65535 in
 * decimal digits. A text of at most 15 characters is kept as it is (each start
 * resolves it); a longer host name is resolved here and its IPv4 address kept.
 * TELA_RET_INVALID_ARGUMENT, with the options as they were, for a null
 * argument, options without a record, a port that is not a number from 1 to
 * 65535, or a long host name that does not resolve (the implementation's
 * failure report then says so). */
tela_ret_t tela_pixo_options_set_udp_address(
  const char * ip, const char * port, tela_init_options_t * init_options);
/* TELA_RET_INVALID_ARGUMENT for null options or options without a record. */
tela_ret_t tela_pixo_options_set_client_key(uint32_t client_key, tela_init_options_t * init_options);
/* TELA_RET_INVALID_ARGUMENT always: this build has no serial transport. */
tela_ret_t tela_pixo_options_set_serial_device(
  const char * dev, tela_init_options_t * init_options);

/* Connects the context to the agent named in the options. */
tela_ret_t tela_init(const tela_init_options_t * options, tela_context_t * context);
/* Destroys the context's nodes, ends the session and releases every buffered
 * sample; the context becomes the zero context when every node went. */
tela_ret_t tela_shutdown(tela_context_t * context);
/* For a context that was never shut down: destroys its nodes and ends the
 * session without further checks. */
tela_ret_t tela_context_fini(tela_context_t * context);

/* ---- Nodes ---------------------------------------------------------------------- */

tela_node_t * tela_create_node(
  tela_context_t * context, const char * name, const char * namespace_);
/* Destroys the node's publishers, subscriptions, services and clients first. */
tela_ret_t tela_destroy_node(tela_node_t * node);
const tela_guard_condition_t * tela_node_get_graph_guard_condition(const tela_node_t * node);
tela_ret_t tela_node_assert_liveliness(const tela_node_t * node);

/* ---- Publishers ----------------------------------------------------------------- */

tela_publisher_t * tela_create_publisher(
  const tela_node_t * node, const zalidl_message_type_support_t * type_support,
  const char * topic_name, const tela_qos_profile_t * qos_profile,
  const tela_publisher_options_t * publisher_options);
tela_ret_t tela_destroy_publisher(tela_node_t * node, tela_publisher_t * publisher);
tela_ret_t tela_publisher_get_actual_qos(
  const tela_publisher_t * publisher, tela_qos_profile_t * qos);
tela_ret_t tela_publisher_count_matched_subscriptions(
  const tela_publisher_t * publisher, size_t * subscription_count);
tela_ret_t tela_publisher_assert_liveliness(const tela_publisher_t * publisher);
tela_ret_t tela_publisher_wait_for_all_acked(
  const tela_publisher_t * publisher, tela_time_t wait_timeout);
tela_ret_t tela_publisher_get_network_flow_endpoints(
  const tela_publisher_t * publisher, corva_allocator_t * allocator,
  tela_network_flow_endpoint_array_t * network_flow_endpoint_array);
tela_ret_t tela_get_gid_for_publisher(const tela_publisher_t * publisher, tela_gid_t * gid);
tela_ret_t tela_compare_gids_equal(const tela_gid_t * gid1, const tela_gid_t * gid2, bool * result);

tela_ret_t tela_init_publisher_allocation(
  const zalidl_message_type_support_t * type_support,
  const zalidl_sequence_bound_t * message_bounds, tela_publisher_allocation_t * allocation);
tela_ret_t tela_fini_publisher_allocation(tela_publisher_allocation_t * allocation);
tela_ret_t tela_borrow_loaned_message(
  const tela_publisher_t * publisher, const zalidl_message_type_support_t * type_support,
  void ** ros_message);
tela_ret_t tela_return_loaned_message_from_publisher(
  const tela_publisher_t * publisher, void * loaned_message);

tela_ret_t tela_publish(
  const tela_publisher_t * publisher, const void * ros_message,
  tela_publisher_allocation_t * allocation);
tela_ret_t tela_publish_serialized_message(
  const tela_publisher_t * publisher, const tela_serialized_message_t * serialized_message,
  tela_publisher_allocation_t * allocation);
tela_ret_t tela_publish_loaned_message(
  const tela_publisher_t * publisher, void * ros_message,
  tela_publisher_allocation_t * allocation);

/* Null callbacks clear them. */
void tela_pixo_set_continous_serialization_callbacks(
  tela_publisher_t * publisher, tela_pixo_continous_serialization_size_t size_cb,
  tela_pixo_continous_serialization_t serialization_cb);

/* ---- Subscriptions -------------------------------------------------------------- */

tela_subscription_t * tela_create_subscription(
  const tela_node_t * node, const zalidl_message_type_support_t * type_support,
  const char * topic_name, const tela_qos_profile_t * qos_policies,
  const tela_subscription_options_t * subscription_options);
tela_ret_t tela_destroy_subscription(tela_node_t * node, tela_subscription_t * subscription);
tela_ret_t tela_subscription_get_actual_qos(
  const tela_subscription_t * subscription, tela_qos_profile_t * qos);
tela_ret_t tela_subscription_count_matched_publishers(
  const tela_subscription_t * subscription, size_t * publisher_count);
tela_ret_t tela_subscription_get_network_flow_endpoints(
  const tela_subscription_t * subscription, corva_allocator_t * allocator,
  tela_network_flow_endpoint_array_t * network_flow_endpoint_array);
tela_ret_t tela_subscription_set_content_filter(
  tela_subscription_t * subscription, const tela_subscription_content_filter_options_t * options);
tela_ret_t tela_subscription_get_content_filter(
  const tela_subscription_t * subscription, corva_allocator_t * allocator,
  tela_subscription_content_filter_options_t * options);
tela_ret_t tela_subscription_set_on_new_message_callback(
  tela_subscription_t * subscription, tela_event_callback_t callback, const void * user_data);

tela_ret_t tela_init_subscription_allocation(
  const zalidl_message_type_support_t * type_support,
  const zalidl_sequence_bound_t * message_bounds, tela_subscription_allocation_t * allocation);
tela_ret_t tela_fini_subscription_allocation(tela_subscription_allocation_t * allocation);

/* `taken` may be null. */
tela_ret_t tela_take(
  const tela_subscription_t * subscription, void * ros_message, bool * taken,
  tela_subscription_allocation_t * allocation);
tela_ret_t tela_take_with_info(
  const tela_subscription_t * subscription, void * ros_message, bool * taken,
  tela_message_info_t * message_info, tela_subscription_allocation_t * allocation);
tela_ret_t tela_take_sequence(
  const tela_subscription_t * subscription, size_t count, tela_message_sequence_t * message_sequence,
  tela_message_info_sequence_t * message_info_sequence, size_t * taken,
  tela_subscription_allocation_t * allocation);
tela_ret_t tela_take_serialized_message(
  const tela_subscription_t * subscription, tela_serialized_message_t * serialized_message,
  bool * taken, tela_subscription_allocation_t * allocation);
tela_ret_t tela_take_serialized_message_with_info(
  const tela_subscription_t * subscription, tela_serialized_message_t * serialized_message,
  bool * taken, tela_message_info_t * message_info, tela_subscription_allocation_t * allocation);
tela_ret_t tela_take_loaned_message(
  const tela_subscription_t * subscription, void ** loaned_message, bool * taken,
  tela_subscription_allocation_t * allocation);
tela_ret_t tela_take_loaned_message_with_info(
  const tela_subscription_t * subscription, void ** loaned_message, bool * taken,
  tela_message_info_t * message_info, tela_subscription_allocation_t * allocation);
tela_ret_t tela_return_loaned_message_from_subscription(
  const tela_subscription_t * subscription, void * loaned_message);

/* ---- Services and clients ------------------------------------------------------- */

tela_service_t * tela_create_service(
  const tela_node_t * node, const zalidl_service_type_support_t * type_support,
  const char * service_name, const tela_qos_profile_t * qos_policies);
tela_ret_t tela_destroy_service(tela_node_t * node, tela_service_t * service);
tela_ret_t tela_service_response_publisher_get_actual_qos(
  const tela_service_t * service, tela_qos_profile_t * qos);
tela_ret_t tela_service_request_subscription_get_actual_qos(
  const tela_service_t * service, tela_qos_profile_t * qos);
tela_ret_t tela_service_set_on_new_request_callback(
  tela_service_t * service, tela_event_callback_t callback, const void * user_data);

tela_client_t * tela_create_client(
  const tela_node_t * node, const zalidl_service_type_support_t * type_support,
  const char * service_name, const tela_qos_profile_t * qos_policies);
tela_ret_t tela_destroy_client(tela_node_t * node, tela_client_t * client);
tela_ret_t tela_client_request_publisher_get_actual_qos(
  const tela_client_t * client, tela_qos_profile_t * qos);
tela_ret_t tela_client_response_subscription_get_actual_qos(
  const tela_client_t * client, tela_qos_profile_t * qos);
tela_ret_t tela_client_set_on_new_response_callback(
  tela_client_t * client, tela_event_callback_t callback, const void * user_data);

/* The request's sequence number goes to `sequence_id`. */
tela_ret_t tela_send_request(
  const tela_client_t * client, const void * ros_request, int64_t * sequence_id);
tela_ret_t tela_take_request(
  const tela_service_t * service, tela_service_info_t * request_header, void * ros_request,
  bool * taken);
tela_ret_t tela_send_response(
  const tela_service_t * service, tela_request_id_t * request_header, void * ros_response);
tela_ret_t tela_take_response(
  const tela_client_t * client, tela_service_info_t * request_header, void * ros_response,
  bool * taken);

/* ---- Serialization without an entity -------------------------------------------- */

tela_ret_t tela_serialize(
  const void * ros_message, const zalidl_message_type_support_t * type_support,
  tela_serialized_message_t * serialized_message);
tela_ret_t tela_deserialize(
  const tela_serialized_message_t * serialized_message,
  const zalidl_message_type_support_t * type_support, void * ros_message);
tela_ret_t tela_get_serialized_message_size(
  const zalidl_message_type_support_t * type_support,
  const zalidl_sequence_bound_t * message_bounds, size_t * size);

/* ---- Guard conditions, wait sets and wait ----------------------------------------- */

tela_guard_condition_t * tela_create_guard_condition(tela_context_t * context);
tela_ret_t tela_destroy_guard_condition(tela_guard_condition_t * guard_condition);
tela_ret_t tela_trigger_guard_condition(const tela_guard_condition_t * guard_condition);

tela_wait_set_t * tela_create_wait_set(tela_context_t * context, size_t max_conditions);
tela_ret_t tela_destroy_wait_set(tela_wait_set_t * wait_set);

/* Every array may be null. On return each entry that is not ready is null.
 * A null time-out or the infinite duration waits without limit. TELA_RET_OK
 * when something is ready, TELA_RET_TIMEOUT when nothing is; TELA_RET_OK at
 * once, without waiting, when the subscription, guard condition, service and
 * client arrays are all null. */
tela_ret_t tela_wait(
  tela_subscriptions_t * subscriptions, tela_guard_conditions_t * guard_conditions,
  tela_services_t * services, tela_clients_t * clients, tela_events_t * events,
  tela_wait_set_t * wait_set, const tela_time_t * wait_timeout);

/* ---- QoS events ------------------------------------------------------------------ */

tela_ret_t tela_publisher_event_init(
  tela_event_t * tela_event, const tela_publisher_t * publisher, tela_event_type_t event_type);
tela_ret_t tela_subscription_event_init(
  tela_event_t * tela_event, const tela_subscription_t * subscription,
  tela_event_type_t event_type);
tela_ret_t tela_take_event(const tela_event_t * event_handle, void * event_info, bool * taken);
tela_ret_t tela_event_set_callback(
  tela_event_t * event, tela_event_callback_t callback, const void * user_data);

/* ---- Graph queries ----------------------------------------------------------------
 * Every output record must arrive in its zero value; it is filled with the
 * allocator given (where one is given) and left usable by its fini. */

tela_ret_t tela_get_node_names(
  const tela_node_t * node, corva_string_array_t * node_names,
  corva_string_array_t * node_namespaces);
tela_ret_t tela_get_node_names_with_enclaves(
  const tela_node_t * node, corva_string_array_t * node_names,
  corva_string_array_t * node_namespaces, corva_string_array_t * enclaves);
tela_ret_t tela_get_topic_names_and_types(
  const tela_node_t * node, corva_allocator_t * allocator, bool no_demangle,
  tela_names_and_types_t * topic_names_and_types);
tela_ret_t tela_get_service_names_and_types(
  const tela_node_t * node, corva_allocator_t * allocator,
  tela_names_and_types_t * service_names_and_types);
tela_ret_t tela_get_publisher_names_and_types_by_node(
  const tela_node_t * node, corva_allocator_t * allocator, const char * node_name,
  const char * node_namespace, bool no_demangle, tela_names_and_types_t * topic_names_and_types);
tela_ret_t tela_get_subscriber_names_and_types_by_node(
  const tela_node_t * node, corva_allocator_t * allocator, const char * node_name,
  const char * node_namespace, bool no_demangle, tela_names_and_types_t * topic_names_and_types);
tela_ret_t tela_get_service_names_and_types_by_node(
  const tela_node_t * node, corva_allocator_t * allocator, const char * node_name,
  const char * node_namespace, tela_names_and_types_t * service_names_and_types);
tela_ret_t tela_get_client_names_and_types_by_node(
  const tela_node_t * node, corva_allocator_t * allocator, const char * node_name,
  const char * node_namespace, tela_names_and_types_t * service_names_and_types);
tela_ret_t tela_count_publishers(const tela_node_t * node, const char * topic_name, size_t * count);
tela_ret_t tela_count_subscribers(const tela_node_t * node, const char * topic_name, size_t * count);
tela_ret_t tela_get_publishers_info_by_topic(
  const tela_node_t * node, corva_allocator_t * allocator, const char * topic_name, bool no_mangle,
  tela_topic_endpoint_info_array_t * publishers_info);
tela_ret_t tela_get_subscriptions_info_by_topic(
  const tela_node_t * node, corva_allocator_t * allocator, const char * topic_name, bool no_mangle,
  tela_topic_endpoint_info_array_t * subscriptions_info);
tela_ret_t tela_service_server_is_available(
  const tela_node_t * node, const tela_client_t * client, bool * is_available);

/* ---- The agent ------------------------------------------------------------------------ */

/* TELA_RET_OK when an agent was found and stored in the options,
 * TELA_RET_TIMEOUT when none answered (the address and port are then empty),
 * TELA_RET_INVALID_ARGUMENT for null options or options without a record. */
tela_ret_t tela_pixo_discover_agent(tela_init_options_t * init_options);
/* TELA_RET_OK when the agent answered within `attempts` pings of `timeout_ms`
 * each, TELA_RET_ERROR when it did not. The options form pings the agent the
 * options name; TELA_RET_INVALID_ARGUMENT for null options or options without
 * a record. */
tela_ret_t tela_pixo_ping_agent(int timeout_ms, uint8_t attempts);
tela_ret_t tela_pixo_ping_agent_options(
  int timeout_ms, uint8_t attempts, tela_init_options_t * init_options);

/* Time-outs in milliseconds. For the context, a time-out of 0 or less moves
 * entity creation (destruction) to the best-effort stream, unconfirmed. */
tela_ret_t tela_pixo_set_publisher_session_timeout(tela_publisher_t * publisher, int32_t timeout_ms);
tela_ret_t tela_pixo_set_service_session_timeout(tela_service_t * service, int32_t timeout_ms);
tela_ret_t tela_pixo_set_client_session_timeout(tela_client_t * client, int32_t timeout_ms);
tela_ret_t tela_pixo_set_context_entity_creation_session_timeout(
  tela_context_t * context, int32_t timeout_ms);
tela_ret_t tela_pixo_set_context_entity_destroy_session_timeout(
  tela_context_t * context, int32_t timeout_ms);

/* The agent's clock: the local real-time clock corrected by the last time
 * synchronisation of the session in use (0 when no session is in use). */
bool tela_pixo_epoch_synchronized(void);
int64_t tela_pixo_epoch_millis(void);
int64_t tela_pixo_epoch_nanos(void);
tela_ret_t tela_pixo_sync_session(int32_t timeout_ms);

#ifdef __cplusplus
}
#endif

#endif /* TELA__TELA_H_ */
