#ifndef PIXO_UTILITIES__MEMORY_H_
#define PIXO_UTILITIES__MEMORY_H_

/* Memory for message records of any type, from the type's introspection type
 * support: size what a record's strings and sequences need, give them zeroed
 * memory from an allocator or carve it from one caller-owned buffer, and free
 * it again.
 *
 * A created record holds its strings as "" with their full capacity and its
 * sequences empty (size 0) with their full capacity, so the application fills
 * them without further allocation. Everything else is zero: numbers and the
 * type's declared defaults are not set. Every element of a fixed array of
 * strings or of messages gets the same memory; a plain wide string gets none,
 * and a sequence of wide strings gets an array of zero records.
 *
 * How large each string and sequence becomes:
 * - a bounded string: its bound plus one byte for the terminator (a
 *   string<=22 gets 23 bytes and holds all 22 characters it may carry); an
 *   unbounded one: max_string_capacity;
 * - a bounded sequence: its bound; an unbounded one: max_message_sequence_capacity
 *   for messages, max_basic_type_sequence_capacity for every other element;
 * - a rule overrides either, bound or not. A rule names one member by its
 *   path: the member names from the top record down joined by ".", with or
 *   without a trailing "." ("header.frame_id", "header.frame_id."). Inside a
 *   sequence of messages the path goes on without an element index, so one
 *   rule sizes that member of every element. A rule on a sequence of strings
 *   sets the number of strings; the same path followed by ".data" sets each
 *   string's capacity (characters after ".data" are ignored). The first
 *   matching rule of the array wins.
 *
 * Static carving places the blocks in walk order, a sequence's array before
 * its elements' blocks, each at the first offset after the previous block that
 * is a multiple of 4 and of its element's natural alignment (8 for 64-bit
 * numbers and records holding pointers, 16 for long double), each taking its
 * length rounded up to a multiple of 4; the static size counts that padding.
 * A string of capacity 5 takes 5 bytes from an allocator and 8 from a buffer.
 *
 * Allocation: the heap operations call only the allocate and deallocate
 * functions of the configuration's allocator, one block per string and per
 * sequence; with rules, every operation also takes one path buffer from the
 * default allocator and frees it before it returns.
 *
 * Threads: the static operations and get_static_memory share one process-wide
 * carving state (the buffer and how much of it is given out) and must not run
 * concurrently; the heap operations and pixo_utilities_get_dynamic_size share
 * nothing.
 *
 * Refused inputs (sizes 0, false, nothing touched): a NULL type support or
 * message, a type support without an introspection form, n_rules not 0 with
 * NULL rules or a rule with a NULL text, a member type id above 18, a nested
 * type without an introspection form, a string capacity of 0 (it could not
 * hold the terminator), a string bound of SIZE_MAX (no room left for the
 * terminator), and a size that overflows a size_t. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "corva/allocator.h"
#include "corva/macros.h"
#include "zalidl_runtime/string.h"
#include "zalidl_runtime/type_support.h"
#include "zalidl_typesupport_introspection_c/message_introspection.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One member's size: an element count for a sequence, a capacity in bytes
 * (terminator included) for a string. */
typedef struct pixo_utilities_memory_rule_s
{
  /* The member path, NUL-terminated. */
  const char * rule;
  size_t size;
} pixo_utilities_memory_rule_t;

/* Passed by value; every operation replaces zero fields by their defaults on
 * its own copy. */
typedef struct pixo_utilities_memory_conf_s
{
  /* Capacity in bytes, terminator included, of an unbounded string without a
   * rule; 0: 20. */
  size_t max_string_capacity;
  /* Elements of an unbounded sequence of messages without a rule; 0: 5. */
  size_t max_message_sequence_capacity;
  /* Elements of any other unbounded sequence without a rule; 0: 5. */
  size_t max_basic_type_sequence_capacity;
  /* The first of n_rules rules; read only when n_rules is not 0. */
  const pixo_utilities_memory_rule_t * rules;
  size_t n_rules;
  /* The heap operations' allocator; NULL: the default allocator. */
  const corva_allocator_t * allocator;
} pixo_utilities_memory_conf_t;

/* What a walk does with each string and sequence. */
typedef enum pixo_utilities_memory_operation_e
{
  /* Allocates a zeroed block and attaches it. */
  PIXO_UTILITIES_OPERATION_CREATE = 0,
  /* Carves a block from the static buffer and attaches it. */
  PIXO_UTILITIES_OPERATION_CREATE_STATIC = 1,
  /* Frees the attached block. */
  PIXO_UTILITIES_OPERATION_DESTROY = 2,
  /* Counts the block's exact bytes. */
  PIXO_UTILITIES_OPERATION_DYNAMIC_SIZE = 3,
  /* Counts the block's bytes as carved (alignment and padding) and advances
   * the carving position. */
  PIXO_UTILITIES_OPERATION_STATIC_SIZE = 4
} pixo_utilities_memory_operation_t;

