// A wait set with a subscription, a timer and a guard condition over the real
// middleware, through an in-process test agent on an ephemeral port: each
// wait leaves exactly the ready entities in their slots.

#include <gtest/gtest.h>

#include "nex/context.h"
#include "nex/event.h"
#include "nex/guard_condition.h"
#include "nex/init_options.h"
#include "nex/node.h"
#include "nex/publisher.h"
#include "nex/subscription.h"
#include "nex/time.h"
#include "nex/timer.h"
#include "nex/wait_set.h"
#include "std_msgs/msg/float64.h"
#include "std_msgs/msg/float64__type_support_daxwire.h"
#include "tela/tela.h"
#include "zal_testing/nex_agent_fixture.hpp"

namespace
{

constexpr int64_t kMillisecond = 1000000;
constexpr int64_t kSecond = 1000000000;

const zalidl_message_type_support_t * float64_type()
{
  return zalidl_typesupport_daxwire_c__get_message_type_support_handle__std_msgs__msg__Float64();
}

int timer_calls = 0;

void count_call(nex_timer_t *, int64_t)
{
  ++timer_calls;
}

class WaitSetEndToEndTest : public zal_testing::NexAgentTest
{
protected:
  void SetUp() override
  {
    timer_calls = 0;
    ASSERT_NO_FATAL_FAILURE(start("waiter"));

    const corva_allocator_t allocator = corva_get_default_allocator();
    const nex_subscription_options_t subscription_options = nex_subscription_get_default_options();
    const nex_publisher_options_t publisher_options = nex_publisher_get_default_options();
    ASSERT_EQ(NEX_RET_OK, nex_subscription_init(
      &subscription_, &node_, float64_type(), "level", &subscription_options));
    ASSERT_EQ(NEX_RET_OK,
      nex_publisher_init(&publisher_, &node_, float64_type(), "level", &publisher_options));
    ASSERT_EQ(NEX_RET_OK, nex_guard_condition_init(
      &guard_condition_, &context_, nex_guard_condition_get_default_options()));
    corva_allocator_t clock_allocator = allocator;
    ASSERT_EQ(NEX_RET_OK, nex_steady_clock_init(&clock_, &clock_allocator));
    // Not due during the first passes.
    ASSERT_EQ(NEX_RET_OK,
      nex_timer_init(&timer_, &clock_, &context_, 10 * kSecond, &count_call, allocator));
    ASSERT_EQ(NEX_RET_OK,
      nex_wait_set_init(&wait_set_, 1u, 1u, 1u, 0u, 0u, 0u, &context_, allocator));
  }

  void TearDown() override
  {
    EXPECT_EQ(NEX_RET_OK, nex_wait_set_fini(&wait_set_));
    EXPECT_EQ(NEX_RET_OK, nex_timer_fini(&timer_));
    EXPECT_EQ(NEX_RET_OK, nex_steady_clock_fini(&clock_));
    EXPECT_EQ(NEX_RET_OK, nex_guard_condition_fini(&guard_condition_));
    if (publisher_.impl != nullptr) {
      EXPECT_EQ(NEX_RET_OK, nex_publisher_fini(&publisher_, &node_));
    }
    if (subscription_.impl != nullptr) {
      EXPECT_EQ(NEX_RET_OK, nex_subscription_fini(&subscription_, &node_));
    }
    stop();
  }

  // What every pass of an executor does before it waits.
  void refill()
  {
    ASSERT_EQ(NEX_RET_OK, nex_wait_set_clear(&wait_set_));
    ASSERT_EQ(NEX_RET_OK, nex_wait_set_add_subscription(&wait_set_, &subscription_, nullptr));
    ASSERT_EQ(NEX_RET_OK, nex_wait_set_add_guard_condition(&wait_set_, &guard_condition_, nullptr));
    ASSERT_EQ(NEX_RET_OK, nex_wait_set_add_timer(&wait_set_, &timer_, nullptr));
  }

