#ifndef MARL__SEQUENCE_H_
#define MARL__SEQUENCE_H_

/* Sequences: the element count as a uint32_t (aligned to 4, in the same byte
 * order as the elements), then, only when it is not 0, the elements as an
 * array. A reader stores the count it received in `*size`, and fails with the
 * error flag set and nothing copied when it exceeds `array_capacity` (the
 * buffer then stands right after the count, so a caller may skip the data).
 * Every operation returns true exactly when the buffer's error flag is clear
 * afterwards. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "marl/buffer.h"

#ifdef __cplusplus
extern "C" {
#endif

MARL_WARN_UNUSED bool marl_serialize_sequence_char(marl_buffer_t * mb, const char * array, uint32_t size);
MARL_WARN_UNUSED bool marl_serialize_endian_sequence_char(
  marl_buffer_t * mb, marl_endianness_t endianness, const char * array, uint32_t size);
MARL_WARN_UNUSED bool marl_deserialize_sequence_char(
  marl_buffer_t * mb, char * array, size_t array_capacity, uint32_t * size);
MARL_WARN_UNUSED bool marl_deserialize_endian_sequence_char(
  marl_buffer_t * mb, marl_endianness_t endianness, char * array, size_t array_capacity,
  uint32_t * size);

MARL_WARN_UNUSED bool marl_serialize_sequence_bool(marl_buffer_t * mb, const bool * array, uint32_t size);
MARL_WARN_UNUSED bool marl_serialize_endian_sequence_bool(
  marl_buffer_t * mb, marl_endianness_t endianness, const bool * array, uint32_t size);
MARL_WARN_UNUSED bool marl_deserialize_sequence_bool(
  marl_buffer_t * mb, bool * array, size_t array_capacity, uint32_t * size);
MARL_WARN_UNUSED bool marl_deserialize_endian_sequence_bool(
  marl_buffer_t * mb, marl_endianness_t endianness, bool * array, size_t array_capacity,
  uint32_t * size);

MARL_WARN_UNUSED bool marl_serialize_sequence_uint8_t(marl_buffer_t * mb, const uint8_t * array, uint32_t size);
MARL_WARN_UNUSED bool marl_serialize_endian_sequence_uint8_t(
  marl_buffer_t * mb, marl_endianness_t endianness, const uint8_t * array, uint32_t size);
MARL_WARN_UNUSED bool marl_deserialize_sequence_uint8_t(
  marl_buffer_t * mb, uint8_t * array, size_t array_capacity, uint32_t * size);
MARL_WARN_UNUSED bool marl_deserialize_endian_sequence_uint8_t(
  marl_buffer_t * mb, marl_endianness_t endianness, uint8_t * array, size_t array_capacity,
  uint32_t * size);

MARL_WARN_UNUSED bool marl_serialize_sequence_int8_t(marl_buffer_t * mb, const int8_t * array, uint32_t size);
MARL_WARN_UNUSED bool marl_serialize_endian_sequence_int8_t(
  marl_buffer_t * mb, marl_endianness_t endianness, const int8_t * array, uint32_t size);
MARL_WARN_UNUSED bool marl_deserialize_sequence_int8_t(
  marl_buffer_t * mb, int8_t * array, size_t array_capacity, uint32_t * size);
MARL_WARN_UNUSED bool marl_deserialize_endian_sequence_int8_t(
  marl_buffer_t * mb, marl_endianness_t endianness, int8_t * array, size_t array_capacity,
  uint32_t * size);

MARL_WARN_UNUSED bool marl_serialize_sequence_uint16_t(marl_buffer_t * mb, const uint16_t * array, uint32_t size);
MARL_WARN_UNUSED bool marl_serialize_endian_sequence_uint16_t(
  marl_buffer_t * mb, marl_endianness_t endianness, const uint16_t * array, uint32_t size);
MARL_WARN_UNUSED bool marl_deserialize_sequence_uint16_t(
  marl_buffer_t * mb, uint16_t * array, size_t array_capacity, uint32_t * size);
MARL_WARN_UNUSED bool marl_deserialize_endian_sequence_uint16_t(
  marl_buffer_t * mb, marl_endianness_t endianness, uint16_t * array, size_t array_capacity,
  uint32_t * size);

MARL_WARN_UNUSED bool marl_serialize_sequence_int16_t(marl_buffer_t * mb, const int16_t * array, uint32_t size);
MARL_WARN_UNUSED bool marl_serialize_endian_sequence_int16_t(
  marl_buffer_t * mb, marl_endianness_t endianness, const int16_t * array, uint32_t size);
MARL_WARN_UNUSED bool marl_deserialize_sequence_int16_t(
  marl_buffer_t * mb, int16_t * array, size_t array_capacity, uint32_t * size);
MARL_WARN_UNUSED bool marl_deserialize_endian_sequence_int16_t(
  marl_buffer_t * mb, marl_endianness_t endianness, int16_t * array, size_t array_capacity,
  uint32_t * size);

MARL_WARN_UNUSED bool marl_serialize_sequence_uint32_t(marl_buffer_t * mb, const uint32_t * array, uint32_t size);
MARL_WARN_UNUSED bool marl_serialize_endian_sequence_uint32_t(
  marl_buffer_t * mb, marl_endianness_t endianness, const uint32_t * array, uint32_t size);
MARL_WARN_UNUSED bool marl_deserialize_sequence_uint32_t(
  marl_buffer_t * mb, uint32_t * array, size_t array_capacity, uint32_t * size);
MARL_WARN_UNUSED bool marl_deserialize_endian_sequence_uint32_t(
  marl_buffer_t * mb, marl_endianness_t endianness, uint32_t * array, size_t array_capacity,
  uint32_t * size);

MARL_WARN_UNUSED bool marl_serialize_sequence_int32_t(marl_buffer_t * mb, const int32_t * array, uint32_t size);
MARL_WARN_UNUSED bool marl_serialize_endian_sequence_int32_t(
  marl_buffer_t * mb, marl_endianness_t endianness, const int32_t * array, uint32_t size);
MARL_WARN_UNUSED bool marl_deserialize_sequence_int32_t(
  marl_buffer_t * mb, int32_t * array, size_t array_capacity, uint32_t * size);
MARL_WARN_UNUSED bool marl_deserialize_endian_sequence_int32_t(
  marl_buffer_t * mb, marl_endianness_t endianness, int32_t * array, size_t array_capacity,
  uint32_t * size);

MARL_WARN_UNUSED bool marl_serialize_sequence_uint64_t(marl_buffer_t * mb, const uint64_t * array, uint32_t size);
MARL_WARN_UNUSED bool marl_serialize_endian_sequence_uint64_t(
  marl_buffer_t * mb, marl_endianness_t endianness, const uint64_t * array, uint32_t size);
MARL_WARN_UNUSED bool marl_deserialize_sequence_uint64_t(
  marl_buffer_t * mb, uint64_t * array, size_t array_capacity, uint32_t * size);
MARL_WARN_UNUSED bool marl_deserialize_endian_sequence_uint64_t(
  marl_buffer_t * mb, marl_endianness_t endianness, uint64_t * array, size_t array_capacity,
  uint32_t * size);

MARL_WARN_UNUSED bool marl_serialize_sequence_int64_t(marl_buffer_t * mb, const int64_t * array, uint32_t size);
MARL_WARN_UNUSED bool marl_serialize_endian_sequence_int64_t(
  marl_buffer_t * mb, marl_endianness_t endianness, const int64_t * array, uint32_t size);
MARL_WARN_UNUSED bool marl_deserialize_sequence_int64_t(
  marl_buffer_t * mb, int64_t * array, size_t array_capacity, uint32_t * size);
MARL_WARN_UNUSED bool marl_deserialize_endian_sequence_int64_t(
  marl_buffer_t * mb, marl_endianness_t endianness, int64_t * array, size_t array_capacity,
  uint32_t * size);

MARL_WARN_UNUSED bool marl_serialize_sequence_float(marl_buffer_t * mb, const float * array, uint32_t size);
MARL_WARN_UNUSED bool marl_serialize_endian_sequence_float(
  marl_buffer_t * mb, marl_endianness_t endianness, const float * array, uint32_t size);
MARL_WARN_UNUSED bool marl_deserialize_sequence_float(
  marl_buffer_t * mb, float * array, size_t array_capacity, uint32_t * size);
MARL_WARN_UNUSED bool marl_deserialize_endian_sequence_float(
  marl_buffer_t * mb, marl_endianness_t endianness, float * array, size_t array_capacity,
  uint32_t * size);

MARL_WARN_UNUSED bool marl_serialize_sequence_double(marl_buffer_t * mb, const double * array, uint32_t size);
MARL_WARN_UNUSED bool marl_serialize_endian_sequence_double(
  marl_buffer_t * mb, marl_endianness_t endianness, const double * array, uint32_t size);
MARL_WARN_UNUSED bool marl_deserialize_sequence_double(
  marl_buffer_t * mb, double * array, size_t array_capacity, uint32_t * size);
MARL_WARN_UNUSED bool marl_deserialize_endian_sequence_double(
  marl_buffer_t * mb, marl_endianness_t endianness, double * array, size_t array_capacity,
  uint32_t * size);

/* A string travels as a sequence of char whose count is its length plus one,
 * the terminating NUL included. Strings of 2^32 - 1 bytes or more, and a null
 * string, are refused with the error flag set. */
MARL_WARN_UNUSED bool marl_serialize_string(marl_buffer_t * mb, const char * string);
MARL_WARN_UNUSED bool marl_serialize_endian_string(
  marl_buffer_t * mb, marl_endianness_t endianness, const char * string);

/* Reads a string into `string` of `string_capacity` bytes. A count above the
 * capacity fails with nothing copied. The result is always NUL-terminated:
 * bytes that lack the terminator get one when there is room for it, and fail
 * otherwise (the last byte is then replaced by NUL); a count of 0 reads as
 * the empty string. */
MARL_WARN_UNUSED bool marl_deserialize_string(marl_buffer_t * mb, char * string, size_t string_capacity);
MARL_WARN_UNUSED bool marl_deserialize_endian_string(
  marl_buffer_t * mb, marl_endianness_t endianness, char * string, size_t string_capacity);

#ifdef __cplusplus
}
#endif

#endif /* MARL__SEQUENCE_H_ */
