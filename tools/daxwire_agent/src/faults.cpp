// Fault injection.

#include "faults.hpp"

#include <algorithm>
#include <limits>

namespace daxwire_agent_detail
{

namespace
{
// A reordered datagram that no later one overtakes goes out after this.
constexpr int64_t kReorderHoldMs = 30;
constexpr size_t kOversizeMinimum = kTransportMtu + 88u;
}  // namespace

void FaultLine::configure(const daxwire_agent_link_faults_t & faults, uint32_t seed)
{
  faults_ = faults;
  rng_.seed(seed);
}

// A rate at or beyond either end is decided without using the generator, so a fault that is
// switched off does not shift the random sequence of the others for a given seed.
bool FaultLine::draw(double rate)
{
  if (rate <= 0.0) {
    return false;
  }
  if (rate >= 1.0) {
    return true;
  }
  return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < rate;
}

void FaultLine::pass(const std::string & peer, Bytes bytes, int64_t now_ms, const Emit & emit)
{
  if (draw(faults_.drop)) {
    return;
  }
  if (!bytes.empty() && draw(faults_.corrupt)) {
    const size_t at = std::uniform_int_distribution<size_t>(0, bytes.size() - 1u)(rng_);
    if (draw(0.5)) {
      bytes[at] = static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 255)(rng_));
    } else {
      // The position is at most size - 1, so at least one byte is cut and the datagram may end up
      // empty.
      bytes.resize(at);
    }
  }
  if (draw(faults_.oversize)) {
    const size_t size = kOversizeMinimum + std::uniform_int_distribution<size_t>(0, 400)(rng_);
    while (bytes.size() < size) {
      bytes.push_back(static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 255)(rng_)));
    }
  }
  const int copies = draw(faults_.duplicate) ? 2 : 1;
  // Returns before the reorder step, so a delayed datagram does not count as overtaking the held
  // one.
  if (draw(faults_.delay)) {
    for (int i = 0; i < copies; ++i) {
      delayed_.push_back(Held{peer, bytes, now_ms + faults_.delay_ms});
    }
    return;
  }
  // While one datagram is held, no draw is made and the next one goes on to overtake it. A held
  // datagram goes out once, even when a duplicate was drawn.
  if (reordered_.empty() && draw(faults_.reorder)) {
    reordered_.push_back(Held{peer, bytes, now_ms + kReorderHoldMs});
    return;
  }
  for (int i = 0; i < copies; ++i) {
    emit(peer, bytes);
  }
  // The held datagram comes after the one that overtook it.
  if (!reordered_.empty()) {
    Held held = std::move(reordered_.back());
    reordered_.clear();
    emit(held.peer, held.bytes);
  }
}

void FaultLine::release(int64_t now_ms, const Emit & emit)
{
  if (!reordered_.empty() && reordered_.back().release_ms <= now_ms) {
    Held held = std::move(reordered_.back());
    reordered_.clear();
    emit(held.peer, held.bytes);
  }
  std::vector<Held> due;
  for (size_t i = 0; i < delayed_.size();) {
    if (delayed_[i].release_ms <= now_ms) {
      due.push_back(std::move(delayed_[i]));
      // The index stays, as the next element moves into this place.
      delayed_.erase(delayed_.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  // Sent after the scan, so an emit that calls pass and adds to delayed_ cannot disturb the loop
  // above.
  for (const Held & held : due) {
    emit(held.peer, held.bytes);
  }
}

int64_t FaultLine::next_release() const
{
  int64_t next = std::numeric_limits<int64_t>::max();
  for (const Held & held : delayed_) {
    next = std::min(next, held.release_ms);
  }
  for (const Held & held : reordered_) {
    next = std::min(next, held.release_ms);
  }
  return next;
}

}  // namespace daxwire_agent_detail
