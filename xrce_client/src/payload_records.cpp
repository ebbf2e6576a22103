// Payload records of the submessages exchanged with the agent.

#include "record_io.hpp"

namespace daxwire_client_detail
{

// Lists the members of the submessage payloads in the order in which they pass through an Io
// object. Most of the work is delegated: nested records go through io.record, and only a few plain
// numbers and one bitmap are passed directly. Payloads about an object start with their base
// record, so what identifies the request comes before the content.
template<typename Io>
void fields(Io & io, Ref<Io, CREATE_CLIENT_Payload> r)
{
  io.record(r.client_representation);
}

template<typename Io>
void fields(Io & io, Ref<Io, CREATE_Payload> r)
{
  io.record(r.base);
  io.record(r.object_representation);
}

template<typename Io>
void fields(Io & io, Ref<Io, GET_INFO_Payload> r)
{
  io.record(r.base);
  io.value(r.info_mask);
}

template<typename Io>
void fields(Io & io, Ref<Io, DELETE_Payload> r) {io.record(r.base);}

template<typename Io>
void fields(Io & io, Ref<Io, STATUS_AGENT_Payload> r)
{
  io.record(r.result);
  io.record(r.agent_info);
}

template<typename Io>
void fields(Io & io, Ref<Io, STATUS_Payload> r) {io.record(r.base);}

template<typename Io>
void fields(Io & io, Ref<Io, INFO_Payload> r)
{
  io.record(r.base);
  io.record(r.object_info);
}

// buffer_read_data reserves a fixed 8 bytes for this payload, or 16 with a delivery control, so a
// change in its size must be matched there.
template<typename Io>
void fields(Io & io, Ref<Io, READ_DATA_Payload> r)
{
  io.record(r.base);
  io.record(r.read_specification);
}

// WRITE_DATA and DATA share their five formats: the request record, then the
// format's content (none for the plain data format, whose bytes the caller
// moves).
#define DAX_DATA_PAYLOADS(Prefix) \
  template<typename Io> \
  void fields(Io & io, Ref<Io, Prefix ## _Data> r) {io.record(r.base);} \
  template<typename Io> \
  void fields(Io & io, Ref<Io, Prefix ## _Sample> r) \
  { \
    io.record(r.base); \
    io.record(r.sample); \
  } \
  template<typename Io> \
  void fields(Io & io, Ref<Io, Prefix ## _DataSeq> r) \
  { \
    io.record(r.base); \
    io.record(r.data_seq); \
  } \
  template<typename Io> \
  void fields(Io & io, Ref<Io, Prefix ## _SampleSeq> r) \
  { \
    io.record(r.base); \
    io.record(r.sample_seq); \
  } \
  template<typename Io> \
  void fields(Io & io, Ref<Io, Prefix ## _PackedSamples> r) \
  { \
    io.record(r.base); \
    io.record(r.packed_samples); \
  }
// The prefix is pasted onto the format names, giving for example WRITE_DATA_Payload_Data. That one
// passes only the request record, which leaves the buffer where write_bytes then puts the sample.
DAX_DATA_PAYLOADS(WRITE_DATA_Payload)
DAX_DATA_PAYLOADS(DATA_Payload)
#undef DAX_DATA_PAYLOADS

template<typename Io>
void fields(Io & io, Ref<Io, ACKNACK_Payload> r)
{
  io.value(r.first_unacked_seq_num);
  // The bitmap goes as bytes, so the buffer's byte order does not touch it, unlike the sequence
  // number before it.
  io.bytes(r.nack_bitmap);
  io.value(r.stream_id);
}

template<typename Io>
void fields(Io & io, Ref<Io, HEARTBEAT_Payload> r)
{
  io.value(r.first_unacked_seq_nr);
  io.value(r.last_unacked_seq_nr);
  io.value(r.stream_id);
}

template<typename Io>
void fields(Io & io, Ref<Io, TIMESTAMP_Payload> r) {io.record(r.transmit_timestamp);}

// The three timestamps pass through the same call, so a swapped order would still compile and only
// show up as wrong times.
template<typename Io>
void fields(Io & io, Ref<Io, TIMESTAMP_REPLY_Payload> r)
{
  io.record(r.transmit_timestamp);
  io.record(r.receive_timestamp);
  io.record(r.originate_timestamp);
}

}  // namespace daxwire_client_detail

DAX_XRCE_PAYLOAD_RECORDS(DAX_DEFINE_RECORD_PAIRS)
