#ifndef DAXWIRE_CLIENT__STREAM_H_
#define DAXWIRE_CLIENT__STREAM_H_

/* The session's streams: best-effort and reliable, output and input, over
 * memory that the caller gives and keeps. Output streams collect submessages
 * until the session sends them; input streams decide which received messages
 * are new, in which order they are handed on and which must be asked for
 * again. Nothing here allocates, sends or receives.
 *
 * Reliable streams divide their buffer into `history` slots of size / history
 * bytes. The slot of sequence number s is slot s mod history. Each slot starts
 * with its used length (unsigned 32-bit, machine order) followed by the slot's
 * data; an output slot keeps the first `offset` data bytes free for the message
 * header (an empty output slot has used length `offset`), an input slot holds a
 * received message without its header (used length 0: empty). */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include <marl/buffer.h>

#include "daxwire_client/xrce_protocol.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The table holds one stream of each kind. */
#define DAX_MAX_OUTPUT_BEST_EFFORT_STREAMS 1u
#define DAX_MAX_OUTPUT_RELIABLE_STREAMS 1u
#define DAX_MAX_INPUT_BEST_EFFORT_STREAMS 1u
#define DAX_MAX_INPUT_RELIABLE_STREAMS 1u

/* Bytes of the used length at the start of every reliable slot. */
#define DAX_SLOT_LENGTH_SIZE 4u
/* Milliseconds between HEARTBEATs of an unconfirmed reliable output stream. */
#define DAX_HEARTBEAT_PERIOD_MS 100
/* next_heartbeat_time when no heartbeat is due. */
#define DAX_NO_HEARTBEAT_DUE INT64_MAX

/* What a stored input message is: its first submessage tells. */
typedef enum dax_fragment_kind_t
{
  DAX_NO_FRAGMENT = 0,
  DAX_INTERMEDIATE_FRAGMENT = 1,
  DAX_LAST_FRAGMENT = 2
} dax_fragment_kind_t;

/* Classifies the stored message that starts at `message` (at least 4 bytes):
 * returns a dax_fragment_kind_t value. */
typedef uint8_t (*dax_fragmentation_info_fn_t)(const uint8_t * message);

typedef struct dax_output_best_effort_stream_t
{
  uint8_t * buffer;
  size_t writer;     /* end of the data written so far, from `buffer` */
  size_t size;
  uint8_t offset;    /* header offset of the session (4 or 8) */
  uint16_t last_sent;
} dax_output_best_effort_stream_t;

typedef struct dax_input_best_effort_stream_t
{
  uint16_t last_handled;
} dax_input_best_effort_stream_t;

typedef struct dax_output_reliable_stream_t
{
  uint8_t * buffer;
  size_t size;
  uint16_t history;
  uint8_t offset;
  uint16_t last_written;
  uint16_t last_sent;
  uint16_t last_acknowledged;
  int64_t next_heartbeat_time; /* ms; DAX_NO_HEARTBEAT_DUE when none is due */
  uint8_t heartbeat_tries;
  bool send_lost;
} dax_output_reliable_stream_t;

typedef struct dax_input_reliable_stream_t
{
  uint8_t * buffer;
  size_t size;
  uint16_t history;
  uint16_t last_handled;
  uint16_t last_announced;
  dax_fragmentation_info_fn_t fragmentation_info;
  bool cleanup_flag; /* set: the input full-buffer callback empties each slot it leaves */
  /* The next message (last_handled + 1) waits in its slot because its receiver
   * could not take one of its submessages: handed on again from
   * `resume_offset` bytes on, and unacknowledged until then. */
  bool holding;
  uint32_t resume_offset;
  /* The rest of a fragment chain too long for the slots is passed over as it
   * comes in. */
  bool discarding;
} dax_input_reliable_stream_t;