  nex_subscription_t subscription_ = nex_get_zero_initialized_subscription();
  nex_publisher_t publisher_ = nex_get_zero_initialized_publisher();
  nex_guard_condition_t guard_condition_ = nex_get_zero_initialized_guard_condition();
  nex_clock_t clock_{};
  nex_timer_t timer_ = nex_get_zero_initialized_timer();
  nex_wait_set_t wait_set_ = nex_get_zero_initialized_wait_set();
};

TEST_F(WaitSetEndToEndTest, EachWaitLeavesTheReadyEntitiesInTheirSlots)
{
  // Nothing happens: the wait runs out.
  refill();
  EXPECT_EQ(NEX_RET_TIMEOUT, nex_wait(&wait_set_, 50 * kMillisecond));
  EXPECT_EQ(nullptr, wait_set_.subscriptions[0]);
  EXPECT_EQ(nullptr, wait_set_.guard_conditions[0]);
  EXPECT_EQ(nullptr, wait_set_.timers[0]);

  // The guard condition, and only it.
  ASSERT_EQ(NEX_RET_OK, nex_trigger_guard_condition(&guard_condition_));
  refill();
  EXPECT_EQ(NEX_RET_OK, nex_wait(&wait_set_, 50 * kMillisecond));
  EXPECT_EQ(nullptr, wait_set_.subscriptions[0]);
  EXPECT_EQ(&guard_condition_, wait_set_.guard_conditions[0]);
  EXPECT_EQ(nullptr, wait_set_.timers[0]);

  // A sample through the agent, and only it: the guard condition was
  // reported once.
  std_msgs__msg__Float64 sent;
  sent.data = 41.5;
  ASSERT_EQ(NEX_RET_OK, nex_publish(&publisher_, &sent, nullptr));
  refill();
  EXPECT_EQ(NEX_RET_OK, nex_wait(&wait_set_, kSecond));
  EXPECT_EQ(&subscription_, wait_set_.subscriptions[0]);
  EXPECT_EQ(nullptr, wait_set_.guard_conditions[0]);
  EXPECT_EQ(nullptr, wait_set_.timers[0]);
  std_msgs__msg__Float64 received;
  received.data = 0.0;
  ASSERT_EQ(NEX_RET_OK, nex_take(&subscription_, &received, nullptr, nullptr));
  EXPECT_EQ(41.5, received.data);

  // The timer: armed anew for 20 ms, it cuts the waits short until it is due,
  // however long the caller would wait; the reset wakes the first wait too.
  int64_t start = 0;
  ASSERT_EQ(NEX_RET_OK, nex_clock_get_now(&clock_, &start));
  int64_t old_period = 0;
  ASSERT_EQ(NEX_RET_OK, nex_timer_exchange_period(&timer_, 20 * kMillisecond, &old_period));
  ASSERT_EQ(NEX_RET_OK, nex_timer_reset(&timer_));
  // The middleware waits in whole milliseconds, so the last fraction of one
  // may take a few polls.
  int64_t now = start;
  do {
    refill();
    ASSERT_EQ(NEX_RET_OK, nex_wait(&wait_set_, 10 * kSecond));
    EXPECT_EQ(nullptr, wait_set_.subscriptions[0]);
    EXPECT_EQ(nullptr, wait_set_.guard_conditions[0]);
    ASSERT_EQ(NEX_RET_OK, nex_clock_get_now(&clock_, &now));
  } while (wait_set_.timers[0] == nullptr && now - start < 5 * kSecond);
  ASSERT_EQ(&timer_, wait_set_.timers[0]);
  EXPECT_GE(now - start, 20 * kMillisecond) << "not before it was due";
  EXPECT_EQ(NEX_RET_OK, nex_timer_call(&timer_));
  EXPECT_EQ(1, timer_calls);
}

TEST_F(WaitSetEndToEndTest, QoSEventsAreHeldButNeverReady)
{
  // The middleware fills events for their entities but reports no status
  // changes: taking and setting a callback answer that they are not offered,
  // and a wait never leaves an event in its slot, even when something else
  // ends it.
  nex_event_t event = nex_get_zero_initialized_event();
  ASSERT_EQ(NEX_RET_OK,
    nex_subscription_event_init(&event, &subscription_, NEX_SUBSCRIPTION_REQUESTED_DEADLINE_MISSED));
  EXPECT_TRUE(nex_event_is_valid(&event));
  int info = 0;
  EXPECT_EQ(NEX_RET_UNSUPPORTED, nex_take_event(&event, &info));
  EXPECT_EQ(NEX_RET_UNSUPPORTED, nex_event_set_callback(&event, nullptr, nullptr));

  nex_wait_set_t wait_set = nex_get_zero_initialized_wait_set();
  ASSERT_EQ(NEX_RET_OK, nex_wait_set_init(
    &wait_set, 0u, 1u, 0u, 0u, 0u, 1u, &context_, corva_get_default_allocator()));
  ASSERT_EQ(NEX_RET_OK, nex_wait_set_add_event(&wait_set, &event, nullptr));
  ASSERT_EQ(NEX_RET_OK, nex_wait_set_add_guard_condition(&wait_set, &guard_condition_, nullptr));
  ASSERT_EQ(NEX_RET_OK, nex_trigger_guard_condition(&guard_condition_));
  EXPECT_EQ(NEX_RET_OK, nex_wait(&wait_set, kSecond));
  EXPECT_EQ(&guard_condition_, wait_set.guard_conditions[0]);
  EXPECT_EQ(nullptr, wait_set.events[0]);
  EXPECT_EQ(NEX_RET_OK, nex_wait_set_fini(&wait_set));
  EXPECT_EQ(NEX_RET_OK, nex_event_fini(&event));
}

}  // namespace
