#ifndef TELA_DAXWIRE__TYPES_H_
#define TELA_DAXWIRE__TYPES_H_

/* The records of the middleware implementation. Every record comes from a
 * fixed pool (tela_daxwire/memory.h) and begins with its pool item header
 * `mem`; a handle given to the caller lives inside its record, and the
 * handle's `data` points back to the record. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "daxwire_client/link.h"
#include "daxwire_client/session.h"
#include "daxwire_client/udp_transport.h"
#include "daxwire_client/xrce_protocol.h"
#include "daxwire_client/xrce_records.h"
#include "tela/tela.h"
#include "tela_daxwire/config.h"
#include "zalidl_typesupport_daxwire_c/message_type_support.h"
#include "zalidl_typesupport_daxwire_c/service_type_support.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Settings that cannot work: refused when the library is built. */
#if TELA_DAXCE_MAX_SESSIONS < 1
#error "TELA_DAXCE_MAX_SESSIONS must be at least 1"
#endif
#if TELA_DAXCE_MAX_INIT_OPTIONS < 1
#error "TELA_DAXCE_MAX_INIT_OPTIONS must be at least 1"
#endif
#if TELA_DAXCE_MAX_TOPICS < TELA_DAXCE_MAX_PUBLISHERS + TELA_DAXCE_MAX_SUBSCRIPTIONS
#error "TELA_DAXCE_MAX_TOPICS must hold one topic per publisher and one per subscription"
#endif
#if TELA_DAXCE_MAX_HISTORY < 1 || (TELA_DAXCE_MAX_HISTORY & (TELA_DAXCE_MAX_HISTORY - 1)) != 0
#error "TELA_DAXCE_MAX_HISTORY must be a power of two"
#endif
#if TELA_DAXCE_INPUT_HISTORY < 1 || (TELA_DAXCE_INPUT_HISTORY & (TELA_DAXCE_INPUT_HISTORY - 1)) != 0
#error "TELA_DAXCE_INPUT_HISTORY must be a power of two"
#endif
#if TELA_DAXCE_MTU < 64 || TELA_DAXCE_MTU > DAX_TRANSPORT_MTU
#error "TELA_DAXCE_MTU must lie between 64 and the transport's MTU"
#endif
#if TELA_DAXCE_SAMPLE_BUFFER_SIZE < 1 || TELA_DAXCE_SAMPLE_BUFFER_SIZE > 65535
#error "TELA_DAXCE_SAMPLE_BUFFER_SIZE must lie between 1 and the 16-bit payload length"
#endif
#if TELA_DAXCE_ENTITY_CREATION_TIMEOUT < 0 || TELA_DAXCE_ENTITY_DESTROY_TIMEOUT < 0 || \
  TELA_DAXCE_PUBLISH_TIMEOUT < 0 || TELA_DAXCE_UNTAKEN_LIMIT < 0
#error "time-outs are not negative"
#endif

/* Memory of the reliable output and input streams, and of the best-effort
 * output stream. */
#define TELA_DAXCE_RELIABLE_STREAM_BUFFER_SIZE (TELA_DAXCE_MTU * TELA_DAXCE_MAX_HISTORY)
#define TELA_DAXCE_RELIABLE_INPUT_STREAM_BUFFER_SIZE (TELA_DAXCE_MTU * TELA_DAXCE_INPUT_HISTORY)
#define TELA_DAXCE_BEST_EFFORT_STREAM_BUFFER_SIZE (TELA_DAXCE_MTU)

/* Name buffers of nodes and entities: 59 characters and the terminator. */
#define TELA_DAXCE_NAME_BUFFER_SIZE 60u
/* Sizes of the agent's address and port texts with their terminators. */
#define TELA_DAXCE_AGENT_ADDRESS_SIZE 16u
#define TELA_DAXCE_AGENT_PORT_SIZE 6u

/* Owners of a buffered payload (the sample buffer's entity_type). */
#define TELA_DAXCE_ENTITY_SERVICE 3
#define TELA_DAXCE_ENTITY_CLIENT 4
#define TELA_DAXCE_ENTITY_SUBSCRIPTION 5

/* ---- Pools ----------------------------------------------------------------- */

/* The first member of every pooled record. */
typedef struct tela_daxce_mempool_item_s
{
  struct tela_daxce_mempool_item_s * prev;
  struct tela_daxce_mempool_item_s * next;
  /* The record that holds this header. */
  void * data;
  bool dynamic;
} tela_daxce_mempool_item_t;

