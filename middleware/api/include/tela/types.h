#ifndef TELA__TYPES_H_
#define TELA__TYPES_H_

/* The plain records that the client library and a middleware implementation
 * share: identifiers, entity handles, their options, the context and the
 * arrays handed to a wait. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "tela/init_options.h"
#include "tela/qos_profile.h"
#include "tela/ret_types.h"
#include "tela/time.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TELA_GID_STORAGE_SIZE 24u
#define TELA_REQUEST_ID_WRITER_GUID_SIZE 16u

/* A global identifier of an entity. */
typedef struct tela_gid_s
{
  const char * implementation_identifier;
  uint8_t data[TELA_GID_STORAGE_SIZE];
} tela_gid_t;

/* A request's writer identifier and sequence number. */
typedef struct tela_request_id_s
{
  int8_t writer_guid[TELA_REQUEST_ID_WRITER_GUID_SIZE];
  int64_t sequence_number;
} tela_request_id_t;

/* What a service take reports about a request or a reply. */
typedef struct tela_service_info_s
{
  tela_time_point_value_t source_timestamp;
  tela_time_point_value_t received_timestamp;
  tela_request_id_t request_id;
} tela_service_info_t;

/* What a take may report about a sample. The middleware implementation of this
 * system neither fills nor reads it. */
typedef struct tela_message_info_s
{
  tela_time_point_value_t source_timestamp;
  tela_time_point_value_t received_timestamp;
  uint64_t publication_sequence_number;
  uint64_t reception_sequence_number;
  tela_gid_t publisher_gid;
  bool from_intra_process;
} tela_message_info_t;

/* Every byte zero. */
tela_message_info_t tela_get_zero_initialized_message_info(void);

/* The implementation's context record; the middleware implementation defines
 * struct tela_context_impl_s. */
typedef struct tela_context_impl_s tela_context_impl_t;

/* The middleware context that init fills. */
typedef struct tela_context_s
{
  uint64_t instance_id;
  /* Non-null once the middleware context was initialised. */
  const char * implementation_identifier;
  tela_init_options_t options;
  size_t actual_domain_id;
  /* Null when not initialised. */
  tela_context_impl_t * impl;
} tela_context_t;

/* Instance id 0, identifier null, the zero init options, domain id 0, impl
 * null. */
tela_context_t tela_get_zero_initialized_context(void);

/* Whether an entity asks the middleware for network flow endpoints of its own;
 * 0: not required. */
typedef int32_t tela_unique_network_flow_endpoints_requirement_t;
enum
{
  TELA_UNIQUE_NETWORK_FLOW_ENDPOINTS_NOT_REQUIRED = 0
};

typedef struct tela_publisher_options_s
{
  void * payload;
  tela_unique_network_flow_endpoints_requirement_t require_unique_network_flow_endpoints;
} tela_publisher_options_t;

/* Defined in tela/subscription_content_filter_options.h. */
typedef struct tela_subscription_content_filter_options_s
  tela_subscription_content_filter_options_t;

typedef struct tela_subscription_options_s
{
  void * implementation_payload;
  bool ignore_local_publications;
  tela_unique_network_flow_endpoints_requirement_t require_unique_network_flow_endpoints;
  tela_subscription_content_filter_options_t * content_filter_options;
} tela_subscription_options_t;

/* Null payload, not required. */
tela_publisher_options_t tela_get_default_publisher_options(void);
/* Null payload, local publications received, not required, no content filter. */
tela_subscription_options_t tela_get_default_subscription_options(void);

/* Entity handles. Each begins with the identifier of the implementation that
 * made it and `data`, the implementation's record behind the handle. */

typedef struct tela_node_s
{
  const char * implementation_identifier;
  void * data;
  const char * name;
  const char * namespace_;
  tela_context_t * context;
} tela_node_t;

typedef struct tela_publisher_s
{
  const char * implementation_identifier;
  void * data;
  const char * topic_name;
  tela_publisher_options_t options;
  bool can_loan_messages;
} tela_publisher_t;

typedef struct tela_subscription_s
{
  const char * implementation_identifier;
  void * data;
  const char * topic_name;
  tela_subscription_options_t options;
  bool can_loan_messages;
} tela_subscription_t;

typedef struct tela_service_s
{
  const char * implementation_identifier;
  void * data;
  const char * service_name;
} tela_service_t;

typedef struct tela_client_s
{
  const char * implementation_identifier;
  void * data;
  const char * service_name;
} tela_client_t;

typedef struct tela_guard_condition_s
{
  const char * implementation_identifier;
  void * data;
  tela_context_t * context;
} tela_guard_condition_t;

/* The arrays handed to a wait: a count and that many pointers to the
 * implementation's entity records (the `data` of each handle). On return an
 * entry that is not ready has been set to null. */

typedef struct tela_subscriptions_s
{
  size_t subscriber_count;
  void ** subscribers;
} tela_subscriptions_t;

typedef struct tela_services_s
{
  size_t service_count;
  void ** services;
} tela_services_t;

typedef struct tela_clients_s
{
  size_t client_count;
  void ** clients;
} tela_clients_t;

typedef struct tela_guard_conditions_s
{
  size_t guard_condition_count;
  void ** guard_conditions;
} tela_guard_conditions_t;

typedef struct tela_events_s
{
  size_t event_count;
  void ** events;
} tela_events_t;

typedef struct tela_wait_set_s
{
  const char * implementation_identifier;
  tela_guard_conditions_t * guard_conditions;
  void * data;
} tela_wait_set_t;

/* Kinds of QoS events; their meaning is the middleware's. */
typedef int32_t tela_event_type_t;
enum
{
  TELA_EVENT_LIVELINESS_CHANGED = 0,
  TELA_EVENT_REQUESTED_DEADLINE_MISSED = 1,
  TELA_EVENT_REQUESTED_QOS_INCOMPATIBLE = 2,
  TELA_EVENT_MESSAGE_LOST = 3,
  TELA_EVENT_LIVELINESS_LOST = 4,
  TELA_EVENT_OFFERED_DEADLINE_MISSED = 5,
  TELA_EVENT_OFFERED_QOS_INCOMPATIBLE = 6,
  /* The type of the zero value. */
  TELA_EVENT_INVALID = 7
};

typedef struct tela_event_s
{
  const char * implementation_identifier;
  void * data;
  tela_event_type_t event_type;
} tela_event_t;

/* Identifier and data null, type TELA_EVENT_INVALID. */
tela_event_t tela_get_zero_initialized_event(void);

/* Resets the event to the zero value. TELA_RET_INVALID_ARGUMENT for a null
 * event. */
tela_ret_t tela_event_fini(tela_event_t * event);

#ifdef __cplusplus
}
#endif

#endif /* TELA__TYPES_H_ */
