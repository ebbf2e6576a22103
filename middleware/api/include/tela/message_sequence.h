#ifndef TELA__MESSAGE_SEQUENCE_H_
#define TELA__MESSAGE_SEQUENCE_H_

#include <stddef.h>

#include "corva/allocator.h"
#include "tela/ret_types.h"
#include "tela/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Room for `capacity` pointers to the caller's messages, of which `size` are
 * in use. */
typedef struct tela_message_sequence_s
{
  void ** data;
  size_t size;
  size_t capacity;
  /* The allocator that made `data`; the caller keeps it alive. */
  corva_allocator_t * allocator;
} tela_message_sequence_t;

typedef struct tela_message_info_sequence_s
{
  tela_message_info_t * data;
  size_t size;
  size_t capacity;
  corva_allocator_t * allocator;
} tela_message_info_sequence_t;

tela_message_sequence_t tela_get_zero_initialized_message_sequence(void);
tela_message_info_sequence_t tela_get_zero_initialized_message_info_sequence(void);

/* Size 0, capacity `size` (no block for 0), and the allocator.
 * TELA_RET_INVALID_ARGUMENT for a null sequence or an invalid allocator;
 * TELA_RET_BAD_ALLOC when the block cannot be allocated. */
tela_ret_t tela_message_sequence_init(
  tela_message_sequence_t * sequence, size_t size, corva_allocator_t * allocator);
tela_ret_t tela_message_info_sequence_init(
  tela_message_info_sequence_t * sequence, size_t size, corva_allocator_t * allocator);

/* Frees the block and clears every field. TELA_RET_INVALID_ARGUMENT for a null
 * sequence, or a block without a valid allocator. */
tela_ret_t tela_message_sequence_fini(tela_message_sequence_t * sequence);
tela_ret_t tela_message_info_sequence_fini(tela_message_info_sequence_t * sequence);

#ifdef __cplusplus
}
#endif

#endif /* TELA__MESSAGE_SEQUENCE_H_ */
