#ifndef ZALIDL_TYPESUPPORT_DAXWIRE_C__CDR_RULES_H_
#define ZALIDL_TYPESUPPORT_DAXWIRE_C__CDR_RULES_H_

/* The rules of the XRCE CDR type supports that are easy to get wrong, written
 * once: strings (size fields, terminators, skipping what does not fit),
 * primitive sequences, the counts of sequences of strings and records, the
 * sizes with the element padding of sequences of records, and the
 * full-bounded flag of the maximum sizes. The generated type-support units
 * call these functions member by member.
 *
 * Readers parse bytes from the network: every count read is checked against
 * the capacity of the record that receives it, skips are computed in 64 bits
 * and checked against the bytes left, and a received string always ends in a
 * NUL inside its buffer. Nothing here allocates. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "marl/buffer.h"
#include "marl/cursor.h"
#if MARL_CURSOR__FITTING && defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "zalidl_runtime/string.h"
#include "zalidl_typesupport_daxwire_c/message_type_support.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Writing ---- */

/* Writes a string member: a null data pointer as the count 0 (size field set
 * to 0); otherwise the text up to its first NUL, the NUL included, with the
 * size field set to that length. A text without a NUL within its capacity is
 * written as the capacity's bytes plus a NUL, never read past the buffer. */
MARL_WARN_UNUSED bool zalidl_daxwire_write_string(marl_buffer_t * cdr, zalidl_runtime_c__String * str);

/* Writes count string elements in index order, stopping at the first false;
 * the result is the last write's. */
MARL_WARN_UNUSED bool zalidl_daxwire_write_strings(
  marl_buffer_t * cdr, zalidl_runtime_c__String * strings, size_t count);

/* Writes the 32-bit count of a sequence of strings or records. A count that
 * does not fit in 32 bits sets the buffer's error flag and writes nothing. */
MARL_WARN_UNUSED bool zalidl_daxwire_write_count(marl_buffer_t * cdr, size_t count);

/* ---- Reading ---- */

/* Reads a string member into the record's buffer, up to its capacity.
 * - Read: size = count - 1 (0 for a count of 0); the last byte received is
 *   made a NUL, so the text always ends inside the buffer. True.
 * - Count above the capacity: the characters are skipped (error flag cleared,
 *   reading goes on with the next member) and the string is left empty.
 *   False: the record that holds it is not whole.
 * - Buffer exhausted: error flag set, size kept, text terminated at size.
 *   False. */
MARL_WARN_UNUSED bool zalidl_daxwire_read_string(marl_buffer_t * cdr, zalidl_runtime_c__String * str);

/* Reads count string elements as zalidl_daxwire_read_string does; after a
 * skipped element reading goes on, after an exhausted buffer it stops. True
 * only when every element was read (true for count 0). */
MARL_WARN_UNUSED bool zalidl_daxwire_read_strings(
  marl_buffer_t * cdr, zalidl_runtime_c__String * strings, size_t count);

/* Reads the 32-bit count of a sequence of strings or records into *size.
 * False when the count cannot be read (*size becomes 0) or exceeds capacity
 * (*size kept, and the buffer's error flag set: the elements cannot be skipped
 * without their types, so the whole record fails). */
MARL_WARN_UNUSED bool zalidl_daxwire_read_count(marl_buffer_t * cdr, size_t capacity, size_t * size);

/* Primitive sequences and bool arrays, one pair per CDR element type:
 *   bool zalidl_daxwire_write_sequence_<T>(cdr, const E * data, size_t size)
 *     writes the count and the elements; a size that does not fit in 32 bits
 *     sets the error flag and writes nothing.
 *   bool zalidl_daxwire_read_sequence_<T>(cdr, E * data, size_t capacity, size_t * size)
 *     reads up to capacity elements: on success *size = count, true; a count
 *     above the capacity skips the elements (and the padding before them),
 *     sets *size to 0, clears the error flag and returns false; an exhausted
 *     buffer returns false with *size kept.
 * Received bools are stored as 0 or 1 whatever byte was sent. */
#define ZALIDL_DAXWIRE__FOR_EACH_PRIMITIVE(X) \
  X(bool, bool) \
  X(uint8_t, uint8_t) \
  X(int8_t, int8_t) \
  X(uint16_t, uint16_t) \
  X(int16_t, int16_t) \
  X(uint32_t, uint32_t) \
  X(int32_t, int32_t) \
  X(uint64_t, uint64_t) \
  X(int64_t, int64_t) \
  X(float, float) \
  X(double, double)

