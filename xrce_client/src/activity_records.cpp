// Activity and information records (INFO) and the read specification
// (READ_DATA).

#include "record_io.hpp"

namespace daxwire_client_detail
{

namespace
{
constexpr uint8_t kNoLocatorFormat = 0xFFu;
}  // namespace

template<typename Io>
void fields(Io & io, Ref<Io, AGENT_ActivityInfo> r)
{
  io.value(r.availability);
  io.record(r.address_seq);
}

template<typename Io>
void fields(Io & io, Ref<Io, DATAREADER_ActivityInfo> r)
{
  io.value(r.highest_acked_num);
}

template<typename Io>
void fields(Io & io, Ref<Io, DATAWRITER_ActivityInfo> r)
{
  io.value(r.stream_seq_num);
  io.value(r.sample_seq_num);
}

template<typename Io>
void fields(Io & io, Ref<Io, ActivityInfoVariant> r)
{
  const uint8_t old_kind = r.kind;
  if (!io.value(r.kind)) {
    return;
  }
  switch (r.kind) {
    case DAX_KIND_DATAWRITER: io.record(r.data_writer); break;
    case DAX_KIND_DATAREADER: io.record(r.data_reader); break;
    case DAX_KIND_AGENT:
      if constexpr (Io::kReading) {
        // Storage that held another kind holds no locator: mark every one
        // empty so that none of its string pointers is trusted.
        if (old_kind != DAX_KIND_AGENT) {
          for (TransportLocator & locator : r.agent.address_seq.data) {
            locator.format = kNoLocatorFormat;
          }
        }
      }
      io.record(r.agent);
      break;
    default: break;  // no case: the kind byte alone
  }
}

template<typename Io>
void fields(Io & io, Ref<Io, ObjectInfo> r)
{
  io.optional(r.optional_config, r.config);
  io.optional(r.optional_activity, r.activity);
}

template<typename Io>
void fields(Io & io, Ref<Io, DataDeliveryControl> r)
{
  io.value(r.max_samples);
  io.value(r.max_elapsed_time);
  io.value(r.max_bytes_per_second);
  io.value(r.min_pace_period);
}

template<typename Io>
void fields(Io & io, Ref<Io, ReadSpecification> r)
{
  io.value(r.preferred_stream_id);
  io.value(r.data_format);
  io.optional(r.optional_content_filter_expression, r.content_filter_expression);
  io.optional(r.optional_delivery_ctrl, r.delivery_ctrl);
}

}  // namespace daxwire_client_detail

DAX_XRCE_ACTIVITY_RECORDS(DAX_DEFINE_RECORD_PAIRS)
