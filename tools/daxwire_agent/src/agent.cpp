// The agent's C interface: the transport it serves, its poll loop (on a
// background thread or the caller's), fault injection and the views tests
// read.

#include "daxwire_agent/agent.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "core.hpp"
#include "daxwire_client/framing.h"
#include "faults.hpp"
#include "platform.hpp"

namespace
{
using daxwire_agent_detail::Bytes;

// Upper bound of one poll. It also bounds how late the loop notices a message that another thread
// left in the outgoing fault line, since queueing one does not wake the poll.
constexpr int kMaxWaitMs = 50;
constexpr int kWriteTimeoutMs = 200;
// Caps the datagrams taken in one pass, so that a steady flood cannot keep the loop from its
// heartbeats, held-back messages and stop request.
constexpr size_t kDatagramsPerPass = 64;
constexpr size_t kMaxConnections = 64;

// Receive state of one TCP client. It outlives a single read because TCP keeps no message
// boundaries: a length prefix or a body may be split over several reads and is resumed where it
// stopped.
struct Connection
{
  int fd = -1;
  std::string peer;
  uint8_t length[2] = {0, 0};
  size_t length_bytes = 0;
  size_t expected = 0;
  size_t skip = 0;  // body bytes of an over-long message still to discard
  Bytes body;
  // Marks the connection for removal at the end of the pass. Erasing it on the spot would shift
  // the vector while read_connections still holds a reference into it.
  bool dead = false;
};

// Builds the peer name of a serial client: 7 characters of prefix, then the address as one raw
// byte. Address 0 still gives a string of 8 bytes, and transmit reads the address back from index
// 7.
std::string serial_peer(uint8_t address)
{
  return std::string("serial:") + static_cast<char>(address);
}
}  // namespace

// One agent. A message comes in through receive, passes the incoming fault line and reaches the
// core; what the core sends goes through on_core_send and the outgoing fault line to transmit. The
// mutex is not recursive: these member functions run with it held and must not lock it, while
// serve_once and the C functions take it themselves.
struct daxwire_agent_t
{
  daxwire_agent_t()
  : core([this](const std::string & peer, const Bytes & message) {on_core_send(peer, message);})
  {
  }

  daxwire_agent_options_t options{};
  std::mutex mutex;
  daxwire_agent_detail::Core core;
  daxwire_agent_detail::FaultLine incoming;
  daxwire_agent_detail::FaultLine outgoing;
  bool silent = false;
  // The time of the current pass, read once after the poll. Messages sent from another thread
  // between passes are stamped with the last pass's value.
  int64_t now_ms = 0;
  int64_t next_heartbeat = daxwire_agent_detail::kNever;

  int fd = -1;                 // UDP socket, TCP listener or serial descriptor
  bool owns_fd = true;
  bool serial_closed = false;
  int pty_client_fd = -1;
  std::string pty_path;
  uint16_t port = 0;
  std::vector<Connection> connections;
  uint32_t next_connection = 1;
  dax_frame_codec_t codec{};
  // The reader stores a frame's payload here as it arrives; a frame cut by
  // the end of what one poll could read is finished on a later one, so this
  // must outlive read_serial.
  uint8_t serial_frame[daxwire_agent_detail::kTransportMtu] = {};

  // Read end and write end of a pipe that is polled with the transport, so that a stop request
  // ends the wait at once.
  int wake_fds[2] = {-1, -1};
  std::atomic<bool> stop_requested{false};
  std::thread thread;
  bool threaded = false;

  // Where the core hands over its messages. Silence is applied before the fault line, so a
  // suppressed message is not queued and does not appear once silence is lifted.
  void on_core_send(const std::string & peer, const Bytes & message)
  {
    if (silent) {
      return;
    }
    outgoing.pass(
      peer, message, now_ms, [this](const std::string & p, const Bytes & b) {transmit(p, b);});
  }

  void receive(const std::string & peer, Bytes bytes)
  {
    incoming.pass(
      peer, std::move(bytes), now_ms,
      [this](const std::string & p, const Bytes & b) {core.handle_datagram(p, b.data(), b.size(), now_ms);});
  }