#define ZALIDL_DAXWIRE__DECLARE_SEQUENCE(SUFFIX, TYPE) \
  MARL_WARN_UNUSED bool zalidl_daxwire_write_sequence_##SUFFIX( \
    marl_buffer_t * cdr, const TYPE * data, size_t size); \
  MARL_WARN_UNUSED bool zalidl_daxwire_read_sequence_##SUFFIX( \
    marl_buffer_t * cdr, TYPE * data, size_t capacity, size_t * size);
ZALIDL_DAXWIRE__FOR_EACH_PRIMITIVE(ZALIDL_DAXWIRE__DECLARE_SEQUENCE)
#undef ZALIDL_DAXWIRE__DECLARE_SEQUENCE

/* Reads a fixed array of bools, each stored as 0 or 1. */
MARL_WARN_UNUSED bool zalidl_daxwire_read_array_bool(marl_buffer_t * cdr, bool * data, size_t count);

/* ---- Writing through a cursor (marl/cursor.h) ----
 * The writes above for a serializer that keeps its position in a cursor, as
 * the generated ones do: the fitting case inline, anything else through the
 * functions above with the position handed back to the buffer around the
 * call. Bytes, size fields and results are those of the functions above. */

/* The index of the first NUL among the `capacity` bytes at `text`, or
 * `capacity` when there is none. Most texts are short: their first bytes are
 * searched here a word at a time, the last word taken where it ends at
 * `capacity` (overlapping bytes already found not NUL) so that nothing past
 * the text's buffer is read; what is left of a longer one goes to memchr. */
MARL_CURSOR_INLINE size_t zalidl_daxwire__text_length(const char * text, size_t capacity)
{
  size_t at = 0;
#if MARL_CURSOR__FITTING && defined(__SSE2__)
  /* Where the machine compares 16 bytes at once, a buffer of 16 bytes or
   * more is searched 16 at a time, the same way. */
  if (capacity >= 16u) {
    const size_t last16 = capacity - 16u;
    const __m128i zero16 = _mm_setzero_si128();
    while (at < 64u) {
      if (at > last16) {
        at = last16;
      }
      const __m128i bytes = _mm_loadu_si128((const __m128i *)(const void *)(text + at));
      const unsigned zeros16 = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero16));
      if (zeros16 != 0u) {
        return at + (size_t)__builtin_ctz(zeros16);
      }
      if (at == last16) {
        return capacity;
      }
      at += 16u;
    }
    const char * rest = (const char *)memchr(text + at, '\0', capacity - at);
    return rest != NULL ? (size_t)(rest - text) : capacity;
  }
#endif
#if MARL_CURSOR__FITTING
  const size_t ones = (size_t)-1 / 0xFFu;  /* 0x01 in every byte */
  const size_t searched_here = 8u * sizeof(size_t);
  if (capacity < sizeof(size_t)) {
    while (at < capacity && text[at] != '\0') {
      ++at;
    }
    return at;
  }
  const size_t last = capacity - sizeof(size_t);
  while (at < searched_here) {
    if (at > last) {
      at = last;
    }
    size_t word;
    memcpy(&word, text + at, sizeof(size_t));
    /* The lowest set bit marks the first zero byte (a borrow can mark bytes
     * above a zero byte, never below one). */
    const size_t zeros = (word - ones) & ~word & (ones << 7u);
    if (zeros != 0u) {
      return at + (size_t)__builtin_ctzll((unsigned long long)zeros) / 8u;
    }
    if (at == last) {
      return capacity;
    }
    at += sizeof(size_t);
  }
#endif
  const char * nul = (const char *)memchr(text + at, '\0', capacity - at);
  return nul != NULL ? (size_t)(nul - text) : capacity;
}

