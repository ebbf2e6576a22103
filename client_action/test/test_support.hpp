#ifndef NEX_ACTION__TEST__TEST_SUPPORT_HPP_
#define NEX_ACTION__TEST__TEST_SUPPORT_HPP_

// Helpers of the action unit tests: a clock the test sets, and a check of
// the default QoS of an action's entities.

#include <gtest/gtest.h>

#include <cstdint>

#include "fake_tela.hpp"
#include "nex/time.h"
#include "nex/types.h"
#include "tela/qos_profile.h"
#include "zal_testing/counting_allocator.hpp"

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

// Fails each allocation of `init` in turn until it succeeds: every failure
// must answer NEX_RET_BAD_ALLOC and leave nothing behind (`built()` false, no
// middleware record, no block of `counting`).
template<typename Init, typename Built>
void expect_every_failed_allocation_undone(
  zal_testing::CountingAllocator & counting, Init init, Built built)
{
  const size_t baseline = fake_tela::live_records();
  const long live = counting.live;
  nex_ret_t ret = NEX_RET_ERROR;
  long failing = 0;
  for (; ret != NEX_RET_OK && failing < 200; ++failing) {
    SCOPED_TRACE(failing);
    counting.fail_after(failing);
    ret = init();
    if (ret != NEX_RET_OK) {
      EXPECT_EQ(NEX_RET_BAD_ALLOC, ret);
      EXPECT_FALSE(built());
      EXPECT_EQ(baseline, fake_tela::live_records());
      EXPECT_EQ(live, counting.live);
    }
  }
  counting.fail_at = -1;
  EXPECT_EQ(NEX_RET_OK, ret);
  EXPECT_GT(failing, 10) << "init allocates its record, its names and its entities";
}

// Fails the creation of each of the five entities in turn: init must answer
// NEX_RET_ERROR and destroy the entities it had made.
template<typename Init, typename Built>
void expect_every_failed_creation_undone(Init init, Built built)
{
  const size_t baseline = fake_tela::live_records();
  for (int failing = 0; failing < 5; ++failing) {
    SCOPED_TRACE(failing);
    fake_tela::observed().entity_creations = 0;
    fake_tela::observed().destroyed_entities = 0;
    fake_tela::control().fail_entity_creation = failing;
    EXPECT_EQ(NEX_RET_ERROR, init());
    EXPECT_FALSE(built());
    EXPECT_EQ(failing, fake_tela::observed().destroyed_entities);
    EXPECT_EQ(baseline, fake_tela::live_records());
  }
  fake_tela::control().fail_entity_creation = -1;
}

}  // namespace nex_action_test

#endif  // NEX_ACTION__TEST__TEST_SUPPORT_HPP_
