#ifndef MARL__CURSOR_H_
#define MARL__CURSOR_H_

/* A cursor: the fitting case of the single-value and array operations,
 * inline, for code that moves many small values one call at a time (the
 * generated type supports).
 *
 * A cursor holds a copy of its buffer's position in a local record. Kept in
 * registers across a run of calls, it spares each value the reload and store
 * of the buffer record that a call through marl_buffer_t * costs (a write
 * through the record's byte pointer may alias the record itself, so the
 * compiler must assume it does). When the buffer has no error, its byte
 * order is the machine's and the value with its padding fits in the current
 * block, the value is moved here, its padding written as zeros by the same
 * fixed-size store that precedes it. Anything else (a block end, a block
 * switch, a straddling value, an error, the other byte order) hands the
 * position back to the buffer, runs the exported operation of basic_types.h
 * or array.h and takes the position up again, so every result and every
 * effect on the buffer is that operation's.
 *
 *   marl_cursor_t cursor;
 *   marl_cursor_begin(&cursor, mb);
 *   ok = marl_cursor_serialize_uint32_t(&cursor, value);   (or _deserialize_, _array_)
 *   marl_cursor_end(&cursor);   before the buffer is used in any other way
 *
 * Between begin and end the buffer record is stale: pass it to nothing else
 * without marl_cursor_end first (and marl_cursor_begin again after). The
 * fitting case is taken on little-endian machines with GCC or Clang, for
 * little-endian streams (every stream this system writes, and what its peers
 * send); elsewhere every call goes to the exported operation, which swaps
 * arrays in one vectorised pass. Nothing inline tests the byte order. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "marl/array.h"
#include "marl/basic_types.h"
#include "marl/buffer.h"

#ifdef __cplusplus
extern "C" {
#endif

#if (defined(__GNUC__) || defined(__clang__)) && defined(__BYTE_ORDER__) && \
  __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define MARL_CURSOR__FITTING 1
#else
#define MARL_CURSOR__FITTING 0
#endif

/* The operations below are forced inline in optimised builds: a cursor is
 * only fast while no call outside sees its address, as an outlined operation
 * would, which makes the compiler keep the cursor in memory and reload it
 * after every store of a byte (that store might have changed it). Unoptimised
 * builds leave the choice to the compiler: there forcing buys nothing, and
 * the paths that constant arguments rule out would stay and draw warnings. */
#if (defined(__GNUC__) || defined(__clang__)) && defined(__OPTIMIZE__)
#define MARL_CURSOR_INLINE static inline __attribute__((always_inline))
#else
#define MARL_CURSOR_INLINE static inline
#endif

typedef struct marl_cursor_t
{
  marl_buffer_t * buffer;  /* the record the cursor runs over */
  uint8_t * iterator;
  /* The block's end, or `iterator` while the buffer's error flag is set or
   * its byte order is not the machine's, so that nothing fits and every call
   * reaches the exported operation. */
  uint8_t * end;
  size_t offset;
  uint8_t last_data_size;
} marl_cursor_t;

/* Takes up the buffer's position. */
MARL_CURSOR_INLINE void marl_cursor_begin(marl_cursor_t * c, marl_buffer_t * mb)
{
  c->buffer = mb;
  c->iterator = mb->iterator;
  c->end = (MARL_CURSOR__FITTING && !mb->error && mb->endianness == MARL_LITTLE_ENDIANNESS &&
    mb->iterator <= mb->final) ? mb->final : mb->iterator;
  c->offset = mb->offset;
  c->last_data_size = mb->last_data_size;
}

/* Hands the position back to the buffer; true when its error flag is clear. */
MARL_CURSOR_INLINE bool marl_cursor_end(marl_cursor_t * c)
{
  c->buffer->iterator = c->iterator;
  c->buffer->offset = c->offset;
  c->buffer->last_data_size = c->last_data_size;
  return !c->buffer->error;
}

/* Runs `call`, an operation on the cursor's buffer (c->buffer), with the
 * position handed back to the buffer around it, and returns its result from
 * the enclosing function: the way of every cursor operation, and of any built
 * on them, for what does not fit. */
#define MARL_CURSOR_THROUGH_BUFFER(c, call) \
  do { \
    marl_cursor_end(c); \
    const bool marl_cursor_through_buffer_ok = (call); \
    marl_cursor_begin((c), (c)->buffer); \
    return marl_cursor_through_buffer_ok; \
  } while (0)