/* One pool per kind of record: a list of records in use and a free list, each
 * with the most recently moved record at its head. */
typedef struct tela_daxce_mempool_s
{
  tela_daxce_mempool_item_t * allocated;
  tela_daxce_mempool_item_t * free;
  size_t element_size;
  bool initialized;
  bool dynamic_allowed;
} tela_daxce_mempool_t;

/* ---- Init options and context -------------------------------------------- */

/* The implementation's part of the init options. */
struct tela_init_options_impl_s
{
  tela_daxce_mempool_item_t mem;
  /* NUL-terminated IPv4 address and decimal UDP port of the agent. */
  char agent_address[TELA_DAXCE_AGENT_ADDRESS_SIZE];
  char agent_port[TELA_DAXCE_AGENT_PORT_SIZE];
  uint32_t client_key;
};

/* The session record of one context: transport, XRCE session, its four
 * streams with their memory, and the next object id of every XRCE kind. */
struct tela_context_impl_s
{
  tela_daxce_mempool_item_t mem;
  dax_udp_transport_t transport;
  dax_session_t session;
  /* Identifier set, data null; never triggered. */
  tela_guard_condition_t graph_guard_condition;
  dax_stream_id_t reliable_input;
  dax_stream_id_t reliable_output;
  dax_stream_id_t best_effort_output;
  dax_stream_id_t best_effort_input;
  /* Each points to reliable_output or best_effort_output. */
  dax_stream_id_t * creation_stream;
  dax_stream_id_t * destroy_stream;
  /* ms. */
  int32_t creation_timeout;
  int32_t destroy_timeout;
  uint8_t input_reliable_stream_buffer[TELA_DAXCE_RELIABLE_INPUT_STREAM_BUFFER_SIZE];
  uint8_t output_reliable_stream_buffer[TELA_DAXCE_RELIABLE_STREAM_BUFFER_SIZE];
  uint8_t output_best_effort_stream_buffer[TELA_DAXCE_BEST_EFFORT_STREAM_BUFFER_SIZE];
  uint16_t id_participant;
  uint16_t id_topic;
  uint16_t id_publisher;
  uint16_t id_datawriter;
  uint16_t id_subscriber;
  uint16_t id_datareader;
  uint16_t id_requester;
  uint16_t id_replier;
  /* Marks the session as one to run during a wait. */
  bool wait_flag;
};

/* ---- Entities -------------------------------------------------------------- */

/* Payloads of a subscription, service or client that were dropped, until a
 * take reports them, and since when the application has left it untaken. */
typedef struct tela_daxce_dropped_s
{
  /* Payloads dropped since the last report; 0: nothing to report. */
  uint32_t count;
  /* Bytes of the largest of them. */
  uint32_t length;
  /* ns, agent time when the first of them arrived: the report is taken in
   * its place among the buffered payloads. */
  int64_t timestamp;
  /* Why: TELA_DAXCE_DROPPED_* bits. */
  uint8_t causes;
  /* ns, steady clock (corva_steady_time_now) at its last take, or at the
   * first sample it held since (0: neither yet); kept across reports. */
  int64_t untaken_since;
} tela_daxce_dropped_t;

/* Causes of a dropped payload (tela_daxce_dropped_t's causes). */
#define TELA_DAXCE_DROPPED_TOO_LARGE 0x01u  /* larger than a sample buffer */
#define TELA_DAXCE_DROPPED_NO_BUFFER 0x02u  /* best effort, no sample buffer free */
#define TELA_DAXCE_DROPPED_GIVEN_UP 0x04u   /* left untaken while others needed room */
#define TELA_DAXCE_DROPPED_FRAGMENTS 0x08u  /* more fragments than the input stream joins */
#define TELA_DAXCE_DROPPED_DEPTH 0x10u      /* best effort, keep all, its depth full */
#define TELA_DAXCE_DROPPED_UNKEPT 0x20u     /* reliable, no buffer free, too long for a slot */

typedef struct tela_daxce_node_s
{
  tela_daxce_mempool_item_t mem;
  tela_context_impl_t * context;
  dax_object_id_t participant_id;
  tela_node_t node;
  char node_name[TELA_DAXCE_NAME_BUFFER_SIZE];
  char node_namespace[TELA_DAXCE_NAME_BUFFER_SIZE];
} tela_daxce_node_t;

