// Feeds the agent's message handler a conversation of arbitrary datagrams
// from four peers, with clock ticks between them, and checks that every
// message the agent sends has a whole header and fits the 512-byte MTU.
//
// Input: a list of records. A record whose first byte has bit 7 set is a
// tick: the clock moves by (second byte) x 4 ms. Otherwise the low two bits
// of the first byte choose the peer, the next two bytes give the datagram's
// length (little-endian, cut to what is left) and the datagram follows.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core.hpp"

namespace
{
void check_sent(const std::string & peer, const daxwire_agent_detail::Bytes & message)
{
  if (peer.empty() || message.size() < 4u || message.size() > daxwire_agent_detail::kTransportMtu) {
    std::abort();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t * data, size_t size)
{
  daxwire_agent_detail::Core core(check_sent);
  const uint8_t loopback[4] = {127, 0, 0, 1};
  core.set_locator(loopback, 8888);
  static const std::string peers[4] = {"peer-a", "peer-b", "peer-c", "peer-d"};
  int64_t now = 1000;
  size_t at = 0;
  while (at < size) {
    const uint8_t op = data[at++];
    if ((op & 0x80u) != 0u) {
      if (at < size) {
        now += int64_t{data[at++]} * 4;
      }
      (void)core.tick(now);
      continue;
    }
    if (size - at < 2u) {
      break;
    }
    size_t length = static_cast<size_t>(data[at] | (data[at + 1] << 8));
    at += 2;
    if (length > size - at) {
      length = size - at;
    }
    core.handle_datagram(peers[op & 3u], data + at, length, now);
    at += length;
  }
  (void)core.tick(now + 1000);
  return 0;
}
