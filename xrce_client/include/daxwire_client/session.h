#ifndef DAXWIRE_CLIENT__SESSION_H_
#define DAXWIRE_CLIENT__SESSION_H_

/* The client's one conversation with the agent: the session's identity, its
 * stream table, the transport it sends and receives through, and the
 * application's callbacks. Everything runs on the caller's thread inside these
 * calls; the session owns no memory (stream buffers and the transport belong
 * to the caller). Nothing is reported by code: run functions answer with a
 * bool, and a failed send or receive looks like silence. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include <marl/buffer.h>

#include "daxwire_client/link.h"
#include "daxwire_client/stream.h"
#include "daxwire_client/xrce_protocol.h"
#include "daxwire_client/xrce_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Session id without the client key in message headers (4-byte headers). */
#define DAX_DEFAULT_SESSION_ID 0x81u
/* Wait of one attempt of a session request, in ms, and the attempts of
 * dax_create_session and dax_delete_session. */
#define DAX_SESSION_REQUEST_TIMEOUT_MS 1000
#define DAX_SESSION_REQUEST_ATTEMPTS 10u
/* A listen that never ends by time. */
#define DAX_UNLIMITED_TIMEOUT_MS 2147483647

/* on_pong_flag values: the result of the last INFO from the agent. */
#define DAX_NO_PONG 0u
#define DAX_PONG_IN_SESSION 1u
#define DAX_PONG_NO_SESSION 2u

typedef struct dax_session_t dax_session_t;

/* Status of an entity request. */
typedef void (*dax_status_callback_t)(
  dax_session_t * session, dax_object_id_t object_id, uint16_t request_id, uint8_t status,
  void * args);
/* Sample of a data reader; `mb` is positioned at the sample. */
typedef void (*dax_topic_callback_t)(
  dax_session_t * session, dax_object_id_t object_id, uint16_t request_id,
  dax_stream_id_t stream_id, marl_buffer_t * mb, uint16_t length, void * args);
/* Request received by a replier. */
typedef void (*dax_request_callback_t)(
  dax_session_t * session, dax_object_id_t object_id, uint16_t request_id,
  SampleIdentity * sample_id, marl_buffer_t * mb, uint16_t length, void * args);
/* Reply received by a requester, with the id of the request it answers. */
typedef void (*dax_reply_callback_t)(
  dax_session_t * session, dax_object_id_t object_id, uint16_t request_id,
  uint16_t reply_id, marl_buffer_t * mb, uint16_t length, void * args);
/* A sample, request or reply that the reliable input stream could not join:
 * its fragments outnumber the stream's slots. `length` is what its topic,
 * request or reply callback would have been told (the DATA payload after the
 * request record, and after a request's sample identity or a reply's request
 * record); the chain was passed over and acknowledged. */
typedef void (*dax_lost_data_callback_t)(
  dax_session_t * session, dax_object_id_t object_id, uint16_t request_id,
  dax_stream_id_t stream_id, uint16_t length, void * args);
/* Replaces the built-in time-offset computation: the local time now and the
 * TIMESTAMP_REPLY's receive, transmit and originate times, all in ns. */
typedef void (*dax_time_callback_t)(
  dax_session_t * session, int64_t current_timestamp, int64_t receive_timestamp,
  int64_t transmit_timestamp, int64_t originate_timestamp, void * args);
/* Asked to make a reliable slot free during a fragmented write (the caller
 * runs the session, e.g. with dax_run_session_until_oldest_confirmed); true
 * when it ran. */
typedef bool (*dax_flush_callback_t)(dax_session_t * session, void * args);

struct dax_session_t
{
  dax_session_info_t info;
  dax_stream_storage_t streams;
  dax_link_t * comm;                 /* not owned */

  uint16_t * request_list;           /* set only during a status wait */
  uint8_t * status_list;             /* parallel to request_list */
  size_t request_status_list_size;   /* 0 outside a status wait */

  dax_status_callback_t on_status;
  void * on_status_args;
  dax_topic_callback_t on_topic;
  void * on_topic_args;
  dax_time_callback_t on_time;
  void * on_time_args;
  int64_t time_offset;               /* ns, local clock minus agent clock */
  bool synchronized;                 /* a TIMESTAMP_REPLY was handled */
  dax_request_callback_t on_request;
  void * on_request_args;
  dax_reply_callback_t on_reply;
  void * on_reply_args;
  bool on_data_flag;                 /* a topic, request or reply callback ran */
  uint8_t on_pong_flag;              /* DAX_NO_PONG, DAX_PONG_IN_SESSION or DAX_PONG_NO_SESSION */

  dax_flush_callback_t on_flush;     /* fragmented write in progress */
  void * on_flush_args;
  dax_stream_id_t fragmented_stream_id;
  size_t fragmented_remaining;

  dax_lost_data_callback_t on_lost_data;
  void * on_lost_data_args;
  /* While reliable input is handed on: a data callback may keep its sample
   * (dax_keep_data), and asked to. */
  bool keep_possible;
  bool keep_requested;
};

/* ---- Set-up ---------------------------------------------------------------- */

