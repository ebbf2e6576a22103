// Client and agent representations, the object representations and the
// object variant that CREATE and INFO carry.

#include <cstddef>

#include "record_io.hpp"

namespace daxwire_client_detail
{

namespace
{
// Representation formats.
constexpr uint8_t kNoFormat = 0u;
constexpr uint8_t kByReference = 1u;
constexpr uint8_t kXml = 2u;
constexpr uint8_t kBinary = 3u;

constexpr uint8_t kKindType = 10u;
constexpr uint8_t kKindQosProfile = 11u;
constexpr uint8_t kKindApplication = 12u;

// The three representation unions keep their string pointer in the same
// place inside every case of ObjectVariant, so a string pointer stays valid
// when the kind changes between representation kinds.
static_assert(
  offsetof(ObjectVariant, participant.base.representation.object_reference) ==
  offsetof(ObjectVariant, publisher.base.representation.string_representation));
static_assert(
  offsetof(ObjectVariant, participant.base.representation.object_reference) ==
  offsetof(ObjectVariant, type.base.representation.object_name));

bool holds_string_3formats(uint8_t format)
{
  return format == kByReference || format == kXml;
}

bool holds_string_ref_and_xml(uint8_t format)
{
  return format == kByReference || format == kXml;
}

bool holds_string_bin_and_xml(uint8_t format) {return format == kXml;}

// Whether the variant's storage holds a representation whose string pointer
// is in use.
bool variant_holds_string(const ObjectVariant & v)
{
  switch (v.kind) {
    case DAX_KIND_PARTICIPANT:
    case DAX_KIND_TOPIC:
    case DAX_KIND_DATAWRITER:
    case DAX_KIND_DATAREADER:
    case DAX_KIND_REQUESTER:
    case DAX_KIND_REPLIER:
      return holds_string_3formats(v.participant.base.representation.format);
    case DAX_KIND_PUBLISHER:
    case DAX_KIND_SUBSCRIBER:
      return holds_string_bin_and_xml(v.publisher.base.representation.format);
    case kKindType:
    case kKindQosProfile:
    case kKindApplication:
      return holds_string_ref_and_xml(v.type.base.representation.format);
    default:
      return false;
  }
}

// Before a representation is read into storage that held another kind, its
// format says whether the string pointer there may be used: XML (a string
// case of every representation union) when it held a string, none otherwise.
template<typename Io, typename Formats>
void hand_over(Io &, bool held_string, Formats & representation)
{
  if constexpr (Io::kReading) {
    representation.format = held_string ? kXml : kNoFormat;
  }
}
}  // namespace

template<typename Io>
void fields(Io & io, Ref<Io, CLIENT_Representation> r)
{
  io.record(r.xrce_cookie);
  io.record(r.xrce_version);
  io.record(r.xrce_vendor_id);
  io.record(r.client_key);
  io.value(r.session_id);
  io.optional(r.optional_properties, r.properties);
  io.value(r.mtu);
}

template<typename Io>
void fields(Io & io, Ref<Io, AGENT_Representation> r)
{
  io.record(r.xrce_cookie);
  io.record(r.xrce_version);
  io.record(r.xrce_vendor_id);
  if constexpr (!Io::kReading) {
    io.optional(r.optional_properties, r.properties);
  } else {
    // The client keeps no agent properties, but skips them whole so that
    // whatever follows the representation is read from the right place.
    r.properties.size = 0u;
    if (!io.value(r.optional_properties) || !r.optional_properties) {
      return;
    }
    uint32_t count = 0u;
    if (!io.value(count)) {
      return;
    }
    if (count > DAX_PROPERTY_SEQUENCE_MAX) {
      fail(io.b);
      return;
    }
    for (uint32_t i = 0; i < count && io.ok(); ++i) {
      skip_string(io.b);  // name
      skip_string(io.b);  // value
    }
  }
}

template<typename Io>
void fields(Io & io, Ref<Io, OBJK_Representation3Formats> r)
{
  const bool held_string = holds_string_3formats(r.format);
  if (!io.value(r.format)) {
    return;
  }
  switch (r.format) {
    case kByReference:
      io.string_case(held_string, r.object_reference);
      io.string(r.object_reference);
      break;
    case kXml:
      io.string_case(held_string, r.xml_string_representation);
      io.string(r.xml_string_representation);
      break;
    case kBinary: io.record(r.binary_representation); break;
    default: break;
  }
}

template<typename Io>
void fields(Io & io, Ref<Io, OBJK_RepresentationRefAndXMLFormats> r)
{
  const bool held_string = holds_string_ref_and_xml(r.format);
  if (!io.value(r.format)) {
    return;
  }
  switch (r.format) {
    case kByReference:
      io.string_case(held_string, r.object_name);
      io.string(r.object_name);
      break;
    case kXml:
      io.string_case(held_string, r.xml_string_representation);
      io.string(r.xml_string_representation);
      break;
    default: break;
  }
}

template<typename Io>
void fields(Io & io, Ref<Io, OBJK_RepresentationBinAndXMLFormats> r)
{
  const bool held_string = holds_string_bin_and_xml(r.format);
  if (!io.value(r.format)) {
    return;
  }
  switch (r.format) {
    case kXml:
      io.string_case(held_string, r.string_representation);
      io.string(r.string_representation);
      break;
    case kBinary: io.record(r.binary_representation); break;
    default: break;
  }
}

template<typename Io>
void fields(Io & io, Ref<Io, OBJK_Representation3_Base> r) {io.record(r.representation);}
template<typename Io>
void fields(Io & io, Ref<Io, OBJK_RepresentationRefAndXML_Base> r) {io.record(r.representation);}
template<typename Io>
void fields(Io & io, Ref<Io, OBJK_RepresentationBinAndXML_Base> r) {io.record(r.representation);}

template<typename Io>
void fields(Io & io, Ref<Io, OBJK_QOSPROFILE_Representation> r) {io.record(r.base);}
template<typename Io>
void fields(Io & io, Ref<Io, OBJK_TYPE_Representation> r) {io.record(r.base);}
template<typename Io>
void fields(Io & io, Ref<Io, OBJK_DOMAIN_Representation> r) {io.record(r.base);}
template<typename Io>
void fields(Io & io, Ref<Io, OBJK_APPLICATION_Representation> r) {io.record(r.base);}

template<typename Io>
void fields(Io & io, Ref<Io, OBJK_PARTICIPANT_Representation> r)
{
  io.record(r.base);
  io.value(r.domain_id);
}

// The kinds whose representation is followed by the parent's object id.
#define DAX_WITH_PARENT(Record, parent) \
  template<typename Io> \
  void fields(Io & io, Ref<Io, Record> r) \
  { \
    io.record(r.base); \
    io.record(r.parent); \
  }
DAX_WITH_PARENT(OBJK_TOPIC_Representation, participant_id)
DAX_WITH_PARENT(OBJK_REQUESTER_Representation, participant_id)
DAX_WITH_PARENT(OBJK_REPLIER_Representation, participant_id)
DAX_WITH_PARENT(OBJK_PUBLISHER_Representation, participant_id)
DAX_WITH_PARENT(OBJK_SUBSCRIBER_Representation, participant_id)
DAX_WITH_PARENT(DATAWRITER_Representation, publisher_id)
DAX_WITH_PARENT(DATAREADER_Representation, subscriber_id)
#undef DAX_WITH_PARENT

template<typename Io>
void fields(Io & io, Ref<Io, ObjectVariant> r)
{
  const uint8_t old_kind = r.kind;
  const bool held_string = variant_holds_string(r);
  if (!io.value(r.kind)) {
    return;
  }
  switch (r.kind) {
    case DAX_KIND_PARTICIPANT:
      hand_over(io, held_string, r.participant.base.representation);
      io.record(r.participant);
      break;
    case DAX_KIND_TOPIC:
      hand_over(io, held_string, r.topic.base.representation);
      io.record(r.topic);
      break;
    case DAX_KIND_PUBLISHER:
      hand_over(io, held_string, r.publisher.base.representation);
      io.record(r.publisher);
      break;
    case DAX_KIND_SUBSCRIBER:
      hand_over(io, held_string, r.subscriber.base.representation);
      io.record(r.subscriber);
      break;
    case DAX_KIND_DATAWRITER:
      hand_over(io, held_string, r.data_writer.base.representation);
      io.record(r.data_writer);
      break;
    case DAX_KIND_DATAREADER:
      hand_over(io, held_string, r.data_reader.base.representation);
      io.record(r.data_reader);
      break;
    case DAX_KIND_REQUESTER:
      hand_over(io, held_string, r.requester.base.representation);
      io.record(r.requester);
      break;
    case DAX_KIND_REPLIER:
      hand_over(io, held_string, r.replier.base.representation);
      io.record(r.replier);
      break;
    case kKindType:
      hand_over(io, held_string, r.type.base.representation);
      io.record(r.type);
      break;
    case kKindQosProfile:
      hand_over(io, held_string, r.qos_profile.base.representation);
      io.record(r.qos_profile);
      break;
    case kKindApplication:
      hand_over(io, held_string, r.application.base.representation);
      io.record(r.application);
      break;
    case DAX_KIND_AGENT:
      io.record(r.agent);
      break;
    case DAX_KIND_CLIENT:
      // Property pointers count only when the storage already held a client
      // representation; anything else there may be bytes from the network.
      for (auto & p : r.client.properties.data) {
        io.string_case(old_kind == DAX_KIND_CLIENT, p.name);
        io.string_case(old_kind == DAX_KIND_CLIENT, p.value);
      }
      io.record(r.client);
      break;
    default: break;  // 0, 9 and 15 to 255: the kind byte alone
  }
}

}  // namespace daxwire_client_detail

DAX_XRCE_REPRESENTATION_RECORDS(DAX_DEFINE_RECORD_PAIRS)
