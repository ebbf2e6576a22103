#ifndef NEX_ACTION__TEST__TEST_SUPPORT_HPP_
#define NEX_ACTION__TEST__TEST_SUPPORT_HPP_

// Helpers of the action unit tests: a clock the test sets, and a check of
// the default QoS of an action's entities.

#include <gtest/gtest.h>

#include <cstdint>

#include "nex/time.h"
#include "nex/types.h"
#include "tela/qos_profile.h"

namespace nex_action_test
{

constexpr int64_t kSecond = 1000LL * 1000 * 1000;

// A client-library clock whose now the test sets, and which can be made to
// fail its reads.
class FakeClock
{
public:
  FakeClock()
  {
    clock_.type = NEX_CLOCK_TYPE_STEADY_TIME;
    clock_.jump_callbacks = nullptr;
    clock_.num_jump_callbacks = 0u;
    clock_.get_now = &FakeClock::read;
    clock_.data = this;
    clock_.allocator = corva_get_default_allocator();
  }
  FakeClock(const FakeClock &) = delete;
  FakeClock & operator=(const FakeClock &) = delete;

  nex_clock_t * get() { return &clock_; }

  int64_t now = 0;
  bool fail = false;

private:
  static nex_ret_t read(void * data, corva_time_point_value_t * now)
  {
    const auto * self = static_cast<const FakeClock *>(data);
    if (self->fail) {
      return NEX_RET_ERROR;
    }
    *now = self->now;
    return NEX_RET_OK;
  }

  nex_clock_t clock_{};
};

// The default QoS of an action's entities: keep last `depth`, reliable,
// `durability`, and every other field 0.
inline ::testing::AssertionResult qos_is(
  const tela_qos_profile_t & qos, size_t depth, tela_qos_durability_policy_t durability)
{
  const tela_time_t zero{};
  const auto is_zero = [&zero](const tela_time_t & t) {
    return t.sec == zero.sec && t.nsec == zero.nsec;
  };
  if (qos.history != TELA_QOS_POLICY_HISTORY_KEEP_LAST || qos.depth != depth ||
      qos.reliability != TELA_QOS_POLICY_RELIABILITY_RELIABLE || qos.durability != durability ||
      !is_zero(qos.deadline) || !is_zero(qos.lifespan) || qos.liveliness != 0 ||
      !is_zero(qos.liveliness_lease_duration) || qos.avoid_zal_namespace_conventions)
  {
    return ::testing::AssertionFailure()
           << "history " << qos.history << ", depth " << qos.depth << ", reliability "
           << qos.reliability << ", durability " << qos.durability;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace nex_action_test

#endif  // NEX_ACTION__TEST__TEST_SUPPORT_HPP_
