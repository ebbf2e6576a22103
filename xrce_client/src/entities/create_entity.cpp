// CREATE and DELETE of the agent's entities, and the binary form of every
// entity's description.

#include <cstring>

#include <marl/marl.h>

#include "daxwire_client/entities.h"
#include "daxwire_client/xrce_serialization.h"
#include "output_slots.hpp"

namespace
{

using daxwire_client_detail::entities::reserve_submessage;

// Request record, kind, format, padding and the representation's length
// count, then the parent's object id (or the domain id).
constexpr size_t kCreateFixedLength = 14u;
// A DELETE payload is just the base object request: two bytes of request id and two of object id.
constexpr size_t kDeleteLength = 4u;

// Counts the bytes a writer produces without keeping them: every time the
// block fills, it starts over with the stream position running on.
constexpr size_t kSinkBlockSize = 64u;

// Passes the running `mb->offset` as the new origin, so alignment and the final count continue
// across blocks: a 100-byte payload fills the block once, restarts at position 64 and ends with
// offset 100. The callback is set again because initialising a buffer drops it. Returning false
// tells the writer that room is available and it may go on.
bool sink_on_full(marl_buffer_t * mb, void * args)
{
  auto * block = static_cast<uint8_t *>(args);
  marl_init_buffer_origin_offset_endian(mb, block, kSinkBlockSize, mb->offset, 0u, mb->endianness);
  marl_set_on_full_buffer_callback(mb, sink_on_full, block);
  return false;
}

// The size of `payload` as written from a 4-aligned submessage payload, or 0
// when its writer refuses it.
size_t measure_create_payload(const CREATE_Payload & payload)
{
  // The block is overwritten on each pass and its content is never read; just the stream position
  // matters.
  uint8_t block[kSinkBlockSize];
  marl_buffer_t mb;
  marl_init_buffer(&mb, block, sizeof block);
  marl_set_on_full_buffer_callback(&mb, sink_on_full, block);
  // Zero can stand for a refusal because an accepted CREATE payload is at least
  // `kCreateFixedLength` bytes long.
  if (!dax_serialize_CREATE_Payload(&mb, &payload)) {
    return 0u;
  }
  return mb.offset;
}

// Translates the numeric QoS settings into the flag word. Zero selects reliable and keep-last, and
// any other value leaves that bit clear. For example, reliability 0, history 1 and durability 1
// give the reliable and transient bits.
uint16_t qos_flags(const dax_endpoint_qos_t & qos)
{
  uint16_t flags = 0u;
  if (qos.reliability == 0) {
    flags |= DAX_QOS_FLAG_RELIABLE;
  }
  if (qos.history == 0) {
    flags |= DAX_QOS_FLAG_HISTORY_KEEP_LAST;
  }
  // At most one durability bit is set; 2 and unlisted values add none.
  switch (qos.durability) {
    case 0: flags |= DAX_QOS_FLAG_DURABILITY_TRANSIENT_LOCAL; break;
    case 1: flags |= DAX_QOS_FLAG_DURABILITY_TRANSIENT; break;
    case 3: flags |= DAX_QOS_FLAG_DURABILITY_PERSISTENT; break;
    default: break;
  }
  return flags;
}

// A depth of 0 means no depth is sent. The other optional members are left untouched, so callers
// must pass a zero-initialised record to keep them off.
void fill_endpoint_qos(OBJK_Endpoint_QosBinary & out, const dax_endpoint_qos_t & qos)
{
  out.qos_flags = qos_flags(qos);
  out.optional_history_depth = qos.depth != 0u;
  out.history_depth = qos.depth;
}

// Serializes a binary description into the binary representation of
// `payload` (kind and parent set by the caller) and creates the entity. A
// description that does not fit its 512 bytes is not sent.
template<typename Description, typename Representation>
uint16_t create_binary(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id, uint8_t mode,
  bool (* write)(marl_buffer_t *, const Description *), const Description & description,
  CREATE_Payload & payload, Representation & representation)
{
  // The description is written straight into the array inside `payload`, so `representation` has
  // to be a member of that same payload.
  marl_buffer_t mb;
  marl_init_buffer(
    &mb, representation.binary_representation.data, DAX_BINARY_REPRESENTATION_SIZE);
  if (!write(&mb, &description)) {
    return 0u;
  }
  // The size is known only after writing. It is stored for the serializer and also passed as the
  // representation length, so the length check in `dax_common_create_entity` compares like with
  // like.
  representation.format = DAX_REPRESENTATION_IN_BINARY;
  representation.binary_representation.size = static_cast<uint32_t>(marl_buffer_length(&mb));
  return dax_common_create_entity(
    session, stream_id, object_id, representation.binary_representation.size, mode, &payload);
}

// Stores the id in its two-byte wire form, the one the payload carries after the representation.
void set_parent(ObjectId & field, dax_object_id_t parent)
{
  dax_object_id_to_raw(parent, field.data);
}

// Requesters and repliers are described alike: the service, its two types
// and the topic names of its requests and replies.
template<typename Description>
Description service_description(
  const char * service_name, const char * request_type, const char * reply_type,
  const char * request_topic_name, const char * reply_topic_name)
{
  // The record borrows the caller's strings rather than copying them, so they must stay valid
  // until `create_binary` has serialized it. The casts only fit the record's non-const fields.
  Description description{};
  description.service_name = const_cast<char *>(service_name);
  description.request_type = const_cast<char *>(request_type);
  description.reply_type = const_cast<char *>(reply_type);
  description.optional_request_topic_name = true;
  description.request_topic_name = const_cast<char *>(request_topic_name);
  description.optional_reply_topic_name = true;
  description.reply_topic_name = const_cast<char *>(reply_topic_name);
  return description;
}

}  // namespace

