/*
 * Fills in and releases the description of a topic endpoint. The record owns three texts (node
 * name, node namespace and topic type), which their setters replace through one shared helper; the
 * endpoint type, gid and QoS profile are stored by value. No allocator is kept in the record, so
 * the setters and fini must be given the same one. A record must start zero-initialised, because a
 * text setter frees whatever its field holds.
 */
#include "tela/topic_endpoint_info.h"

#include <cstring>

#include "corva/strdup.h"
#include "owned_memory.hpp"

namespace
{

// Replaces an owned text by a copy of `text`. The old text is freed in every
// case; a failed copy leaves the field null rather than a text the caller
// meant to replace.
tela_ret_t replace_text(const char ** field, const char * text, corva_allocator_t * allocator)
{
  // Invalid arguments are turned away before anything changes, so the old text survives them,
  // unlike a failed allocation.
  if (text == nullptr || !corva_allocator_is_valid(allocator)) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  // Copying before freeing lets the caller pass the field's own present text.
  char * copy = corva_strdup(text, *allocator);
  tela_detail::free_text(*allocator, *field);
  *field = copy;
  return copy == nullptr ? TELA_RET_BAD_ALLOC : TELA_RET_OK;
}

}  // namespace

extern "C" {

tela_topic_endpoint_info_t tela_get_zero_initialized_topic_endpoint_info(void)
{
  tela_topic_endpoint_info_t info{};
  return info;
}

tela_ret_t tela_topic_endpoint_info_fini(
  tela_topic_endpoint_info_t * topic_endpoint_info, corva_allocator_t * allocator)
{
  if (topic_endpoint_info == nullptr || !corva_allocator_is_valid(allocator)) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  // Texts that were never set are null and are skipped by free_text, so a partly filled record can
  // be finalised. The reset afterwards makes a repeated fini harmless.
  tela_detail::free_text(*allocator, topic_endpoint_info->node_name);
  tela_detail::free_text(*allocator, topic_endpoint_info->node_namespace);
  tela_detail::free_text(*allocator, topic_endpoint_info->topic_type);
  *topic_endpoint_info = tela_get_zero_initialized_topic_endpoint_info();
  return TELA_RET_OK;
}

tela_ret_t tela_topic_endpoint_info_set_topic_type(
  tela_topic_endpoint_info_t * topic_endpoint_info,
  const char * topic_type,
  corva_allocator_t * allocator)
{
  // Checked here because the address of a field is taken below; replace_text checks the text and
  // the allocator.
  if (topic_endpoint_info == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  return replace_text(&topic_endpoint_info->topic_type, topic_type, allocator);
}

tela_ret_t tela_topic_endpoint_info_set_node_name(
  tela_topic_endpoint_info_t * topic_endpoint_info,
  const char * node_name,
  corva_allocator_t * allocator)
{
  if (topic_endpoint_info == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  return replace_text(&topic_endpoint_info->node_name, node_name, allocator);
}

tela_ret_t tela_topic_endpoint_info_set_node_namespace(
  tela_topic_endpoint_info_t * topic_endpoint_info,
  const char * node_namespace,
  corva_allocator_t * allocator)
{
  if (topic_endpoint_info == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  return replace_text(&topic_endpoint_info->node_namespace, node_namespace, allocator);
}

tela_ret_t tela_topic_endpoint_info_set_endpoint_type(
  tela_topic_endpoint_info_t * topic_endpoint_info, tela_endpoint_type_t type)
{
  if (topic_endpoint_info == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  topic_endpoint_info->endpoint_type = type;
  return TELA_RET_OK;
}

tela_ret_t tela_topic_endpoint_info_set_gid(
  tela_topic_endpoint_info_t * topic_endpoint_info, const uint8_t * gid, size_t size)
{
  // A gid longer than the storage is refused rather than cut; a shorter one is accepted.
  if (topic_endpoint_info == nullptr || gid == nullptr || size > TELA_GID_STORAGE_SIZE) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  // Clearing the whole storage first leaves no bytes of an earlier, longer gid: after 16 bytes and
  // then 12, the last 4 of those 16 are zero. The gid must therefore not point into this record's
  // own storage.
  std::memset(topic_endpoint_info->endpoint_gid, 0, TELA_GID_STORAGE_SIZE);
  std::memcpy(topic_endpoint_info->endpoint_gid, gid, size);
  return TELA_RET_OK;
}

tela_ret_t tela_topic_endpoint_info_set_qos_profile(
  tela_topic_endpoint_info_t * topic_endpoint_info, const tela_qos_profile_t * qos_profile)
{
  if (topic_endpoint_info == nullptr || qos_profile == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  // The profile is copied by value, so the caller's need not outlive the call.
  topic_endpoint_info->qos_profile = *qos_profile;
  return TELA_RET_OK;
}

}  // extern "C"