/* Bytes that pixo_utilities_create_message_memory allocates for a record of
 * the type; 0 when refused. */
size_t pixo_utilities_get_dynamic_size(
  const zalidl_message_type_support_t * type_support, pixo_utilities_memory_conf_t conf);

/* Bytes that pixo_utilities_create_static_message_memory needs in its buffer,
 * padding included; 0 when refused. Resets the carving state. */
size_t pixo_utilities_get_static_size(
  const zalidl_message_type_support_t * type_support, pixo_utilities_memory_conf_t conf);

/* Zeroes the whole record and attaches to each of its strings and sequences a
 * zeroed block from the allocator. True when every one got its block. On a
 * failed allocation the member that failed and the rest of its record stay
 * zero, the enclosing records and the other sequence elements go on, the
 * blocks already attached stay (free them with
 * pixo_utilities_destroy_message_memory), and the result is false. */
CORVA_WARN_UNUSED bool pixo_utilities_create_message_memory(
  const zalidl_message_type_support_t * type_support, void * message,
  pixo_utilities_memory_conf_t conf);

/* Zeroes the record and the first static-size bytes of buffer and carves the
 * record's blocks from it. True when everything was carved. False, with the
 * record and the buffer untouched, when buffer_size is below
 * pixo_utilities_get_static_size or buffer is not aligned for the strictest
 * element it would hold (an address aligned to alignof(max_align_t) always
 * is); a NULL buffer counts as one of size 0. Nothing ever frees carved
 * blocks: the record lives as long as the buffer. The carving state keeps the
 * buffer afterwards. */
CORVA_WARN_UNUSED bool pixo_utilities_create_static_message_memory(
  const zalidl_message_type_support_t * type_support, void * message, uint8_t * buffer,
  size_t buffer_size, pixo_utilities_memory_conf_t conf);

/* Frees what pixo_utilities_create_message_memory attached, through the
 * configuration's allocator, and zeroes the record. Each sequence is walked up
 * to its own capacity and a NULL data pointer is skipped, so a partly created
 * or never created record is safe. True when the freed bytes equal the
 * dynamic size of the configuration (the one create was given). False, with
 * nothing freed, when the input is refused. Never for carved records. */
bool pixo_utilities_destroy_message_memory(
  const zalidl_message_type_support_t * type_support, void * message,
  pixo_utilities_memory_conf_t conf);

/* The walk under the operations above, over one record and the records below
 * it. message may be NULL for the two measuring operations. member_path is the
 * path of the record itself (empty at the top); with rules its data must have
 * room for get_longest_member_name more characters, else the walk is refused.
 * Returns the bytes handled (as the operation counts them); 0 when refused or
 * when an allocation or carve of one of this record's own members failed. */
size_t handle_message_memory(
  const zalidl_typesupport_introspection_c__MessageMembers * members, void * message,
  pixo_utilities_memory_operation_t operation, pixo_utilities_memory_conf_t conf,
  zalidl_runtime_c__String member_path);

/* The strings of a sequence of strings whose array of count records is
 * already attached (for destroy: the strings up to the sequence's own
 * capacity). Each string's capacity is string_upper_bound plus one for the
 * terminator, or max_string_capacity when that is 0, or the size of a ".data"
 * rule on member_path. Returns the bytes handled; 0 when refused. */
size_t handle_string_sequence_memory(
  zalidl_runtime_c__String__Sequence * sequence, size_t count,
  pixo_utilities_memory_operation_t operation, size_t string_upper_bound,
  pixo_utilities_memory_conf_t conf, zalidl_runtime_c__String member_path);

/* The next size bytes of the carving buffer, at the current position
 * (a multiple of 4 from the buffer's start); the position advances by size
 * rounded up to a multiple of 4. NULL, the position still advancing, when no
 * buffer is set; NULL, nothing advancing, when the block would pass the
 * buffer's end. */
uint8_t * get_static_memory(size_t size);

/* The length of the longest member path of the record: the largest, over its
 * members, of the member name's length plus 1, plus for a member of message
 * type the longest member path of the nested record. 0 for NULL. */
size_t get_longest_member_name(const zalidl_typesupport_introspection_c__MessageMembers * members);

#ifdef __cplusplus
}
#endif

#endif /* PIXO_UTILITIES__MEMORY_H_ */
