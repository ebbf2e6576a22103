// Payloads dropped on their way in (larger than a sample buffer, in more
// fragments than the input stream joins, given up, or finding no buffer and
// unable to wait for one): noted when they arrive, reported by the take
// that meets them in their place, and the text of the last report kept for
// the application.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "corva/time.h"
#include "take.hpp"
#include "tela_daxwire/tela_daxwire.h"

namespace
{

// Data bytes that the reliable input stream joins at most from fragments of
// an agent that fills messages up to the MTU the session announced (4 below
// ours): each slot one fragment, less a message header, the FRAGMENT header,
// and once the DATA header and request record.
constexpr size_t kJoinableBytes = TELA_DAXCE_INPUT_HISTORY * (TELA_DAXCE_MTU - 12u) - 8u;

// The last report given by a take and not read yet.
struct Report
{
  bool pending;
  uint32_t count;
  uint32_t length;
  int32_t entity_type;
  uint8_t causes;
};

Report g_report{};

// Appends to a text of fixed capacity, always terminated; what does not fit
// is cut.
struct Text
{
  char * text;
  size_t capacity;
  size_t used = 0u;

  template<typename... Args>
  void add(const char * format, Args... args)
  {
    if (used + 1u >= capacity) {
      return;
    }
    const int n = std::snprintf(text + used, capacity - used, format, args...);
    if (n > 0) {
      used = std::min(capacity - 1u, used + static_cast<size_t>(n));
    }
  }
};

const char * what_of(int32_t entity_type, bool many)
{
  switch (entity_type) {
    case TELA_DAXCE_ENTITY_SERVICE: return many ? "requests" : "request";
    case TELA_DAXCE_ENTITY_CLIENT: return many ? "replies" : "reply";
    default: return many ? "samples" : "sample";
  }
}

}  // namespace

namespace tela_daxwire_detail
{

void note_dropped(tela_daxce_dropped_t & dropped, uint8_t cause, size_t length, int64_t arrival)
{
  if (dropped.count == 0u) {
    dropped.timestamp = arrival;
    dropped.length = 0u;
    dropped.causes = 0u;
  }
  dropped.causes = static_cast<uint8_t>(dropped.causes | cause);
  if (dropped.count < UINT32_MAX) {
    ++dropped.count;
  }
  const uint32_t bytes = length > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(length);
  if (bytes > dropped.length) {
    dropped.length = bytes;
  }
}

int64_t untaken_clock_now()
{
  // A failing clock reads as 0: every entity then counts as taken just now.
  corva_time_point_value_t now = 0;
  (void)corva_steady_time_now(&now);
  return now;
}

void note_take(tela_daxce_dropped_t & dropped)
{
  dropped.untaken_since = untaken_clock_now();
}

bool report_due(const tela_daxce_dropped_t & dropped, const tela_daxce_static_input_buffer_t * oldest)
{
  return dropped.count != 0u && (oldest == nullptr || dropped.timestamp <= oldest->timestamp);
}

tela_ret_t report_dropped(tela_daxce_dropped_t & dropped, int32_t entity_type)
{
  g_report = Report{true, dropped.count, dropped.length, entity_type, dropped.causes};
  const int64_t untaken_since = dropped.untaken_since;
  dropped = tela_daxce_dropped_t{};
  dropped.untaken_since = untaken_since;
  return TELA_RET_ERROR;
}

}  // namespace tela_daxwire_detail

extern "C" bool tela_daxce_get_take_report(char * text, size_t capacity)
{
  if (text == nullptr || capacity == 0u || !g_report.pending) {
    return false;
  }
  const Report & r = g_report;
  const bool many = r.count > 1u;
  const bool sized =
    (r.causes & (TELA_DAXCE_DROPPED_TOO_LARGE | TELA_DAXCE_DROPPED_FRAGMENTS)) != 0u;
  const bool too_large = (r.causes & TELA_DAXCE_DROPPED_TOO_LARGE) != 0u ||
    ((r.causes & TELA_DAXCE_DROPPED_FRAGMENTS) != 0u && r.length > TELA_DAXCE_SAMPLE_BUFFER_SIZE);
  const char * them = many ? "them" : "it";
  Text out{text, capacity};
  if (!many && sized) {
    out.add("a %s of %lu bytes was", what_of(r.entity_type, false), static_cast<unsigned long>(r.length));
  } else if (sized) {
    out.add("%lu %s of up to %lu bytes were", static_cast<unsigned long>(r.count),
      what_of(r.entity_type, true), static_cast<unsigned long>(r.length));
  } else if (many) {
    out.add("%lu %s were", static_cast<unsigned long>(r.count), what_of(r.entity_type, true));
  } else {
    out.add("a %s was", what_of(r.entity_type, false));
  }
  out.add(" dropped");
  const char * separator = ": ";
  if ((r.causes & TELA_DAXCE_DROPPED_FRAGMENTS) != 0u) {
    // What the input stream joins: every slot a fragment of one MTU, less
    // the message, FRAGMENT and DATA headers and the request record.
    out.add("%sin more fragments than the reliable input stream joins (%lu slots of %lu bytes, "
      "about %lu bytes of data); build the middleware with a larger TELA_DAXCE_INPUT_HISTORY "
      "or TELA_DAXCE_MTU to receive %s", separator,
      static_cast<unsigned long>(TELA_DAXCE_INPUT_HISTORY), static_cast<unsigned long>(TELA_DAXCE_MTU),
      static_cast<unsigned long>(kJoinableBytes), them);
    separator = "; ";
  }
  if (too_large) {
    out.add("%slarger than the sample buffers of %lu bytes; build the middleware with a larger "
      "TELA_DAXCE_SAMPLE_BUFFER_SIZE to receive %s", separator,
      static_cast<unsigned long>(TELA_DAXCE_SAMPLE_BUFFER_SIZE), them);
    separator = "; ";
  }
  if ((r.causes & TELA_DAXCE_DROPPED_GIVEN_UP) != 0u) {
    out.add("%sleft untaken for over %lu ms while other data found no free sample buffer "
      "(TELA_DAXCE_UNTAKEN_LIMIT)", separator, static_cast<unsigned long>(TELA_DAXCE_UNTAKEN_LIMIT));
    separator = "; ";
  }
  if ((r.causes & TELA_DAXCE_DROPPED_NO_BUFFER) != 0u) {
    out.add("%sbest effort, and none of the %lu sample buffers (TELA_DAXCE_MAX_SAMPLE_BUFFERS, "
      "shared by every subscription, service and client) was free", separator,
      static_cast<unsigned long>(TELA_DAXCE_MAX_SAMPLE_BUFFERS));
    separator = "; ";
  }
  if ((r.causes & TELA_DAXCE_DROPPED_DEPTH) != 0u) {
    out.add("%sbest effort, and its history (keep all) already held as many untaken as its depth",
      separator);
    separator = "; ";
  }
  if ((r.causes & TELA_DAXCE_DROPPED_UNKEPT) != 0u) {
    out.add("%sreliable, but no sample buffer was free and its message was longer than the "
      "reliable input stream's slots of %lu bytes (TELA_DAXCE_MTU), so it could not wait there",
      separator, static_cast<unsigned long>(TELA_DAXCE_MTU));
  }
  g_report = Report{};
  return true;
}
