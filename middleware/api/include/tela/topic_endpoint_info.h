#ifndef TELA__TOPIC_ENDPOINT_INFO_H_
#define TELA__TOPIC_ENDPOINT_INFO_H_

#include <stddef.h>
#include <stdint.h>

#include "corva/allocator.h"
#include "tela/qos_profile.h"
#include "tela/ret_types.h"
#include "tela/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t tela_endpoint_type_t;
enum
{
  TELA_ENDPOINT_INVALID = 0,
  TELA_ENDPOINT_PUBLISHER = 1,
  TELA_ENDPOINT_SUBSCRIPTION = 2
};

/* One endpoint of a topic. The texts are owned copies, made and freed with the
 * allocator given to the setters and to fini. */
typedef struct tela_topic_endpoint_info_s
{
  const char * node_name;
  const char * node_namespace;
  const char * topic_type;
  tela_endpoint_type_t endpoint_type;
  uint8_t endpoint_gid[TELA_GID_STORAGE_SIZE];
  tela_qos_profile_t qos_profile;
} tela_topic_endpoint_info_t;

tela_topic_endpoint_info_t tela_get_zero_initialized_topic_endpoint_info(void);

/* Frees the three texts with the allocator and clears the record.
 * TELA_RET_INVALID_ARGUMENT for a null argument or an invalid allocator. */
tela_ret_t tela_topic_endpoint_info_fini(
  tela_topic_endpoint_info_t * topic_endpoint_info, corva_allocator_t * allocator);

/* Each text setter frees the text held and stores a copy of the new one, made
 * with the allocator. TELA_RET_INVALID_ARGUMENT for a null argument or an
 * invalid allocator; TELA_RET_BAD_ALLOC when the copy fails, and the field is
 * then null. */
tela_ret_t tela_topic_endpoint_info_set_topic_type(
  tela_topic_endpoint_info_t * topic_endpoint_info,
  const char * topic_type,
  corva_allocator_t * allocator);
tela_ret_t tela_topic_endpoint_info_set_node_name(
  tela_topic_endpoint_info_t * topic_endpoint_info,
  const char * node_name,
  corva_allocator_t * allocator);
tela_ret_t tela_topic_endpoint_info_set_node_namespace(
  tela_topic_endpoint_info_t * topic_endpoint_info,
  const char * node_namespace,
  corva_allocator_t * allocator);

/* TELA_RET_INVALID_ARGUMENT for a null record. */
tela_ret_t tela_topic_endpoint_info_set_endpoint_type(
  tela_topic_endpoint_info_t * topic_endpoint_info, tela_endpoint_type_t type);

/* Clears the 24 gid bytes and copies `size` bytes. TELA_RET_INVALID_ARGUMENT
 * for a null argument or a size above TELA_GID_STORAGE_SIZE. */
tela_ret_t tela_topic_endpoint_info_set_gid(
  tela_topic_endpoint_info_t * topic_endpoint_info, const uint8_t * gid, size_t size);

/* TELA_RET_INVALID_ARGUMENT for a null argument. */
tela_ret_t tela_topic_endpoint_info_set_qos_profile(
  tela_topic_endpoint_info_t * topic_endpoint_info, const tela_qos_profile_t * qos_profile);

#ifdef __cplusplus
}
#endif

#endif /* TELA__TOPIC_ENDPOINT_INFO_H_ */