  void transmit(const std::string & peer, const Bytes & message);
  void serve_once();
  void read_connections(const std::vector<daxwire_agent_detail::PollItem> & items);
  void read_serial();
};

namespace
{
// Write callback of the framing codec. It reports all bytes or none: a write that fails or runs
// out of time counts as 0 written, with the error flag set.
size_t write_serial(void * argument, const uint8_t * buffer, size_t length, uint8_t * error)
{
  auto * agent = static_cast<daxwire_agent_t *>(argument);
  if (daxwire_agent_detail::write_all(agent->fd, buffer, length, kWriteTimeoutMs)) {
    *error = 0;
    return length;
  }
  *error = 1;
  return 0;
}

size_t read_serial_bytes(
  void * argument, uint8_t * buffer, size_t length, int32_t timeout, uint8_t * error)
{
  (void)timeout;  // the loop polls; reads here never wait
  auto * agent = static_cast<daxwire_agent_t *>(argument);
  const long n = daxwire_agent_detail::read_some(agent->fd, buffer, length);
  // A negative result means the descriptor is finished, which also ends the loop in read_serial. A
  // result of 0 is no error, just nothing to read now.
  if (n < 0) {
    agent->serial_closed = true;
    *error = 1;
    return 0;
  }
  *error = 0;
  return static_cast<size_t>(n);
}
}  // namespace

void daxwire_agent_t::transmit(const std::string & peer, const Bytes & message)
{
  switch (options.transport) {
    case DAXWIRE_AGENT_UDP:
      daxwire_agent_detail::send_datagram(fd, peer, message.data(), message.size());
      break;
    case DAXWIRE_AGENT_TCP:
      for (Connection & c : connections) {
        // A dead connection stays in the list until the pass ends, so it is passed over here.
        if (c.peer != peer || c.dead) {
          continue;
        }
        // The prefix has 2 bytes, so a message above 65535 bytes cannot be framed and is dropped.
        if (message.size() > 0xFFFFu) {
          return;
        }
        Bytes framed;
        framed.reserve(message.size() + 2u);
        // Low byte first: a message of 300 bytes (0x012C) is sent as 2C 01 followed by its body.
        // Prefix and body go out in one write.
        framed.push_back(static_cast<uint8_t>(message.size() & 0xFFu));
        framed.push_back(static_cast<uint8_t>(message.size() >> 8));
        framed.insert(framed.end(), message.begin(), message.end());
        if (!daxwire_agent_detail::write_all(c.fd, framed.data(), framed.size(), kWriteTimeoutMs)) {
          // Part of the frame may already be out, after which the client could no longer find the
          // next prefix; the connection is given up instead of being used further.
          c.dead = true;
        }
        return;
      }
      break;
    case DAXWIRE_AGENT_SERIAL: {
      if (serial_closed || peer.size() != 8u) {
        return;
      }
      uint8_t error = 0;
      (void)dax_write_framed_msg(
        &codec, write_serial, this, message.data(), message.size(),
        static_cast<uint8_t>(peer[7]), &error);
      break;
    }
  }
}

// Splits what arrived on the TCP connections into messages and passes them to receive. It must run
// before new connections are accepted, because the poll items were built from the list as it was
// before the poll.
void daxwire_agent_t::read_connections(const std::vector<daxwire_agent_detail::PollItem> & items)
{
  uint8_t chunk[4096];
  for (size_t i = 0; i < connections.size(); ++i) {
    Connection & c = connections[i];
    // Items 0 and 1 are the wake pipe and the listener, so connection i has item i + 2.
    const daxwire_agent_detail::PollItem & item = items[2 + i];
    if (item.closed) {
      c.dead = true;
    }
    if (!item.readable || c.dead) {
      continue;
    }
    const long n = daxwire_agent_detail::read_some(c.fd, chunk, sizeof(chunk));
    if (n < 0) {
      c.dead = true;
      continue;
    }
    // Each message is preceded by its length, 2 bytes little-endian; a
    // length of 0 is skipped and a body longer than the MTU is discarded.
    for (long k = 0; k < n && !c.dead; ++k) {
      const uint8_t byte = chunk[k];
      if (c.skip > 0u) {
        --c.skip;
      } else if (c.length_bytes < 2u) {
        c.length[c.length_bytes++] = byte;
        if (c.length_bytes == 2u) {
          // Bytes 2C 01 give 44 + 256 = 300.
          c.expected = static_cast<size_t>(c.length[0] | (c.length[1] << 8));
          c.body.clear();
          if (c.expected == 0u) {
            c.length_bytes = 0;
          } else if (c.expected > daxwire_agent_detail::kTransportMtu) {
            // The body is counted down without being stored. With length_bytes back at 0, the
            // first byte after it starts the next prefix.
            c.skip = c.expected;
            c.length_bytes = 0;
          }
        }
      } else {
        c.body.push_back(byte);
        if (c.body.size() == c.expected) {
          // The state is made ready for the next prefix before the message is handed on; the swap
          // moves the body out without a copy and leaves an empty one behind.
          c.length_bytes = 0;
          Bytes message;
          message.swap(c.body);
          receive(c.peer, std::move(message));
        }
      }
    }
  }
}

