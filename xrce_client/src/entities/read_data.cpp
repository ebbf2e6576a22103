// READ_DATA requests and the reader of incoming DATA, which hands samples,
// requests and replies to the session's callbacks.

#include <marl/marl.h>

#include "daxwire_client/read_access.h"
#include "daxwire_client/xrce_serialization.h"
#include "output_slots.hpp"

namespace
{

using daxwire_client_detail::entities::reserve_submessage;

constexpr size_t kReadDataLength = 8u;
constexpr size_t kReadDataWithControlLength = 16u;
constexpr uint8_t kFormatData = 0u;

uint16_t buffer_read_data(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t datareader_id,
  uint8_t preferred_stream_raw, const DataDeliveryControl * control)
{
  if (session == nullptr) {
    return 0u;
  }
  const size_t length = control != nullptr ? kReadDataWithControlLength : kReadDataLength;
  marl_buffer_t mb;
  if (!reserve_submessage(session, stream_id, length, &mb, DAX_SUBMSG_ID_READ_DATA, 0u)) {
    return 0u;
  }
  READ_DATA_Payload payload{};
  const uint16_t request_id =
    dax_init_base_object_request(&session->info, datareader_id, &payload.base);
  payload.read_specification.preferred_stream_id = preferred_stream_raw;
  payload.read_specification.data_format = kFormatData;
  payload.read_specification.optional_delivery_ctrl = control != nullptr;
  if (control != nullptr) {
    payload.read_specification.delivery_ctrl = *control;
  }
  if (!dax_serialize_READ_DATA_Payload(&mb, &payload)) {
    // Cannot happen: the reserved room holds the fixed-size payload.
  }
  return request_id;
}

// The input reliable stream a buffer runs through, or null.
dax_input_reliable_stream_t * input_reliable_of(dax_session_t * session, const marl_buffer_t * mb)
{
  dax_stream_storage_t & streams = session->streams;
  for (uint8_t i = 0u; i < streams.input_reliable_size; ++i) {
    if (mb->args == &streams.input_reliable[i]) {
      return &streams.input_reliable[i];
    }
  }
  return nullptr;
}

// Hands the payload to the callback of its entity's kind; true when one ran.
bool deliver(
  dax_session_t * session, marl_buffer_t * sample, uint16_t length, dax_stream_id_t stream_id,
  dax_object_id_t object_id, uint16_t request_id)
{
  switch (object_id.type) {
    case DAX_KIND_DATAREADER:
      if (session->on_topic == nullptr) {
        return false;
      }
      session->on_topic(
        session, object_id, request_id, stream_id, sample, length, session->on_topic_args);
      return true;
    case DAX_KIND_REPLIER: {
      // A payload shorter than the request's identity carries no request.
      if (session->on_request == nullptr || length < DAX_SAMPLE_IDENTITY_SIZE) {
        return false;
      }
      SampleIdentity sample_id{};
      if (!dax_deserialize_SampleIdentity(sample, &sample_id)) {
        return false;
      }
      daxwire_client_detail::entities::restart_alignment_at_cursor(sample);
      session->on_request(
        session, object_id, request_id, &sample_id, sample,
        static_cast<uint16_t>(length - DAX_SAMPLE_IDENTITY_SIZE),
        session->on_request_args);
      return true;
    }
    case DAX_KIND_REQUESTER: {
      if (session->on_reply == nullptr || length < DAX_REQUEST_RECORD_SIZE) {
        return false;
      }
      BaseObjectRequest answered{};
      if (!dax_deserialize_BaseObjectRequest(sample, &answered)) {
        return false;
      }
      daxwire_client_detail::entities::restart_alignment_at_cursor(sample);
      const uint16_t reply_id = static_cast<uint16_t>(
        (static_cast<uint16_t>(answered.request_id.data[0]) << 8) | answered.request_id.data[1]);
      session->on_reply(
        session, object_id, request_id, reply_id, sample,
        static_cast<uint16_t>(length - DAX_REQUEST_RECORD_SIZE),
        session->on_reply_args);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

extern "C" {

uint16_t dax_buffer_request_data(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t datareader_id,
  dax_stream_id_t data_stream_id, const DataDeliveryControl * control)
{
  return buffer_read_data(session, stream_id, datareader_id, data_stream_id.raw, control);
}

uint16_t dax_buffer_cancel_data(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t datareader_id)
{
  // A delivery control of zeros stops the delivery.
  const DataDeliveryControl stop{};
  return buffer_read_data(session, stream_id, datareader_id, 0u, &stop);
}

void read_submessage_format(
  dax_session_t * session, marl_buffer_t * mb, uint16_t length, uint8_t format,
  dax_stream_id_t stream_id, dax_object_id_t object_id, uint16_t request_id)
{
  dax_input_reliable_stream_t * reliable = input_reliable_of(session, mb);
  if (format == kFormatData) {
    // The sample is read through its own buffer, so that whatever the
    // callback reads, the message buffer still knows where the payload ends.
    marl_buffer_t sample;
    marl_copy_buffer(&sample, mb);
    daxwire_client_detail::entities::restart_alignment_at_cursor(&sample);
    if (reliable != nullptr) {
      // The slots of a fragmented sample stay while it is read.
      reliable->cleanup_flag = false;
    }
    // A kept sample has not arrived yet for its receiver.
    if (deliver(session, &sample, length, stream_id, object_id, request_id) &&
      !session->keep_requested)
    {
      session->on_data_flag = true;
    }
  }
  // The payload is passed over whatever the callback read. The slots of a
  // fragmented sample are released by the session once the whole chain's
  // message is handled, so they are not emptied here: later submessages of
  // that message are still to be read from them.
  marl_advance_buffer(mb, length);
}

}  // extern "C"
