#ifndef ZALIDL_RUNTIME__PRIMITIVES_SEQUENCE_H_
#define ZALIDL_RUNTIME__PRIMITIVES_SEQUENCE_H_

/* Sequences of primitive values: the record of every field of a generated
 * interface record that is a sequence of a number, character or bool.
 *
 * Nineteen records, one per element kind, each with four functions:
 *
 *   zalidl_runtime_c__<T>__Sequence            { T * data; size_t size; size_t capacity; }
 *   bool zalidl_runtime_c__<T>__Sequence__init(sequence, size_t n)
 *   void zalidl_runtime_c__<T>__Sequence__fini(sequence)
 *   bool zalidl_runtime_c__<T>__Sequence__are_equal(const lhs, const rhs)
 *   bool zalidl_runtime_c__<T>__Sequence__copy(const input, output)
 *
 * for <T> (element type): float (float), double (double), long_double
 * (long double), char (char), wchar (uint16_t), boolean (bool), octet
 * (uint8_t), uint8 (uint8_t), int8 (int8_t), uint16 (uint16_t), int16
 * (int16_t), uint32 (uint32_t), int32 (int32_t), uint64 (uint64_t), int64
 * (int64_t), bool (bool), byte (uint8_t), float32 (float), float64 (double).
 *
 * init:      n elements, all zero (false, 0, +0.0), size = capacity = n; n = 0
 *            gives null data. False, and the record unchanged, for a null
 *            record, an n whose byte count does not fit in a size_t, or a
 *            failed allocation.
 * fini:      frees the data and zeroes the record; nothing for null or no data.
 * are_equal: false when either is null or the sizes differ; true for two empty
 *            sequences; otherwise elements compare by value (a floating-point
 *            NaN equals nothing, +0 equals -0).
 * copy:      false when either is null. When output's capacity is below input's
 *            size its data is reallocated to exactly that size (false, output
 *            unchanged, when that fails); otherwise output keeps its data and
 *            capacity. Then the elements and the size are copied. Copying onto
 *            itself succeeds and changes nothing.
 *
 * All memory comes from the process-wide default allocator, fetched afresh by
 * every call. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* X(T, element type) for every primitive sequence, in a fixed order. The first
 * argument is only ever pasted, never expanded (in C `bool` is a macro). */
#define ZALIDL_RUNTIME_C__FOR_EACH_PRIMITIVE_SEQUENCE(X) \
  X(float, float) \
  X(double, double) \
  X(long_double, long double) \
  X(char, char) \
  X(wchar, uint16_t) \
  X(boolean, bool) \
  X(octet, uint8_t) \
  X(uint8, uint8_t) \
  X(int8, int8_t) \
  X(uint16, uint16_t) \
  X(int16, int16_t) \
  X(uint32, uint32_t) \
  X(int32, int32_t) \
  X(uint64, uint64_t) \
  X(int64, int64_t) \
  X(bool, bool) \
  X(byte, uint8_t) \
  X(float32, float) \
  X(float64, double)

#define ZALIDL_RUNTIME_C__DECLARE_PRIMITIVE_SEQUENCE(STRUCT_NAME, TYPE_NAME) \
  typedef struct zalidl_runtime_c__##STRUCT_NAME##__Sequence \
  { \
    TYPE_NAME * data; \
    size_t size; \
    size_t capacity; \
  } zalidl_runtime_c__##STRUCT_NAME##__Sequence; \
  bool zalidl_runtime_c__##STRUCT_NAME##__Sequence__init( \
    zalidl_runtime_c__##STRUCT_NAME##__Sequence * sequence, size_t size); \
  void zalidl_runtime_c__##STRUCT_NAME##__Sequence__fini( \
    zalidl_runtime_c__##STRUCT_NAME##__Sequence * sequence); \
  bool zalidl_runtime_c__##STRUCT_NAME##__Sequence__are_equal( \
    const zalidl_runtime_c__##STRUCT_NAME##__Sequence * lhs, \
    const zalidl_runtime_c__##STRUCT_NAME##__Sequence * rhs); \
  bool zalidl_runtime_c__##STRUCT_NAME##__Sequence__copy( \
    const zalidl_runtime_c__##STRUCT_NAME##__Sequence * input, \
    zalidl_runtime_c__##STRUCT_NAME##__Sequence * output);

ZALIDL_RUNTIME_C__FOR_EACH_PRIMITIVE_SEQUENCE(ZALIDL_RUNTIME_C__DECLARE_PRIMITIVE_SEQUENCE)

#ifdef __cplusplus
}
#endif

#endif /* ZALIDL_RUNTIME__PRIMITIVES_SEQUENCE_H_ */
