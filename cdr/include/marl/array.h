/*
 * Declares bulk writes and reads of arrays of the twelve basic types over a buffer that the caller
 * sets up first. For each type, the plain forms follow the byte order held in the buffer and the
 * endian forms take it as an argument. All calls share the buffer's cursor, stream position and
 * sticky error flag, so reads must repeat the writes' order, types and element counts. The inline
 * cursor operations in marl/cursor.h fall back on the plain forms for whatever does not fit the
 * current block, so both routes must yield the same bytes and position.
 */
#ifndef MARL__ARRAY_H_
#define MARL__ARRAY_H_

/* Fixed-length arrays: padding to the element size (also for 0 elements),
 * then `size` elements with no count and no padding between them. Little-endian
 * arrays are copied in one piece per block; the other byte order swaps each
 * element. Elements may be split across chained blocks. A failed block switch
 * keeps what was moved so far and sets the error flag. Reading a bool array
 * stores each byte as 0 or 1. Every operation returns true exactly when the
 * buffer's error flag is clear afterwards. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "marl/buffer.h"

#ifdef __cplusplus
extern "C" {
#endif

/* `size` counts elements, not bytes. Nothing in the stream records it, so the reader has to know
   it beforehand. */
MARL_WARN_UNUSED bool marl_serialize_array_char(marl_buffer_t * mb, const char * array, size_t size);
/* One-byte elements have nothing to swap, so either byte order gives the same stream. */
MARL_WARN_UNUSED bool marl_serialize_endian_array_char(
  marl_buffer_t * mb, marl_endianness_t endianness, const char * array, size_t size);
/* No padding is ever needed at this width: 5 elements read from stream position 3 end at position
   8. */
MARL_WARN_UNUSED bool marl_deserialize_array_char(marl_buffer_t * mb, char * array, size_t size);
MARL_WARN_UNUSED bool marl_deserialize_endian_array_char(
  marl_buffer_t * mb, marl_endianness_t endianness, char * array, size_t size);

MARL_WARN_UNUSED bool marl_serialize_array_bool(marl_buffer_t * mb, const bool * array, size_t size);
MARL_WARN_UNUSED bool marl_serialize_endian_array_bool(
  marl_buffer_t * mb, marl_endianness_t endianness, const bool * array, size_t size);
/* Cursor reads of bool arrays always come here, even when they fit the block, because a plain copy
   could leave a byte such as 2 in a bool. */
MARL_WARN_UNUSED bool marl_deserialize_array_bool(marl_buffer_t * mb, bool * array, size_t size);
MARL_WARN_UNUSED bool marl_deserialize_endian_array_bool(
  marl_buffer_t * mb, marl_endianness_t endianness, bool * array, size_t size);

MARL_WARN_UNUSED bool marl_serialize_array_uint8_t(marl_buffer_t * mb, const uint8_t * array, size_t size);
MARL_WARN_UNUSED bool marl_serialize_endian_array_uint8_t(
  marl_buffer_t * mb, marl_endianness_t endianness, const uint8_t * array, size_t size);
/* Unlike a failed single-value read, a failed array read can leave the destination partly filled:
   with 3 bytes left and no further block, a read of 5 stores the first 3. */
MARL_WARN_UNUSED bool marl_deserialize_array_uint8_t(marl_buffer_t * mb, uint8_t * array, size_t size);
MARL_WARN_UNUSED bool marl_deserialize_endian_array_uint8_t(
  marl_buffer_t * mb, marl_endianness_t endianness, uint8_t * array, size_t size);

MARL_WARN_UNUSED bool marl_serialize_array_int8_t(marl_buffer_t * mb, const int8_t * array, size_t size);
MARL_WARN_UNUSED bool marl_serialize_endian_array_int8_t(
  marl_buffer_t * mb, marl_endianness_t endianness, const int8_t * array, size_t size);
MARL_WARN_UNUSED bool marl_deserialize_array_int8_t(marl_buffer_t * mb, int8_t * array, size_t size);
MARL_WARN_UNUSED bool marl_deserialize_endian_array_int8_t(
  marl_buffer_t * mb, marl_endianness_t endianness, int8_t * array, size_t size);

/* From stream position 5, three elements take 1 byte of padding and 6 of data, ending at position
   12. */
MARL_WARN_UNUSED bool marl_serialize_array_uint16_t(marl_buffer_t * mb, const uint16_t * array, size_t size);
/* The value 0x1234 is written as 12 34 in big-endian order and as 34 12 in little-endian order. */
MARL_WARN_UNUSED bool marl_serialize_endian_array_uint16_t(
  marl_buffer_t * mb, marl_endianness_t endianness, const uint16_t * array, size_t size);
MARL_WARN_UNUSED bool marl_deserialize_array_uint16_t(marl_buffer_t * mb, uint16_t * array, size_t size);
MARL_WARN_UNUSED bool marl_deserialize_endian_array_uint16_t(
  marl_buffer_t * mb, marl_endianness_t endianness, uint16_t * array, size_t size);