MARL_WARN_UNUSED MARL_CURSOR_INLINE bool zalidl_daxwire_cursor_write_string(
  marl_cursor_t * c, zalidl_runtime_c__String * str)
{
  if (str->data != NULL) {
    const size_t length = zalidl_daxwire__text_length(str->data, str->capacity);
    const size_t pad = marl_cursor_padding(c, 4u);
    /* The count, the text and its NUL in the block: written in place, the
     * room compared with what is left so that nothing can wrap. */
    if (length < str->capacity && length < UINT32_MAX && marl_cursor_fits(c, pad + 4u) &&
      length < (size_t)(c->end - c->iterator) - pad - 4u)
    {
      const uint32_t zero = 0u;
      const uint32_t count = (uint32_t)(length + 1u);
      memcpy(c->iterator, &zero, 4u);
      memcpy(c->iterator + pad, &count, 4u);
      str->size = length;
      marl_cursor__copy(c->iterator + pad + 4u, str->data, length + 1u);
      marl_cursor_step(c, pad + 4u + length + 1u, 1u);
      return true;
    }
  }
  MARL_CURSOR_THROUGH_BUFFER(c, zalidl_daxwire_write_string(c->buffer, str));
}

MARL_WARN_UNUSED MARL_CURSOR_INLINE bool zalidl_daxwire_cursor_write_strings(
  marl_cursor_t * c, zalidl_runtime_c__String * strings, size_t count)
{
  bool ok = true;
  for (size_t i = 0; i < count && ok; ++i) {
    ok = zalidl_daxwire_cursor_write_string(c, &strings[i]);
  }
  return ok;
}

MARL_WARN_UNUSED MARL_CURSOR_INLINE bool zalidl_daxwire_cursor_write_count(marl_cursor_t * c, size_t count)
{
  if (count <= UINT32_MAX) {
    return marl_cursor_serialize_uint32_t(c, (uint32_t)count);
  }
  MARL_CURSOR_THROUGH_BUFFER(c, zalidl_daxwire_write_count(c->buffer, count));
}

/* Primitive sequences: bool zalidl_daxwire_cursor_write_sequence_<T>(cursor,
 * const E * data, size_t size), as zalidl_daxwire_write_sequence_<T>. */
