// CREATE of the agent's entities from an XML text or a reference to a
// definition the agent already holds: the text travels as a CDR string.

#include <cstring>

#include "daxwire_client/entities.h"

namespace
{

// Puts `text` into a three-format representation as a reference or XML text.
void set_text(OBJK_Representation3Formats & representation, uint8_t format, char * text)
{
  // The format also decides which member holds the text, so both must be set together; every
  // format other than a reference lands in the XML member.
  representation.format = format;
  if (format == DAX_REPRESENTATION_BY_REFERENCE) {
    representation.object_reference = text;
  } else {
    representation.xml_string_representation = text;
  }
}

// Here both forms share one string member, and the format alone tells them apart. Overload
// resolution picks the right version from the representation type of each entity.
void set_text(OBJK_RepresentationBinAndXMLFormats & representation, uint8_t format, char * text)
{
  representation.format = format;
  representation.string_representation = text;
}

// `parent` is the parent's object id, or for a participant the domain id in
// its low 16 bits.
uint16_t create_text(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id, uint8_t kind,
  uint8_t format, const char * text, dax_object_id_t parent, int16_t domain_id, uint8_t mode)
{
  // Must come before the `strlen` below. An empty text passes and counts as one byte, its
  // terminator.
  if (text == nullptr) {
    return 0u;
  }
  // The text is borrowed, not copied; it is serialized before this call returns. The cast only
  // fits the record's non-const fields.
  char * const value = const_cast<char *>(text);
  CREATE_Payload payload{};
  ObjectVariant & variant = payload.object_representation;
  variant.kind = kind;
  // Each case fills the member that matches `kind` and its own parent field: a participant takes
  // the domain id, a writer its publisher, a reader its subscriber, and the others their
  // participant.
  switch (kind) {
    case DAX_KIND_PARTICIPANT:
      set_text(variant.participant.base.representation, format, value);
      variant.participant.domain_id = domain_id;
      break;
    case DAX_KIND_TOPIC:
      set_text(variant.topic.base.representation, format, value);
      dax_object_id_to_raw(parent, variant.topic.participant_id.data);
      break;
    case DAX_KIND_PUBLISHER:
      set_text(variant.publisher.base.representation, format, value);
      dax_object_id_to_raw(parent, variant.publisher.participant_id.data);
      break;
    case DAX_KIND_SUBSCRIBER:
      set_text(variant.subscriber.base.representation, format, value);
      dax_object_id_to_raw(parent, variant.subscriber.participant_id.data);
      break;
    case DAX_KIND_DATAWRITER:
      set_text(variant.data_writer.base.representation, format, value);
      dax_object_id_to_raw(parent, variant.data_writer.publisher_id.data);
      break;
    case DAX_KIND_DATAREADER:
      set_text(variant.data_reader.base.representation, format, value);
      dax_object_id_to_raw(parent, variant.data_reader.subscriber_id.data);
      break;
    case DAX_KIND_REQUESTER:
      set_text(variant.requester.base.representation, format, value);
      dax_object_id_to_raw(parent, variant.requester.participant_id.data);
      break;
    case DAX_KIND_REPLIER:
      set_text(variant.replier.base.representation, format, value);
      dax_object_id_to_raw(parent, variant.replier.participant_id.data);
      break;
    default:
      // An unknown kind is refused before anything is reserved in the stream.
      return 0u;
  }
  // A CDR string includes its terminator, hence the added byte. The text "ab" counts 3, so a topic
  // payload takes 14 + 3 = 17 bytes, and a participant payload 18 because its domain id needs one
  // byte of padding.
  return dax_common_create_entity(session, stream_id, object_id, std::strlen(text) + 1u, mode, &payload);
}

// Fills the parent argument for participants, whose case reads `domain_id` and ignores the parent.
constexpr dax_object_id_t kNoParent = {0u, 0u};

}  // namespace

extern "C" {

// Generates one exported function per entity and form, so `topic, xml` becomes
// `dax_buffer_create_topic_xml`. The domain id is passed as 0, because child kinds do not read it.
#define DAX_DEFINE_CHILD_CREATOR(entity, form, kind, format) \
  uint16_t dax_buffer_create_ ## entity ## _ ## form( \
    dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id, \
    dax_object_id_t parent_id, const char * text, uint8_t mode) \
  { \
    return create_text(session, stream_id, object_id, kind, format, text, parent_id, 0, mode); \
  }

// Written out by hand because a participant takes a domain id where the macro's functions take a
// parent id.
uint16_t dax_buffer_create_participant_xml(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  int16_t domain_id, const char * xml, uint8_t mode)
{
  return create_text(
    session, stream_id, object_id, DAX_KIND_PARTICIPANT, DAX_REPRESENTATION_AS_XML_STRING, xml,
    kNoParent, domain_id, mode);
}

// Differs from the XML form only in the format, which makes the agent look the text up as a name.
uint16_t dax_buffer_create_participant_ref(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  int16_t domain_id, const char * ref, uint8_t mode)
{
  return create_text(
    session, stream_id, object_id, DAX_KIND_PARTICIPANT, DAX_REPRESENTATION_BY_REFERENCE, ref,
    kNoParent, domain_id, mode);
}

// Every entity below a participant has an XML form; the reference forms that follow leave out
// publishers and subscribers. Each expansion must pair the entity name with its own kind, as
// nothing else ties them together.
DAX_DEFINE_CHILD_CREATOR(topic, xml, DAX_KIND_TOPIC, DAX_REPRESENTATION_AS_XML_STRING)
DAX_DEFINE_CHILD_CREATOR(publisher, xml, DAX_KIND_PUBLISHER, DAX_REPRESENTATION_AS_XML_STRING)
DAX_DEFINE_CHILD_CREATOR(subscriber, xml, DAX_KIND_SUBSCRIBER, DAX_REPRESENTATION_AS_XML_STRING)
DAX_DEFINE_CHILD_CREATOR(datawriter, xml, DAX_KIND_DATAWRITER, DAX_REPRESENTATION_AS_XML_STRING)
DAX_DEFINE_CHILD_CREATOR(datareader, xml, DAX_KIND_DATAREADER, DAX_REPRESENTATION_AS_XML_STRING)
DAX_DEFINE_CHILD_CREATOR(requester, xml, DAX_KIND_REQUESTER, DAX_REPRESENTATION_AS_XML_STRING)
DAX_DEFINE_CHILD_CREATOR(replier, xml, DAX_KIND_REPLIER, DAX_REPRESENTATION_AS_XML_STRING)

DAX_DEFINE_CHILD_CREATOR(topic, ref, DAX_KIND_TOPIC, DAX_REPRESENTATION_BY_REFERENCE)
DAX_DEFINE_CHILD_CREATOR(datawriter, ref, DAX_KIND_DATAWRITER, DAX_REPRESENTATION_BY_REFERENCE)
DAX_DEFINE_CHILD_CREATOR(datareader, ref, DAX_KIND_DATAREADER, DAX_REPRESENTATION_BY_REFERENCE)
DAX_DEFINE_CHILD_CREATOR(requester, ref, DAX_KIND_REQUESTER, DAX_REPRESENTATION_BY_REFERENCE)
DAX_DEFINE_CHILD_CREATOR(replier, ref, DAX_KIND_REPLIER, DAX_REPRESENTATION_BY_REFERENCE)

#undef DAX_DEFINE_CHILD_CREATOR

}  // extern "C"
