// The last failure of a start or a creation: noted as a few facts where it
// happens, written out as text when the application asks.

#include "failure_report.hpp"

#include <cstdio>
#include <cstring>

#include "daxwire_client/session.h"
#include "daxwire_client/xrce_protocol.h"

namespace
{

// One row per pool a start or a creation takes a record from: what the
// report calls its records and the build setting that sizes it.
struct PoolRow
{
  // Serves as the key of the row: note_pool_full compares addresses and does not look into the
  // pool.
  const tela_daxce_mempool_t * pool;
  const char * one;
  const char * many;
  // The name of the build setting as text for the report; count below holds the value of that same
  // setting.
  const char * setting;
  unsigned count;
  // Printed straight after "in use", so a note that is not empty has to begin with its own space.
  const char * note;
};

// A failure keeps the index of its row, so the texts are looked up when the report is written. A
// pool without a row here, such as static_buffer_memory, leaves no note when it runs dry.
const PoolRow kPools[] = {
  {&session_memory, "context", "contexts", "TELA_DAXCE_MAX_SESSIONS", TELA_DAXCE_MAX_SESSIONS,
    " (one session with the agent each)"},
  {&init_options_memory, "init options record", "init options records",
    "TELA_DAXCE_MAX_INIT_OPTIONS", TELA_DAXCE_MAX_INIT_OPTIONS, ""},
  {&node_memory, "node", "nodes", "TELA_DAXCE_MAX_NODES", TELA_DAXCE_MAX_NODES, ""},
  {&publisher_memory, "publisher", "publishers", "TELA_DAXCE_MAX_PUBLISHERS",
    TELA_DAXCE_MAX_PUBLISHERS, ""},
  {&subscription_memory, "subscription", "subscriptions", "TELA_DAXCE_MAX_SUBSCRIPTIONS",
    TELA_DAXCE_MAX_SUBSCRIPTIONS, ""},
  {&service_memory, "service", "services", "TELA_DAXCE_MAX_SERVICES", TELA_DAXCE_MAX_SERVICES,
    ""},
  {&client_memory, "client", "clients", "TELA_DAXCE_MAX_CLIENTS", TELA_DAXCE_MAX_CLIENTS, ""},
  {&topics_memory, "topic", "topics", "TELA_DAXCE_MAX_TOPICS", TELA_DAXCE_MAX_TOPICS,
    " (one per publisher and one per subscription)"},
  {&wait_set_memory, "wait set", "wait sets", "TELA_DAXCE_MAX_WAIT_SETS", TELA_DAXCE_MAX_WAIT_SETS,
    ""},
  {&guard_condition_memory, "guard condition", "guard conditions",
    "TELA_DAXCE_MAX_GUARD_CONDITIONS", TELA_DAXCE_MAX_GUARD_CONDITIONS, ""},
};
// Guards the narrowing of the row index to the byte pool_row in note_pool_full.
static_assert(sizeof(kPools) / sizeof(kPools[0]) < UINT8_MAX, "a row index fits a byte");

// kNone must stay the zero value: a cleared Failure then means that there is nothing to report.
enum class Kind : uint8_t { kNone, kPoolFull, kTransport, kSession, kUnresolved };

// The facts of the last failure not read yet; the address is cut to the
// options' field, which is what the start used anyway.
struct Failure
{
  Kind kind;
  // Has a meaning for kPoolFull alone, as status has for kSession alone; the address and port
  // belong to the other three kinds.
  uint8_t pool_row;
  uint8_t status;
  bool address_cut;
  char address[TELA_DAXCE_AGENT_ADDRESS_SIZE];
  char port[TELA_DAXCE_AGENT_PORT_SIZE];
};

// There is one record for all failures: a new note replaces an unread older one, and reading
// empties it.
Failure g_failure{};

void keep_address(const char * address, const char * port)
{
  const size_t length = std::strlen(address);
  // A text as long as the field is already too long, as the terminator needs the last byte. In a
  // field of 16 bytes, an address of 20 characters keeps its first 15 and is marked as cut, so
  // that the report can show "..." behind it.
  g_failure.address_cut = length >= sizeof(g_failure.address);
  std::memcpy(g_failure.address, address,
    g_failure.address_cut ? sizeof(g_failure.address) - 1u : length);
  g_failure.address[g_failure.address_cut ? sizeof(g_failure.address) - 1u : length] = '\0';
  std::snprintf(g_failure.port, sizeof(g_failure.port), "%s", port);
}

void write_pool_full(char * text, size_t capacity)
{
  const PoolRow & row = kPools[g_failure.pool_row];
  // The wording follows the size of the pool. With a setting of 0 the free list is empty from the
  // start, so the very first request for a record ends here, and "all are in use" would mislead.
  if (row.count == 0u) {
    (void)std::snprintf(text, capacity,
      "no %s at all: the middleware was built with %s 0; build it with a larger value to have %s",
      row.many, row.setting, row.many);
  } else if (row.count == 1u) {
    (void)std::snprintf(text, capacity,
      "no room for one more %s: the middleware's one %s is in use%s; build it with a larger %s "
      "to have more", row.one, row.one, row.note, row.setting);
  } else {
    (void)std::snprintf(text, capacity,
      "no room for one more %s: all %u %s of the middleware are in use%s; build it with a "
      "larger %s to have more", row.one, row.count, row.many, row.note, row.setting);
  }
}

}  // namespace

