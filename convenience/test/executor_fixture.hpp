#ifndef NEXA__TEST__EXECUTOR_FIXTURE_HPP_
#define NEXA__TEST__EXECUTOR_FIXTURE_HPP_

// A context and node over the stand-in middleware (whose messages are
// int32_t values), an executor on them, and entities made and finished for
// each test. Callbacks of every kind write what they saw into `log()`.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "fake_context.hpp"
#include "fake_platform.hpp"
#include "fake_tela.hpp"
#include "nex/client.h"
#include "nex/guard_condition.h"
#include "nex/service.h"
#include "nex/subscription.h"
#include "nex/time.h"
#include "nex/timer.h"
#include "nexa/executor.h"

namespace nexa_test
{

// Inline with a local static, so all files that include this header share one list; SetUp empties
// it between tests.
inline std::vector<std::string> & log()
{
  static std::vector<std::string> entries;
  return entries;
}

// The pointer must lead to an int32_t, since nothing here checks the type: a message of 7 gives
// "7".
inline std::string text(const void * message)
{
  return message == nullptr ? "null" : std::to_string(*static_cast<const int32_t *>(message));
}

class ExecutorTest : public nex_test::FakeMiddlewareTest
{
protected:
  void SetUp() override
  {
    FakeMiddlewareTest::SetUp();
    nexa_fake_platform::reset();
    log().clear();
    // The executor keeps the address of this member, not a copy, so it is filled before
    // init_executor can run.
    allocator_ = allocator();
    ASSERT_NO_FATAL_FAILURE(start_node());
    ASSERT_EQ(NEX_RET_OK, nex_steady_clock_init(&clock_, &allocator_));
  }

  void TearDown() override
  {
    // Fini also accepts an executor that was never initialized or is already finished, so tests
    // may end in either state.
    EXPECT_EQ(NEX_RET_OK, nexa_executor_fini(&executor_));
    for (nex_subscription_t & s : subscriptions_) {
      EXPECT_EQ(NEX_RET_OK, nex_subscription_fini(&s, &node_));
    }
    for (nex_service_t & s : services_) {
      EXPECT_EQ(NEX_RET_OK, nex_service_fini(&s, &node_));
    }
    for (nex_client_t & c : clients_) {
      EXPECT_EQ(NEX_RET_OK, nex_client_fini(&c, &node_));
    }
    for (nex_timer_t & t : timers_) {
      EXPECT_EQ(NEX_RET_OK, nex_timer_fini(&t));
    }
    for (nex_guard_condition_t & g : guard_conditions_) {
      EXPECT_EQ(NEX_RET_OK, nex_guard_condition_fini(&g));
    }
    EXPECT_EQ(NEX_RET_OK, nex_clock_fini(&clock_));
    nexa_fake_platform::reset();
    FakeMiddlewareTest::TearDown();
  }

  void init_executor(size_t handles)
  {
    ASSERT_EQ(NEX_RET_OK, nexa_executor_init(&executor_, &context_, handles, &allocator_));
  }

  nex_subscription_t * subscription(const char * topic = "topic")
  {
    // The record enters the deque before its init, so it is initialized at the address it keeps.
    subscriptions_.push_back(nex_get_zero_initialized_subscription());
    const nex_subscription_options_t options = nex_subscription_get_default_options();
    // EXPECT, because gtest's ASSERT macros need a function returning void; after a failed init
    // the caller still gets a pointer.
    EXPECT_EQ(NEX_RET_OK, nex_subscription_init(&subscriptions_.back(), &node_,
      nex_test::dummy_type_support<zalidl_message_type_support_t>(), topic, &options));
    return &subscriptions_.back();
  }

  nex_service_t * service(const char * name = "service")
  {
    services_.push_back(nex_get_zero_initialized_service());
    const nex_service_options_t options = nex_service_get_default_options();
    EXPECT_EQ(NEX_RET_OK, nex_service_init(&services_.back(), &node_,
      nex_test::dummy_type_support<zalidl_service_type_support_t>(), name, &options));
    return &services_.back();
  }

  // The default name equals that of service(), so a plain client() and service() share one service
  // name.
  nex_client_t * client(const char * name = "service")
  {
    clients_.push_back(nex_get_zero_initialized_client());
    const nex_client_options_t options = nex_client_get_default_options();
    EXPECT_EQ(NEX_RET_OK, nex_client_init(&clients_.back(), &node_,
      nex_test::dummy_type_support<zalidl_service_type_support_t>(), name, &options));
    return &clients_.back();
  }

  nex_timer_t * timer(int64_t period_ns, nex_timer_callback_t callback)
  {
    timers_.push_back(nex_get_zero_initialized_timer());
    EXPECT_EQ(NEX_RET_OK,
      nex_timer_init(&timers_.back(), &clock_, &context_, period_ns, callback, allocator_));
    return &timers_.back();
  }

  nex_guard_condition_t * guard_condition()
  {
    guard_conditions_.push_back(nex_get_zero_initialized_guard_condition());
    // The default options' allocator is replaced so that the guard condition uses the fixture's
    // allocator too.
    nex_guard_condition_options_t options = nex_guard_condition_get_default_options();
    options.allocator = allocator_;
    EXPECT_EQ(NEX_RET_OK,
      nex_guard_condition_init(&guard_conditions_.back(), &context_, options));
    return &guard_conditions_.back();
  }

  static void push(const nex_subscription_t * s, int32_t value)
  {
    fake_tela::push_sample(nex_subscription_get_tela_handle(s), value);
  }

  corva_allocator_t allocator_{};
  nex_clock_t clock_{};
  nexa_executor_t executor_ = nexa_executor_get_zero_initialized_executor();
  // Deques keep the records where they are as more are made.
  std::deque<nex_subscription_t> subscriptions_;
  std::deque<nex_service_t> services_;
  std::deque<nex_client_t> clients_;
  std::deque<nex_timer_t> timers_;
  std::deque<nex_guard_condition_t> guard_conditions_;
};

}  // namespace nexa_test

#endif  // NEXA__TEST__EXECUTOR_FIXTURE_HPP_
