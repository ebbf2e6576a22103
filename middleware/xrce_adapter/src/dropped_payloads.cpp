// Payloads dropped because they were larger than a sample buffer: noted when
// they arrive, reported by the take that meets them in their place, and the
// text of the last report kept for the application.

#include <cstdio>
#include <cstring>

#include "take.hpp"
#include "tela_daxwire/tela_daxwire.h"

namespace
{

// The last report given by a take and not read yet.
struct Report
{
  bool pending;
  uint32_t count;
  uint32_t length;
  int32_t entity_type;
};

Report g_report{};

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

void note_dropped(tela_daxce_dropped_t & dropped, size_t length, int64_t now)
{
  if (dropped.count == 0u) {
    dropped.timestamp = now;
    dropped.length = 0u;
  }
  if (dropped.count < UINT32_MAX) {
    ++dropped.count;
  }
  const uint32_t bytes = length > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(length);
  if (bytes > dropped.length) {
    dropped.length = bytes;
  }
}

bool report_due(const tela_daxce_dropped_t & dropped, const tela_daxce_static_input_buffer_t * oldest)
{
  return dropped.count != 0u && (oldest == nullptr || dropped.timestamp <= oldest->timestamp);
}

tela_ret_t report_dropped(tela_daxce_dropped_t & dropped, int32_t entity_type)
{
  g_report = Report{true, dropped.count, dropped.length, entity_type};
  dropped = tela_daxce_dropped_t{};
  return TELA_RET_ERROR;
}

}  // namespace tela_daxwire_detail

extern "C" bool tela_daxce_get_take_report(char * text, size_t capacity)
{
  if (text == nullptr || capacity == 0u || !g_report.pending) {
    return false;
  }
  const bool many = g_report.count > 1u;
  char counted[48];
  if (many) {
    (void)std::snprintf(counted, sizeof counted, "%lu %s of up to",
      static_cast<unsigned long>(g_report.count), what_of(g_report.entity_type, true));
  } else {
    (void)std::snprintf(counted, sizeof counted, "a %s of", what_of(g_report.entity_type, false));
  }
  (void)std::snprintf(text, capacity,
    "%s %lu bytes %s dropped: larger than the sample buffers of %lu bytes; "
    "build the middleware with a larger TELA_DAXCE_SAMPLE_BUFFER_SIZE to receive %s",
    counted, static_cast<unsigned long>(g_report.length), many ? "were" : "was",
    static_cast<unsigned long>(TELA_DAXCE_SAMPLE_BUFFER_SIZE), many ? "them" : "it");
  g_report = Report{};
  return true;
}
