#ifndef DAXWIRE_CLIENT__XRCE_PROTOCOL_H_
#define DAXWIRE_CLIENT__XRCE_PROTOCOL_H_

/* DDS-XRCE message and submessage headers, stream ids, 16-bit sequence
 * numbers, object ids, request ids and the session's identity record with the
 * session-level messages (CREATE_CLIENT and DELETE of the session). Everything
 * here works on memory its caller gives: nothing is allocated or sent. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include <marl/buffer.h>

#include "daxwire_client/xrce_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Submessages ---------------------------------------------------------- */

#define DAX_SUBMSG_ID_CREATE_CLIENT 0u
#define DAX_SUBMSG_ID_CREATE 1u
#define DAX_SUBMSG_ID_GET_INFO 2u
#define DAX_SUBMSG_ID_DELETE 3u
#define DAX_SUBMSG_ID_STATUS_AGENT 4u
#define DAX_SUBMSG_ID_STATUS 5u
#define DAX_SUBMSG_ID_INFO 6u
#define DAX_SUBMSG_ID_WRITE_DATA 7u
#define DAX_SUBMSG_ID_READ_DATA 8u
#define DAX_SUBMSG_ID_DATA 9u
#define DAX_SUBMSG_ID_ACKNACK 10u
#define DAX_SUBMSG_ID_HEARTBEAT 11u
#define DAX_SUBMSG_ID_FRAGMENT 13u
#define DAX_SUBMSG_ID_TIMESTAMP 14u
#define DAX_SUBMSG_ID_TIMESTAMP_REPLY 15u

/* Submessage flags besides bit 0 (the payload's byte order). */
#define DAX_CREATE_REUSE 0x02u
#define DAX_CREATE_REPLACE 0x04u
#define DAX_FLAG_LAST_FRAGMENT 0x02u

/* Reply status values; every other value is a failure reported by the agent.
 * DAX_STATUS_PENDING marks a request that has had no answer yet. */
#define DAX_STATUS_SUCCESS 0x00u
#define DAX_STATUS_SUCCESS_MATCHED 0x01u
#define DAX_STATUS_PENDING 0xFFu

/* Largest message header (with the client key) and a submessage header. */
#define DAX_MAX_HEADER_SIZE 8u
#define DAX_MIN_HEADER_SIZE 4u
#define DAX_SUBHEADER_SIZE 4u
/* A request record (request id and object id) ahead of a submessage's
 * payload, and the sample identity of the request a reply answers. */
#define DAX_REQUEST_RECORD_SIZE 4u
#define DAX_SAMPLE_IDENTITY_SIZE 24u
/* A session id below this one puts the client key in every message header. */
#define DAX_SESSION_ID_WITHOUT_CLIENT_KEY 0x80u

/* Message header: session id, raw stream id, sequence number (little-endian
 * whatever the buffer's byte order), then the 4 key bytes only when the
 * session id is below 0x80. True exactly when the buffer's error flag is
 * clear afterwards; the writer stops at the first failed write. The reader
 * writes the session id, stream id and sequence number each only when it read
 * it whole; a key cut short may be partly written. */
MARL_WARN_UNUSED bool dax_serialize_message_header(
  marl_buffer_t * buffer, uint8_t session_id, uint8_t stream_id_raw, uint16_t seq_num,
  const uint8_t * key);
MARL_WARN_UNUSED bool dax_deserialize_message_header(
  marl_buffer_t * buffer, uint8_t * session_id, uint8_t * stream_id_raw, uint16_t * seq_num,
  uint8_t * key);

/* Submessage header: id, flags, payload length (little-endian). True exactly
 * when the buffer's error flag is clear afterwards. */
MARL_WARN_UNUSED bool dax_serialize_submessage_header(
  marl_buffer_t * buffer, uint8_t id, uint8_t flags, uint16_t length);
MARL_WARN_UNUSED bool dax_deserialize_submessage_header(
  marl_buffer_t * buffer, uint8_t * id, uint8_t * flags, uint16_t * length);

/* Skips to a multiple of 4, makes the buffer little-endian and writes the
 * header with flags | 0x01. True when the header was written and at least
 * `length` bytes remain after it. */
MARL_WARN_UNUSED bool dax_buffer_submessage_header(
  marl_buffer_t * buffer, uint8_t submessage_id, uint16_t length, uint8_t flags);

/* Skips to a multiple of 4 and, when 4 bytes remain, reads a header, takes the
 * payload's byte order from flag bit 0 and hands out the flags without it.
 * False, with nothing read, when fewer than 4 bytes remain. */
MARL_WARN_UNUSED bool dax_read_submessage_header(
  marl_buffer_t * buffer, uint8_t * submessage_id, uint16_t * length, uint8_t * flags);

/* Bytes that bring `length` to the next multiple of 4 (0 when it is one). */
uint8_t dax_submessage_padding(uint16_t length);

/* ---- Stream ids ------------------------------------------------------------ */

typedef enum dax_stream_kind_t
{
  DAX_STREAM_KIND_NONE = 0,
  DAX_STREAM_KIND_BEST_EFFORT = 1,
  DAX_STREAM_KIND_RELIABLE = 2
} dax_stream_kind_t;

