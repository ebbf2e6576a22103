// The recursive walk over a type's introspection members that every memory
// operation runs, and the process-wide carving state of the static operations.
#ifndef PIXO_UTILITIES__SRC__WALK_HPP_
#define PIXO_UTILITIES__SRC__WALK_HPP_

#include <stddef.h>
#include <stdint.h>

#include "corva/allocator.h"
#include "member_kinds.hpp"
#include "pixo_utilities/memory.h"
#include "zalidl_runtime/string.h"

namespace pixo_utilities_detail
{

constexpr size_t kDefaultStringCapacity = 20;
constexpr size_t kDefaultSequenceCapacity = 5;

// One walk: what it does, with what, and how it went.
struct Walk
{
  pixo_utilities_memory_operation_t operation;
  pixo_utilities_memory_conf_t conf;  // defaults applied
  corva_allocator_t allocator;        // of conf, or the default allocator
  // The path of the member being visited, each name followed by "."; null
  // without rules. Its buffer is never reallocated during the walk.
  zalidl_runtime_c__String * path;
  // The input cannot be walked safely: nothing more is visited.
  bool refused;
  // An allocation or carve failed; the walk went on as far as it may.
  bool failed;
  // The strictest natural alignment of a block carved so far.
  size_t max_alignment;
};

// conf with its zero fields replaced by their defaults.
pixo_utilities_memory_conf_t with_defaults(pixo_utilities_memory_conf_t conf);

// A walk of the operation; refused at once for rules it could not read or, for
// the operations that allocate or free, an allocator without those functions.
Walk make_walk(
  pixo_utilities_memory_operation_t operation, const pixo_utilities_memory_conf_t & conf,
  zalidl_runtime_c__String * path);

size_t walk_message(Walk & walk, const Members * members, void * message);
size_t walk_string_sequence(
  Walk & walk, zalidl_runtime_c__String__Sequence * sequence, size_t count,
  size_t string_upper_bound);

// The process-wide carving state.
struct Carving
{
  uint8_t * buffer;    // null when none is set
  size_t buffer_size;
  size_t index;        // bytes of it given out
};
Carving & carving();

// Places a block of `bytes` at the carving position, on a multiple of 4 and of
// `alignment` (a power of two), and advances the position past the block's
// length rounded up to a multiple of 4. Writes the block (null when no buffer
// is set or when only measuring) and the bytes the position advanced by. False,
// nothing advanced, when a figure overflows or the block would pass the
// buffer's end.
bool carve(size_t bytes, size_t alignment, bool measure_only, uint8_t ** block, size_t * advanced);

}  // namespace pixo_utilities_detail

#endif  // PIXO_UTILITIES__SRC__WALK_HPP_