extern "C" {

// Shared last step of the binary and text creators. `rep_length` counts the representation's
// content without its four-byte length count. The result is the request id, or 0 when nothing was
// written into the stream.
uint16_t dax_common_create_entity(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  size_t rep_length, uint8_t mode, CREATE_Payload * payload)
{
  // Bounding `rep_length` before the addition below keeps a huge value from wrapping into a small
  // length.
  if (session == nullptr || payload == nullptr ||
    rep_length > daxwire_client_detail::entities::kMaxSubmessagePayload)
  {
    return 0u;
  }
  // The domain id is a 16-bit number and must start on an even position, while object ids are
  // plain bytes and need no padding. A 7-byte representation thus gives 14 + 7 + 1 = 22 bytes for
  // a participant, but 21 for a topic.
  const bool padded_domain =
    payload->object_representation.kind == DAX_KIND_PARTICIPANT && rep_length % 2u != 0u;
  const size_t length = kCreateFixedLength + rep_length + (padded_domain ? 1u : 0u);
  // The payload is measured before anything is reserved: a representation its
  // writer refuses, or one whose length is not the one announced, would leave
  // a submessage that does not match its header.
  if (measure_create_payload(*payload) != length) {
    // A refused payload measures 0, which can never equal `length`, so this one comparison covers
    // both refusal and mismatch.
    return 0u;
  }
  marl_buffer_t mb;
  // Also fails while an owed chain end on this stream cannot be written yet, since that end must
  // precede any new submessage.
  if (!reserve_submessage(session, stream_id, length, &mb, DAX_SUBMSG_ID_CREATE, mode)) {
    return 0u;
  }
  // The request id is taken only once room is reserved, so a failed call uses none up. It must be
  // in `base` before the payload is serialized; measuring earlier without it is fine because its
  // size is fixed.
  const uint16_t request_id = dax_init_base_object_request(&session->info, object_id, &payload->base);
  if (!dax_serialize_CREATE_Payload(&mb, payload)) {
    // Cannot happen: the payload was measured above to fill the reserved room
    // exactly, with the same writer.
  }
  return request_id;
}

// Follows the same order as creation, reserve, number, then write, but needs no measuring because
// the length is constant. Returns 0 on failure.
uint16_t dax_buffer_delete_entity(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id)
{
  // Checked first because `reserve_submessage` reads the session's fragment state.
  if (session == nullptr) {
    return 0u;
  }
  marl_buffer_t mb;
  if (!reserve_submessage(session, stream_id, kDeleteLength, &mb, DAX_SUBMSG_ID_DELETE, 0u)) {
    return 0u;
  }
  DELETE_Payload payload{};
  const uint16_t request_id = dax_init_base_object_request(&session->info, object_id, &payload.base);
  if (!dax_serialize_DELETE_Payload(&mb, &payload)) {
    // Cannot happen: the reserved room holds the fixed-size payload.
  }
  return request_id;
}

// The domain id travels in the payload, outside the binary description. The participant name is
// carried as the QoS profile reference.
uint16_t dax_buffer_create_participant_bin(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  int16_t domain_id, const char * participant_name, uint8_t mode)
{
  OBJK_DomainParticipant_Binary description{};
  // A null name switches the member off, which leaves a description with no optional content.
  description.optional_qos_profile_reference = participant_name != nullptr;
  description.qos_profile_reference = const_cast<char *>(participant_name);
  CREATE_Payload payload{};
  payload.object_representation.kind = DAX_KIND_PARTICIPANT;
  payload.object_representation.participant.domain_id = domain_id;
  return create_binary(
    session, stream_id, object_id, mode, dax_serialize_OBJK_DomainParticipant_Binary, description,
    payload, payload.object_representation.participant.base.representation);
}

// The type name is sent as the type identifier; the separate type reference stays off.
uint16_t dax_buffer_create_topic_bin(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  dax_object_id_t participant_id, const char * topic_name, const char * type_name, uint8_t mode)
{
  OBJK_Topic_Binary description{};
  description.topic_name = const_cast<char *>(topic_name);
  description.optional_type_identifier = true;
  description.type_identifier = const_cast<char *>(type_name);
  CREATE_Payload payload{};
  payload.object_representation.kind = DAX_KIND_TOPIC;
  set_parent(payload.object_representation.topic.participant_id, participant_id);
  return create_binary(
    session, stream_id, object_id, mode, dax_serialize_OBJK_Topic_Binary, description, payload,
    payload.object_representation.topic.base.representation);
}

uint16_t dax_buffer_create_publisher_bin(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  dax_object_id_t participant_id, uint8_t mode)
{
  // With every flag off, the publisher is described without name or QoS, and only its parent id
  // sets it apart.
  const OBJK_Publisher_Binary description{};
  CREATE_Payload payload{};
  payload.object_representation.kind = DAX_KIND_PUBLISHER;
  set_parent(payload.object_representation.publisher.participant_id, participant_id);
  return create_binary(
    session, stream_id, object_id, mode, dax_serialize_OBJK_Publisher_Binary, description,
    payload, payload.object_representation.publisher.base.representation);
}

uint16_t dax_buffer_create_subscriber_bin(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  dax_object_id_t participant_id, uint8_t mode)
{
  // Same empty form as for a publisher; the kind and the payload member must both name the
  // subscriber.
  const OBJK_Subscriber_Binary description{};
  CREATE_Payload payload{};
  payload.object_representation.kind = DAX_KIND_SUBSCRIBER;
  set_parent(payload.object_representation.subscriber.participant_id, participant_id);
  return create_binary(
    session, stream_id, object_id, mode, dax_serialize_OBJK_Subscriber_Binary, description,
    payload, payload.object_representation.subscriber.base.representation);
}

// The two ids go to different places: the topic id inside the serialized description, the
// publisher id after it as the parent.
uint16_t dax_buffer_create_datawriter_bin(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  dax_object_id_t publisher_id, dax_object_id_t topic_id, uint8_t mode, dax_endpoint_qos_t qos)
{
  OBJK_DataWriter_Binary description{};
  dax_object_id_to_raw(topic_id, description.topic_id.data);
  description.optional_qos = true;
  // Only the shared part of the QoS is filled, so ownership strength remains absent.
  fill_endpoint_qos(description.qos.base, qos);
  CREATE_Payload payload{};
  payload.object_representation.kind = DAX_KIND_DATAWRITER;
  set_parent(payload.object_representation.data_writer.publisher_id, publisher_id);
  return create_binary(
    session, stream_id, object_id, mode, dax_serialize_OBJK_DataWriter_Binary, description,
    payload, payload.object_representation.data_writer.base.representation);
}

// Mirrors the writer, with the subscriber as parent.
uint16_t dax_buffer_create_datareader_bin(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  dax_object_id_t subscriber_id, dax_object_id_t topic_id, uint8_t mode, dax_endpoint_qos_t qos)
{
  OBJK_DataReader_Binary description{};
  dax_object_id_to_raw(topic_id, description.topic_id.data);
  description.optional_qos = true;
  // The time-based and content-based filters keep their cleared flags and are not sent.
  fill_endpoint_qos(description.qos.base, qos);
  CREATE_Payload payload{};
  payload.object_representation.kind = DAX_KIND_DATAREADER;
  set_parent(payload.object_representation.data_reader.subscriber_id, subscriber_id);
  return create_binary(
    session, stream_id, object_id, mode, dax_serialize_OBJK_DataReader_Binary, description,
    payload, payload.object_representation.data_reader.base.representation);
}

uint16_t dax_buffer_create_requester_bin(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  dax_object_id_t participant_id, const char * service_name, const char * request_type,
  const char * reply_type, const char * request_topic_name, const char * reply_topic_name,
  dax_endpoint_qos_t qos, uint8_t mode)
{
  (void)qos;
  // The template argument must match the serializer passed below: `create_binary` deduces one
  // description type from both, so a mix-up does not compile.
  const auto description = service_description<OBJK_Requester_Binary>(
    service_name, request_type, reply_type, request_topic_name, reply_topic_name);
  CREATE_Payload payload{};
  payload.object_representation.kind = DAX_KIND_REQUESTER;
  // The parent is the participant directly, with no publisher or subscriber in between.
  set_parent(payload.object_representation.requester.participant_id, participant_id);
  return create_binary(
    session, stream_id, object_id, mode, dax_serialize_OBJK_Requester_Binary, description,
    payload, payload.object_representation.requester.base.representation);
}

uint16_t dax_buffer_create_replier_bin(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t object_id,
  dax_object_id_t participant_id, const char * service_name, const char * request_type,
  const char * reply_type, const char * request_topic_name, const char * reply_topic_name,
  dax_endpoint_qos_t qos, uint8_t mode)
{
  (void)qos;
  // Builds the same members as for a requester, but in the replier's own record type.
  const auto description = service_description<OBJK_Replier_Binary>(
    service_name, request_type, reply_type, request_topic_name, reply_topic_name);
  CREATE_Payload payload{};
  payload.object_representation.kind = DAX_KIND_REPLIER;
  // Kind, parent field and representation must all belong to the replier member, since the kind
  // tells the serializer which one to write.
  set_parent(payload.object_representation.replier.participant_id, participant_id);
  return create_binary(
    session, stream_id, object_id, mode, dax_serialize_OBJK_Replier_Binary, description,
    payload, payload.object_representation.replier.base.representation);
}

}  // extern "C"
