// daxwire_agent udp [--address A] [--port N] [HISTORY] [-v]
// daxwire_agent tcp [--address A] [--port N] [HISTORY] [-v]
// daxwire_agent serial [--dev PATH] [--serial-address N] [HISTORY] [-v]
// HISTORY: [--client-input-history N] [--client-output-history N]
// daxwire_agent -h | --help
//
// Serves until SIGINT or SIGTERM. Without --dev the serial agent opens a
// pseudo-terminal and prints the path of its client end. A command line it
// cannot use is refused with status 2 and a line that names the option or
// value at fault.

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "daxwire_agent/agent.h"

namespace
{
// Turns the command line into agent options, runs one agent until a signal stops it, and reports
// the result as an exit status. main picks the transport, parse_options reads the rest, and a bad
// value goes through refuse before any agent exists. This pointer links the signal handler to the
// running agent: it is set before the handlers are installed and cleared before the agent is
// destroyed, and that order must be kept.
std::atomic<daxwire_agent_t *> g_agent{nullptr};

void on_signal(int)
{
  daxwire_agent_t * agent = g_agent.load();
  // The handlers stay installed after main has cleared the pointer, so a late signal finds null
  // here and does nothing.
  if (agent != nullptr) {
    daxwire_agent_request_stop(agent);
  }
}

constexpr char kUsage[] =
  "usage: daxwire_agent udp|tcp [--address ADDRESS] [--port PORT] [HISTORY] [-v]\n"
  "       daxwire_agent serial [--dev PATH] [--serial-address N] [HISTORY] [-v]\n"
  "       HISTORY: [--client-input-history N] [--client-output-history N]\n"
  "       daxwire_agent -h | --help\n";

void print_help()
{
  std::printf("%s", kUsage);
  std::printf(
    "A small DDS-XRCE agent for tests and the demonstration: it routes samples,\n"
    "requests and replies among its own clients only, with no DDS data space\n"
    "behind it.\n"
    "  udp | tcp            serve XRCE clients over UDP (one message per datagram)\n"
    "                       or TCP (a 2-byte length before each message)\n"
    "  serial               serve one client over a framed serial line\n"
    "  --address ADDRESS    IPv4 address or host name to serve on (default 127.0.0.1)\n"
    "  --port PORT          port from 0 to 65535, 0 for any free one (default 8888)\n"
    "  --dev PATH           serial device (default: a new pseudo-terminal)\n"
    "  --serial-address N   the agent's address on the serial line, 0 to 255 (default 0)\n"
    "  --client-input-history N\n"
    "                       slots of the clients' reliable input streams, 1 to 65535:\n"
    "                       no more messages in flight to a client (default 4)\n"
    "  --client-output-history N\n"
    "                       slots of the clients' reliable output streams, 1 to 65535:\n"
    "                       their fragments acknowledged every half of them (default 4)\n"
    "  -v, --verbose        one line per session, entity and sample on standard error\n"
    "  -h, --help           print this help and exit\n"
    "The first line on standard output names the address and port (or the serial\n"
    "device) it serves; SIGINT or SIGTERM ends it.\n");
}

// Says what is wrong, then the usage; the status of a refused command line.
int refuse(const std::string & what)
{
  std::fprintf(stderr, "daxwire_agent: %s\n%s", what.c_str(), kUsage);
  return 2;
}

bool is_help(const char * argument)
{
  return std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0;
}

// Decimal digits only: strtoul alone would take a sign, blanks or "-1" (as a
// huge number).
bool parse_number(const char * text, unsigned long max, unsigned long * value)
{
  // Also refuses an empty text, whose first character is the terminator.
  if (text[0] < '0' || text[0] > '9') {
    return false;
  }
  char * end = nullptr;
  const unsigned long v = std::strtoul(text, &end, 10);
  // A number too large for unsigned long comes back as ULONG_MAX, which is above the limits used
  // here, so overflow needs no errno check. Trailing text such as "80x" stops at the x and is
  // refused.
  if (*end != '\0' || v > max) {
    return false;
  }
  *value = v;
  return true;
}

// Reads the options after the transport into `options`; 0, or the status of a
// refused command line.
int parse_options(int argc, char ** argv, daxwire_agent_options_t * options)
{
  // Starts at 2 because main has already taken the transport from argv[1]. An option given twice
  // keeps its last value.
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-v" || arg == "--verbose") {
      options->verbose = true;
      continue;
    }
    const bool history = arg == "--client-input-history" || arg == "--client-output-history";
    // Unknown names are refused before the value is looked for, so a mistyped last option is
    // reported as unknown and not as lacking a value.
    if (arg != "--port" && arg != "--address" && arg != "--dev" && arg != "--serial-address" &&
      !history)
    {
      return refuse("unknown option '" + arg + "'");
    }
    if (i + 1 >= argc) {
      return refuse(arg + " needs a value");
    }
    // Moves the index on, so the loop does not take the value for an option.
    const char * value_text = argv[++i];
    unsigned long value = 0;
    if (arg == "--port") {
      if (!parse_number(value_text, 65535, &value)) {
        return refuse(std::string("--port takes a port from 0 to 65535, not '") + value_text + "'");
      }
      // The cast loses nothing, as parse_number has held the value to 65535.
      options->port = static_cast<uint16_t>(value);
    } else if (arg == "--serial-address") {
      if (!parse_number(value_text, 255, &value)) {
        return refuse(
          std::string("--serial-address takes a number from 0 to 255, not '") + value_text + "'");
      }
      options->serial_address = static_cast<uint8_t>(value);
    } else if (history) {
      // A history needs at least one slot, so 0 is refused here although parse_number takes it.
      if (!parse_number(value_text, 65535, &value) || value == 0u) {
        return refuse(arg + " takes a number from 1 to 65535, not '" + value_text + "'");
      }
      (arg == "--client-input-history" ? options->client_input_history :
        options->client_output_history) = static_cast<uint16_t>(value);
    } else if (value_text[0] == '\0') {
      return refuse(arg + " takes a value, not an empty text");
    } else if (arg == "--address") {
      // Keeps a pointer into argv, not a copy; argv lasts as long as the process, and so longer
      // than the agent.
      options->address = value_text;
    } else {
      options->device = value_text;
    }
  }
  return 0;
}
}  // namespace

