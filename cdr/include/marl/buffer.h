#ifndef MARL__BUFFER_H_
#define MARL__BUFFER_H_

/* The CDR buffer: a cursor over a block of memory that the caller owns, with
 * CDR alignment counted in stream positions, a byte order, a sticky error flag
 * and a full-buffer callback through which one stream runs over several
 * blocks. Nothing here allocates, locks or performs input or output. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

/* Makes the compiler warn when a caller ignores the result of an operation
 * whose false means that a value was not written or not read. */
#if defined(__GNUC__) || defined(__clang__)
#define MARL_WARN_UNUSED __attribute__((warn_unused_result))
#else
#define MARL_WARN_UNUSED
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Byte order of a stream. Only MARL_LITTLE_ENDIANNESS selects little-endian
 * bytes; the operations treat every other value as big-endian. */
typedef enum marl_endianness_t
{
  MARL_BIG_ENDIANNESS = 0,
  MARL_LITTLE_ENDIANNESS = 1
} marl_endianness_t;

typedef struct marl_buffer_t marl_buffer_t;

/* Called when an operation needs a byte and `iterator` has reached `final`.
 * To continue, re-initialise `buffer` over a new block with the current
 * `offset` as the new origin, register the callback again (initialisation
 * clears it) and return false. Return true when there is no more memory; the
 * operation then sets `error`. A new block too small for the rest of the
 * current value also sets `error`. */
typedef bool (*marl_on_full_buffer_t)(marl_buffer_t * buffer, void * args);

/* A plain record: callers may read its fields directly. */
struct marl_buffer_t
{
  uint8_t * init;      /* first byte of the current block */
  uint8_t * final;     /* one past the last byte of the current block */
  uint8_t * iterator;  /* next byte to write or read, kept within [init, final] */
  size_t origin;       /* stream position of the block's first byte */
  size_t offset;       /* stream position of `iterator`; alignment counts from it */
  marl_endianness_t endianness;
  uint8_t last_data_size;  /* size of the last primitive moved, 0 after (re)initialisation */
  bool error;              /* sticky: once set, every value operation moves nothing */
  marl_on_full_buffer_t on_full_buffer;  /* may be null */
  void * args;                           /* handed unchanged to on_full_buffer */
};

/* Initialisers set every field: the block is data[0, size), `iterator` is
 * data + offset and the stream position `origin` + offset; last_data_size 0,
 * error clear, no callback. An offset past the block's end leaves the cursor
 * at the block's end and sets `error`. The shorter forms use little-endian,
 * offset 0 and origin 0. */
void marl_init_buffer_origin_offset_endian(
  marl_buffer_t * mb, uint8_t * data, size_t size, size_t origin, size_t offset,
  marl_endianness_t endianness);
void marl_init_buffer_origin_offset(
  marl_buffer_t * mb, uint8_t * data, size_t size, size_t origin, size_t offset);
void marl_init_buffer_origin(marl_buffer_t * mb, uint8_t * data, size_t size, size_t origin);
void marl_init_buffer(marl_buffer_t * mb, uint8_t * data, size_t size);

/* Copies every field, the callback and its argument included. */
void marl_copy_buffer(marl_buffer_t * mb_dest, const marl_buffer_t * mb_source);

/* Moves the cursor to `offset` bytes into the current block and clears
 * `error` and last_data_size; block, byte order and callback stay. An offset
 * past the block's end leaves the cursor at the end and sets `error`. */
void marl_reset_buffer_offset(marl_buffer_t * mb, size_t offset);
void marl_reset_buffer(marl_buffer_t * mb);

void marl_set_on_full_buffer_callback(
  marl_buffer_t * mb, marl_on_full_buffer_t on_full_buffer, void * args);

/* Padding that brings `current_alignment` to a multiple of `data_size` (a
 * power of two); also used to compute serialized sizes without a buffer. */
size_t marl_alignment(size_t current_alignment, size_t data_size);

/* Padding needed before a value of `data_size` at the buffer's position; 0
 * when the last value moved was at least that wide. */
size_t marl_buffer_alignment(const marl_buffer_t * mb, size_t data_size);

/* Skips that padding without calling the callback: at the block's end the
 * cursor stops at `final` while `offset` grows by the whole padding. */
void marl_align_to(marl_buffer_t * mb, size_t data_size);

/* Skips `bytes` bytes (neither written nor read), across blocks if need be.
 * Running out of memory leaves the cursor at `final` and sets `error`. */
void marl_advance_buffer(marl_buffer_t * mb, size_t bytes);

size_t marl_buffer_size(const marl_buffer_t * mb);       /* final - init */
size_t marl_buffer_length(const marl_buffer_t * mb);     /* iterator - init */
size_t marl_buffer_remaining(const marl_buffer_t * mb);  /* final - iterator */
marl_endianness_t marl_buffer_endianness(const marl_buffer_t * mb);
bool marl_buffer_has_error(const marl_buffer_t * mb);

/* True when `error` is clear and `bytes` more bytes fit in the current block. */
bool marl_check_buffer_available_for(const marl_buffer_t * mb, size_t bytes);

/* Whether one byte can be moved now; at the block's end this calls the
 * callback and needs `data_size` bytes of room in the new block. False, with
 * `error` set, when there is no more memory. */
bool marl_check_final_buffer_behavior(marl_buffer_t * mb, size_t data_size);

/* How many of `bytes` can be moved now (0 on failure, with `error` set); at
 * the block's end this calls the callback, never for a count of 0. */
size_t marl_check_final_buffer_behavior_array(
  marl_buffer_t * mb, size_t bytes, size_t data_size);

#ifdef __cplusplus
}
#endif

#endif /* MARL__BUFFER_H_ */