/* Stores the transport, clears every callback, the status wait and the time
 * offset, gives the session id 0x81 and `key`, and empties the stream table. */
void dax_init_session(dax_session_t * session, dax_link_t * comm, uint32_t key);

void dax_set_status_callback(dax_session_t * session, dax_status_callback_t callback, void * args);
void dax_set_topic_callback(dax_session_t * session, dax_topic_callback_t callback, void * args);
void dax_set_time_callback(dax_session_t * session, dax_time_callback_t callback, void * args);
void dax_set_request_callback(dax_session_t * session, dax_request_callback_t callback, void * args);
void dax_set_reply_callback(dax_session_t * session, dax_reply_callback_t callback, void * args);
void dax_set_lost_data_callback(
  dax_session_t * session, dax_lost_data_callback_t callback, void * args);

/* For a topic, request or reply callback that cannot take its sample now.
 * When the sample came on a reliable input stream the session keeps it: its
 * message stays unacknowledged in its slot, nothing after it is handed on,
 * and it is offered again from this submessage on (true) at the start of
 * every later listen, whenever a message arrives on that stream, and at
 * least every 100 ms while a listen waits. On any other stream, or when its
 * message is longer than a slot, it cannot be kept and is gone (false). */
bool dax_keep_data(dax_session_t * session);

/* Add a stream over the caller's memory and return its id; an id of type
 * DAX_STREAM_KIND_NONE tells that the stream was refused (see stream.h). */
dax_stream_id_t dax_create_output_best_effort_stream(
  dax_session_t * session, uint8_t * buffer, size_t size);
dax_stream_id_t dax_create_output_reliable_stream(
  dax_session_t * session, uint8_t * buffer, size_t size, uint16_t history);
dax_stream_id_t dax_create_input_best_effort_stream(dax_session_t * session);
dax_stream_id_t dax_create_input_reliable_stream(
  dax_session_t * session, uint8_t * buffer, size_t size, uint16_t history);

/* Reserves a submessage of `length` payload bytes in the output stream named
 * by `stream_id` and writes its header; `mb` is left at the payload. False
 * when there is no such output stream or no room. */
MARL_WARN_UNUSED bool dax_prepare_stream_to_write_submessage(
  dax_session_t * session, dax_stream_id_t stream_id, uint16_t length, marl_buffer_t * mb,
  uint8_t submessage_id, uint8_t flags);

/* ---- The session on the agent ---------------------------------------------- */

/* True only when the agent answered with DAX_STATUS_SUCCESS. A refusal leaves
 * the agent's status in info.last_requested_status. With 0 attempts the
 * request is sent once and nothing is awaited (false). */
bool dax_create_session_retries(dax_session_t * session, size_t retries);
bool dax_create_session(dax_session_t * session);
bool dax_delete_session_retries(dax_session_t * session, size_t retries);
bool dax_delete_session(dax_session_t * session);

/* ---- Sending and running ----------------------------------------------------- */

/* Sends whatever the output streams hold. */
void dax_flash_output_streams(dax_session_t * session);

/* Time-outs in ms; a negative listen time-out means DAX_UNLIMITED_TIMEOUT_MS. */
bool dax_run_session_time(dax_session_t * session, int32_t timeout);
bool dax_run_session_timeout(dax_session_t * session, int32_t timeout);
bool dax_run_session_until_data(dax_session_t * session, int32_t timeout);
bool dax_run_session_until_timeout(dax_session_t * session, int32_t timeout);
bool dax_run_session_until_confirm_delivery(dax_session_t * session, int32_t timeout);
/* Sends what the output streams hold, then runs the session until the agent
 * confirms at least the oldest unconfirmed message of the reliable output
 * stream `stream_id` (or every one is confirmed already), so that its slot
 * is free again, or until `timeout` ms end. Whether that happened; false for
 * a stream id that names no reliable output stream. A fragmented write asks
 * for this when it finds no free slot, and goes on filling while the
 * messages after the oldest one are still in flight. When no confirmation
 * has come after a millisecond, one HEARTBEAT asks the agent for it. */
bool dax_run_session_until_oldest_confirmed(
  dax_session_t * session, dax_stream_id_t stream_id, int32_t timeout);
/* Request ids of 0 mark requests that did not fit their stream: they are not
 * waited for and make the result false. */
bool dax_run_session_until_all_status(
  dax_session_t * session, int32_t timeout, const uint16_t * request_list, uint8_t * status_list,
  size_t list_size);
bool dax_run_session_until_one_status(
  dax_session_t * session, int32_t timeout, const uint16_t * request_list, uint8_t * status_list,
  size_t list_size);
bool dax_sync_session(dax_session_t * session, int32_t timeout);
bool dax_run_session_until_pong(dax_session_t * session, int32_t timeout);

/* ---- Agent time ------------------------------------------------------------- */

/* The local real-time clock corrected by the offset of the last time
 * synchronisation. */
int64_t dax_epoch_millis(const dax_session_t * session);
int64_t dax_epoch_nanos(const dax_session_t * session);

#ifdef __cplusplus
}
#endif

#endif /* DAXWIRE_CLIENT__SESSION_H_ */