typedef enum dax_stream_direction_t
{
  DAX_STREAM_DIR_IN = 0,
  DAX_STREAM_DIR_OUT = 1
} dax_stream_direction_t;

/* `raw` is the byte on the wire: 0 no stream, 1 to 127 best effort (index
 * raw - 1), 128 to 255 reliable (index raw - 128). The direction does not
 * travel. */
typedef struct dax_stream_id_t
{
  uint8_t raw;
  uint8_t index;
  uint8_t type;
  uint8_t direction;
} dax_stream_id_t;

/* raw = index + 128 (mod 256) for reliable, 0 for none, index + 1 otherwise. */
dax_stream_id_t dax_stream_id(uint8_t index, uint8_t type, uint8_t direction);
dax_stream_id_t dax_stream_id_from_raw(uint8_t stream_id_raw, uint8_t direction);

/* ---- Sequence numbers (modulo 65536) --------------------------------------- */

typedef uint16_t dax_seq_num_t;

dax_seq_num_t dax_seq_num_add(dax_seq_num_t a, dax_seq_num_t b);
dax_seq_num_t dax_seq_num_sub(dax_seq_num_t a, dax_seq_num_t b);
/* -1, 0 or 1; at a distance of exactly 0x8000 the first argument is the
 * greater one. */
int dax_seq_num_cmp(dax_seq_num_t a, dax_seq_num_t b);

/* ---- Object ids ------------------------------------------------------------ */

/* 12 bits of `id` and 4 bits of `type` travel: byte 0 = id bits 11..4,
 * byte 1 = id bits 3..0 in the high nibble and the kind in the low one. */
typedef struct dax_object_id_t
{
  uint16_t id;
  uint8_t type;
} dax_object_id_t;

dax_object_id_t dax_object_id(uint16_t id, uint8_t type);
dax_object_id_t dax_object_id_from_raw(const uint8_t * raw);
void dax_object_id_to_raw(dax_object_id_t object_id, uint8_t * raw);

/* ---- Session info and session-level messages ------------------------------ */

typedef struct dax_session_info_t
{
  uint8_t id;
  uint8_t key[4];                /* most significant byte of the key first */
  uint8_t last_requested_status; /* DAX_STATUS_PENDING while none arrived */
  uint16_t last_request_id;
} dax_session_info_t;

/* Takes the next request id (10 after 0 to 9 and after 0xFFFF, otherwise
 * last + 1), stores it in `info` and writes it with the object id into
 * `base`; returns it. */
uint16_t dax_init_base_object_request(
  dax_session_info_t * info, dax_object_id_t object_id, BaseObjectRequest * base);
void dax_parse_base_object_request(
  const BaseObjectRequest * base, dax_object_id_t * object_id, uint16_t * request_id);

/* Key bytes most significant first, no status yet, last request id 9. */
void dax_init_session_info(dax_session_info_t * info, uint8_t session_id, uint32_t key);
/* 8 for a session id below 0x80 (the key travels), else 4. */
uint8_t dax_session_header_offset(const dax_session_info_t * info);

/* Write the message header into the first bytes of `buffer`, which must hold
 * dax_session_header_offset(info) bytes. The CREATE_CLIENT header carries the
 * session id with only bit 7 kept, stream 0 and sequence number 0. */
void dax_stamp_session_header(
  const dax_session_info_t * info, uint8_t stream_id_raw, dax_seq_num_t seq_num,
  uint8_t * buffer);
void dax_stamp_create_session_header(const dax_session_info_t * info, uint8_t * buffer);

/* False unless more than 8 bytes remain; otherwise reads a message header and
 * accepts it when it names this session (and, below 0x80, its key). */
MARL_WARN_UNUSED bool dax_read_session_header(
  const dax_session_info_t * info, marl_buffer_t * buffer, uint8_t * stream_id_raw,
  dax_seq_num_t * seq_num);

/* CREATE_CLIENT submessage (id 0, 16-byte payload) with this session's key and
 * id and the given MTU; the last request id becomes 1. True when the
 * submessage was written whole. */
MARL_WARN_UNUSED bool dax_buffer_create_session(
  dax_session_info_t * info, marl_buffer_t * buffer, uint16_t mtu);
/* DELETE of the client object (id 0xFFF, kind client) with request id 2; the
 * last request id becomes 2. True when the submessage was written whole. */
MARL_WARN_UNUSED bool dax_buffer_delete_session(dax_session_info_t * info, marl_buffer_t * buffer);

/* Read the answer to CREATE_CLIENT (a STATUS_AGENT payload) or to the
 * session's DELETE (a STATUS payload for request id 2 while the last request
 * id is 2) and store its status as `last_requested_status`. A payload that
 * cannot be read whole leaves the status as it was. */
void dax_read_create_session_status(dax_session_info_t * info, marl_buffer_t * buffer);
void dax_read_delete_session_status(dax_session_info_t * info, marl_buffer_t * buffer);

#ifdef __cplusplus
}
#endif

#endif /* DAXWIRE_CLIENT__XRCE_PROTOCOL_H_ */