typedef struct dax_stream_storage_t
{
  dax_output_best_effort_stream_t output_best_effort[DAX_MAX_OUTPUT_BEST_EFFORT_STREAMS];
  uint8_t output_best_effort_size;
  dax_output_reliable_stream_t output_reliable[DAX_MAX_OUTPUT_RELIABLE_STREAMS];
  uint8_t output_reliable_size;
  dax_input_best_effort_stream_t input_best_effort[DAX_MAX_INPUT_BEST_EFFORT_STREAMS];
  uint8_t input_best_effort_size;
  dax_input_reliable_stream_t input_reliable[DAX_MAX_INPUT_RELIABLE_STREAMS];
  uint8_t input_reliable_size;
} dax_stream_storage_t;

/* ---- Stream table -------------------------------------------------------- */

void dax_init_stream_storage(dax_stream_storage_t * storage);
/* Every added stream back to its initial state. */
void dax_reset_stream_storage(dax_stream_storage_t * storage);

/* Initialise the next stream of the kind and return its id. A stream the table
 * has no room for, or a reliable stream whose memory cannot form its slots
 * (history 0 or not a power of two, or slots too small for a fragment), is
 * refused: the result then has type DAX_STREAM_KIND_NONE and nothing changed. */
dax_stream_id_t dax_add_output_best_effort_buffer(
  dax_stream_storage_t * storage, uint8_t * buffer, size_t size, uint8_t header_offset);
dax_stream_id_t dax_add_output_reliable_buffer(
  dax_stream_storage_t * storage, uint8_t * buffer, size_t size, uint16_t history,
  uint8_t header_offset);
dax_stream_id_t dax_add_input_best_effort_buffer(dax_stream_storage_t * storage);
dax_stream_id_t dax_add_input_reliable_buffer(
  dax_stream_storage_t * storage, uint8_t * buffer, size_t size, uint16_t history,
  dax_fragmentation_info_fn_t fragmentation_info);

/* The stream of that index, or null when the table has none. */
dax_output_best_effort_stream_t * dax_get_output_best_effort_stream(
  dax_stream_storage_t * storage, uint8_t index);
dax_output_reliable_stream_t * dax_get_output_reliable_stream(
  dax_stream_storage_t * storage, uint8_t index);
dax_input_best_effort_stream_t * dax_get_input_best_effort_stream(
  dax_stream_storage_t * storage, uint8_t index);
dax_input_reliable_stream_t * dax_get_input_reliable_stream(
  dax_stream_storage_t * storage, uint8_t index);

/* True when no reliable output stream waits for an acknowledgement. */
bool dax_output_streams_confirmed(const dax_stream_storage_t * storage);

/* ---- Best-effort output -------------------------------------------------- */

void dax_init_output_best_effort_stream(
  dax_output_best_effort_stream_t * stream, uint8_t * buffer, size_t size, uint8_t header_offset);
void dax_reset_output_best_effort_stream(dax_output_best_effort_stream_t * stream);
/* Reserves `length` bytes and lays `mb` over them; false when they do not fit. */
MARL_WARN_UNUSED bool dax_prepare_best_effort_buffer_to_write(
  dax_output_best_effort_stream_t * stream, size_t length, marl_buffer_t * mb);
/* Hands out the message written so far (header room included) with its
 * sequence number and starts a new one; false when nothing was written. */
bool dax_prepare_best_effort_buffer_to_send(
  dax_output_best_effort_stream_t * stream, uint8_t ** buffer, size_t * length,
  uint16_t * seq_num);

/* ---- Best-effort input --------------------------------------------------- */

void dax_init_input_best_effort_stream(dax_input_best_effort_stream_t * stream);
void dax_reset_input_best_effort_stream(dax_input_best_effort_stream_t * stream);
/* True, and the number is taken, only for a number newer than the last one. */
bool dax_receive_best_effort_message(dax_input_best_effort_stream_t * stream, uint16_t seq_num);

/* ---- Reliable output ----------------------------------------------------- */

void dax_init_output_reliable_stream(
  dax_output_reliable_stream_t * stream, uint8_t * buffer, size_t size, uint16_t history,
  uint8_t header_offset);
