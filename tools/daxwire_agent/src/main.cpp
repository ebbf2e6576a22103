// daxwire_agent udp [--address A] [--port N] [-v]
// daxwire_agent tcp [--address A] [--port N] [-v]
// daxwire_agent serial [--dev PATH] [--serial-address N] [-v]
//
// Serves until SIGINT or SIGTERM. Without --dev the serial agent opens a
// pseudo-terminal and prints the path of its client end.

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "daxwire_agent/agent.h"

namespace
{
std::atomic<daxwire_agent_t *> g_agent{nullptr};

void on_signal(int)
{
  daxwire_agent_t * agent = g_agent.load();
  if (agent != nullptr) {
    daxwire_agent_request_stop(agent);
  }
}

int usage()
{
  std::fprintf(
    stderr,
    "usage: daxwire_agent udp|tcp [--address A] [--port N] [-v]\n"
    "       daxwire_agent serial [--dev PATH] [--serial-address N] [-v]\n");
  return 2;
}

bool parse_number(const char * text, unsigned long max, unsigned long * value)
{
  char * end = nullptr;
  const unsigned long v = std::strtoul(text, &end, 10);
  if (end == text || *end != '\0' || v > max) {
    return false;
  }
  *value = v;
  return true;
}
}  // namespace

int main(int argc, char ** argv)
{
  if (argc < 2) {
    return usage();
  }
  daxwire_agent_options_t options;
  daxwire_agent_options_init(&options);
  options.port = 8888;
  const std::string kind = argv[1];
  if (kind == "udp") {
    options.transport = DAXWIRE_AGENT_UDP;
  } else if (kind == "tcp") {
    options.transport = DAXWIRE_AGENT_TCP;
  } else if (kind == "serial") {
    options.transport = DAXWIRE_AGENT_SERIAL;
  } else {
    return usage();
  }
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    unsigned long value = 0;
    if (arg == "-v" || arg == "--verbose") {
      options.verbose = true;
    } else if (arg == "--port" && has_value && parse_number(argv[i + 1], 65535, &value)) {
      options.port = static_cast<uint16_t>(value);
      ++i;
    } else if (arg == "--address" && has_value) {
      options.address = argv[++i];
    } else if (arg == "--dev" && has_value) {
      options.device = argv[++i];
    } else if (arg == "--serial-address" && has_value && parse_number(argv[i + 1], 255, &value)) {
      options.serial_address = static_cast<uint8_t>(value);
      ++i;
    } else {
      return usage();
    }
  }

  char error[256] = "";
  daxwire_agent_t * agent = daxwire_agent_create_with_error(&options, error, sizeof(error));
  if (agent == nullptr) {
    std::fprintf(stderr, "daxwire_agent: cannot open the %s transport: %s\n", kind.c_str(), error);
    return 1;
  }
  g_agent.store(agent);
  struct sigaction action;
  std::memset(&action, 0, sizeof(action));
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  if (options.transport == DAXWIRE_AGENT_SERIAL) {
    const char * device = options.device != nullptr ? options.device :
      daxwire_agent_serial_device(agent);
    std::printf("daxwire_agent: serial %s\n", device);
  } else {
    std::printf(
      "daxwire_agent: %s %s:%u\n", kind.c_str(), options.address,
      static_cast<unsigned>(daxwire_agent_port(agent)));
  }
  std::fflush(stdout);

  daxwire_agent_run(agent);
  g_agent.store(nullptr);
  daxwire_agent_destroy(agent);
  std::printf("daxwire_agent: stopped\n");
  return 0;
}
