#ifndef ZALIDL_RUNTIME__STRING_H_
#define ZALIDL_RUNTIME__STRING_H_

/* The 8-bit string record of every string field of a generated interface
 * record, and the sequence of such strings.
 *
 * All memory comes from the process-wide default allocator, fetched afresh by
 * every call. The record is owned by whoever holds it, its data by the record.
 * Every pointer argument may be null: a null gives false or does nothing.
 * Failures are reported by the result alone; the error state is never set. */

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zalidl_runtime_c__String
{
  /* The characters followed by a NUL; null only in a record that holds nothing. */
  char * data;
  /* Number of characters, the terminator excluded. */
  size_t size;
  /* Bytes allocated, the terminator included. */
  size_t capacity;
} zalidl_runtime_c__String;

typedef struct zalidl_runtime_c__String__Sequence
{
  zalidl_runtime_c__String * data;
  /* Elements in use. */
  size_t size;
  /* Elements allocated; every one of them is an initialised string. */
  size_t capacity;
} zalidl_runtime_c__String__Sequence;

/* Makes the record the empty text in a one-byte buffer: size 0, capacity 1.
 * False when the allocation fails. Does not free what the record held. */
bool zalidl_runtime_c__String__init(zalidl_runtime_c__String * str);

/* Frees the data and zeroes all three fields. A record without data is left as
 * it is (so a second fini does nothing). A record that breaks the invariants
 * (data with capacity 0, or no data with a size or capacity) ends the process
 * with status -1 after a message on standard error. */
void zalidl_runtime_c__String__fini(zalidl_runtime_c__String * str);

/* True when both are non-null and hold the same size and bytes. */
bool zalidl_runtime_c__String__are_equal(
  const zalidl_runtime_c__String * lhs, const zalidl_runtime_c__String * rhs);

/* Makes the record hold the first n bytes of value and a terminator: size n,
 * capacity n + 1. False, and the record unchanged, for a null argument, for
 * n = SIZE_MAX or when the allocation fails. value may point into the record's
 * own data. */
bool zalidl_runtime_c__String__assignn(
  zalidl_runtime_c__String * str, const char * value, size_t n);

/* zalidl_runtime_c__String__assignn with the length of the NUL-terminated value. */
bool zalidl_runtime_c__String__assign(zalidl_runtime_c__String * str, const char * value);

/* Makes output an own copy of input's text. False for a null argument or a
 * failed allocation. Copying a record onto itself succeeds and changes nothing. */
bool zalidl_runtime_c__String__copy(
  const zalidl_runtime_c__String * input, zalidl_runtime_c__String * output);

/* n initialised empty strings, size = capacity = n; n = 0 gives null data.
 * False, and the record unchanged, when an allocation fails. */
bool zalidl_runtime_c__String__Sequence__init(
  zalidl_runtime_c__String__Sequence * sequence, size_t size);

/* Finalises every element up to the capacity, frees the array and zeroes the
 * record. A record without data is left as it is. */
void zalidl_runtime_c__String__Sequence__fini(zalidl_runtime_c__String__Sequence * sequence);

/* True when both are non-null, of the same size, and equal element by element. */
bool zalidl_runtime_c__String__Sequence__are_equal(
  const zalidl_runtime_c__String__Sequence * lhs,
  const zalidl_runtime_c__String__Sequence * rhs);

/* Grows output to exactly input's size when its capacity is smaller (new
 * elements initialised empty; the capacity never shrinks), then copies every
 * element and the size. False on a failed allocation: when the array cannot
 * grow the output is unchanged; when a new element cannot be initialised the
 * output keeps its size and capacity. Copying onto itself changes nothing. */
bool zalidl_runtime_c__String__Sequence__copy(
  const zalidl_runtime_c__String__Sequence * input,
  zalidl_runtime_c__String__Sequence * output);

/* A new sequence record from the default allocator, initialised with size
 * elements; null when anything fails (nothing left allocated). */
zalidl_runtime_c__String__Sequence * zalidl_runtime_c__String__Sequence__create(size_t size);

/* Finalises the sequence and frees the record made by
 * zalidl_runtime_c__String__Sequence__create. */
void zalidl_runtime_c__String__Sequence__destroy(zalidl_runtime_c__String__Sequence * sequence);

#ifdef __cplusplus
}
#endif

#endif /* ZALIDL_RUNTIME__STRING_H_ */