/* Hands the position to the buffer for a call that takes it, and takes it up
 * again with that call's result, in one expression:
 *
 *   ok = marl_cursor_resume(&cursor, nested_write(&value, marl_cursor_pause(&cursor))) && ok;
 *
 * The pause runs before the call (it is the call's argument) and the resume
 * after it, so the cursor's own address is never seen by the call. */
MARL_CURSOR_INLINE marl_buffer_t * marl_cursor_pause(marl_cursor_t * c)
{
  marl_cursor_end(c);
  return c->buffer;
}

MARL_CURSOR_INLINE bool marl_cursor_resume(marl_cursor_t * c, bool result)
{
  marl_cursor_begin(c, c->buffer);
  return result;
}

/* Whether the buffer's error flag is set: after a false result, tells a
 * buffer that ran out from a value that was refused and skipped. */
MARL_CURSOR_INLINE bool marl_cursor_failed(const marl_cursor_t * c)
{
  return c->buffer->error;
}

/* Padding before a value of power-of-two size n at the cursor. Taken from
 * the position alone: the buffer's shortcut (none after a value at least as
 * wide) gives the same, as every value lies aligned to its size, and the
 * position is at hand while the last size often is not. */
MARL_CURSOR_INLINE size_t marl_cursor_padding(const marl_cursor_t * c, size_t n)
{
  return (0u - c->offset) & (n - 1u);
}

/* Whether `bytes` more bytes can be moved in the current block now. */
MARL_CURSOR_INLINE bool marl_cursor_fits(const marl_cursor_t * c, size_t bytes)
{
  return (size_t)(c->end - c->iterator) >= bytes;
}

MARL_CURSOR_INLINE void marl_cursor_step(marl_cursor_t * c, size_t bytes, uint8_t last_data_size)
{
  c->iterator += bytes;
  c->offset += bytes;
  c->last_data_size = last_data_size;
}

/* n bytes, w <= n <= 2w (w at most 16), as their first and last w bytes. */
MARL_CURSOR_INLINE void marl_cursor__copy_ends(uint8_t * to, const uint8_t * from, size_t n, size_t w)
{
  uint8_t head[16];
  uint8_t tail[16];
  memcpy(head, from, w);
  memcpy(tail, from + n - w, w);
  memcpy(to, head, w);
  memcpy(to + n - w, tail, w);
}

/* memcpy of n bytes for the short texts a type support writes: up to 32
 * bytes by two fixed-size copies that overlap in the middle, so that no call
 * is paid; longer runs by memcpy. Exactly the n bytes at `to` are written.
 * Not for arrays: where the compiler sees an array's size, it would warn
 * about the copies that only a count beyond that size reaches. */
MARL_CURSOR_INLINE void marl_cursor__copy(uint8_t * to, const void * from, size_t n)
{
  /* The short lengths first, each decided by one comparison. */
  const uint8_t * f = (const uint8_t *)from;
  if (n <= 16u) {
    if (n >= 8u) {
      marl_cursor__copy_ends(to, f, n, 8u);
    } else if (n >= 4u) {
      marl_cursor__copy_ends(to, f, n, 4u);
    } else if (n != 0u) {
      const uint8_t first = f[0];
      const uint8_t middle = f[n / 2u];
      const uint8_t last = f[n - 1u];
      to[0] = first;
      to[n / 2u] = middle;
      to[n - 1u] = last;
    }
  } else if (n <= 32u) {
    marl_cursor__copy_ends(to, f, n, 16u);
  } else {
    memcpy(to, f, n);
  }
}

/* marl_cursor__copy between a block and an array of a record whose size
 * the compiler may see (a sequence's elements): the compiler is made to
 * forget which objects the pointers point at, or it would warn about the
 * fixed-size copies of lengths that the count has already ruled out. */
MARL_CURSOR_INLINE void marl_cursor__copy_elements(uint8_t * to, const void * from, size_t n)
{
#if MARL_CURSOR__FITTING
  __asm__("" : "+r"(to), "+r"(from));
#endif
  marl_cursor__copy(to, from, n);
}

