// XML and reference-profile texts of entity creation.

#include "xml_builders.hpp"

#include <cstdio>
#include <cstring>

#include "entities.hpp"

namespace
{

// Limits of the names inside the texts.
constexpr size_t kMaxTopicNameLength = 60u;
// The longest prefixed name needs 2 + 60 characters and a terminator, 63 bytes. Raising the length
// limit means raising this size too.
constexpr size_t kTopicNameSize = 64u;           // "zt" and 60 characters at most
// "zq" and "Request" use 9 of the 72 characters, which leaves 63 for the service name.
constexpr size_t kRequestTopicSize = 73u;        // 72 characters at most
// "zr" and "Reply" use 7 of the 70 characters, which again leaves 63, so request and reply accept
// the same service names.
constexpr size_t kReplyTopicSize = 71u;          // 70 characters at most

// The three placeholders are filled by build_xml in the order reliability, topic name, type name;
// both formats must keep that order. The history kind is fixed in the text and does not follow the
// profile.
constexpr char kDataWriterFormat[] =
  "<dds><data_writer><historyMemoryPolicy>PREALLOCATED_WITH_REALLOC</historyMemoryPolicy>"
  "<qos><reliability><kind>%s</kind></reliability></qos><topic><kind>NO_KEY</kind>"
  "<name>%s</name><dataType>%s</dataType><historyQos><kind>KEEP_ALL</kind></historyQos>"
  "</topic></data_writer></dds>";
constexpr char kDataReaderFormat[] =
  "<dds><data_reader><historyMemoryPolicy>PREALLOCATED_WITH_REALLOC</historyMemoryPolicy>"
  "<qos><reliability><kind>%s</kind></reliability></qos><topic><kind>NO_KEY</kind>"
  "<name>%s</name><dataType>%s</dataType><historyQos><kind>KEEP_ALL</kind></historyQos>"
  "</topic></data_reader></dds>";

// The length written, 0 when the text did not fit.
template<typename ... Args>
size_t format_length(char * buffer, size_t size, const char * format, Args ... args)
{
  // snprintf returns the length the full text would have had, so a result equal to the size
  // already means a lost character: 64 characters in a 64-byte buffer give 0. After such a failure
  // the buffer can hold a cut-off text.
  if (buffer == nullptr || size == 0u) {
    return 0u;
  }
  const int written = std::snprintf(buffer, size, format, args ...);
  return written > 0 && static_cast<size_t>(written) < size ? static_cast<size_t>(written) : 0u;
}

// An empty result counts as a failure. An empty name therefore fails with the bare "%s" format but
// passes with a prefix.
template<typename ... Args>
bool format_fits(char * buffer, size_t size, const char * format, Args ... args)
{
  return format_length(buffer, size, format, args ...) > 0u;
}

// A null profile means the conventions apply, so names get their prefix.
bool avoids_conventions(const tela_qos_profile_t * qos_profile)
{
  return qos_profile != nullptr && qos_profile->avoid_zal_namespace_conventions;
}

// The topic name inside the texts: prefixed unless the profile asks for the
// name as given.
bool xml_topic_name(
  const char * topic_name, const tela_qos_profile_t * qos_profile, char (&full)[kTopicNameSize])
{
  // The limit holds for the name as given, with or without a prefix: 61 characters are refused
  // even where the buffer would hold them.
  if (topic_name == nullptr || std::strlen(topic_name) > kMaxTopicNameLength) {
    return false;
  }
  return avoids_conventions(qos_profile) ?
         format_fits(full, sizeof(full), "%s", topic_name) :
         format_fits(full, sizeof(full), "zt%s", topic_name);
}

// Drops the first character, whatever it is, and appends the suffix: "/chatter" with "__t" becomes
// "chatter__t". The empty name is refused because skipping a character would step past its
// terminator.
bool profile_name(const char * topic_name, const char * suffix, char * buffer, size_t size)
{
  if (topic_name == nullptr || topic_name[0] == '\0') {
    return false;
  }
  return format_fits(buffer, size, "%s%s", topic_name + 1, suffix);
}

}  // namespace

