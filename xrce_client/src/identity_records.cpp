// Small identity records: times, keys, object and request ids, replies,
// GUIDs and sample identities, properties.

#include "record_io.hpp"

namespace daxwire_client_detail
{

// Lists the members of the small identity records in the order in which they pass through an Io
// object. The Io type decides what happens to a member, so one list serves whichever Io it is
// instantiated with. Larger records hand their nested ones to io.record, so a change to a small
// record also changes the layout of those that contain it. Reordering calls changes the layout
// too.
template<typename Io>
void fields(Io & io, Ref<Io, Time_t> r)
{
  io.value(r.seconds);
  io.value(r.nanoseconds);
}

template<typename Io>
void fields(Io & io, Ref<Io, BinarySequence_t> r)
{
  io.byte_sequence(r.size, r.data);
}

template<typename Io>
void fields(Io & io, Ref<Io, StringSequence_t> r)
{
  io.sequence(r.size, r.data);
}

// From here to GuidPrefix_t the records are a lone array, passed without any size member.
template<typename Io>
void fields(Io & io, Ref<Io, ClientKey> r) {io.bytes(r.data);}
template<typename Io>
void fields(Io & io, Ref<Io, ObjectId> r) {io.bytes(r.data);}
template<typename Io>
void fields(Io & io, Ref<Io, ObjectPrefix> r) {io.bytes(r.data);}
template<typename Io>
void fields(Io & io, Ref<Io, XrceCookie> r) {io.bytes(r.data);}
template<typename Io>
void fields(Io & io, Ref<Io, XrceVersion> r) {io.bytes(r.data);}
template<typename Io>
void fields(Io & io, Ref<Io, XrceVendorId> r) {io.bytes(r.data);}
// The id goes as bytes, not as a number: deliver() rebuilds a reply id with data[0] as the high
// byte.
template<typename Io>
void fields(Io & io, Ref<Io, RequestId> r) {io.bytes(r.data);}
template<typename Io>
void fields(Io & io, Ref<Io, GuidPrefix_t> r) {io.bytes(r.data);}

template<typename Io>
void fields(Io & io, Ref<Io, ResultStatus> r)
{
  io.value(r.status);
  io.value(r.implementation_status);
}

// dax_commit_output_stream copies these two members by hand in the same order, so both places must
// change together.
template<typename Io>
void fields(Io & io, Ref<Io, BaseObjectRequest> r)
{
  io.record(r.request_id);
  io.record(r.object_id);
}

template<typename Io>
void fields(Io & io, Ref<Io, BaseObjectReply> r)
{
  io.record(r.related_request);
  io.record(r.result);
}

template<typename Io>
void fields(Io & io, Ref<Io, CreationMode> r)
{
  io.value(r.reuse);
  io.value(r.replace);
}

template<typename Io>
void fields(Io & io, Ref<Io, EntityId_t> r)
{
  io.bytes(r.entity_key);
  io.value(r.entity_kind);
}

template<typename Io>
void fields(Io & io, Ref<Io, GUID_t> r)
{
  io.record(r.guid_prefix);
  io.record(r.entity_id);
}

template<typename Io>
void fields(Io & io, Ref<Io, SequenceNumber_t> r)
{
  io.value(r.high);
  io.value(r.low);
}

// The request and reply paths count this record as DAX_SAMPLE_IDENTITY_SIZE bytes ahead of the
// data, so its size must keep matching that constant.
template<typename Io>
void fields(Io & io, Ref<Io, SampleIdentity> r)
{
  io.record(r.writer_guid);
  io.record(r.sequence_number);
}

template<typename Io>
void fields(Io & io, Ref<Io, Property> r)
{
  io.string(r.name);
  io.string(r.value);
}

template<typename Io>
void fields(Io & io, Ref<Io, PropertySeq> r)
{
  io.sequence(r.size, r.data);
}

}  // namespace daxwire_client_detail

DAX_XRCE_IDENTITY_RECORDS(DAX_DEFINE_RECORD_PAIRS)
