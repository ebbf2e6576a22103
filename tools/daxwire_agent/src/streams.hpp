// The agent's ends of a session's streams. A client's output stream is the
// agent's input stream of the same raw id, and the other way round.
//
// Reliable input: messages newer than the last one handed on, within the
// window, are kept until every earlier one has arrived, then handed on in
// order; the acknowledgement names the first missing number and a bitmap of
// the missing ones after it. Reliable output: every message stays until the
// client acknowledges it; a negative acknowledgement resends the numbers it
// names, and unacknowledged output is announced by a HEARTBEAT now and then.

#ifndef DAXWIRE_AGENT__SRC__STREAMS_HPP_
#define DAXWIRE_AGENT__SRC__STREAMS_HPP_

#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <vector>

#include "wire.hpp"

namespace daxwire_agent_detail
{

// Numbers ahead of the last handed-on one that the agent keeps. The
// acknowledgement bitmap reports 16 of them.
constexpr uint16_t kInputWindow = 16u;
// Slots of history a client keeps in each reliable stream unless the agent is
// told otherwise.
constexpr uint16_t kDefaultClientHistory = 4u;
// Submessages that may wait for room in one output stream before new ones
// are dropped (a reader that never acknowledges must not grow the agent).
constexpr size_t kMaxPendingUnits = 512u;
constexpr int64_t kHeartbeatPeriodMs = 100;
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

// Modular comparison of 16-bit sequence numbers: true when a is newer than b.
inline bool seq_newer(uint16_t a, uint16_t b)
{
  const uint16_t d = static_cast<uint16_t>(a - b);
  return d != 0u && d < 0x8000u;
}

struct BestEffortInput
{
  uint16_t last_handled = 0xFFFFu;
  // True, taking the number, when it is newer than the last one handled.
  bool accept(uint16_t seq);
};

struct BestEffortOutput
{
  uint16_t last_sent = 0xFFFFu;
  std::vector<Unit> pending;
};

struct ReliableInput
{
  uint16_t last_handled = 0xFFFFu;
  uint16_t last_announced = 0xFFFFu;
  std::map<uint16_t, Bytes> stored;  // by sequence number, each within the window
  Bytes fragments;                   // FRAGMENT payloads of the chain being joined
  bool fragments_dropped = false;    // the chain outgrew kMaxReassembly
  uint16_t unacknowledged = 0u;      // messages handed on since the last ACKNACK

  // Takes one message body (without its header); appends to `ready` every
  // body that can now be handed on, in order. False for a duplicate or a
  // number outside the window.
  bool receive(uint16_t seq, const uint8_t * body, size_t length, std::vector<Bytes> & ready);
  void heartbeat(uint16_t last_unacked);
  // Whether the message just received can wait for a later ACKNACK: an
  // intermediate fragment handed on in order, while fewer than `window`
  // messages are unacknowledged. The last fragment of a sample, `window`
  // messages, a gap or anything else is acknowledged at once (and a
  // HEARTBEAT always).
  bool acknack_can_wait(const uint8_t * body, size_t length, bool accepted, uint16_t window);
  // First number not received and the bitmap of missing numbers from it;
  // the count of unacknowledged messages starts again.
  void acknack(uint16_t & first_unacked, uint16_t & bitmap);
};

struct ReliableOutput
{
  uint16_t last_sent = 0xFFFFu;
  uint16_t last_acknowledged = 0xFFFFu;
  std::deque<Bytes> in_flight;  // whole messages last_acknowledged + 1 .. last_sent
  std::deque<Unit> pending;     // submessages waiting for room in the window
  int64_t next_heartbeat = kNever;

  // Frees what `first_unacked` acknowledges (ignored when it lies outside
  // last_acknowledged + 1 .. last_sent + 1) and appends to `resend` the
  // in-flight messages that the bitmap names.
  void acknack(uint16_t first_unacked, uint16_t bitmap, std::vector<const Bytes *> & resend);
  bool window_open(uint16_t window) const { return in_flight.size() < window; }
};

}  // namespace daxwire_agent_detail

#endif  // DAXWIRE_AGENT__SRC__STREAMS_HPP_