/* One-byte types: no padding, no byte order. */
#define MARL_CURSOR__ONE_BYTE(T, TO_BYTE, FROM_BYTE) \
  MARL_WARN_UNUSED MARL_CURSOR_INLINE bool marl_cursor_serialize_##T(marl_cursor_t * c, T value) \
  { \
    if (marl_cursor_fits(c, 1u)) { \
      *c->iterator = (uint8_t)(TO_BYTE); \
      marl_cursor_step(c, 1u, 1u); \
      return true; \
    } \
    MARL_CURSOR_THROUGH_BUFFER(c, marl_serialize_##T(c->buffer, value)); \
  } \
  MARL_WARN_UNUSED MARL_CURSOR_INLINE bool marl_cursor_deserialize_##T(marl_cursor_t * c, T * value) \
  { \
    if (marl_cursor_fits(c, 1u)) { \
      const uint8_t byte = *c->iterator; \
      *value = (T)(FROM_BYTE); \
      marl_cursor_step(c, 1u, 1u); \
      return true; \
    } \
    MARL_CURSOR_THROUGH_BUFFER(c, marl_deserialize_##T(c->buffer, value)); \
  }

MARL_CURSOR__ONE_BYTE(char, value, byte)
MARL_CURSOR__ONE_BYTE(bool, value ? 1u : 0u, byte != 0u)
MARL_CURSOR__ONE_BYTE(uint8_t, value, byte)
MARL_CURSOR__ONE_BYTE(int8_t, value, byte)

/* Wider types: the padding (fewer than N bytes) is zeroed by one store of N
 * zero bytes at the cursor, which the value then partly overwrites. The value
 * is written from `SOURCE`, its address. */
#define MARL_CURSOR__WIDE_WRITE_HERE(U, N, SOURCE) \
  const size_t pad = marl_cursor_padding(c, N); \
  if (marl_cursor_fits(c, pad + N)) { \
    const U zero = 0u; \
    memcpy(c->iterator, &zero, N); \
    memcpy(c->iterator + pad, SOURCE, N); \
    marl_cursor_step(c, pad + N, N); \
    return true; \
  }

#define MARL_CURSOR__WIDE_READ(T, N) \
  MARL_WARN_UNUSED MARL_CURSOR_INLINE bool marl_cursor_deserialize_##T(marl_cursor_t * c, T * value) \
  { \
    const size_t pad = marl_cursor_padding(c, N); \
    if (marl_cursor_fits(c, pad + N)) { \
      memcpy(value, c->iterator + pad, N); \
      marl_cursor_step(c, pad + N, N); \
      return true; \
    } \
    MARL_CURSOR_THROUGH_BUFFER(c, marl_deserialize_##T(c->buffer, value)); \
  }

#define MARL_CURSOR__WIDE(T, U, N) \
  MARL_WARN_UNUSED MARL_CURSOR_INLINE bool marl_cursor_serialize_##T(marl_cursor_t * c, T value) \
  { \
    MARL_CURSOR__WIDE_WRITE_HERE(U, N, &value) \
    MARL_CURSOR_THROUGH_BUFFER(c, marl_serialize_##T(c->buffer, value)); \
  } \
  MARL_CURSOR__WIDE_READ(T, N)

/* Floating-point values are written from their address, and through the
 * buffer as the unsigned integer of their bits (the same bytes, padding and
 * position as marl_serialize_float and marl_serialize_double): on i386 a
 * float or double passed by value goes through the x87 stack, which sets the
 * quiet bit of a signalling NaN, so no value of theirs is ever passed. */
#define MARL_CURSOR__FLOATING(T, U, N) \
  MARL_WARN_UNUSED MARL_CURSOR_INLINE bool marl_cursor_serialize_##T(marl_cursor_t * c, const T * value) \
  { \
    MARL_CURSOR__WIDE_WRITE_HERE(U, N, value) \
    U bits; \
    memcpy(&bits, value, N); \
    MARL_CURSOR_THROUGH_BUFFER(c, marl_serialize_##U(c->buffer, bits)); \
  } \
  MARL_CURSOR__WIDE_READ(T, N)

MARL_CURSOR__WIDE(uint16_t, uint16_t, 2u)
MARL_CURSOR__WIDE(int16_t, uint16_t, 2u)
MARL_CURSOR__WIDE(uint32_t, uint32_t, 4u)
MARL_CURSOR__WIDE(int32_t, uint32_t, 4u)
MARL_CURSOR__FLOATING(float, uint32_t, 4u)
MARL_CURSOR__WIDE(uint64_t, uint64_t, 8u)
MARL_CURSOR__WIDE(int64_t, uint64_t, 8u)
MARL_CURSOR__FLOATING(double, uint64_t, 8u)

/* Arrays that fit: one copy after the zeroed padding
 * (`count - 1` wraps for an empty array, which goes to the exported
 * operation: it must fail on a buffer in error, which fits nothing). The
 * padding, fewer than N bytes, is zeroed by a store of N zero bytes that the
 * first element then overwrites: at least one element follows. A
 * bool array is read by the exported operation, which stores each byte as 0
 * or 1. */
#define MARL_CURSOR__ARRAY(T, N, READ_HERE) \
  MARL_WARN_UNUSED MARL_CURSOR_INLINE bool marl_cursor_serialize_array_##T(marl_cursor_t * c, const T * array, size_t count) \
  { \
    const size_t pad = marl_cursor_padding(c, N); \
    if (count - 1u < (size_t)-1 / 16u && marl_cursor_fits(c, pad + count * N)) { \
      const uint64_t zero = 0u; \
      memcpy(c->iterator, &zero, N); \
      memcpy(c->iterator + pad, array, count * N); \
      marl_cursor_step(c, pad + count * N, N); \
      return true; \
    } \
    MARL_CURSOR_THROUGH_BUFFER(c, marl_serialize_array_##T(c->buffer, array, count)); \
  } \
  MARL_WARN_UNUSED MARL_CURSOR_INLINE bool marl_cursor_deserialize_array_##T(marl_cursor_t * c, T * array, size_t count) \
  { \
    const size_t pad = marl_cursor_padding(c, N); \
    if (READ_HERE && count - 1u < (size_t)-1 / 16u && marl_cursor_fits(c, pad + count * N)) { \
      memcpy(array, c->iterator + pad, count * N); \
      marl_cursor_step(c, pad + count * N, N); \
      return true; \
    } \
    MARL_CURSOR_THROUGH_BUFFER(c, marl_deserialize_array_##T(c->buffer, array, count)); \
  }

MARL_CURSOR__ARRAY(char, 1u, 1)
MARL_CURSOR__ARRAY(bool, 1u, 0)
MARL_CURSOR__ARRAY(uint8_t, 1u, 1)
MARL_CURSOR__ARRAY(int8_t, 1u, 1)
MARL_CURSOR__ARRAY(uint16_t, 2u, 1)
MARL_CURSOR__ARRAY(int16_t, 2u, 1)
MARL_CURSOR__ARRAY(uint32_t, 4u, 1)
MARL_CURSOR__ARRAY(int32_t, 4u, 1)
MARL_CURSOR__ARRAY(float, 4u, 1)
MARL_CURSOR__ARRAY(uint64_t, 8u, 1)
MARL_CURSOR__ARRAY(int64_t, 8u, 1)
MARL_CURSOR__ARRAY(double, 8u, 1)

/* ---- Runs ----
 * A run is a series of fixed-size values and arrays whose layout is known
 * before it is moved: each value after the first is aligned to at most the
 * first one's size, so once the first value is aligned every later padding is
 * a constant (a type support works the offsets out when it is generated). A
 * run that fits the block is moved with one room check:
 *
 *   uint8_t * run = marl_cursor_run_write(&cursor, 4u, 8u);  (first value's size, run's bytes)
 *   if (run != NULL) {
 *     marl_run_put_int32_t(run, 0u, sec);
 *     marl_run_put_uint32_t(run, 4u, nanosec);
 *     marl_cursor_run_end(&cursor, run, 8u, 4u);  (run's bytes, size of its last element)
 *   } else {
 *     (each value through its cursor operation, as without runs)
 *   }
 *
 * Null means nothing was moved: the run meets the block's end, the buffer is
 * in error, or the stream's byte order is not the machine's (which the
 * cursor tells once, when it begins). The padding
 * before the run is written as zeros here; padding inside it is the writer's
 * to zero (marl_run_zero). Bytes, position, last_data_size and result are
 * those of the values moved one by one. */

/* The run's first byte after the padding of its first value (of size
 * `align`), or null. */
MARL_WARN_UNUSED MARL_CURSOR_INLINE uint8_t * marl_cursor_run_write(marl_cursor_t * c, size_t align, size_t bytes)
{
  const size_t pad = marl_cursor_padding(c, align);
  if (!marl_cursor_fits(c, pad + bytes)) {
    return NULL;
  }
  /* The padding, fewer than `align` bytes, is zeroed by a store of `align`
   * zero bytes that the first value then overwrites (bytes >= align). */
  const uint64_t zero = 0u;
  memcpy(c->iterator, &zero, align);
  return c->iterator + pad;
}

MARL_WARN_UNUSED MARL_CURSOR_INLINE const uint8_t * marl_cursor_run_read(
  marl_cursor_t * c, size_t align, size_t bytes)
{
  const size_t pad = marl_cursor_padding(c, align);
  if (!marl_cursor_fits(c, pad + bytes)) {
    return NULL;
  }
  return c->iterator + pad;
}

/* Steps over a run that began at `run`; `last` is the size of its last
 * element (1 for a bool or a byte array). */
MARL_CURSOR_INLINE void marl_cursor_run_end(
  marl_cursor_t * c, const uint8_t * run, size_t bytes, uint8_t last)
{
  marl_cursor_step(c, (size_t)(run - c->iterator) + bytes, last);
}

/* Zeros padding inside a run. */
MARL_CURSOR_INLINE void marl_run_zero(uint8_t * run, size_t at, size_t bytes)
{
  memset(run + at, 0, bytes);
}

MARL_CURSOR_INLINE void marl_run_put_bool(uint8_t * run, size_t at, bool value)
{
  run[at] = value ? 1u : 0u;
}

/* A received bool is true for any byte but 0, and stored as 0 or 1. */
MARL_CURSOR_INLINE void marl_run_get_bool(const uint8_t * run, size_t at, bool * value)
{
  *value = run[at] != 0u;
}

MARL_CURSOR_INLINE void marl_run_put_array_bool(uint8_t * run, size_t at, const bool * array, size_t count)
{
  memcpy(run + at, array, count);
}

MARL_CURSOR_INLINE void marl_run_get_array_bool(const uint8_t * run, size_t at, bool * array, size_t count)
{
  for (size_t i = 0; i < count; ++i) {
    array[i] = run[at + i] != 0u;
  }
}

/* Every other type travels as its bytes in the machine's order, a single
 * value put from `SOURCE`: its address (floating-point values are put from
 * the caller's address, as the cursor writes them). */
#define MARL_CURSOR__RUN(T, PARAMETER, SOURCE) \
  MARL_CURSOR_INLINE void marl_run_put_##T(uint8_t * run, size_t at, PARAMETER) \
  { \
    memcpy(run + at, SOURCE, sizeof(T)); \
  } \
  MARL_CURSOR_INLINE void marl_run_get_##T(const uint8_t * run, size_t at, T * value) \
  { \
    memcpy(value, run + at, sizeof(T)); \
  } \
  MARL_CURSOR_INLINE void marl_run_put_array_##T(uint8_t * run, size_t at, const T * array, size_t count) \
  { \
    memcpy(run + at, array, count * sizeof(T)); \
  } \
  MARL_CURSOR_INLINE void marl_run_get_array_##T(const uint8_t * run, size_t at, T * array, size_t count) \
  { \
    memcpy(array, run + at, count * sizeof(T)); \
  }

MARL_CURSOR__RUN(char, char value, &value)
MARL_CURSOR__RUN(uint8_t, uint8_t value, &value)
MARL_CURSOR__RUN(int8_t, int8_t value, &value)
MARL_CURSOR__RUN(uint16_t, uint16_t value, &value)
MARL_CURSOR__RUN(int16_t, int16_t value, &value)
MARL_CURSOR__RUN(uint32_t, uint32_t value, &value)
MARL_CURSOR__RUN(int32_t, int32_t value, &value)
MARL_CURSOR__RUN(float, const float * value, value)
MARL_CURSOR__RUN(uint64_t, uint64_t value, &value)
MARL_CURSOR__RUN(int64_t, int64_t value, &value)
MARL_CURSOR__RUN(double, const double * value, value)

#undef MARL_CURSOR__ONE_BYTE
#undef MARL_CURSOR__WIDE_WRITE_HERE
#undef MARL_CURSOR__WIDE_READ
#undef MARL_CURSOR__WIDE
#undef MARL_CURSOR__FLOATING
#undef MARL_CURSOR__ARRAY
#undef MARL_CURSOR__RUN

#ifdef __cplusplus
}
#endif

#endif /* MARL__CURSOR_H_ */
