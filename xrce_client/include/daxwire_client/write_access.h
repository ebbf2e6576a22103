#ifndef DAXWIRE_CLIENT__WRITE_ACCESS_H_
#define DAXWIRE_CLIENT__WRITE_ACCESS_H_

/* WRITE_DATA of a sample, a request or a reply into an output stream, whole
 * or fragmented over the slots of a reliable stream. Each function returns the
 * request id, 0 when the submessage did not fit (nothing is then reserved).
 * The session sends the data when it flushes or runs. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include <marl/buffer.h>

#include "daxwire_client/session.h"
#include "daxwire_client/xrce_protocol.h"
#include "daxwire_client/xrce_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A sample for a data writer, or a request for a requester: the request
 * record, then the `len` bytes as they are. */
uint16_t dax_buffer_topic(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t datawriter_id,
  const uint8_t * buffer, size_t len);
uint16_t dax_buffer_request(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t requester_id,
  const uint8_t * buffer, size_t len);
/* A reply: the request record, the identity of the request answered, then the
 * bytes. */
uint16_t dax_buffer_reply(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t replier_id,
  const SampleIdentity * sample_id, const uint8_t * buffer, size_t len);

/* Reserves a WRITE_DATA of `data_size` data bytes and leaves `mb` at the first
 * data byte (alignment counted from there) for the caller to serialize into;
 * in a reliable stream that had to fragment, `mb` runs across the slots on
 * its own. 0, with `mb`'s error flag set, when it does not fit one stream
 * reservation. */
uint16_t dax_prepare_output_stream(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t entity_id,
  marl_buffer_t * mb, uint32_t data_size);

/* A WRITE_DATA whose length is learnt by writing it, for data that fits the
 * stream's current message (a best-effort message, or the current slot of a
 * reliable stream within its window): dax_prepare_output_stream_unsized lays
 * `mb` over all the room that message has left (at most the largest
 * submessage; alignment counted from the first data byte, one block, no
 * full-buffer callback) and changes nothing in the stream. The caller writes
 * into `mb`, then dax_commit_output_stream gives the submessage the length
 * written (its header, request record and zeroed padding put around the data
 * in place) and returns the request id. Data that did not fit leaves `mb` in
 * error: the commit refuses it (0) and the stream is as it was, so the
 * caller may reserve the data's known length instead (above). The prepare is
 * false, with `mb`'s error flag set, when the message has no room. */
bool dax_prepare_output_stream_unsized(
  dax_session_t * session, dax_stream_id_t stream_id, marl_buffer_t * mb);
uint16_t dax_commit_output_stream(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t entity_id, marl_buffer_t * mb);

/* As above for data larger than the free slots: the WRITE_DATA travels as
 * FRAGMENT submessages written slot by slot while the caller serializes, and
 * `flush_callback` is asked (once per slot) to get slots acknowledged when
 * none is free. Only reliable output streams are accepted. When the flush
 * fails, or the caller writes more than `data_size`, the serialization fails
 * in `mb` and the fragments not yet sent are taken back; a chain the agent
 * has partly received is ended by an empty last fragment (at once when a slot
 * is free, else before the next request on that stream), so the agent drops
 * the sample. 0 also for a data_size that, with the 8 bytes of the
 * WRITE_DATA head, reaches SIZE_MAX. */
uint16_t dax_prepare_output_stream_fragmented(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t entity_id,
  marl_buffer_t * mb, size_t data_size, dax_flush_callback_t flush_callback, void * flush_args);

/* The full-buffer callback of a fragmented write (`args` is the session):
 * lays `mb` over the next slot's fragment; true (no more memory) when no slot
 * can be had or the data runs past the size announced. */
bool on_full_output_buffer_fragmented(marl_buffer_t * mb, void * args);

#ifdef __cplusplus
}
#endif

#endif /* DAXWIRE_CLIENT__WRITE_ACCESS_H_ */