namespace tela_daxwire_detail
{

// As in the other builders that return a size, the result is the text length without the
// terminator, and 0 means that no usable text was made.
size_t build_participant_xml(
  size_t domain_id, const char * participant_name, char * buffer, size_t size)
{
  (void)domain_id;
  if (participant_name == nullptr) {
    return 0u;
  }
  return format_length(
    buffer, size, "<dds><participant><rtps><name>%s</name></rtps></participant></dds>",
    participant_name);
}

// Accepts a null profile, which only means a prefixed name; build_xml refuses one because it reads
// the reliability from it.
size_t build_topic_xml(
  const char * topic_name, const zalidl_daxwire_message_callbacks_t * callbacks,
  const tela_qos_profile_t * qos_profile, char * buffer, size_t size)
{
  char full[kTopicNameSize];
  char type_name[kTypeNameSize];
  if (!xml_topic_name(topic_name, qos_profile, full) ||
    !generate_type_name(callbacks, type_name, sizeof(type_name)))
  {
    return 0u;
  }
  return format_length(
    buffer, size, "<dds><topic><name>%s</name><dataType>%s</dataType></topic></dds>", full,
    type_name);
}

size_t build_xml(
  const char * format, const char * topic_name,
  const zalidl_daxwire_message_callbacks_t * callbacks, const tela_qos_profile_t * qos_profile,
  char * buffer, size_t size)
{
  char full[kTopicNameSize];
  char type_name[kTypeNameSize];
  if (format == nullptr || qos_profile == nullptr ||
    !xml_topic_name(topic_name, qos_profile, full) ||
    !generate_type_name(callbacks, type_name, sizeof(type_name)))
  {
    return 0u;
  }
  // Only an explicit best-effort setting gives BEST_EFFORT; the system default and any other value
  // become RELIABLE.
  const char * reliability =
    qos_profile->reliability == TELA_QOS_POLICY_RELIABILITY_BEST_EFFORT ? "BEST_EFFORT" :
    "RELIABLE";
  return format_length(buffer, size, format, reliability, full, type_name);
}

size_t build_datawriter_xml(
  const char * topic_name, const zalidl_daxwire_message_callbacks_t * callbacks,
  const tela_qos_profile_t * qos_profile, char * buffer, size_t size)
{
  return build_xml(kDataWriterFormat, topic_name, callbacks, qos_profile, buffer, size);
}

size_t build_datareader_xml(
  const char * topic_name, const zalidl_daxwire_message_callbacks_t * callbacks,
  const tela_qos_profile_t * qos_profile, char * buffer, size_t size)
{
  return build_xml(kDataReaderFormat, topic_name, callbacks, qos_profile, buffer, size);
}

// One text serves both ends of a service. The flag only selects the element name, while topics and
// types are built the same way for requester and replier, so the two sides match.
size_t build_service_xml(
  const char * service_name_id, const char * service_name, bool requester,
  const zalidl_daxwire_service_callbacks_t * callbacks, const tela_qos_profile_t * qos_profile,
  char * buffer, size_t size)
{
  if (service_name_id == nullptr || service_name == nullptr) {
    return 0u;
  }
  char request_type[kTypeNameSize];
  char reply_type[kTypeNameSize];
  char request_topic[kRequestTopicSize];
  char reply_topic[kReplyTopicSize];
  // The service name "add" gives "zqaddRequest" and "zraddReply". Without the conventions both
  // topics carry the bare name, and the smaller reply buffer limits it to 70 characters.
  const bool topics_fit = avoids_conventions(qos_profile) ?
    format_fits(request_topic, sizeof(request_topic), "%s", service_name) &&
    format_fits(reply_topic, sizeof(reply_topic), "%s", service_name) :
    format_fits(request_topic, sizeof(request_topic), "zq%sRequest", service_name) &&
    format_fits(reply_topic, sizeof(reply_topic), "zr%sReply", service_name);
  if (!topics_fit ||
    !generate_service_types(callbacks, request_type, reply_type, kTypeNameSize))
  {
    return 0u;
  }
  const char * element = requester ? "requester" : "replier";
  // The element name is passed twice, first for the opening tag and last for the closing one; the
  // argument order must follow the format.
  return format_length(
    buffer, size,
    "<dds><%s profile_name=\"%s\" service_name=\"%s\" request_type=\"%s\" reply_type=\"%s\">"
    "<request_topic_name>%s</request_topic_name><reply_topic_name>%s</reply_topic_name>"
    "</%s></dds>",
    element, service_name_id, service_name, request_type, reply_type, request_topic, reply_topic,
    element);
}

// Produces an empty text and reports success. There is no size argument, so a non-null buffer must
// have room for at least the terminator.
bool build_publisher_xml(const char * publisher_name, char * buffer)
{
  (void)publisher_name;
  if (buffer != nullptr) {
    buffer[0] = '\0';
  }
  return true;
}

bool build_subscriber_xml(const char * subscriber_name, char * buffer)
{
  (void)subscriber_name;
  if (buffer != nullptr) {
    buffer[0] = '\0';
  }
  return true;
}

// Joins number and type with an underscore, so id 5 of type 2 gives "5_2". The casts match the
// short conversions in the format.
bool generate_name(const dax_object_id_t * id, char * buffer, size_t size)
{
  if (id == nullptr) {
    return false;
  }
  return format_fits(
    buffer, size, "%hu_%hi", static_cast<unsigned short>(id->id),
    static_cast<short>(id->type));
}

bool build_participant_profile(char * buffer, size_t size)
{
  static constexpr char kProfile[] = "participant_profile";
  // sizeof counts the terminator, so the 19-character name needs 20 bytes, and the copy below
  // brings the terminator along.
  if (buffer == nullptr || size < sizeof(kProfile)) {
    return false;
  }
  std::memcpy(buffer, kProfile, sizeof(kProfile));
  return true;
}

bool build_topic_profile(const char * topic_name, char * buffer, size_t size)
{
  return profile_name(topic_name, "__t", buffer, size);
}

// The suffix keeps writer and reader profiles of one topic apart: "/chatter" gives "chatter__dw"
// here and "chatter__dr" for the reader.
bool build_datawriter_profile(const char * topic_name, char * buffer, size_t size)
{
  return profile_name(topic_name, "__dw", buffer, size);
}

bool build_datareader_profile(const char * topic_name, char * buffer, size_t size)
{
  return profile_name(topic_name, "__dr", buffer, size);
}

}  // namespace tela_daxwire_detail
