#ifndef ZAL_TESTING__SCRIPTED_LINK_HPP_
#define ZAL_TESTING__SCRIPTED_LINK_HPP_

// A fake XRCE transport for tests: a dax_link_t that records every message
// sent through it and answers receives from a script, on a fake clock.
//
// The clock: FakeClock holds the time that the XRCE client's dax_millis and
// dax_nanos report once a test binary defines them over it, with
// ZAL_TESTING_DEFINE_FAKE_DAX_CLOCKS() in exactly one of its sources (the
// definitions then take the place of the library's real-time clock at link
// time). While no FakeClockScope is alive they read the real-time clock, so
// other tests of the same binary keep real time. Only the link moves the fake
// clock: a receive that finds nothing to
// deliver advances it by the receive's time-out, at least 1 ms, so that loops
// that poll with 0 ms still see time pass; a delivery scripted with a delay
// advances it by that delay.
//
// The script: each receive takes the first step. deliver() queues a message
// (optionally after a delay; a delay longer than the receive's time-out makes
// that receive time out and shortens the delay by the time-out), silence()
// queues one receive that times out. An empty script is silence. on_send runs
// after every send and may queue answers, so an agent can be scripted as "for
// each request, this answer".

#include <time.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "daxwire_client/link.h"

namespace zal_testing
{

struct FakeClock
{
  // An arbitrary wall-clock time: 2023-11-14 22:13:20 UTC.
  static constexpr int64_t kStartNanos = 1700000000LL * 1000000000LL;

  static int64_t & nanos_ref()
  {
    static int64_t nanos = kStartNanos;
    return nanos;
  }
  static int64_t nanos() {return nanos_ref();}
  static int64_t millis() {return nanos_ref() / 1000000;}
  static void advance_ms(int64_t ms) {nanos_ref() += ms * 1000000;}
  static void set_nanos(int64_t nanos) {nanos_ref() = nanos;}
  static void reset() {nanos_ref() = kStartNanos;}

  static bool & active_ref()
  {
    static bool active = false;
    return active;
  }

  // What the XRCE client's clocks report: the fake time while a scope is
  // alive, the real-time clock otherwise.
  static int64_t client_nanos()
  {
    if (active_ref()) {
      return nanos();
    }
    timespec now{};
    (void)clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + static_cast<int64_t>(now.tv_nsec);
  }
};

// Makes the XRCE client's clocks read FakeClock, from its start time, for the
// scope's life.
class FakeClockScope
{
public:
  FakeClockScope()
  {
    FakeClock::reset();
    FakeClock::active_ref() = true;
  }
  ~FakeClockScope() {FakeClock::active_ref() = false;}
  FakeClockScope(const FakeClockScope &) = delete;
  FakeClockScope & operator=(const FakeClockScope &) = delete;
};

class ScriptedLink
{
public:
  using Bytes = std::vector<uint8_t>;

  struct Sent
  {
    Bytes bytes;
    int64_t at_ms;  // fake clock when it was sent
  };

  struct Receive
  {
    int32_t timeout;
    bool delivered;
    int64_t at_ms;  // fake clock when the receive began
  };

  explicit ScriptedLink(uint16_t mtu = DAX_TRANSPORT_MTU)
  {
    link_.instance = this;
    link_.send_msg = &ScriptedLink::send_msg;
    link_.recv_msg = &ScriptedLink::recv_msg;
    link_.comm_error = &ScriptedLink::comm_error;
    link_.mtu = mtu;
  }
  ScriptedLink(const ScriptedLink &) = delete;
  ScriptedLink & operator=(const ScriptedLink &) = delete;

  dax_link_t * link() {return &link_;}

  void deliver(Bytes message, int64_t after_ms = 0)
  {
    script_.push_back(Step{true, std::move(message), after_ms});
  }
  void silence() {script_.push_back(Step{false, Bytes{}, 0});}
  size_t pending() const {return script_.size();}

  // Answer of every send; false makes sends fail (nothing is recorded then).
  bool send_result = true;
  std::function<void(const Bytes & message, ScriptedLink & link)> on_send;

  std::vector<Sent> sent;
  std::vector<Receive> receives;

  // The messages sent, bytes only.
  std::vector<Bytes> sent_bytes() const
  {
    std::vector<Bytes> out;
    for (const Sent & s : sent) {
      out.push_back(s.bytes);
    }
    return out;
  }

private:
  struct Step
  {
    bool message;
    Bytes bytes;
    int64_t delay_ms;
  };

  static ScriptedLink & self(void * instance) {return *static_cast<ScriptedLink *>(instance);}

  static bool send_msg(void * instance, const uint8_t * buffer, size_t length)
  {
    ScriptedLink & link = self(instance);
    if (!link.send_result) {
      return false;
    }
    link.sent.push_back(Sent{Bytes(buffer, buffer + length), FakeClock::millis()});
    if (link.on_send) {
      link.on_send(link.sent.back().bytes, link);
    }
    return true;
  }

  static bool recv_msg(void * instance, uint8_t ** buffer, size_t * length, int32_t timeout)
  {
    ScriptedLink & link = self(instance);
    const int64_t wait = timeout > 0 ? timeout : 1;
    link.receives.push_back(Receive{timeout, false, FakeClock::millis()});
    if (link.script_.empty() || !link.script_.front().message) {
      if (!link.script_.empty()) {
        link.script_.pop_front();
      }
      FakeClock::advance_ms(wait);
      return false;
    }
    Step & step = link.script_.front();
    if (step.delay_ms > wait) {
      step.delay_ms -= wait;
      FakeClock::advance_ms(wait);
      return false;
    }
    FakeClock::advance_ms(step.delay_ms);
    link.current_ = std::move(step.bytes);
    link.script_.pop_front();
    link.receives.back().delivered = true;
    *buffer = link.current_.data();
    *length = link.current_.size();
    return true;
  }

  static uint8_t comm_error() {return 0u;}

  dax_link_t link_{};
  std::deque<Step> script_;
  Bytes current_;  // the message last delivered, valid until the next receive
};

}  // namespace zal_testing

// Defines the XRCE client's clocks over FakeClock. Expand it once per test
// binary, at namespace scope.
#define ZAL_TESTING_DEFINE_FAKE_DAX_CLOCKS() \
  extern "C" int64_t dax_nanos(void) {return ::zal_testing::FakeClock::client_nanos();} \
  extern "C" int64_t dax_millis(void) {return ::zal_testing::FakeClock::client_nanos() / 1000000;}

#endif  // ZAL_TESTING__SCRIPTED_LINK_HPP_