#define ZALIDL_DAXWIRE__CURSOR_SEQUENCE(SUFFIX, TYPE) \
  MARL_WARN_UNUSED MARL_CURSOR_INLINE bool zalidl_daxwire_cursor_write_sequence_##SUFFIX( \
    marl_cursor_t * c, const TYPE * data, size_t size) \
  { \
    const size_t pad = marl_cursor_padding(c, 4u); \
    const size_t after_count = pad + 4u; \
    const size_t inner = sizeof(TYPE) > 4u ? \
      ((0u - (c->offset + after_count)) & (sizeof(TYPE) - 1u)) : 0u; \
    /* Count and elements in the block, in one room check; the padding \
     * before 8-byte elements is zeroed by a store of 8 zero bytes that the \
     * first element overwrites. */ \
    if (size <= UINT32_MAX && marl_cursor_fits(c, after_count + inner) && \
      size <= ((size_t)(c->end - c->iterator) - after_count - inner) / sizeof(TYPE)) \
    { \
      const uint32_t zero = 0u; \
      const uint32_t count = (uint32_t)size; \
      memcpy(c->iterator, &zero, 4u); \
      memcpy(c->iterator + pad, &count, 4u); \
      if (size == 0u) { \
        marl_cursor_step(c, after_count, 4u); \
        return true; \
      } \
      if (sizeof(TYPE) > 4u) { \
        const uint64_t zeros = 0u; \
        memcpy(c->iterator + after_count, &zeros, 8u); \
      } \
      marl_cursor__copy_elements(c->iterator + after_count + inner, data, size * sizeof(TYPE)); \
      marl_cursor_step(c, after_count + inner + size * sizeof(TYPE), (uint8_t)sizeof(TYPE)); \
      return true; \
    } \
    MARL_CURSOR_THROUGH_BUFFER(c, zalidl_daxwire_write_sequence_##SUFFIX(c->buffer, data, size)); \
  }
ZALIDL_DAXWIRE__FOR_EACH_PRIMITIVE(ZALIDL_DAXWIRE__CURSOR_SEQUENCE)
#undef ZALIDL_DAXWIRE__CURSOR_SEQUENCE

/* ---- Reading through a cursor ----
 * The reads above for a deserializer that keeps its position in a cursor: a
 * value whose bytes lie in the block and within the record's room is read
 * inline; anything else (a block end, a refused or skipped value, a stream in
 * the other byte order, a buffer in error) goes through the
 * functions above from where the value begins. Records, position and results
 * are theirs. */

/* A string member: see zalidl_daxwire_read_string. */
MARL_WARN_UNUSED MARL_CURSOR_INLINE bool zalidl_daxwire_cursor_read_string(
  marl_cursor_t * c, zalidl_runtime_c__String * str)
{
  const size_t pad = marl_cursor_padding(c, 4u);
  if (marl_cursor_fits(c, pad + 4u)) {
    uint32_t count;
    memcpy(&count, c->iterator + pad, 4u);
    /* The count comes from the network: compared with what is left, not
     * added to the position, so that it cannot wrap a 32-bit size. */
    const size_t left = (size_t)(c->end - c->iterator) - pad - 4u;
    if (count != 0u && count <= str->capacity && count <= left && str->data != NULL) {
      marl_cursor__copy((uint8_t *)str->data, c->iterator + pad + 4u, count);
      str->data[count - 1u] = '\0';  /* the text ends inside the buffer whatever was sent */
      str->size = count - 1u;
      marl_cursor_step(c, pad + 4u + count, 1u);
      return true;
    }
  }
  MARL_CURSOR_THROUGH_BUFFER(c, zalidl_daxwire_read_string(c->buffer, str));
}

/* String elements: see zalidl_daxwire_read_strings. */
MARL_WARN_UNUSED MARL_CURSOR_INLINE bool zalidl_daxwire_cursor_read_strings(
  marl_cursor_t * c, zalidl_runtime_c__String * strings, size_t count)
{
  bool all_read = true;
  for (size_t i = 0; i < count; ++i) {
    if (!zalidl_daxwire_cursor_read_string(c, &strings[i])) {
      all_read = false;
      if (marl_cursor_failed(c)) {
        break;  /* the buffer is exhausted; a skipped element lets reading go on */
      }
    }
  }
  return all_read;
}

/* The count of a sequence of strings or records: see
 * zalidl_daxwire_read_count. */
MARL_WARN_UNUSED MARL_CURSOR_INLINE bool zalidl_daxwire_cursor_read_count(
  marl_cursor_t * c, size_t capacity, size_t * size)
{
  const size_t pad = marl_cursor_padding(c, 4u);
  if (marl_cursor_fits(c, pad + 4u)) {
    uint32_t count;
    memcpy(&count, c->iterator + pad, 4u);
    if (count <= capacity) {
      *size = count;
      marl_cursor_step(c, pad + 4u, 4u);
      return true;
    }
  }
  MARL_CURSOR_THROUGH_BUFFER(c, zalidl_daxwire_read_count(c->buffer, capacity, size));
}

/* How a sequence's elements leave the block: in few fixed-size copies when
 * short; bools as 0 or 1. */
#define ZALIDL_DAXWIRE__GET_ELEMENTS_bool(data, from, count) marl_run_get_array_bool(from, 0u, data, count)
#define ZALIDL_DAXWIRE__GET_ELEMENTS_COPY(data, from, count) \
  marl_cursor__copy_elements((uint8_t *)(data), from, (count) * sizeof(*(data)))
#define ZALIDL_DAXWIRE__GET_ELEMENTS_uint8_t ZALIDL_DAXWIRE__GET_ELEMENTS_COPY
#define ZALIDL_DAXWIRE__GET_ELEMENTS_int8_t ZALIDL_DAXWIRE__GET_ELEMENTS_COPY
#define ZALIDL_DAXWIRE__GET_ELEMENTS_uint16_t ZALIDL_DAXWIRE__GET_ELEMENTS_COPY
#define ZALIDL_DAXWIRE__GET_ELEMENTS_int16_t ZALIDL_DAXWIRE__GET_ELEMENTS_COPY
#define ZALIDL_DAXWIRE__GET_ELEMENTS_uint32_t ZALIDL_DAXWIRE__GET_ELEMENTS_COPY
#define ZALIDL_DAXWIRE__GET_ELEMENTS_int32_t ZALIDL_DAXWIRE__GET_ELEMENTS_COPY
#define ZALIDL_DAXWIRE__GET_ELEMENTS_uint64_t ZALIDL_DAXWIRE__GET_ELEMENTS_COPY
#define ZALIDL_DAXWIRE__GET_ELEMENTS_int64_t ZALIDL_DAXWIRE__GET_ELEMENTS_COPY
#define ZALIDL_DAXWIRE__GET_ELEMENTS_float ZALIDL_DAXWIRE__GET_ELEMENTS_COPY
#define ZALIDL_DAXWIRE__GET_ELEMENTS_double ZALIDL_DAXWIRE__GET_ELEMENTS_COPY

/* Primitive sequences: bool zalidl_daxwire_cursor_read_sequence_<T>(cursor,
 * E * data, size_t capacity, size_t * size), as
 * zalidl_daxwire_read_sequence_<T>. The elements of 8 bytes are aligned after
 * the count as the buffer read aligns them; bools are stored as 0 or 1. */
#define ZALIDL_DAXWIRE__CURSOR_READ_SEQUENCE(SUFFIX, TYPE) \
  MARL_WARN_UNUSED MARL_CURSOR_INLINE bool zalidl_daxwire_cursor_read_sequence_##SUFFIX( \
    marl_cursor_t * c, TYPE * data, size_t capacity, size_t * size) \
  { \
    const size_t pad = marl_cursor_padding(c, 4u); \
    if (marl_cursor_fits(c, pad + 4u)) { \
      uint32_t count; \
      memcpy(&count, c->iterator + pad, 4u); \
      const size_t after_count = pad + 4u; \
      const size_t inner = sizeof(TYPE) > 4u ? \
        ((0u - (c->offset + after_count)) & (sizeof(TYPE) - 1u)) : 0u; \
      /* The count comes from the network: compared, never multiplied first. */ \
      const size_t left = (size_t)(c->end - c->iterator) - after_count; \
      if (count == 0u) { \
        *size = 0u; \
        marl_cursor_step(c, after_count, 4u); \
        return true; \
      } \
      if (data != NULL && count <= capacity && inner <= left && \
        count <= (left - inner) / sizeof(TYPE)) \
      { \
        ZALIDL_DAXWIRE__GET_ELEMENTS_##SUFFIX(data, c->iterator + after_count + inner, count); \
        *size = count; \
        marl_cursor_step(c, after_count + inner + count * sizeof(TYPE), (uint8_t)sizeof(TYPE)); \
        return true; \
      } \
    } \
    MARL_CURSOR_THROUGH_BUFFER(c, zalidl_daxwire_read_sequence_##SUFFIX(c->buffer, data, capacity, size)); \
  }
ZALIDL_DAXWIRE__FOR_EACH_PRIMITIVE(ZALIDL_DAXWIRE__CURSOR_READ_SEQUENCE)
#undef ZALIDL_DAXWIRE__CURSOR_READ_SEQUENCE

/* A fixed array of bools, each stored as 0 or 1. */
MARL_WARN_UNUSED MARL_CURSOR_INLINE bool zalidl_daxwire_cursor_read_array_bool(
  marl_cursor_t * c, bool * data, size_t count)
{
  /* An empty array goes to the buffer read, which fails on a buffer in error. */
  if (count != 0u && marl_cursor_fits(c, count)) {
    marl_run_get_array_bool(c->iterator, 0u, data, count);
    marl_cursor_step(c, count, 1u);
    return true;
  }
  MARL_CURSOR_THROUGH_BUFFER(c, zalidl_daxwire_read_array_bool(c->buffer, data, count));
}

/* ---- Sizes from stream position c (each returns the bytes it adds) ----
 * Inline: a size pass runs them once per member before every publish, and
 * with the sizes known at the call the alignment needs no division.
 *
 * Sizes saturate: a record whose size fields claim more than memory holds
 * (on a 32-bit target a uint64 sequence of 2^29 elements is enough) must come
 * out as SIZE_MAX, never wrap to a small size that a too-small reservation
 * then follows. Each function adds at most SIZE_MAX - c, so that c plus its
 * result never wraps and a position that reached SIZE_MAX stays there. */

/* Padding from c to a multiple of s (a power of two). */
static inline size_t zalidl_daxwire_pad(size_t c, size_t s)
{
  return (0u - c) & (s - 1u);
}

/* `added` bytes at c, at most SIZE_MAX - c. Taken as the saturated end
 * minus c, so that the caller's c + result is the saturated end itself. */
static inline size_t zalidl_daxwire__capped(size_t c, size_t added)
{
  const size_t end = c + added;
  return (end < c ? SIZE_MAX : end) - c;
}

/* head + n * s bytes at c, at most SIZE_MAX - c, for an n that a record's
 * size field gives (s is not 0). */
static inline size_t zalidl_daxwire__capped_elements(size_t c, size_t head, size_t n, size_t s)
{
  if (n > (SIZE_MAX - head) / s) {
    return SIZE_MAX - c;
  }
  return zalidl_daxwire__capped(c, head + n * s);
}

/* A primitive of size s: padding to s, then s. */
static inline size_t zalidl_daxwire_primitive_size(size_t c, size_t s)
{
  return zalidl_daxwire__capped(c, zalidl_daxwire_pad(c, s) + s);
}

/* A fixed array of n primitives of size s (n * s is the size of an array in
 * memory, which cannot wrap). */
static inline size_t zalidl_daxwire_primitive_array_size(size_t c, size_t s, size_t n)
{
  return zalidl_daxwire__capped(c, zalidl_daxwire_pad(c, s) + n * s);
}

/* A primitive sequence: the count, then (when not empty) the elements. */
static inline size_t zalidl_daxwire_primitive_sequence_size(size_t c, size_t s, size_t size)
{
  size_t head = zalidl_daxwire_pad(c, 4u) + 4u;
  if (size > 0u) {
    head += zalidl_daxwire_pad(c + head, s);
  }
  return zalidl_daxwire__capped_elements(c, head, size, s);
}

/* A string member by its size field: padding, count, characters, NUL. */
static inline size_t zalidl_daxwire_string_size(const zalidl_runtime_c__String * str, size_t c)
{
  return zalidl_daxwire__capped_elements(c, zalidl_daxwire_pad(c, 4u) + 4u + 1u, str->size, 1u);
}

/* n string elements, each as a string member. */
static inline size_t zalidl_daxwire_strings_size(
  const zalidl_runtime_c__String * strings, size_t n, size_t c)
{
  const size_t initial = c;
  for (size_t i = 0; i < n; ++i) {
    c += zalidl_daxwire_string_size(&strings[i], c);
  }
  return c - initial;
}

/* The count of a sequence of strings or records. */
static inline size_t zalidl_daxwire_count_size(size_t c)
{
  return zalidl_daxwire__capped(c, zalidl_daxwire_pad(c, 4u) + 4u);
}

/* One element of a sequence of records whose own size at c is e: e plus the
 * padding to min(e, 4) taken at c (nothing for e = 0); e may be any size, so
 * this one divides. Sizes may thereby exceed the bytes written, never fall
 * short of them. */
static inline size_t zalidl_daxwire_record_element_size(size_t c, size_t e)
{
  if (e == 0u) {
    return 0u;
  }
  return zalidl_daxwire__capped_elements(c, marl_alignment(c, e < 4u ? e : 4u), e, 1u);
}

/* The length of a whole sample from its size at position 0, at most
 * UINT32_MAX: a larger (or saturated) size must reach the writer as a length
 * it refuses, never cut to its low 32 bits. */
static inline uint32_t zalidl_daxwire_sample_length(size_t size)
{
  return size < UINT32_MAX ? (uint32_t)size : UINT32_MAX;
}

/* ---- Maximum sizes and the full-bounded flag ----
 * They saturate as the sizes do (zalidl_daxwire_primitive_size and the
 * others above serve both). */

/* A member without a bound (unbounded string, sequence, any sequence of
 * strings or records): clears the flag and adds nothing. */
size_t zalidl_daxwire_max_unbounded(bool * full_bounded);
/* A bounded string of at most `bound` characters. */
size_t zalidl_daxwire_max_bounded_string(size_t c, size_t bound);
/* n bounded strings of a fixed array. */
size_t zalidl_daxwire_max_bounded_strings(size_t c, size_t bound, size_t n);
/* A bounded sequence of at most `bound` primitives of size s. */
size_t zalidl_daxwire_max_bounded_primitive_sequence(size_t c, size_t s, size_t bound);
/* Folds a nested type's flag into the enclosing one: once cleared it stays
 * cleared. */
void zalidl_daxwire_max_merge(bool * full_bounded, bool nested_full_bounded);
/* The maximum of a type that began at `initial` and ends at c. One that
 * reached SIZE_MAX is no bound (its members' bounds exceed what a size_t
 * holds, as uint64[<=600000000] does on a 32-bit target): the flag is
 * cleared. */
size_t zalidl_daxwire_max_end(bool * full_bounded, size_t initial, size_t c);

#ifdef __cplusplus
}
#endif

#endif /* ZALIDL_TYPESUPPORT_DAXWIRE_C__CDR_RULES_H_ */
