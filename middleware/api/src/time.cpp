#include "tela/time.h"

#include <cstdint>

namespace
{

constexpr uint64_t kNanosecondsPerSecond = 1000000000ULL;
constexpr uint64_t kMaxTotal = static_cast<uint64_t>(INT64_MAX);
// The whole seconds that still fit in INT64_MAX nanoseconds.
constexpr uint64_t kMaxWholeSeconds = kMaxTotal / kNanosecondsPerSecond;

static_assert(kMaxWholeSeconds == TELA_DURATION_INFINITE_SEC, "infinite seconds");
static_assert(
  kMaxTotal % kNanosecondsPerSecond == TELA_DURATION_INFINITE_NSEC, "infinite nanoseconds");

}  // namespace

extern "C" int64_t tela_time_total_nsec(const tela_time_t time)
{
  if (time.sec > kMaxWholeSeconds) {
    return INT64_MAX;
  }
  // Cannot wrap: sec is at most kMaxWholeSeconds.
  const uint64_t whole = time.sec * kNanosecondsPerSecond;
  if (time.nsec > kMaxTotal - whole) {
    return INT64_MAX;
  }
  return static_cast<int64_t>(whole + time.nsec);
}

extern "C" bool tela_time_equal(const tela_time_t left, const tela_time_t right)
{
  return tela_time_total_nsec(left) == tela_time_total_nsec(right);
}

extern "C" tela_time_t tela_time_from_nsec(const int64_t nanoseconds)
{
  if (nanoseconds < 0) {
    return tela_time_t{TELA_DURATION_INFINITE_SEC, TELA_DURATION_INFINITE_NSEC};
  }
  const uint64_t n = static_cast<uint64_t>(nanoseconds);
  return tela_time_t{n / kNanosecondsPerSecond, n % kNanosecondsPerSecond};
}

extern "C" tela_time_t tela_time_normalize(const tela_time_t time)
{
  // The total saturates at INT64_MAX, which is exactly the infinite duration.
  return tela_time_from_nsec(tela_time_total_nsec(time));
}