// Takes the complete frames out of the codec, one a round. A return of 0 does not prove that the
// input is used up, so the codec's read positions and state are compared with those before the
// call. The round limit keeps a peer that never pauses from holding the loop here.
void daxwire_agent_t::read_serial()
{
  for (int rounds = 0; rounds < 4096 && !serial_closed; ++rounds) {
    const uint8_t head = codec.read_head;
    const uint8_t tail = codec.read_tail;
    const dax_frame_state_t state = codec.frame_state;
    const uint16_t position = codec.message_position;
    uint8_t source = 0;
    int32_t timeout = 0;
    uint8_t error = 0;
    const uint16_t length = dax_read_framed_msg(
      &codec, read_serial_bytes, this, serial_frame, sizeof(serial_frame), &source, &timeout,
      &error);
    if (length > 0u) {
      // The payload is copied out because the next round writes into the same buffer, while a
      // fault line may hold the message back.
      receive(serial_peer(source), Bytes(serial_frame, serial_frame + length));
      continue;
    }
    // Nothing complete: stop once a call neither read nor interpreted a byte.
    if (codec.read_head == head && codec.read_tail == tail && codec.frame_state == state &&
      codec.message_position == position)
    {
      return;
    }
  }
}

// One pass of the loop: work out how long to wait, poll, read the transport, then run what has
// fallen due. The lock is released during the poll so that other threads can set faults or read
// the log meanwhile. One thread at a time may run it, since it relies on the connection list
// keeping its order between the snapshot and the reads.
void daxwire_agent_t::serve_once()
{
  int wait = kMaxWaitMs;
  {
    std::lock_guard<std::mutex> lock(mutex);
    const int64_t now = daxwire_agent_detail::realtime_ms();
    const int64_t next =
      std::min({next_heartbeat, incoming.next_release(), outgoing.next_release()});
    if (next != daxwire_agent_detail::kNever) {
      // Clamped to 1 to 50 ms: an event due in 20 ms gives 20, one due in 400 ms gives 50, one
      // overdue by 5 ms gives 1.
      wait = static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(kMaxWaitMs, next - now)));
    }
  }
  std::vector<daxwire_agent_detail::PollItem> items;
  items.push_back({wake_fds[0], false, false});
  // A closed serial descriptor is replaced by -1 rather than left out, so that the transport keeps
  // index 1.
  items.push_back({serial_closed ? -1 : fd, false, false});
  {
    std::lock_guard<std::mutex> lock(mutex);
    for (const Connection & c : connections) {
      items.push_back({c.fd, false, false});
    }
  }
  daxwire_agent_detail::poll_items(items, wait);

  std::lock_guard<std::mutex> lock(mutex);
  now_ms = daxwire_agent_detail::realtime_ms();
  if (items[0].readable) {
    // Without this the pipe would stay readable and every later poll would return at once.
    daxwire_agent_detail::drain(wake_fds[0]);
  }
  switch (options.transport) {
    case DAXWIRE_AGENT_UDP:
      if (items[1].readable) {
        Bytes data;
        std::string peer;
        for (size_t i = 0; i < kDatagramsPerPass && daxwire_agent_detail::receive_datagram(fd, data, peer); ++i) {
          receive(peer, std::move(data));
        }
      }
      break;
    case DAXWIRE_AGENT_TCP: {
      read_connections(items);
      if (items[1].readable) {
        int client;
        while ((client = daxwire_agent_detail::accept_connection(fd)) >= 0) {
          // Beyond the limit a client is accepted and closed straight away; left in the backlog,
          // it would keep the listener readable.
          if (connections.size() >= kMaxConnections) {
            daxwire_agent_detail::close_fd(client);
            continue;
          }
          Connection c;
          c.fd = client;
          // Named by a running number, not by the descriptor, which the system reuses: a new
          // client must not be taken for the session of one that left.
          c.peer = "tcp:" + std::to_string(next_connection++);
          connections.push_back(std::move(c));
        }
      }
      break;
    }
    case DAXWIRE_AGENT_SERIAL:
      // A hang-up can come with bytes still unread, so the port is read before it is marked
      // closed.
      if (items[1].readable || items[1].closed) {
        read_serial();
      }
      if (items[1].closed) {
        serial_closed = true;
      }
      break;
  }
  // Delayed input goes to the core first, then the core's timed work runs, and the outgoing line
  // is released last, so that anything these two steps send and that is already due leaves in the
  // same pass.
  incoming.release(
    now_ms, [this](const std::string & p, const Bytes & b) {core.handle_datagram(p, b.data(), b.size(), now_ms);});
  next_heartbeat = core.tick(now_ms);
  outgoing.release(now_ms, [this](const std::string & p, const Bytes & b) {transmit(p, b);});
  // Runs from the back, so erasing an entry does not move those still to be visited. The core is
  // told while the peer's name still exists.
  for (size_t i = connections.size(); i-- > 0;) {
    if (connections[i].dead) {
      core.peer_closed(connections[i].peer);
      daxwire_agent_detail::close_fd(connections[i].fd);
      connections.erase(connections.begin() + static_cast<long>(i));
    }
  }
}

