// Stream bookkeeping on the agent's side.

#include "streams.hpp"

namespace daxwire_agent_detail
{

// Decides which received sequence numbers are taken and which sent messages are freed or resent,
// comparing numbers modulo 65536. For reliable input, receive moves last_handled over each
// unbroken run, and acknack reports what is missing from there up to last_announced.
// acknack_can_wait belongs after the receive whose result it is given, because it inspects what
// that call left stored. For reliable output, acknack hands back pointers into in_flight, which
// hold only while those messages stay queued.
bool BestEffortInput::accept(uint16_t seq)
{
  if (!seq_newer(seq, last_handled)) {
    return false;
  }
  last_handled = seq;
  return true;
}

bool ReliableInput::receive(
  uint16_t seq, const uint8_t * body, size_t length, std::vector<Bytes> & ready)
{
  // Raised before the window test, so a refused number still exposes the gap: with 0 handled, 20
  // is refused, yet acknack then reports 1 to 16 missing.
  if (seq_newer(seq, last_announced)) {
    last_announced = seq;
  }
  // The subtraction wraps, so 0 after 0xFFFF is one ahead.
  const uint16_t ahead = static_cast<uint16_t>(seq - last_handled);
  if (ahead == 0u || ahead > kInputWindow || !seq_newer(seq, last_handled)) {
    return false;
  }
  if (stored.count(seq) != 0u) {
    return false;
  }
  stored.emplace(seq, Bytes(body, body + length));
  // Hand on the run of consecutive numbers that now follows the last one.
  while (true) {
    const uint16_t next = static_cast<uint16_t>(last_handled + 1u);
    auto it = stored.find(next);
    if (it == stored.end()) {
      break;
    }
    ready.push_back(std::move(it->second));
    stored.erase(it);
    last_handled = next;
  }
  return true;
}

void ReliableInput::heartbeat(uint16_t last_unacked)
{
  if (seq_newer(last_unacked, last_announced)) {
    last_announced = last_unacked;
  }
}

bool ReliableInput::acknack_can_wait(
  const uint8_t * body, size_t length, bool accepted, uint16_t window)
{
  const bool intermediate_fragment = length >= kSubmessageHeaderSize &&
    body[0] == DAX_SUBMSG_ID_FRAGMENT && (body[1] & DAX_FLAG_LAST_FRAGMENT) == 0u;
  // Anything still stored after receive is waiting behind a gap.
  if (!accepted || !intermediate_fragment || !stored.empty()) {
    return false;
  }
  ++unacknowledged;
  // With a window of 4, three fragments wait and the fourth does not.
  return unacknowledged < window;
}

void ReliableInput::acknack(uint16_t & first_unacked, uint16_t & bitmap)
{
  unacknowledged = 0u;
  first_unacked = static_cast<uint16_t>(last_handled + 1u);
  bitmap = 0u;
  // With 4 handled, 6 stored and 7 announced, first_unacked is 5 and the bitmap 0x0005, for 5 and
  // 7.
  for (uint16_t i = 0; i < 16u; ++i) {
    const uint16_t seq = static_cast<uint16_t>(first_unacked + i);
    if (seq_newer(seq, last_announced)) {
      break;
    }
    if (stored.count(seq) == 0u) {
      bitmap = static_cast<uint16_t>(bitmap | (1u << i));
    }
  }
}

void ReliableOutput::acknack(
  uint16_t first_unacked, uint16_t bitmap, std::vector<const Bytes *> & resend)
{
  const uint16_t acknowledged = static_cast<uint16_t>(first_unacked - 1u);
  const uint16_t count = static_cast<uint16_t>(acknowledged - last_acknowledged);
  // A stale acknowledgement wraps to a large count and frees nothing.
  if (count <= in_flight.size()) {
    for (uint16_t i = 0; i < count; ++i) {
      in_flight.pop_front();
    }
    last_acknowledged = acknowledged;
  }
  for (uint16_t i = 0; i < 16u; ++i) {
    if ((bitmap & (1u << i)) == 0u) {
      continue;
    }
    const uint16_t seq = static_cast<uint16_t>(first_unacked + i);
    // Counted from the updated last_acknowledged, since the front has already been popped.
    const uint16_t index = static_cast<uint16_t>(seq - last_acknowledged - 1u);
    if (index < in_flight.size()) {
      resend.push_back(&in_flight[index]);
    }
  }
  next_heartbeat = in_flight.empty() ? kNever : next_heartbeat;
}

}  // namespace daxwire_agent_detail