void dax_reset_output_reliable_stream(dax_output_reliable_stream_t * stream);
/* Reserves `length` bytes in the current slot, the next one or, when no slot
 * can hold them, as FRAGMENT submessages over several slots; `mb` then runs
 * across the fragments' payloads through its full-buffer callback. Writing
 * past the reservation fails in `mb` and never leaves the reserved slots.
 * False, with nothing changed, when the window or the free slots do not allow
 * it. */
MARL_WARN_UNUSED bool dax_prepare_reliable_buffer_to_write(
  dax_output_reliable_stream_t * stream, size_t length, marl_buffer_t * mb);
/* Hands out the next written slot to send (its data with the header room, its
 * used length and its sequence number); false when there is none or the
 * window is full. */
bool dax_prepare_next_reliable_buffer_to_send(
  dax_output_reliable_stream_t * stream, uint8_t ** buffer, size_t * length, uint16_t * seq_num);
/* Moves the heartbeat timer; true when a HEARTBEAT is due now. */
bool dax_update_output_stream_heartbeat_timestamp(
  dax_output_reliable_stream_t * stream, int64_t current_timestamp);
/* Resend iteration after an ACKNACK that reported losses: every sent and
 * unacknowledged slot once, oldest first. */
uint16_t dax_begin_output_nack_buffer_it(const dax_output_reliable_stream_t * stream);
bool dax_next_reliable_nack_buffer_to_send(
  dax_output_reliable_stream_t * stream, uint8_t ** buffer, size_t * length, uint16_t * seq_num_it);
/* Frees the slots acknowledged by `first_unacked_seq_num`; an ACKNACK whose
 * first number lies outside last_acknowledged + 1 to last_sent + 1 is ignored. */
void dax_process_acknack(
  dax_output_reliable_stream_t * stream, uint16_t bitmap, uint16_t first_unacked_seq_num);
bool dax_is_output_up_to_date(const dax_output_reliable_stream_t * stream);
uint16_t get_available_free_slots(const dax_output_reliable_stream_t * stream);

/* ---- Reliable input ------------------------------------------------------ */

void dax_init_input_reliable_stream(
  dax_input_reliable_stream_t * stream, uint8_t * buffer, size_t size, uint16_t history,
  dax_fragmentation_info_fn_t fragmentation_info);
void dax_reset_input_reliable_stream(dax_input_reliable_stream_t * stream);
/* True when the caller may handle messages now: `*message_stored` false means
 * this message is the next one and is to be handled in place; then (and after
 * a fragment that completed a chain) dax_next_input_reliable_buffer_available
 * hands on the stored ones. A message longer than a slot's data is never
 * stored. While the next message is held, another copy of it is refused. */
bool dax_receive_reliable_message(
  dax_input_reliable_stream_t * stream, uint16_t seq_num, const uint8_t * buffer, size_t length,
  bool * message_stored);
/* Lays `mb` over the next stored message in order (a complete fragment chain:
 * the payloads after `fragment_offset` header bytes, joined through the
 * buffer's full-buffer callback, which stops at the chain's last fragment). */
bool dax_next_input_reliable_buffer_available(
  dax_input_reliable_stream_t * stream, marl_buffer_t * mb, size_t fragment_offset);
/* Empties the slots of the numbers from `first` to last_handled. Call it after
 * a fragment chain handed on from `first` was read, whatever its reader did,
 * so that no slot of the chain stays taken. */
void dax_release_input_reliable_slots(dax_input_reliable_stream_t * stream, uint16_t first);
void dax_process_heartbeat(
  dax_input_reliable_stream_t * stream, uint16_t first_unacked_seq_num,
  uint16_t last_unacked_seq_num);
bool dax_is_input_up_to_date(const dax_input_reliable_stream_t * stream);
/* The bitmap of missing numbers (bit i: first + i) and the first unacknowledged
 * number: the first empty slot after last_handled, or, while the next message
 * is held, that message. */
uint16_t dax_compute_acknack(const dax_input_reliable_stream_t * stream, uint16_t * from);

#ifdef __cplusplus
}
#endif

#endif /* DAXWIRE_CLIENT__STREAM_H_ */
