/*
 * Lays blocks one after another from a single shared position, either handing out their addresses
 * or only counting them. Both modes run the same arithmetic, so a size measured from index 0
 * equals what carving consumes.
 */
#include <stddef.h>
#include <stdint.h>

#include "pixo_utilities/memory.h"
#include "walk.hpp"

namespace pixo_utilities_detail
{
namespace
{

// Blocks are laid at 4-byte granularity; an element that needs more starts
// on its own alignment.
constexpr size_t kGranule = 4;

Carving g_carving{nullptr, 0, 0};

bool round_up(size_t value, size_t alignment, size_t * rounded)
{
  // The mask works only for a power of two: 5 at alignment 4 gives (5 + 3) & ~3 = 8.
  const size_t mask = alignment - 1;
  if (value > SIZE_MAX - mask) {
    return false;
  }
  *rounded = (value + mask) & ~mask;
  return true;
}

}  // namespace

Carving & carving()
{
  return g_carving;
}

bool carve(size_t bytes, size_t alignment, bool measure_only, uint8_t ** block, size_t * advanced)
{
  size_t start = 0;
  size_t length = 0;
  if (!round_up(g_carving.index, alignment > kGranule ? alignment : kGranule, &start) ||
    !round_up(bytes, kGranule, &length) || length > SIZE_MAX - start)
  {
    return false;
  }
  const size_t end = start + length;
  *block = nullptr;
  if (!measure_only && g_carving.buffer != nullptr) {
    if (end > g_carving.buffer_size) {
      // Leaves the index unmoved, so a smaller block may still fit.
      return false;
    }
    *block = g_carving.buffer + start;
  }
  *advanced = end - g_carving.index;
  // Leading padding counts too: index 4, alignment 8 and 5 bytes give start 8, end 16, advanced
  // 12.
  g_carving.index = end;
  return true;
}

}  // namespace pixo_utilities_detail

extern "C" uint8_t * get_static_memory(size_t size)
{
  uint8_t * block = nullptr;
  size_t advanced = 0;
  if (!pixo_utilities_detail::carve(size, 1, false, &block, &advanced)) {
    return nullptr;
  }
  return block;
}
