// Texts of the XML and reference-profile forms of entity creation. The
// binary form is what the entities use; these are kept for agents configured
// by profiles and XML.
#ifndef TELA_DAXWIRE__SRC__XML_BUILDERS_HPP_
#define TELA_DAXWIRE__SRC__XML_BUILDERS_HPP_

#include <cstddef>

#include "daxwire_client/xrce_protocol.h"
#include "tela_daxwire/types.h"

namespace tela_daxwire_detail
{

// Each XML builder returns the length written, 0 when a name or the text
// does not fit.
size_t build_participant_xml(
  size_t domain_id, const char * participant_name, char * buffer, size_t size);
size_t build_topic_xml(
  const char * topic_name, const zalidl_daxwire_message_callbacks_t * callbacks,
  const tela_qos_profile_t * qos_profile, char * buffer, size_t size);
size_t build_xml(
  const char * format, const char * topic_name,
  const zalidl_daxwire_message_callbacks_t * callbacks, const tela_qos_profile_t * qos_profile,
  char * buffer, size_t size);
size_t build_datawriter_xml(
  const char * topic_name, const zalidl_daxwire_message_callbacks_t * callbacks,
  const tela_qos_profile_t * qos_profile, char * buffer, size_t size);
size_t build_datareader_xml(
  const char * topic_name, const zalidl_daxwire_message_callbacks_t * callbacks,
  const tela_qos_profile_t * qos_profile, char * buffer, size_t size);
size_t build_service_xml(
  const char * service_name_id, const char * service_name, bool requester,
  const zalidl_daxwire_service_callbacks_t * callbacks, const tela_qos_profile_t * qos_profile,
  char * buffer, size_t size);
// An empty text; true.
bool build_publisher_xml(const char * publisher_name, char * buffer);
bool build_subscriber_xml(const char * subscriber_name, char * buffer);

// "<id>_<kind>" of an object id.
bool generate_name(const dax_object_id_t * id, char * buffer, size_t size);
// "participant_profile"; false below 20 bytes.
bool build_participant_profile(char * buffer, size_t size);
// "<name without its first character>__t", "__dw", "__dr"; true when the
// text is not empty and fits.
bool build_topic_profile(const char * topic_name, char * buffer, size_t size);
bool build_datawriter_profile(const char * topic_name, char * buffer, size_t size);
bool build_datareader_profile(const char * topic_name, char * buffer, size_t size);

}  // namespace tela_daxwire_detail

#endif  // TELA_DAXWIRE__SRC__XML_BUILDERS_HPP_
