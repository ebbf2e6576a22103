#ifndef DAXWIRE_CLIENT__ENTITIES_H_
#define DAXWIRE_CLIENT__ENTITIES_H_

/* CREATE and DELETE of the agent's entities (participant, topic, publisher,
 * subscriber, data writer, data reader, requester, replier), in binary, XML
 * or reference form. Every function only writes into the output stream named
 * by `stream_id` and returns the request id of the submessage, or 0 when it
 * did not fit (nothing is then written). The session sends it when it flushes
 * or runs. Names, XML texts and references are NUL-terminated texts that the
 * caller keeps only for the call. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "daxwire_client/session.h"
#include "daxwire_client/xrce_protocol.h"
#include "daxwire_client/xrce_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Room for a binary representation; a description that serializes to more
 * is not sent (the creator returns 0). */
#define DAX_BINARY_REPRESENTATION_SIZE 512u

/* Representation formats of an object variant. */
#define DAX_REPRESENTATION_BY_REFERENCE 1u
#define DAX_REPRESENTATION_AS_XML_STRING 2u
#define DAX_REPRESENTATION_IN_BINARY 3u

/* Quality of service of a data writer or reader in binary form. reliability 0
 * is reliable, history 0 keep last; durability 0, 1 and 3 map to the binary
 * durability flags, any other value to none; a depth of 0 is not sent. */
typedef struct dax_endpoint_qos_t
{
  int durability;
  int reliability;
  int history;
  uint16_t depth;
} dax_endpoint_qos_t;

/* Binary endpoint QoS flags. */
#define DAX_QOS_FLAG_RELIABLE 0x0001u
#define DAX_QOS_FLAG_HISTORY_KEEP_LAST 0x0002u
#define DAX_QOS_FLAG_DURABILITY_TRANSIENT_LOCAL 0x0008u
#define DAX_QOS_FLAG_DURABILITY_TRANSIENT 0x0010u
#define DAX_QOS_FLAG_DURABILITY_PERSISTENT 0x0020u

/* ---- Common ----------------------------------------------------------------- */

/* Reserves a CREATE submessage (flags = `mode`, DAX_CREATE_REUSE and/or
 * DAX_CREATE_REPLACE) for a representation of `rep_length` bytes (text length
 * + 1 for the text forms, the blob size for the binary one), takes the next
 * request id into `payload->base` and writes `payload`. 0 when it does not fit
 * or its length exceeds a submessage's 16-bit length. */
uint16_t dax_common_create_entity(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  size_t rep_length, uint8_t mode, CREATE_Payload * payload);

/* DELETE of an entity; its request id, 0 when it does not fit. */
uint16_t dax_buffer_delete_entity(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id);

/* ---- Binary form -------------------------------------------------------------- */

/* `participant_name` may be null: the participant then has no QoS profile
 * reference. */
uint16_t dax_buffer_create_participant_bin(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  int16_t domain_id, const char * participant_name, uint8_t mode);
uint16_t dax_buffer_create_topic_bin(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  dax_object_id_t participant_id, const char * topic_name, const char * type_name, uint8_t mode);
uint16_t dax_buffer_create_publisher_bin(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  dax_object_id_t participant_id, uint8_t mode);
uint16_t dax_buffer_create_subscriber_bin(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  dax_object_id_t participant_id, uint8_t mode);
uint16_t dax_buffer_create_datawriter_bin(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  dax_object_id_t publisher_id, dax_object_id_t topic_id, uint8_t mode, dax_endpoint_qos_t qos);
uint16_t dax_buffer_create_datareader_bin(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  dax_object_id_t subscriber_id, dax_object_id_t topic_id, uint8_t mode, dax_endpoint_qos_t qos);
/* `qos` is not sent for requesters and repliers. */
uint16_t dax_buffer_create_requester_bin(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  dax_object_id_t participant_id, const char * service_name, const char * request_type,
  const char * reply_type, const char * request_topic_name, const char * reply_topic_name,
  dax_endpoint_qos_t qos, uint8_t mode);
uint16_t dax_buffer_create_replier_bin(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  dax_object_id_t participant_id, const char * service_name, const char * request_type,
  const char * reply_type, const char * request_topic_name, const char * reply_topic_name,
  dax_endpoint_qos_t qos, uint8_t mode);

/* ---- XML form ------------------------------------------------------------------- */

uint16_t dax_buffer_create_participant_xml(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  int16_t domain_id, const char * xml, uint8_t mode);
uint16_t dax_buffer_create_topic_xml(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  dax_object_id_t participant_id, const char * xml, uint8_t mode);
uint16_t dax_buffer_create_publisher_xml(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  dax_object_id_t participant_id, const char * xml, uint8_t mode);
uint16_t dax_buffer_create_subscriber_xml(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  dax_object_id_t participant_id, const char * xml, uint8_t mode);
uint16_t dax_buffer_create_datawriter_xml(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  dax_object_id_t publisher_id, const char * xml, uint8_t mode);
uint16_t dax_buffer_create_datareader_xml(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  dax_object_id_t subscriber_id, const char * xml, uint8_t mode);
uint16_t dax_buffer_create_requester_xml(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  dax_object_id_t participant_id, const char * xml, uint8_t mode);
uint16_t dax_buffer_create_replier_xml(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  dax_object_id_t participant_id, const char * xml, uint8_t mode);

/* ---- Reference form (none for publishers and subscribers) ---------------------- */

uint16_t dax_buffer_create_participant_ref(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  int16_t domain_id, const char * ref, uint8_t mode);
uint16_t dax_buffer_create_topic_ref(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  dax_object_id_t participant_id, const char * ref, uint8_t mode);
uint16_t dax_buffer_create_datawriter_ref(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  dax_object_id_t publisher_id, const char * ref, uint8_t mode);
uint16_t dax_buffer_create_datareader_ref(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  dax_object_id_t subscriber_id, const char * ref, uint8_t mode);
uint16_t dax_buffer_create_requester_ref(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  dax_object_id_t participant_id, const char * ref, uint8_t mode);
uint16_t dax_buffer_create_replier_ref(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  dax_object_id_t participant_id, const char * ref, uint8_t mode);

#ifdef __cplusplus
}
#endif

#endif /* DAXWIRE_CLIENT__ENTITIES_H_ */