typedef struct tela_daxce_topic_s
{
  tela_daxce_mempool_item_t mem;
  dax_object_id_t topic_id;
  const zalidl_daxwire_message_callbacks_t * message_type_support_callbacks;
  /* Null while the record is free. */
  tela_daxce_node_t * owner;
} tela_daxce_topic_t;

typedef struct tela_daxce_publisher_s
{
  tela_daxce_mempool_item_t mem;
  dax_object_id_t publisher_id;
  dax_object_id_t datawriter_id;
  const zalidl_daxwire_message_callbacks_t * type_support_callbacks;
  tela_pixo_continous_serialization_size_t cs_cb_size;
  tela_pixo_continous_serialization_t cs_cb_serialization;
  tela_daxce_topic_t * topic;
  tela_qos_profile_t qos;
  /* The output stream of its samples. */
  dax_stream_id_t stream_id;
  /* ms a reliable publish waits for delivery. */
  int32_t session_timeout;
  tela_daxce_node_t * owner;
  tela_publisher_t publisher;
  char topic_name[TELA_DAXCE_NAME_BUFFER_SIZE];
} tela_daxce_publisher_t;

typedef struct tela_daxce_subscription_s
{
  tela_daxce_mempool_item_t mem;
  dax_object_id_t subscriber_id;
  dax_object_id_t datareader_id;
  const zalidl_daxwire_message_callbacks_t * type_support_callbacks;
  tela_daxce_topic_t * topic;
  tela_daxce_node_t * owner;
  tela_qos_profile_t qos;
  tela_daxce_dropped_t dropped;
  tela_subscription_t subscription;
  char topic_name[TELA_DAXCE_NAME_BUFFER_SIZE];
} tela_daxce_subscription_t;

typedef struct tela_daxce_service_s
{
  tela_daxce_mempool_item_t mem;
  /* The XRCE replier. */
  dax_object_id_t service_id;
  const zalidl_daxwire_service_callbacks_t * type_support_callbacks;
  /* XRCE request id of its standing read request. */
  uint16_t request_data_id;
  tela_qos_profile_t qos;
  /* The output stream of its replies. */
  dax_stream_id_t stream_id;
  int32_t session_timeout;
  tela_daxce_dropped_t dropped;
  tela_daxce_node_t * owner;
  tela_service_t service;
  char service_name[TELA_DAXCE_NAME_BUFFER_SIZE];
} tela_daxce_service_t;

typedef struct tela_daxce_client_s
{
  tela_daxce_mempool_item_t mem;
  /* The XRCE requester. */
  dax_object_id_t client_id;
  const zalidl_daxwire_service_callbacks_t * type_support_callbacks;
  uint16_t request_data_id;
  tela_qos_profile_t qos;
  /* The output stream of its requests. */
  dax_stream_id_t stream_id;
  int32_t session_timeout;
  tela_daxce_dropped_t dropped;
  tela_daxce_node_t * owner;
  tela_client_t client;
  char service_name[TELA_DAXCE_NAME_BUFFER_SIZE];
} tela_daxce_client_t;

/* What a buffered payload is related to: the request's identity as received,
 * or the id of the request a reply answers. */
typedef union tela_daxce_related_u
{
  SampleIdentity sample_identity;
  int64_t reply_id;
  uint8_t raw[24];
} tela_daxce_related_t;

/* One received sample, request or reply, waiting to be taken. */
typedef struct tela_daxce_static_input_buffer_s
{
  tela_daxce_mempool_item_t mem;
  uint8_t buffer[TELA_DAXCE_SAMPLE_BUFFER_SIZE];
  /* Payload bytes. */
  size_t length;
  /* The subscription, service or client record the payload belongs to. */
  void * owner;
  /* ns, agent time when it arrived. */
  int64_t timestamp;
  /* TELA_DAXCE_ENTITY_SERVICE, _CLIENT or _SUBSCRIPTION. */
  int32_t entity_type;
  tela_daxce_related_t related;
} tela_daxce_static_input_buffer_t;

typedef struct tela_daxce_wait_set_s
{
  tela_daxce_mempool_item_t mem;
  tela_wait_set_t wait_set;
} tela_daxce_wait_set_t;

typedef struct tela_daxce_guard_condition_s
{
  tela_daxce_mempool_item_t mem;
  bool triggered;
  tela_guard_condition_t guard_condition;
} tela_daxce_guard_condition_t;

#ifdef __cplusplus
}
#endif

#endif /* TELA_DAXWIRE__TYPES_H_ */