namespace
{
// Opens the transport and sets the agent up; null, with why in `error`, when
// that fails.
daxwire_agent_t * create_agent(const daxwire_agent_options_t * options, std::string * error)
{
  if (options == nullptr) {
    *error = "no options";
    return nullptr;
  }
  auto * agent = new (std::nothrow) daxwire_agent_t();
  if (agent == nullptr) {
    *error = "out of memory";
    return nullptr;
  }
  // The copied address and device pointers still belong to the caller. They are used while the
  // transport is opened; afterwards the agent reads just the transport kind from this copy.
  agent->options = *options;
  agent->core.set_client_input_history(options->client_input_history != 0u ?
    options->client_input_history : daxwire_agent_detail::kDefaultClientHistory);
  agent->core.set_client_output_history(options->client_output_history != 0u ?
    options->client_output_history : daxwire_agent_detail::kDefaultClientHistory);
  if (!daxwire_agent_detail::open_wake_pipe(agent->wake_fds)) {
    *error = std::string("cannot open a pipe: ") + std::strerror(errno);
    delete agent;
    return nullptr;
  }
  uint8_t address[4] = {127, 0, 0, 1};
  switch (options->transport) {
    case DAXWIRE_AGENT_UDP:
      agent->fd =
        daxwire_agent_detail::open_udp(options->address, options->port, &agent->port, address, error);
      break;
    case DAXWIRE_AGENT_TCP:
      agent->fd = daxwire_agent_detail::open_tcp_listener(
        options->address, options->port, &agent->port, address, error);
      break;
    case DAXWIRE_AGENT_SERIAL:
      if (options->serial_fd >= 0) {
        agent->fd = options->serial_fd;
        // A descriptor from the caller stays the caller's to close, but it is switched to
        // non-blocking, which the caller will notice on it too.
        agent->owns_fd = false;
        daxwire_agent_detail::set_nonblocking(agent->fd);
      } else if (options->device != nullptr) {
        agent->fd = daxwire_agent_detail::open_serial_device(options->device, error);
      } else if (!daxwire_agent_detail::open_pty(
          &agent->fd, &agent->pty_client_fd, &agent->pty_path, error))
      {
        agent->fd = -1;
      }
      dax_init_framing_io(&agent->codec, options->serial_address);
      break;
    default:
      *error = "no such transport";
      agent->fd = -1;
      break;
  }
  // The common exit for a transport that did not open. The wake pipe is closed by hand because
  // deleting the agent closes no descriptors.
  if (agent->fd < 0) {
    daxwire_agent_detail::close_fd(agent->wake_fds[0]);
    daxwire_agent_detail::close_fd(agent->wake_fds[1]);
    delete agent;
    return nullptr;
  }
  if (options->transport != DAXWIRE_AGENT_SERIAL) {
    // Discovery answers name a unicast address a client can reach.
    if (address[0] == 0 && address[1] == 0 && address[2] == 0 && address[3] == 0) {
      address[0] = 127;
      address[3] = 1;
    }
    agent->core.set_locator(address, agent->port);
  }
  if (options->verbose) {
    agent->core.set_line_sink(
      [](const std::string & line) {std::fprintf(stderr, "daxwire_agent: %s\n", line.c_str());});
  }
  daxwire_agent_faults_t faults;
  daxwire_agent_faults_init(&faults);
  // Gives both fault lines their settings and seed before the first message can pass through them.
  daxwire_agent_set_faults(agent, &faults);
  return agent;
}

}  // namespace

