/* Compiled as C: proves that marl's public headers are valid C and usable
 * from a C application. */
#include <stdio.h>
#include <string.h>

#include "marl/array.h"
#include "marl/basic_types.h"
#include "marl/buffer.h"
#include "marl/cursor.h"
#include "marl/marl.h"
#include "marl/sequence.h"

/* Returns 0 when both round trips match and 1 at the first mismatch, so the exit status carries
   the result. */
int main(void)
{
  uint8_t block[64];
  marl_buffer_t mb;
  marl_init_buffer(&mb, block, sizeof block);

  const uint16_t shorts[2] = {0x0102, 0x0304};
  /* The && chain stops at the first failure, so no later call runs after one has failed. */
  bool ok = marl_serialize_uint8_t(&mb, 7);
  ok = ok && marl_serialize_endian_uint32_t(&mb, MARL_BIG_ENDIANNESS, 258u);
  ok = ok && marl_serialize_array_uint16_t(&mb, shorts, 2);
  ok = ok && marl_serialize_string(&mb, "abc");
  ok = ok && marl_serialize_double(&mb, 0.5);
  /* Offsets add up as 1 byte, 3 of padding, 4 for the word, 4 for the shorts, 4 for the string
     length, 4 for "abc" with its terminator, 4 of padding and 8 for the double: 32. Big-endian 258
     ends in 0x02 at block[7]. */
  if (!ok || mb.offset != 32u || block[4] != 0x00 || block[7] != 0x02) {
    fprintf(stderr, "write failed or wrong layout (offset %zu)\n", mb.offset);
    return 1;
  }

  marl_reset_buffer(&mb);
  uint8_t byte = 0;
  uint32_t word = 0;
  uint16_t read_shorts[2] = {0, 0};
  char text[8];
  double real = 0.0;
  ok = marl_deserialize_uint8_t(&mb, &byte);
  /* The order must be named again, because the bytes do not record it. */
  ok = ok && marl_deserialize_endian_uint32_t(&mb, MARL_BIG_ENDIANNESS, &word);
  ok = ok && marl_deserialize_array_uint16_t(&mb, read_shorts, 2);
  ok = ok && marl_deserialize_string(&mb, text, sizeof text);
  ok = ok && marl_deserialize_double(&mb, &real);
  if (!ok || byte != 7 || word != 258u || read_shorts[1] != 0x0304 || strcmp(text, "abc") != 0 ||
    real != 0.5 || marl_buffer_has_error(&mb))
  {
    fprintf(stderr, "read back failed\n");
    return 1;
  }

  /* A cursor writes and reads the same bytes, padding as zeros. */
  uint8_t cursor_block[16];
  memset(cursor_block, 0xEE, sizeof cursor_block);
  marl_init_buffer(&mb, cursor_block, sizeof cursor_block);
  marl_cursor_t cursor;
  marl_cursor_begin(&cursor, &mb);
  ok = marl_cursor_serialize_bool(&cursor, true);
  ok = ok && marl_cursor_serialize_uint32_t(&cursor, 258u);
  ok = ok && marl_cursor_serialize_array_uint16_t(&cursor, shorts, 2);
  /* marl_cursor_end stands on the left of && so that it runs even after a failure; the record's
     offset is examined only after the cursor has ended. */
  ok = marl_cursor_end(&cursor) && ok;
  /* The bool takes 1 byte, padding 3, the word 4 and the shorts 4, which makes 12. */
  if (!ok || mb.offset != 12u || cursor_block[1] != 0x00 || cursor_block[3] != 0x00 ||
    cursor_block[4] != 0x02 || cursor_block[8] != 0x02)
  {
    fprintf(stderr, "cursor write failed or wrong layout\n");
    return 1;
  }
  marl_reset_buffer(&mb);
  marl_cursor_begin(&cursor, &mb);
  bool flag = false;
  ok = marl_cursor_deserialize_bool(&cursor, &flag);
  ok = ok && marl_cursor_deserialize_uint32_t(&cursor, &word);
  ok = ok && marl_cursor_deserialize_array_uint16_t(&cursor, read_shorts, 2);
  ok = marl_cursor_end(&cursor) && ok;
  if (!ok || !flag || word != 258u || read_shorts[0] != 0x0102) {
    fprintf(stderr, "cursor read back failed\n");
    return 1;
  }
  return 0;
}