int main(int argc, char ** argv)
{
  // Looked for before anything else is checked, so help is printed even when the rest of the
  // command line is wrong.
  for (int i = 1; i < argc; ++i) {
    if (is_help(argv[i])) {
      print_help();
      return 0;
    }
  }
  // Has to come before argv[1] is read below.
  if (argc < 2) {
    return refuse("name the transport: udp, tcp or serial");
  }
  daxwire_agent_options_t options;
  daxwire_agent_options_init(&options);
  // Set after the init call, which would overwrite it, and before parse_options, so that --port
  // can replace it.
  options.port = 8888;
  const std::string kind = argv[1];
  if (kind == "udp") {
    options.transport = DAXWIRE_AGENT_UDP;
  } else if (kind == "tcp") {
    options.transport = DAXWIRE_AGENT_TCP;
  } else if (kind == "serial") {
    options.transport = DAXWIRE_AGENT_SERIAL;
  } else if (kind[0] == '-') {
    // An option in first place gets its own message, since the likely mistake is the order and not
    // the name of the transport.
    return refuse("the transport comes first: udp, tcp or serial, then '" + kind + "'");
  } else {
    return refuse("unknown transport '" + kind + "': udp, tcp or serial");
  }
  const int refused = parse_options(argc, argv, &options);
  if (refused != 0) {
    return refused;
  }

  char error[256] = "";
  // The agent writes its reason into the buffer, which starts as an empty string so that it can be
  // printed in any case.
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
  // Installed once the agent is stored, so that the handler has something to stop. Until here a
  // signal ends the process in the default way.
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  if (options.transport == DAXWIRE_AGENT_SERIAL) {
    // Without --dev the path is known only to the agent, which opened the pseudo-terminal.
    const char * device = options.device != nullptr ? options.device :
      daxwire_agent_serial_device(agent);
    std::printf("daxwire_agent: serial %s\n", device);
  } else {
    // The port is asked of the agent because --port 0 leaves the choice to the system, and the
    // options would still say 0.
    std::printf(
      "daxwire_agent: %s %s:%u\n", kind.c_str(), options.address,
      static_cast<unsigned>(daxwire_agent_port(agent)));
  }
  // Standard output is fully buffered when it goes to a pipe or file, so without this a program
  // waiting for the line would not see it while the agent runs.
  std::fflush(stdout);

  daxwire_agent_run(agent);
  // Must come before the destroy call, or a signal in between would hand the handler an agent that
  // is gone.
  g_agent.store(nullptr);
  daxwire_agent_destroy(agent);
  std::printf("daxwire_agent: stopped\n");
  return 0;
}
