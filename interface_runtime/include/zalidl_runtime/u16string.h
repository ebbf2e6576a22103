#ifndef ZALIDL_RUNTIME__U16STRING_H_
#define ZALIDL_RUNTIME__U16STRING_H_

/* The 16-bit string record of every wide-string field of a generated interface
 * record, and the sequence of such strings. Sizes and capacities count 16-bit
 * units, not bytes.
 *
 * All memory comes from the process-wide default allocator, fetched afresh by
 * every call. Every pointer argument may be null: a null gives false or does
 * nothing. Sizes whose byte count would not fit in a size_t are refused. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zalidl_runtime_c__U16String
{
  /* The units followed by a 0 unit; null only in a record that holds nothing. */
  uint16_t * data;
  /* Number of units, the terminating 0 unit excluded. */
  size_t size;
  /* Units allocated, the terminating 0 unit included. */
  size_t capacity;
} zalidl_runtime_c__U16String;

typedef struct zalidl_runtime_c__U16String__Sequence
{
  zalidl_runtime_c__U16String * data;
  /* Elements in use. */
  size_t size;
  /* Elements allocated; every one of them is an initialised string. */
  size_t capacity;
} zalidl_runtime_c__U16String__Sequence;

/* The empty text in a one-unit buffer: size 0, capacity 1. False when the
 * allocation fails. */
bool zalidl_runtime_c__U16String__init(zalidl_runtime_c__U16String * str);

/* Frees the data and zeroes the record; a record without data is left as it
 * is. A record that breaks the invariants ends the process with status -1
 * after a message on standard error (the same texts as the 8-bit string). */
void zalidl_runtime_c__U16String__fini(zalidl_runtime_c__U16String * str);

/* True when both are non-null and hold the same size and units. */
bool zalidl_runtime_c__U16String__are_equal(
  const zalidl_runtime_c__U16String * lhs, const zalidl_runtime_c__U16String * rhs);

/* Makes the record hold the first n units of value and a 0 unit: size n,
 * capacity n + 1. False, and the record unchanged, for a null argument, an n
 * too large to allocate or a failed allocation. value may point into the
 * record's own data. */
bool zalidl_runtime_c__U16String__assignn(
  zalidl_runtime_c__U16String * str, const uint16_t * value, size_t n);

/* Makes the record hold n bytes taken as they are (in the machine's byte
 * order) as n / 2 units: size n / 2, capacity n / 2 + 1. False for an odd n, a
 * null argument or a failed allocation. */
bool zalidl_runtime_c__U16String__assignn_from_char(
  zalidl_runtime_c__U16String * str, const char * value, size_t n);

/* zalidl_runtime_c__U16String__assignn with the units before value's first 0
 * unit. A null value gives false before the record is looked at. */
bool zalidl_runtime_c__U16String__assign(
  zalidl_runtime_c__U16String * str, const uint16_t * value);

/* Makes output an own copy of input's units. False for a null argument or a
 * failed allocation. Copying a record onto itself succeeds and changes nothing. */
bool zalidl_runtime_c__U16String__copy(
  const zalidl_runtime_c__U16String * input, zalidl_runtime_c__U16String * output);

/* Number of units before the first 0 unit; 0 for null. */
size_t zalidl_runtime_c__U16String__len(const uint16_t * value);

/* Reallocates to n + 1 units and stores a 0 unit at position n: size n,
 * capacity n + 1. Units between the old content and position n are not
 * initialised. False, and the record unchanged, for a null record, an n above
 * SIZE_MAX / 2 - 1 (n + 1 units would not fit in a size_t's byte count:
 * 0x7FFFFFFFFFFFFFFE with a 64-bit size_t, 0x7FFFFFFE with a 32-bit one), an
 * n too large to allocate or a failed allocation. */
bool zalidl_runtime_c__U16String__resize(zalidl_runtime_c__U16String * str, size_t n);

/* The sequence functions: as those of zalidl_runtime_c__String__Sequence
 * (string.h), each element handled by the 16-bit string functions. */
bool zalidl_runtime_c__U16String__Sequence__init(
  zalidl_runtime_c__U16String__Sequence * sequence, size_t size);
void zalidl_runtime_c__U16String__Sequence__fini(
  zalidl_runtime_c__U16String__Sequence * sequence);
bool zalidl_runtime_c__U16String__Sequence__are_equal(
  const zalidl_runtime_c__U16String__Sequence * lhs,
  const zalidl_runtime_c__U16String__Sequence * rhs);
bool zalidl_runtime_c__U16String__Sequence__copy(
  const zalidl_runtime_c__U16String__Sequence * input,
  zalidl_runtime_c__U16String__Sequence * output);
zalidl_runtime_c__U16String__Sequence * zalidl_runtime_c__U16String__Sequence__create(
  size_t size);
void zalidl_runtime_c__U16String__Sequence__destroy(
  zalidl_runtime_c__U16String__Sequence * sequence);

#ifdef __cplusplus
}
#endif

#endif /* ZALIDL_RUNTIME__U16STRING_H_ */
