#ifndef DAXWIRE_CLIENT__READ_ACCESS_H_
#define DAXWIRE_CLIENT__READ_ACCESS_H_

/* READ_DATA requests that make the agent deliver a data reader's samples (or
 * stop delivering them), and the reader of incoming DATA that hands samples,
 * requests and replies to the session's callbacks. */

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

/* Asks for samples of `datareader_id` on the input stream
 * `data_stream_id`; `control` (may be null: deliver without limits) bounds
 * the delivery. Returns the request id, 0 when it does not fit. */
uint16_t dax_buffer_request_data(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t datareader_id,
  dax_stream_id_t data_stream_id, const DataDeliveryControl * control);

/* Stops the delivery of `datareader_id` (a delivery control of zeros). */
uint16_t dax_buffer_cancel_data(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t datareader_id);

/* Called by the session's dispatcher for a DATA submessage, after it read the
 * request record: `mb` stands at the payload's remaining `length` bytes.
 * Hands the sample to the topic callback (data readers), the request
 * callback (repliers, after the request's identity) or the reply callback
 * (requesters, after the answered request record); data of any other kind,
 * of a format other than 0, or without a callback is skipped. `mb` always
 * ends after the payload. */
void read_submessage_format(
  dax_session_t * session, marl_buffer_t * mb, uint16_t length, uint8_t format,
  dax_stream_id_t stream_id, dax_object_id_t object_id, uint16_t request_id);

#ifdef __cplusplus
}
#endif

#endif /* DAXWIRE_CLIENT__READ_ACCESS_H_ */