extern "C" {

void daxwire_agent_options_init(daxwire_agent_options_t * options)
{
  if (options == nullptr) {
    return;
  }
  options->transport = DAXWIRE_AGENT_UDP;
  options->address = "127.0.0.1";
  options->port = 0;
  options->serial_fd = -1;
  options->device = nullptr;
  options->serial_address = 0;
  options->verbose = false;
  options->client_input_history = daxwire_agent_detail::kDefaultClientHistory;
  options->client_output_history = daxwire_agent_detail::kDefaultClientHistory;
}

daxwire_agent_t * daxwire_agent_create(const daxwire_agent_options_t * options)
{
  return daxwire_agent_create_with_error(options, nullptr, 0u);
}

daxwire_agent_t * daxwire_agent_create_with_error(
  const daxwire_agent_options_t * options, char * error, size_t error_size)
{
  std::string why;
  daxwire_agent_t * agent = create_agent(options, &why);
  if (agent == nullptr && error != nullptr && error_size > 0u) {
    // The text is cut to fit: a buffer of 8 keeps 7 characters and the terminator.
    std::snprintf(error, error_size, "%s", why.c_str());
  }
  return agent;
}

void daxwire_agent_destroy(daxwire_agent_t * agent)
{
  if (agent == nullptr) {
    return;
  }
  // The thread must have ended before anything is closed, since it polls and reads these
  // descriptors.
  daxwire_agent_stop(agent);
  for (Connection & c : agent->connections) {
    daxwire_agent_detail::close_fd(c.fd);
  }
  if (agent->owns_fd) {
    daxwire_agent_detail::close_fd(agent->fd);
  }
  daxwire_agent_detail::close_fd(agent->pty_client_fd);
  daxwire_agent_detail::close_fd(agent->wake_fds[0]);
  daxwire_agent_detail::close_fd(agent->wake_fds[1]);
  delete agent;
}

bool daxwire_agent_start(daxwire_agent_t * agent)
{
  if (agent == nullptr || agent->threaded) {
    return false;
  }
  // Cleared before the thread exists, so an agent that was stopped can be started again and a stop
  // right after the start is not lost.
  agent->stop_requested.store(false);
  agent->threaded = true;
  agent->thread = std::thread([agent]() {daxwire_agent_run(agent);});
  return true;
}

void daxwire_agent_stop(daxwire_agent_t * agent)
{
  if (agent == nullptr) {
    return;
  }
  daxwire_agent_request_stop(agent);
  if (agent->threaded) {
    agent->thread.join();
    agent->threaded = false;
  }
}

// Does not clear the stop flag, so a request that arrives before the loop begins, such as an early
// signal, makes it return at once.
void daxwire_agent_run(daxwire_agent_t * agent)
{
  if (agent == nullptr) {
    return;
  }
  while (!agent->stop_requested.load()) {
    agent->serve_once();
  }
}

void daxwire_agent_request_stop(daxwire_agent_t * agent)
{
  if (agent == nullptr) {
    return;
  }
  // The flag is set before the wake-up, so the loop finds it when the poll returns. No lock is
  // taken: a signal handler may have interrupted the very thread that holds it.
  agent->stop_requested.store(true);
  daxwire_agent_detail::wake(agent->wake_fds[1]);
}

uint16_t daxwire_agent_port(const daxwire_agent_t * agent)
{
  // Read without the lock, since the port is set during creation and does not change afterwards.
  return agent != nullptr ? agent->port : 0u;
}

const char * daxwire_agent_serial_device(const daxwire_agent_t * agent)
{
  // The pointer leads into the agent and is valid until the agent is destroyed.
  return agent != nullptr ? agent->pty_path.c_str() : "";
}

void daxwire_agent_faults_init(daxwire_agent_faults_t * faults)
{
  if (faults == nullptr) {
    return;
  }
  std::memset(faults, 0, sizeof(*faults));
  faults->seed = 1u;
}

void daxwire_agent_set_faults(daxwire_agent_t * agent, const daxwire_agent_faults_t * faults)
{
  if (agent == nullptr || faults == nullptr) {
    return;
  }
  std::lock_guard<std::mutex> lock(agent->mutex);
  agent->incoming.configure(faults->incoming, faults->seed);
  // Derives a second seed, so that the two directions do not make the same draws: seed 1 gives 1
  // for incoming and 2654435762 for outgoing. The product may wrap, which is well defined for
  // unsigned values.
  agent->outgoing.configure(faults->outgoing, faults->seed * 2654435761u + 1u);
  agent->silent = faults->silent;
  agent->core.set_acknack_only_on_heartbeat(faults->acknack_only_on_heartbeat);
}

void daxwire_agent_set_creation_status(daxwire_agent_t * agent, uint8_t kind, uint8_t status)
{
  if (agent == nullptr) {
    return;
  }
  std::lock_guard<std::mutex> lock(agent->mutex);
  agent->core.set_creation_status(kind, status);
}

void daxwire_agent_set_clock_offset(daxwire_agent_t * agent, int64_t offset_ns)
{
  if (agent == nullptr) {
    return;
  }
  std::lock_guard<std::mutex> lock(agent->mutex);
  agent->core.set_clock_offset(offset_ns);
}

void daxwire_agent_send_raw(daxwire_agent_t * agent, const uint8_t * bytes, size_t length)
{
  if (agent == nullptr || (bytes == nullptr && length != 0u)) {
    return;
  }
  std::lock_guard<std::mutex> lock(agent->mutex);
  agent->core.send_raw_to_all(Bytes(bytes, bytes + length));
}

size_t daxwire_agent_log_count(daxwire_agent_t * agent)
{
  if (agent == nullptr) {
    return 0;
  }
  std::lock_guard<std::mutex> lock(agent->mutex);
  return agent->core.log().size();
}

bool daxwire_agent_log_entry(
  daxwire_agent_t * agent, size_t index, daxwire_agent_log_entry_t * entry)
{
  if (agent == nullptr || entry == nullptr) {
    return false;
  }
  std::lock_guard<std::mutex> lock(agent->mutex);
  // Checked under the same lock as the copy, because the log may have been cleared since the
  // caller asked for its count.
  if (index >= agent->core.log().size()) {
    return false;
  }
  *entry = agent->core.log()[index];
  return true;
}

void daxwire_agent_log_clear(daxwire_agent_t * agent)
{
  if (agent == nullptr) {
    return;
  }
  std::lock_guard<std::mutex> lock(agent->mutex);
  agent->core.clear_log();
}

size_t daxwire_agent_session_count(daxwire_agent_t * agent)
{
  if (agent == nullptr) {
    return 0;
  }
  std::lock_guard<std::mutex> lock(agent->mutex);
  return agent->core.session_count();
}

size_t daxwire_agent_object_count(daxwire_agent_t * agent)
{
  if (agent == nullptr) {
    return 0;
  }
  std::lock_guard<std::mutex> lock(agent->mutex);
  return agent->core.object_count();
}

}  // extern "C"
