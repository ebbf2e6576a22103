// Takes of the executor that failed, for data the middleware could not read
// or had dropped in their place: counted per slot and said through the
// console logging, at most once a second per slot, so that a subscriber
// whose record has too little room, or a server whose client waits in vain,
// learns why.

#include <cstdint>

#include "corva/logging.h"
#include "corva/time_arithmetic.h"
#include "executor_internal.hpp"
#include "executor_kinds.hpp"
#include "middleware_report.hpp"
#include "platform.hpp"

namespace
{

constexpr corva_duration_t kSayEvery = 1000000000;
constexpr char kLogger[] = "nexa.executor";
// Room for the middleware's report in the line: enough for two of its causes
// at once, and short enough that the whole line, with a topic name of the
// longest valid length, fits the console handler's stack buffers, so that
// saying a drop makes no heap call. A longer report is cut.
constexpr size_t kReportCapacity = 400u;

using nexa_detail::DropWords;

// How the slot's family tells of a drop; null when it counts none.
const DropWords * words_of(const nexa_executor_handle_t & slot)
{
  const nexa_detail::Family * family = nexa_detail::family_of(slot.type);
  return family != nullptr && family->drops.channel != nullptr ? &family->drops : nullptr;
}

bool said_within_a_second(const nexa_executor_handle_t & slot, corva_steady_time_t now)
{
  // The first drop of a slot is always said.
  if (slot.dropped_count == 1u) {
    return false;
  }
  const corva_duration_t since = corva_steady_time_diff(now, slot.drop_said);
  return since >= 0 && since < kSayEvery;
}

}  // namespace

namespace nexa_detail
{

void note_drop(nexa_executor_handle_t & slot)
{
  const DropWords * words = words_of(slot);
  if (words == nullptr) {
    return;
  }
  if (slot.dropped_count < UINT32_MAX) {
    ++slot.dropped_count;
  }
  // Read every time, said or not: a report left unread would stand for a
  // later failure with another cause.
  char report[kReportCapacity];
  const bool reported = take_report(report, sizeof report);
  const corva_steady_time_t now = steady_now();
  if (said_within_a_second(slot, now)) {
    return;
  }
  slot.drop_said = now;
  const char * name = words->name(slot.entity);
  const corva_log_location_t location{__func__, __FILE__, __LINE__};
  if (reported) {
    corva_log(&location, CORVA_LOG_SEVERITY_WARN, kLogger,
      "%s '%s': a take failed in place of data the middleware dropped (failed takes so far: "
      "%lu): %s%s",
      words->channel, name != nullptr ? name : "?",
      static_cast<unsigned long>(slot.dropped_count), report, words->consequence);
    return;
  }
  corva_log(&location, CORVA_LOG_SEVERITY_WARN, kLogger,
    "%s '%s': dropped a %s that could not be read (failed takes so far: %lu): a string or "
    "sequence in it is longer than its room in %s or than its bound, or it is malformed%s",
    words->channel, name != nullptr ? name : "?", words->item,
    static_cast<unsigned long>(slot.dropped_count), words->record, words->consequence);
}

}  // namespace nexa_detail

extern "C" nex_ret_t nexa_executor_get_dropped_count(
  const nexa_executor_t * executor, const void * entity, uint32_t * count)
{
  if (executor == nullptr || entity == nullptr || count == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  for (size_t i = 0u; nexa_detail::is_valid(*executor) && i < executor->handle_count; ++i) {
    const nexa_executor_handle_t & slot = executor->handles[i];
    if (words_of(slot) != nullptr && slot.entity == entity) {
      *count = slot.dropped_count;
      return NEX_RET_OK;
    }
  }
  return NEX_RET_ERROR;
}
