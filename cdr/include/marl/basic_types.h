#ifndef MARL__BASIC_TYPES_H_
#define MARL__BASIC_TYPES_H_

/* Single values of the twelve basic types. Each value is aligned to its own
 * size (counted from the stream position) and written in the buffer's byte
 * order, or in the given one for the _endian forms (ignored by one-byte
 * types); a value may straddle two blocks chained by the full-buffer callback.
 * Every operation returns true exactly when the buffer's error flag is clear
 * afterwards. A failed write leaves the cursor where the value would have
 * begun; a failed read leaves the destination unchanged. A bool is written
 * as 0 or 1 and read as true for any byte but 0. Floating-point values keep
 * their bits, but on i386 a float or double passed by value, as to the
 * writes here, passes the x87 stack, which makes a signalling NaN quiet:
 * there write it through an array form or a cursor (marl/cursor.h), which
 * take its address. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "marl/buffer.h"

#ifdef __cplusplus
extern "C" {
#endif

MARL_WARN_UNUSED bool marl_serialize_char(marl_buffer_t * mb, char value);
MARL_WARN_UNUSED bool marl_serialize_endian_char(marl_buffer_t * mb, marl_endianness_t endianness, char value);
MARL_WARN_UNUSED bool marl_deserialize_char(marl_buffer_t * mb, char * value);
MARL_WARN_UNUSED bool marl_deserialize_endian_char(marl_buffer_t * mb, marl_endianness_t endianness, char * value);

MARL_WARN_UNUSED bool marl_serialize_bool(marl_buffer_t * mb, bool value);
MARL_WARN_UNUSED bool marl_serialize_endian_bool(marl_buffer_t * mb, marl_endianness_t endianness, bool value);
MARL_WARN_UNUSED bool marl_deserialize_bool(marl_buffer_t * mb, bool * value);
MARL_WARN_UNUSED bool marl_deserialize_endian_bool(marl_buffer_t * mb, marl_endianness_t endianness, bool * value);

MARL_WARN_UNUSED bool marl_serialize_uint8_t(marl_buffer_t * mb, uint8_t value);
MARL_WARN_UNUSED bool marl_serialize_endian_uint8_t(marl_buffer_t * mb, marl_endianness_t endianness, uint8_t value);
MARL_WARN_UNUSED bool marl_deserialize_uint8_t(marl_buffer_t * mb, uint8_t * value);
MARL_WARN_UNUSED bool marl_deserialize_endian_uint8_t(marl_buffer_t * mb, marl_endianness_t endianness, uint8_t * value);

MARL_WARN_UNUSED bool marl_serialize_int8_t(marl_buffer_t * mb, int8_t value);
MARL_WARN_UNUSED bool marl_serialize_endian_int8_t(marl_buffer_t * mb, marl_endianness_t endianness, int8_t value);
MARL_WARN_UNUSED bool marl_deserialize_int8_t(marl_buffer_t * mb, int8_t * value);
MARL_WARN_UNUSED bool marl_deserialize_endian_int8_t(marl_buffer_t * mb, marl_endianness_t endianness, int8_t * value);

MARL_WARN_UNUSED bool marl_serialize_uint16_t(marl_buffer_t * mb, uint16_t value);
MARL_WARN_UNUSED bool marl_serialize_endian_uint16_t(marl_buffer_t * mb, marl_endianness_t endianness, uint16_t value);
MARL_WARN_UNUSED bool marl_deserialize_uint16_t(marl_buffer_t * mb, uint16_t * value);
MARL_WARN_UNUSED bool marl_deserialize_endian_uint16_t(marl_buffer_t * mb, marl_endianness_t endianness, uint16_t * value);

MARL_WARN_UNUSED bool marl_serialize_int16_t(marl_buffer_t * mb, int16_t value);
MARL_WARN_UNUSED bool marl_serialize_endian_int16_t(marl_buffer_t * mb, marl_endianness_t endianness, int16_t value);
MARL_WARN_UNUSED bool marl_deserialize_int16_t(marl_buffer_t * mb, int16_t * value);
MARL_WARN_UNUSED bool marl_deserialize_endian_int16_t(marl_buffer_t * mb, marl_endianness_t endianness, int16_t * value);

MARL_WARN_UNUSED bool marl_serialize_uint32_t(marl_buffer_t * mb, uint32_t value);
MARL_WARN_UNUSED bool marl_serialize_endian_uint32_t(marl_buffer_t * mb, marl_endianness_t endianness, uint32_t value);
MARL_WARN_UNUSED bool marl_deserialize_uint32_t(marl_buffer_t * mb, uint32_t * value);
MARL_WARN_UNUSED bool marl_deserialize_endian_uint32_t(marl_buffer_t * mb, marl_endianness_t endianness, uint32_t * value);

MARL_WARN_UNUSED bool marl_serialize_int32_t(marl_buffer_t * mb, int32_t value);
MARL_WARN_UNUSED bool marl_serialize_endian_int32_t(marl_buffer_t * mb, marl_endianness_t endianness, int32_t value);
MARL_WARN_UNUSED bool marl_deserialize_int32_t(marl_buffer_t * mb, int32_t * value);
MARL_WARN_UNUSED bool marl_deserialize_endian_int32_t(marl_buffer_t * mb, marl_endianness_t endianness, int32_t * value);

MARL_WARN_UNUSED bool marl_serialize_uint64_t(marl_buffer_t * mb, uint64_t value);
MARL_WARN_UNUSED bool marl_serialize_endian_uint64_t(marl_buffer_t * mb, marl_endianness_t endianness, uint64_t value);
MARL_WARN_UNUSED bool marl_deserialize_uint64_t(marl_buffer_t * mb, uint64_t * value);
MARL_WARN_UNUSED bool marl_deserialize_endian_uint64_t(marl_buffer_t * mb, marl_endianness_t endianness, uint64_t * value);

MARL_WARN_UNUSED bool marl_serialize_int64_t(marl_buffer_t * mb, int64_t value);
MARL_WARN_UNUSED bool marl_serialize_endian_int64_t(marl_buffer_t * mb, marl_endianness_t endianness, int64_t value);
MARL_WARN_UNUSED bool marl_deserialize_int64_t(marl_buffer_t * mb, int64_t * value);
MARL_WARN_UNUSED bool marl_deserialize_endian_int64_t(marl_buffer_t * mb, marl_endianness_t endianness, int64_t * value);

MARL_WARN_UNUSED bool marl_serialize_float(marl_buffer_t * mb, float value);
MARL_WARN_UNUSED bool marl_serialize_endian_float(marl_buffer_t * mb, marl_endianness_t endianness, float value);
MARL_WARN_UNUSED bool marl_deserialize_float(marl_buffer_t * mb, float * value);
MARL_WARN_UNUSED bool marl_deserialize_endian_float(marl_buffer_t * mb, marl_endianness_t endianness, float * value);

MARL_WARN_UNUSED bool marl_serialize_double(marl_buffer_t * mb, double value);
MARL_WARN_UNUSED bool marl_serialize_endian_double(marl_buffer_t * mb, marl_endianness_t endianness, double value);
MARL_WARN_UNUSED bool marl_deserialize_double(marl_buffer_t * mb, double * value);
MARL_WARN_UNUSED bool marl_deserialize_endian_double(marl_buffer_t * mb, marl_endianness_t endianness, double * value);

#ifdef __cplusplus
}
#endif

#endif /* MARL__BASIC_TYPES_H_ */