namespace tela_daxwire_detail
{

void note_pool_full(const tela_daxce_mempool_t * pool)
{
  for (size_t row = 0u; row < sizeof(kPools) / sizeof(kPools[0]); ++row) {
    // When no row matches, the function ends without touching the record, so an earlier failure
    // remains readable.
    if (kPools[row].pool == pool) {
      // The whole record is reset first, so no address or status of an older failure stays beside
      // the new facts.
      g_failure = Failure{};
      g_failure.kind = Kind::kPoolFull;
      g_failure.pool_row = static_cast<uint8_t>(row);
      return;
    }
  }
}

void note_transport_failed(const tela_init_options_impl_t & options)
{
  g_failure = Failure{};
  g_failure.kind = Kind::kTransport;
  keep_address(options.agent_address, options.agent_port);
}

void note_session_failed(const tela_init_options_impl_t & options, uint8_t status)
{
  g_failure = Failure{};
  g_failure.kind = Kind::kSession;
  // Kept as it came; the report tells DAX_STATUS_PENDING, no answer, from any other value, which
  // it prints as a refusal.
  g_failure.status = status;
  keep_address(options.agent_address, options.agent_port);
}

void note_unresolved_address(const char * address)
{
  g_failure = Failure{};
  g_failure.kind = Kind::kUnresolved;
  // No port is known to this call, and the text for this kind does not print one.
  keep_address(address, "");
}

}  // namespace tela_daxwire_detail

extern "C" bool tela_daxce_get_failure_report(char * text, size_t capacity)
{
  // A call refused for its buffer leaves the failure in place, so the application can ask again
  // with a proper one.
  if (text == nullptr || capacity == 0u || g_failure.kind == Kind::kNone) {
    return false;
  }
  // Used for the address texts that may be cut; the session texts go without it, because their
  // address comes from an options field of the same size.
  const char * more = g_failure.address_cut ? "..." : "";
  switch (g_failure.kind) {
    case Kind::kPoolFull:
      write_pool_full(text, capacity);
      break;
    case Kind::kTransport:
      (void)std::snprintf(text, capacity,
        "cannot open a UDP socket to the agent at %s%s port %s: the address does not resolve "
        "to IPv4 or cannot be reached", g_failure.address, more, g_failure.port);
      break;
    case Kind::kSession:
      if (g_failure.status == DAX_STATUS_PENDING) {
        (void)std::snprintf(text, capacity,
          "no agent answered at %s port %s: the session was asked for %u times, %u ms each "
          "(TELA_DAXCE_SESSION_CREATION_ATTEMPTS)", g_failure.address, g_failure.port,
          static_cast<unsigned>(TELA_DAXCE_SESSION_CREATION_ATTEMPTS),
          static_cast<unsigned>(DAX_SESSION_REQUEST_TIMEOUT_MS));
      } else {
        (void)std::snprintf(text, capacity,
          "the agent at %s port %s refused the session (status 0x%02x)", g_failure.address,
          g_failure.port, static_cast<unsigned>(g_failure.status));
      }
      break;
    case Kind::kUnresolved:
      (void)std::snprintf(text, capacity,
        "the agent address '%s%s' does not resolve to an IPv4 address", g_failure.address, more);
      break;
    // Already ruled out by the check at the top; it is listed so that the switch names each kind.
    case Kind::kNone:
      break;
  }
  // Reading consumes the failure: a second call returns false until something new is noted. This
  // holds even if the text was cut to the capacity, so a small buffer loses the rest.
  g_failure = Failure{};
  return true;
}
