// Entities: creation with the reuse and replace modes, deletion with
// everything that hangs off an entity, and routing of samples, requests and
// replies between the sessions.

#include <cstdio>
#include <cstring>
#include <set>

#include "core.hpp"

namespace daxwire_agent_detail
{

namespace
{
// Turns CREATE submessages into Object records held per session, removes them again, and passes
// data between sessions. create_object decodes the payload, has parse_binary and check_references
// fill and verify the record, and stores it under its raw id. The routing methods read those
// records: route_sample matches topic and type names, route_request matches service and type
// names, and route_reply finds the requester through the identity that route_request put in front
// of the request. All three end in deliver, which counts down the open read of the entity it sends
// to. The buffers in strings_ are scratch space shared from one creation to the next.
constexpr uint8_t kGuidWriterKind = 0x03u;

// create_object refuses other kinds before it calls prepare_text, so the default branch there
// meets kinds 10, 11 and 12 and no others.
bool is_supported_kind(uint8_t kind)
{
  return (kind >= DAX_KIND_PARTICIPANT && kind <= DAX_KIND_REPLIER) || (kind >= 10u && kind <= 12u);
}

const char * kind_name(uint8_t kind)
{
  static const char * const names[] = {
    "none", "participant", "topic", "publisher", "subscriber", "data writer", "data reader",
    "requester", "replier", "kind 9", "type", "qos profile", "application"};
  // object_text passes the low four bits of an id, which can reach 15 while the table ends at 12,
  // so 13 to 15 need the bound.
  return kind < sizeof(names) / sizeof(names[0]) ? names[kind] : "unknown";
}

// The low four bits of a raw id are the kind and the upper twelve the number: 0x0015 has kind 5
// and number 1 and reads "data writer 0x001".
std::string object_text(uint16_t raw)
{
  char text[32];
  std::snprintf(text, sizeof(text), "%s 0x%03x", kind_name(raw & 0x0Fu), raw >> 4);
  return text;
}

// The representation union of each kind, prepared so that its reader takes
// a reference or XML text into `text`.
void prepare_text(ObjectVariant & variant, uint8_t kind, uint8_t format, char * text)
{
  // Six kinds share one union type and leave the switch with this pointer set; the other kinds
  // have their own types and return from inside the switch.
  OBJK_Representation3Formats * three = nullptr;
  switch (kind) {
    case DAX_KIND_PARTICIPANT: three = &variant.participant.base.representation; break;
    case DAX_KIND_TOPIC: three = &variant.topic.base.representation; break;
    case DAX_KIND_DATAWRITER: three = &variant.data_writer.base.representation; break;
    case DAX_KIND_DATAREADER: three = &variant.data_reader.base.representation; break;
    case DAX_KIND_REQUESTER: three = &variant.requester.base.representation; break;
    case DAX_KIND_REPLIER: three = &variant.replier.base.representation; break;
    case DAX_KIND_PUBLISHER:
    case DAX_KIND_SUBSCRIBER: {
      // These two have no reference form, and format_allowed has already refused format 1 for
      // them.
      OBJK_RepresentationBinAndXMLFormats & r = kind == DAX_KIND_PUBLISHER ?
        variant.publisher.base.representation : variant.subscriber.base.representation;
      r.format = format;
      if (format == 2u) {
        r.string_representation = text;
      }
      return;
    }
    default: {
      OBJK_RepresentationRefAndXMLFormats & r = kind == 10u ? variant.type.base.representation :
        kind == 11u ? variant.qos_profile.base.representation :
        variant.application.base.representation;
      r.format = format;
      if (format == 1u) {
        r.object_name = text;
      } else if (format == 2u) {
        r.xml_string_representation = text;
      }
      return;
    }
  }
  // Format 3 gets no text buffer here: its content is a binary blob that parse_binary decodes
  // later.
  three->format = format;
  if (format == 1u) {
    three->object_reference = text;
  } else if (format == 2u) {
    three->xml_string_representation = text;
  }
}

// The binary representation of an entity that hangs off `parent`, which
// `object` records.
template<typename Entity>
const BinarySequence_t * child_binary(
  Object & object, const ObjectId & parent, const Entity & entity)
{
  object.parent = raw_object(parent);
  return &entity.base.representation.binary_representation;
}

// Format 1 is a reference, 2 is XML and 3 is binary. A pair let through here must have a branch in
// prepare_text, or the reader would have no buffer for its text.
bool format_allowed(uint8_t kind, uint8_t format)
{
  if (kind == DAX_KIND_PUBLISHER || kind == DAX_KIND_SUBSCRIBER) {
    return format == 2u || format == 3u;
  }
  if (kind >= 10u) {
    return format == 1u || format == 2u;
  }
  return format >= 1u && format <= 3u;
}
}  // namespace

// Checks run from cheap to costly, and the session stays untouched until the request has been
// decoded and its references found. The result is a status for the reply; kStatusOkMatched means
// that the entity already there was kept.
uint8_t Core::create_object(Session & session, uint16_t raw, uint8_t flags, const Submessage & sub)
{
  // Bytes 4 and 5, the kind and the format, are read directly below, before the reader has checked
  // any length.
  if (sub.length < 6u) {
    return kStatusErrInvalidData;
  }
  const uint8_t kind = sub.payload[4];
  const uint8_t format = sub.payload[5];
  // A status set for this kind wins over one set under 0, which applies to every kind. Both are
  // looked up before validation, so a forced status also answers a request that would be refused
  // below.
  for (uint8_t k : {kind, uint8_t{0}}) {
    auto forced = creation_status_.find(k);
    if (forced != creation_status_.end()) {
      return forced->second;
    }
  }
  // The kind is stated twice, in the id and in the payload, and both must agree: id 0x0015 needs
  // kind 5. Later code relies on this when it derives the kind from the id alone.
  if ((raw & 0x0Fu) != kind || !is_supported_kind(kind) || !format_allowed(kind, format)) {
    return kStatusErrInvalidData;
  }
  CREATE_Payload payload{};
  payload.object_representation.kind = kind;
  // Emptied first so that no text of an earlier request is left, then handed to the payload,
  // because the reader writes through the pointers that prepare_text sets.
  strings_[0][0] = '\0';
  prepare_text(payload.object_representation, kind, format, strings_[0]);
  marl_buffer_t mb;
  payload_buffer(&mb, sub);
  if (!dax_deserialize_CREATE_Payload(&mb, &payload)) {
    return kStatusErrInvalidData;
  }
  Object object;
  object.raw = raw;
  object.kind = kind;
  object.format = format;
  // Kept from the format byte to where the reader stopped, for the comparison with an existing
  // entity below. The bytes before it are left out, so two requests that differ just in the first
  // four still count as the same.
  object.representation.assign(sub.payload + 5, sub.payload + marl_buffer_length(&mb));
  if (format != 3u) {
    object.text = strings_[0];
  }
  const ObjectVariant & v = payload.object_representation;
  // Stays null for kinds 10 to 12, which have no binary form. The child kinds also get their
  // parent id set in this switch.
  const BinarySequence_t * blob = nullptr;
  switch (kind) {
    case DAX_KIND_PARTICIPANT: blob = &v.participant.base.representation.binary_representation; break;
    case DAX_KIND_TOPIC: blob = child_binary(object, v.topic.participant_id, v.topic); break;
    case DAX_KIND_PUBLISHER: blob = child_binary(object, v.publisher.participant_id, v.publisher); break;
    case DAX_KIND_SUBSCRIBER: blob = child_binary(object, v.subscriber.participant_id, v.subscriber); break;
    case DAX_KIND_DATAWRITER: blob = child_binary(object, v.data_writer.publisher_id, v.data_writer); break;
    case DAX_KIND_DATAREADER: blob = child_binary(object, v.data_reader.subscriber_id, v.data_reader); break;
    case DAX_KIND_REQUESTER: blob = child_binary(object, v.requester.participant_id, v.requester); break;
    case DAX_KIND_REPLIER: blob = child_binary(object, v.replier.participant_id, v.replier); break;
    default: break;
  }
  // The blob is encoded in the byte order of the submessage that carries it, so the order comes
  // from the submessage flags.
  if (format == 3u && blob != nullptr) {
    const marl_endianness_t order =
      (sub.flags & kLittleEndianFlag) != 0u ? MARL_LITTLE_ENDIANNESS : MARL_BIG_ENDIANNESS;
    if (!parse_binary(object, blob->data, blob->size, order)) {
      return kStatusErrInvalidData;
    }
  }
  // Has to follow the decoding: the parent is set by child_binary and the topic by parse_binary.
  const uint8_t reference = check_references(session, object);
  if (reference != kStatusOk) {
    return reference;
  }

  const bool reuse = (flags & DAX_CREATE_REUSE) != 0u;
  const bool replace = (flags & DAX_CREATE_REPLACE) != 0u;
  auto existing = session.objects.find(raw);
  if (existing != session.objects.end()) {
    // With reuse, an identical entity is kept, even if replace is set too. Otherwise replace
    // deletes the old one and goes on to create. Without replace, a differing entity is a mismatch
    // under reuse, and any existing entity is an error when neither flag is set.
    const bool same = existing->second.representation == object.representation;
    if (reuse && same) {
      return kStatusOkMatched;
    }
    if (!replace) {
      return reuse ? kStatusErrMismatch : kStatusErrAlreadyExists;
    }
    // Takes the entities that depend on the old one with it; they are not created again. It also
    // frees at least one slot before the limit is checked, so a full session can still replace an
    // entity.
    delete_object(session, raw);
  }
  if (session.objects.size() >= kMaxObjectsPerSession) {
    return kStatusErrResources;
  }
  // The text is put together before the object is moved into the map, since its strings cannot be
  // relied on after the move.
  std::string line = "session " + key_text(session.key) + ": entity " + object_text(raw) + " created";
  if (!object.topic_name.empty()) {
    line += " topic \"" + object.topic_name + "\" type \"" + object.type_name + "\"";
  }
  if (!object.service_name.empty()) {
    line += " service \"" + object.service_name + "\"";
  }
  if (format != 3u) {
    line += format == 1u ? " by reference" : " from XML";
  }
  session.objects[raw] = std::move(object);
  say(line);
  return kStatusOk;
}

// Decodes the blob inside a binary representation and copies into the object what routing and
// reference checks need. Members that are not copied are still decoded, so a malformed blob makes
// the creation fail.
bool Core::parse_binary(Object & object, const uint8_t * blob, size_t size, marl_endianness_t order)
{
  marl_buffer_t mb;
  marl_init_buffer_origin_offset_endian(&mb, const_cast<uint8_t *>(blob), size, 0, 0, order);
  // An optional member that is absent leaves its buffer alone; without this it would show the text
  // of an earlier request.
  for (auto & s : strings_) {
    s[0] = '\0';
  }
  switch (object.kind) {
    case DAX_KIND_PARTICIPANT: {
      OBJK_DomainParticipant_Binary b{};
      b.domain_reference = strings_[1];
      b.qos_profile_reference = strings_[2];
      return dax_deserialize_OBJK_DomainParticipant_Binary(&mb, &b);
    }
    case DAX_KIND_TOPIC: {
      OBJK_Topic_Binary b{};
      b.topic_name = strings_[1];
      b.type_reference = strings_[2];
      b.type_identifier = strings_[3];
      if (!dax_deserialize_OBJK_Topic_Binary(&mb, &b)) {
        return false;
      }
      object.topic_name = strings_[1];
      // The identifier wins over the reference. With neither, the type name is empty, and
      // route_sample then matches it with other topics whose type name is empty.
      object.type_name = b.optional_type_identifier ? strings_[3] :
        b.optional_type_reference ? strings_[2] : "";
      return true;
    }
    case DAX_KIND_PUBLISHER: {
      OBJK_Publisher_Binary b{};
      b.publisher_name = strings_[1];
      // Each partition needs a buffer of its own, from index 2 on, as index 1 holds the name.
      for (size_t i = 0; i < DAX_STRING_SEQUENCE_MAX; ++i) {
        b.qos.partitions.data[i] = strings_[2 + i];
      }
      return dax_deserialize_OBJK_Publisher_Binary(&mb, &b);
    }
    case DAX_KIND_SUBSCRIBER: {
      OBJK_Subscriber_Binary b{};
      b.subscriber_name = strings_[1];
      for (size_t i = 0; i < DAX_STRING_SEQUENCE_MAX; ++i) {
        b.qos.partitions.data[i] = strings_[2 + i];
      }
      return dax_deserialize_OBJK_Subscriber_Binary(&mb, &b);
    }
    case DAX_KIND_DATAWRITER: {
      OBJK_DataWriter_Binary b{};
      if (!dax_deserialize_OBJK_DataWriter_Binary(&mb, &b)) {
        return false;
      }
      object.topic = raw_object(b.topic_id);
      return true;
    }
    case DAX_KIND_DATAREADER: {
      OBJK_DataReader_Binary b{};
      // The reader needs a buffer for the filter, but the text is not kept: samples are matched by
      // topic and type.
      b.qos.contentbased_filter = strings_[1];
      if (!dax_deserialize_OBJK_DataReader_Binary(&mb, &b)) {
        return false;
      }
      object.topic = raw_object(b.topic_id);
      return true;
    }
    case DAX_KIND_REQUESTER:
    case DAX_KIND_REPLIER: {
      // Requester and replier descriptions share their members.
      OBJK_Requester_Binary b{};
      b.service_name = strings_[1];
      b.request_type = strings_[2];
      b.reply_type = strings_[3];
      b.request_topic_name = strings_[4];
      b.reply_topic_name = strings_[5];
      if (!dax_deserialize_OBJK_Requester_Binary(&mb, &b)) {
        return false;
      }
      // The two topic names are decoded but not kept, because route_request pairs requesters with
      // repliers by service name and types.
      object.service_name = strings_[1];
      object.request_type = strings_[2];
      object.reply_type = strings_[3];
      return true;
    }
    default: return false;
  }
}

// Looks in the given session alone, so an entity cannot hang off a parent in another session. An
// id that exists with another kind counts as unknown.
uint8_t Core::check_references(const Session & session, const Object & object) const
{
  auto has = [&](uint16_t raw, uint8_t kind) {
      auto it = session.objects.find(raw);
      return it != session.objects.end() && it->second.kind == kind;
    };
  switch (object.kind) {
    case DAX_KIND_TOPIC:
    case DAX_KIND_PUBLISHER:
    case DAX_KIND_SUBSCRIBER:
    case DAX_KIND_REQUESTER:
    case DAX_KIND_REPLIER:
      return has(object.parent, DAX_KIND_PARTICIPANT) ? kStatusOk : kStatusErrUnknownReference;
    case DAX_KIND_DATAWRITER:
    case DAX_KIND_DATAREADER: {
      const uint8_t parent_kind =
        object.kind == DAX_KIND_DATAWRITER ? DAX_KIND_PUBLISHER : DAX_KIND_SUBSCRIBER;
      if (!has(object.parent, parent_kind)) {
        return kStatusErrUnknownReference;
      }
      // A reference or XML text is not parsed for a topic id, so there is nothing to check for
      // those formats.
      if (object.format == 3u && !has(object.topic, DAX_KIND_TOPIC)) {
        return kStatusErrUnknownReference;
      }
      return kStatusOk;
    }
    default: return kStatusOk;
  }
}

void Core::delete_object(Session & session, uint16_t raw)
{
  // The entity goes with everything created under it or on its topic.
  std::set<uint16_t> doomed{raw};
  bool grew = true;
  // Repeated until a pass adds nothing, because a child may be visited before its parent is
  // marked. Deleting a participant marks its publisher, and the writer under that publisher
  // follows in the same pass or the next.
  while (grew) {
    grew = false;
    for (const auto & entry : session.objects) {
      const Object & o = entry.second;
      // A topic of 0 means that the entity has none, so it must not count as a link.
      if (doomed.count(o.raw) == 0u &&
        (doomed.count(o.parent) != 0u || (o.topic != 0u && doomed.count(o.topic) != 0u)))
      {
        doomed.insert(o.raw);
        grew = true;
      }
    }
  }
  for (uint16_t r : doomed) {
    // Erasing waits until the set is complete, as the scan above iterates over the same map. An id
    // that was never there erases nothing and logs nothing.
    if (session.objects.erase(r) != 0u) {
      say("session " + key_text(session.key) + ": entity " + object_text(r) + " deleted");
    }
  }
}

void Core::deliver(Session & to, Object & reader, const Bytes & content)
{
  Bytes payload;
  payload.reserve(4u + content.size());
  // The data starts with the id of the read request and the id of the reader, high byte first:
  // request 0x0102 for reader 0x0016 gives 01 02 00 16.
  payload.push_back(static_cast<uint8_t>(reader.read_request >> 8));
  payload.push_back(static_cast<uint8_t>(reader.read_request & 0xFFu));
  payload.push_back(static_cast<uint8_t>(reader.raw >> 8));
  payload.push_back(static_cast<uint8_t>(reader.raw & 0xFFu));
  payload.insert(payload.end(), content.begin(), content.end());
  // The four id bytes count too, so content may have up to 65531 bytes. A dropped sample does not
  // use up the read.
  if (payload.size() > 0xFFFFu) {
    say("sample too long for one submessage dropped");
    return;
  }
  enqueue(to, reader.read_stream, raw_unit(DAX_SUBMSG_ID_DATA, 0u, payload));
  // 0xFFFF stands for a read without a limit and is never counted down. A limit of 2 goes to 1 and
  // then to 0, which ends the read.
  if (reader.read_remaining != 0xFFFFu) {
    reader.read_remaining = static_cast<uint16_t>(reader.read_remaining - 1u);
    reader.reading = reader.read_remaining != 0u;
  }
}

void Core::route_sample(Session & from, const Object & writer, const uint8_t * data, size_t size)
{
  auto topic = from.objects.find(writer.topic);
  // The end test must come before the topic is dereferenced. Only the binary form records a topic
  // id, so writers made from a reference or XML cannot be routed.
  if (writer.format != 3u || topic == from.objects.end() || topic->second.topic_name.empty()) {
    say("sample of " + object_text(writer.raw) + " has no topic to route by");
    return;
  }
  const std::string & name = topic->second.topic_name;
  const std::string & type = topic->second.type_name;
  const Bytes content(data, data + size);
  size_t readers = 0;
  for (auto & s : sessions_) {
    for (auto & entry : s->objects) {
      Object & reader = entry.second;
      // The writer's own session is searched as well, so a client can receive its own samples.
      if (reader.kind != DAX_KIND_DATAREADER || !reader.reading || reader.format != 3u) {
        continue;
      }
      auto t = s->objects.find(reader.topic);
      if (t != s->objects.end() && t->second.topic_name == name && t->second.type_name == type) {
        deliver(*s, reader, content);
        ++readers;
      }
    }
  }
  say(
    "session " + key_text(from.key) + ": sample of " + std::to_string(size) + " bytes on \"" + name + "\" to " +
    std::to_string(readers) + " reader(s)");
}

void Core::route_request(
  Session & from, const Object & requester, uint16_t request_id, const uint8_t * data, size_t size)
{
  // The identity names the requester itself (session and object id) and the
  // request id, so that the reply finds its way back without agent state.
  SampleIdentity identity{};
  // The prefix holds the session key in bytes 0 to 3, the session id in byte 4 and the serial in
  // bytes 5 to 8, high byte first; serial 0x0102 becomes 00 00 01 02. route_reply takes it apart
  // in the same layout, so both must change together.
  std::memcpy(identity.writer_guid.guid_prefix.data, from.key.data(), 4);
  identity.writer_guid.guid_prefix.data[4] = from.id;
  for (int i = 0; i < 4; ++i) {
    identity.writer_guid.guid_prefix.data[5 + i] = static_cast<uint8_t>(from.serial >> (24 - 8 * i));
  }
  identity.writer_guid.entity_id.entity_key[0] = static_cast<uint8_t>(requester.raw >> 8);
  identity.writer_guid.entity_id.entity_key[1] = static_cast<uint8_t>(requester.raw & 0xFFu);
  identity.writer_guid.entity_id.entity_kind = kGuidWriterKind;
  identity.sequence_number.high = 0;
  identity.sequence_number.low = request_id;
  uint8_t encoded[24];
  marl_buffer_t mb;
  marl_init_buffer(&mb, encoded, sizeof(encoded));
  if (!dax_serialize_SampleIdentity(&mb, &identity)) {
    // Cannot happen: an identity is 24 bytes with no padding.
  }
  Bytes content(encoded, encoded + sizeof(encoded));
  content.insert(content.end(), data, data + size);
  size_t repliers = 0;
  for (auto & s : sessions_) {
    for (auto & entry : s->objects) {
      Object & replier = entry.second;
      // Requesters made from a reference or XML have an empty service name; without the empty test
      // they would match every reading replier that was made that way too.
      if (replier.kind == DAX_KIND_REPLIER && replier.reading &&
        !requester.service_name.empty() && replier.service_name == requester.service_name &&
        replier.request_type == requester.request_type && replier.reply_type == requester.reply_type)
      {
        deliver(*s, replier, content);
        ++repliers;
      }
    }
  }
  say(
    "session " + key_text(from.key) + ": request " + std::to_string(request_id) + " on \"" + requester.service_name + "\" to " +
    std::to_string(repliers) + " replier(s)");
}

// Both mb and data must start at the identity: the reader decodes it from mb, while the reply
// itself is taken from data after skipping 24 bytes.
void Core::route_reply(Session & from, marl_buffer_t * mb, const uint8_t * data, size_t size)
{
  SampleIdentity identity{};
  if (size < 24u || !dax_deserialize_SampleIdentity(mb, &identity)) {
    say("reply without a request identity dropped");
    return;
  }
  const uint8_t * prefix = identity.writer_guid.guid_prefix.data;
  uint32_t serial = 0;
  for (int i = 0; i < 4; ++i) {
    serial = (serial << 8) | prefix[5 + i];
  }
  const uint16_t raw = static_cast<uint16_t>(
    (identity.writer_guid.entity_id.entity_key[0] << 8) | identity.writer_guid.entity_id.entity_key[1]);
  const uint16_t request_id = static_cast<uint16_t>(identity.sequence_number.low & 0xFFFFu);
  for (auto & s : sessions_) {
    // Key, id and serial must all match, so a session that has the same key and id but another
    // serial does not get the reply.
    if (s->serial != serial || s->id != prefix[4] || std::memcmp(s->key.data(), prefix, 4) != 0) {
      continue;
    }
    auto it = s->objects.find(raw);
    if (it == s->objects.end() || it->second.kind != DAX_KIND_REQUESTER || !it->second.reading) {
      // The right session was found but cannot take the reply, so the search ends and the reply is
      // dropped below.
      break;
    }
    Bytes content;
    // The subtraction cannot wrap, since anything shorter than 24 bytes was refused above.
    content.reserve(4u + size - 24u);
    // The request id and the requester id go before the reply so that the client can tell which
    // request it answers. deliver adds its own four bytes in front of these.
    content.push_back(static_cast<uint8_t>(request_id >> 8));
    content.push_back(static_cast<uint8_t>(request_id & 0xFFu));
    content.push_back(static_cast<uint8_t>(raw >> 8));
    content.push_back(static_cast<uint8_t>(raw & 0xFFu));
    content.insert(content.end(), data + 24, data + size);
    deliver(*s, it->second, content);
    say("session " + key_text(from.key) + ": reply to request " + std::to_string(request_id) + " routed");
    return;
  }
  say("reply for an unknown requester dropped");
}

}  // namespace daxwire_agent_detail
