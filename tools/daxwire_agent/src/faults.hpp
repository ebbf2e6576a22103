// Fault injection on one direction of the agent's link: datagrams dropped,
// duplicated, reordered, delayed, corrupted or blown up past the MTU at the
// configured rates.

#ifndef DAXWIRE_AGENT__SRC__FAULTS_HPP_
#define DAXWIRE_AGENT__SRC__FAULTS_HPP_

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "daxwire_agent/agent.h"
#include "wire.hpp"

namespace daxwire_agent_detail
{

class FaultLine
{
public:
  using Emit = std::function<void(const std::string & peer, const Bytes & bytes)>;

  void configure(const daxwire_agent_link_faults_t & faults, uint32_t seed);
  // Lets a datagram through (now, later, twice, changed or never).
  void pass(const std::string & peer, Bytes bytes, int64_t now_ms, const Emit & emit);
  // Lets through what has waited long enough.
  void release(int64_t now_ms, const Emit & emit);
  // When release next has something to do (INT64_MAX: nothing waits).
  int64_t next_release() const;

private:
  struct Held
  {
    std::string peer;
    Bytes bytes;
    int64_t release_ms;
  };

  bool draw(double rate);

  daxwire_agent_link_faults_t faults_{};
  std::mt19937 rng_{1u};
  std::vector<Held> delayed_;
  std::vector<Held> reordered_;  // at most one: waits for the next datagram
};

}  // namespace daxwire_agent_detail

#endif  // DAXWIRE_AGENT__SRC__FAULTS_HPP_
