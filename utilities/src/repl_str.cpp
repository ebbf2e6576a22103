#include "corva/repl_str.h"

#include <cstdint>
#include <cstring>

#include "corva/strdup.h"

namespace
{

// The table of match positions grows by steps: 16 entries first, each later
// step three times the last, never more than this many entries at once.
constexpr size_t kFirstStep = 16;
constexpr size_t kStepGrowth = 3;
constexpr size_t kMaxStep = 1048576;

}  // namespace

extern "C" {

char * corva_repl_str(
  const char * str, const char * from, const char * to, const corva_allocator_t * allocator)
{
  if (str == nullptr || from == nullptr || to == nullptr ||
    !corva_allocator_is_valid(allocator))
  {
    return nullptr;
  }
  const size_t from_length = std::strlen(from);
  if (from_length == 0) {
    // An empty pattern would match everywhere without advancing.
    return corva_strdup(str, *allocator);
  }

  size_t * positions = nullptr;
  size_t count = 0;
  size_t capacity = 0;
  size_t step = kFirstStep;
  for (const char * match = std::strstr(str, from); match != nullptr;
    match = std::strstr(match + from_length, from))
  {
    if (count == capacity) {
      if (step > SIZE_MAX / sizeof(size_t) - capacity) {
        allocator->deallocate(positions, allocator->state);
        return nullptr;
      }
      capacity += step;
      size_t * grown = static_cast<size_t *>(
        allocator->reallocate(positions, capacity * sizeof(size_t), allocator->state));
      if (grown == nullptr) {
        allocator->deallocate(positions, allocator->state);
        return nullptr;
      }
      positions = grown;
      step = step > kMaxStep / kStepGrowth ? kMaxStep : step * kStepGrowth;
    }
    positions[count++] = static_cast<size_t>(match - str);
  }
  if (count == 0) {
    return corva_strdup(str, *allocator);
  }

  const size_t str_length = std::strlen(str);
  const size_t to_length = std::strlen(to);
  // Every match removes from_length bytes that the text already holds, so
  // only the growth can overflow.
  size_t result_length = str_length - count * from_length;
  if (to_length > 0 && count > (SIZE_MAX - 1 - result_length) / to_length) {
    allocator->deallocate(positions, allocator->state);
    return nullptr;
  }
  result_length += count * to_length;

  char * result = static_cast<char *>(allocator->allocate(result_length + 1, allocator->state));
  if (result != nullptr) {
    char * out = result;
    size_t copied_until = 0;
    for (size_t i = 0; i < count; ++i) {
      const size_t keep = positions[i] - copied_until;
      std::memcpy(out, str + copied_until, keep);
      out += keep;
      std::memcpy(out, to, to_length);
      out += to_length;
      copied_until = positions[i] + from_length;
    }
    std::memcpy(out, str + copied_until, str_length - copied_until);
    out[str_length - copied_until] = '\0';
  }
  allocator->deallocate(positions, allocator->state);
  return result;
}

}  // extern "C"