MARL_WARN_UNUSED bool marl_serialize_array_int16_t(marl_buffer_t * mb, const int16_t * array, size_t size);
MARL_WARN_UNUSED bool marl_serialize_endian_array_int16_t(
  marl_buffer_t * mb, marl_endianness_t endianness, const int16_t * array, size_t size);
MARL_WARN_UNUSED bool marl_deserialize_array_int16_t(marl_buffer_t * mb, int16_t * array, size_t size);
MARL_WARN_UNUSED bool marl_deserialize_endian_array_int16_t(
  marl_buffer_t * mb, marl_endianness_t endianness, int16_t * array, size_t size);

/* An empty array still moves the position: from 6 it goes to 8. The cursor sends empty arrays here
   too, so that a buffer already in error still reports false. */
MARL_WARN_UNUSED bool marl_serialize_array_uint32_t(marl_buffer_t * mb, const uint32_t * array, size_t size);
MARL_WARN_UNUSED bool marl_serialize_endian_array_uint32_t(
  marl_buffer_t * mb, marl_endianness_t endianness, const uint32_t * array, size_t size);
MARL_WARN_UNUSED bool marl_deserialize_array_uint32_t(marl_buffer_t * mb, uint32_t * array, size_t size);
MARL_WARN_UNUSED bool marl_deserialize_endian_array_uint32_t(
  marl_buffer_t * mb, marl_endianness_t endianness, uint32_t * array, size_t size);

MARL_WARN_UNUSED bool marl_serialize_array_int32_t(marl_buffer_t * mb, const int32_t * array, size_t size);
MARL_WARN_UNUSED bool marl_serialize_endian_array_int32_t(
  marl_buffer_t * mb, marl_endianness_t endianness, const int32_t * array, size_t size);
MARL_WARN_UNUSED bool marl_deserialize_array_int32_t(marl_buffer_t * mb, int32_t * array, size_t size);
MARL_WARN_UNUSED bool marl_deserialize_endian_array_int32_t(
  marl_buffer_t * mb, marl_endianness_t endianness, int32_t * array, size_t size);

/* Cursor writes of more than SIZE_MAX / 16 elements are passed on to this call, since their byte
   count could wrap in the cursor's own room check. */
MARL_WARN_UNUSED bool marl_serialize_array_uint64_t(marl_buffer_t * mb, const uint64_t * array, size_t size);
MARL_WARN_UNUSED bool marl_serialize_endian_array_uint64_t(
  marl_buffer_t * mb, marl_endianness_t endianness, const uint64_t * array, size_t size);
MARL_WARN_UNUSED bool marl_deserialize_array_uint64_t(marl_buffer_t * mb, uint64_t * array, size_t size);
MARL_WARN_UNUSED bool marl_deserialize_endian_array_uint64_t(
  marl_buffer_t * mb, marl_endianness_t endianness, uint64_t * array, size_t size);

MARL_WARN_UNUSED bool marl_serialize_array_int64_t(marl_buffer_t * mb, const int64_t * array, size_t size);
MARL_WARN_UNUSED bool marl_serialize_endian_array_int64_t(
  marl_buffer_t * mb, marl_endianness_t endianness, const int64_t * array, size_t size);
MARL_WARN_UNUSED bool marl_deserialize_array_int64_t(marl_buffer_t * mb, int64_t * array, size_t size);
MARL_WARN_UNUSED bool marl_deserialize_endian_array_int64_t(
  marl_buffer_t * mb, marl_endianness_t endianness, int64_t * array, size_t size);

/* Elements are reached by address, never passed by value, so a signalling NaN keeps its bits on
   i386, where the single-value write would make it quiet. */
MARL_WARN_UNUSED bool marl_serialize_array_float(marl_buffer_t * mb, const float * array, size_t size);
MARL_WARN_UNUSED bool marl_serialize_endian_array_float(
  marl_buffer_t * mb, marl_endianness_t endianness, const float * array, size_t size);
MARL_WARN_UNUSED bool marl_deserialize_array_float(marl_buffer_t * mb, float * array, size_t size);
MARL_WARN_UNUSED bool marl_deserialize_endian_array_float(
  marl_buffer_t * mb, marl_endianness_t endianness, float * array, size_t size);

MARL_WARN_UNUSED bool marl_serialize_array_double(marl_buffer_t * mb, const double * array, size_t size);
MARL_WARN_UNUSED bool marl_serialize_endian_array_double(
  marl_buffer_t * mb, marl_endianness_t endianness, const double * array, size_t size);
/* Padding counts from the stream position, not the memory address: at position 12, two elements
   start at 16 and end at 32, wherever the block lies in memory. */
MARL_WARN_UNUSED bool marl_deserialize_array_double(marl_buffer_t * mb, double * array, size_t size);
MARL_WARN_UNUSED bool marl_deserialize_endian_array_double(
  marl_buffer_t * mb, marl_endianness_t endianness, double * array, size_t size);

#ifdef __cplusplus
}
#endif

#endif /* MARL__ARRAY_H_ */
