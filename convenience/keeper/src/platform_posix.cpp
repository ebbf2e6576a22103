// The keeper's platform services over POSIX: getaddrinfo and sigaction.

#include "platform.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{

// Resolves an agent name to dotted IPv4 text through the system resolver, and keeps one
// process-wide stop flag, set by the signal handler or request_stop and polled by the keeper until
// clear_stop_request resets it.
volatile sig_atomic_t g_stop_requested = 0;

void on_stop_signal(int)
{
  g_stop_requested = 1;
}

}  // namespace

namespace nexa_keeper_detail
{

bool resolve_ipv4(
  const char * name, char (&dotted)[TELA_DAXCE_AGENT_ADDRESS_SIZE], char * why, size_t why_size)
{
  static_assert(sizeof(dotted) >= INET_ADDRSTRLEN, "room for a dotted IPv4 address");
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo * results = nullptr;
  const int resolved = getaddrinfo(name, nullptr, &hints, &results);
  // errno holds the reason only for EAI_SYSTEM; other codes have their own texts.
  if (resolved != 0) {
    (void)std::snprintf(why, why_size, "%s",
      resolved == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(resolved));
    return false;
  }
  // The AF_INET hint makes this cast valid; only the first result is used.
  const auto * ipv4 = reinterpret_cast<const sockaddr_in *>(results->ai_addr);
  const bool converted = inet_ntop(AF_INET, &ipv4->sin_addr, dotted, sizeof(dotted)) != nullptr;
  if (!converted) {
    (void)std::snprintf(why, why_size, "%s", std::strerror(errno));
  }
  // Freed only after the conversion, since `ipv4` points into this list.
  freeaddrinfo(results);
  return converted;
}

bool stop_on_signals()
{
  struct sigaction action;
  // Zero flags leave out SA_RESTART, so a signal can end a blocking call early with EINTR.
  std::memset(&action, 0, sizeof(action));
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  return sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGTERM, &action, nullptr) == 0;
}

void request_stop()
{
  g_stop_requested = 1;
}

bool stop_requested()
{
  return g_stop_requested != 0;
}

void clear_stop_request()
{
  g_stop_requested = 0;
}

}  // namespace nexa_keeper_detail
