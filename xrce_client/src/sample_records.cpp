// Sample records: sample information, data, samples, deltas, packed samples
// and the data representation that chooses among them.

#include "record_io.hpp"

namespace daxwire_client_detail
{

namespace
{
// SampleInfoDetail formats.
constexpr uint32_t kSequenceNumber = 0u;
constexpr uint32_t kSessionTimeOffset = 1u;
constexpr uint32_t kSeqNumAndTimestamp = 2u;

// DataRepresentation formats.
constexpr uint8_t kData = 0u;
// The session cuts this format out of a DATA submessage's flags with the mask 0x0E, so every value
// here is even and at most 14: flags 0x0A give 10, a sample sequence.
constexpr uint8_t kSample = 2u;
constexpr uint8_t kDataSeq = 8u;
constexpr uint8_t kSampleSeq = 10u;
constexpr uint8_t kPackedSamples = 14u;
}  // namespace

// Only Io is deduced, from `io`; the type of `r` then picks the overload.
template<typename Io>
void fields(Io & io, Ref<Io, SeqNumberAndTimestamp> r)
{
  io.value(r.sequence_number);
  io.value(r.session_time);
}

template<typename Io>
void fields(Io & io, Ref<Io, SampleInfoDetail> r)
{
  // When reading, the switch below acts on the value just taken from the buffer, so a failed read
  // must stop here.
  if (!io.value(r.format)) {
    return;
  }
  switch (r.format) {
    case kSequenceNumber: io.value(r.sequence_number); break;
    case kSessionTimeOffset: io.value(r.session_time_offset); break;
    case kSeqNumAndTimestamp: io.record(r.seqnum_n_timestamp); break;
    // An unknown format, such as 3, moves the format alone and still counts as success.
    default: break;
  }
}

template<typename Io>
void fields(Io & io, Ref<Io, SampleInfo> r)
{
  // Results go unchecked here because run() judges the whole record by the buffer's error flag.
  io.value(r.state);
  io.record(r.detail);
}

template<typename Io>
void fields(Io & io, Ref<Io, SampleInfoDelta> r)
{
  io.value(r.state);
  io.value(r.seq_number_delta);
  io.value(r.timestamp_delta);
}

template<typename Io>
void fields(Io & io, Ref<Io, SampleData> r)
{
  // A size above the capacity of `data` fails the write before any byte goes out.
  io.byte_sequence(r.size, r.data);
}

template<typename Io>
void fields(Io & io, Ref<Io, SampleDataSeq> r) {io.sequence(r.size, r.data);}

template<typename Io>
void fields(Io & io, Ref<Io, Sample> r)
{
  io.record(r.info);
  io.record(r.data);
}

template<typename Io>
void fields(Io & io, Ref<Io, SampleSeq> r) {io.sequence(r.size, r.data);}

template<typename Io>
void fields(Io & io, Ref<Io, SampleDelta> r)
{
  io.record(r.info_delta);
  io.record(r.data);
}

template<typename Io>
void fields(Io & io, Ref<Io, SampleDeltaSequence> r) {io.sequence(r.size, r.data);}

template<typename Io>
void fields(Io & io, Ref<Io, PackedSamples> r)
{
  io.record(r.info);
  io.record(r.sample_delta_seq);
}

template<typename Io>
void fields(Io & io, Ref<Io, SamplePackedSeq> r) {io.sequence(r.size, r.data);}

template<typename Io>
void fields(Io & io, Ref<Io, DataRepresentation> r)
{
  if (!io.value(r.format)) {
    return;
  }
  switch (r.format) {
    case kData: io.record(r.data); break;
    case kSample: io.record(r.sample); break;
    case kDataSeq: io.record(r.data_seq); break;
    case kSampleSeq: io.record(r.sample_seq); break;
    case kPackedSamples: io.record(r.packed_samples); break;
    // Formats such as 4 or 6 carry no body here and raise no error.
    default: break;
  }
}

}  // namespace daxwire_client_detail

// Each name passed on needs its `fields` above, which run() finds through the namespace of `io`.
DAX_XRCE_SAMPLE_RECORDS(DAX_DEFINE_RECORD_PAIRS)
