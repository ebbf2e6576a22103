#ifndef CORVA__ALLOCATOR_H_
#define CORVA__ALLOCATOR_H_

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The allocator record passed through every layer. Each function receives the
 * record's state as its last argument. The caller owns the record. */
typedef struct corva_allocator_s
{
  void * (*allocate)(size_t size, void * state);
  void (*deallocate)(void * pointer, void * state);
  void * (*reallocate)(void * pointer, size_t size, void * state);
  void * (*zero_allocate)(size_t count, size_t element_size, void * state);
  void * state;
} corva_allocator_t;

/* All four functions and the state null: not a valid allocator. */
corva_allocator_t corva_get_zero_initialized_allocator(void);

/* A copy of the process-wide default allocator (the platform heap unless
 * replaced). */
corva_allocator_t corva_get_default_allocator(void);

/* Replaces the default allocator's four functions; its state becomes null (the
 * given state is not copied). False, and nothing changed, for a null record or
 * any null function. */
bool corva_set_default_allocator(const corva_allocator_t * allocator);

/* True when the record is not null and all four functions are set. */
bool corva_allocator_is_valid(const corva_allocator_t * allocator);

/* Reallocates; when that fails the old block is freed and null returned.
 * Null, and nothing freed, for a null or invalid allocator. */
void * corva_reallocf(void * pointer, size_t size, corva_allocator_t * allocator);

#ifdef __cplusplus
}
#endif

#endif /* CORVA__ALLOCATOR_H_ */
