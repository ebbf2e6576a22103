// Proof that a lifecycle node, once made, answers get_state and
// get_available_states without a heap call: a second node sends 100 requests
// to each while the heap calls of the node's executor passes are counted,
// through the real middleware and the in-process agent (whose thread is not
// counted). The driver's own calls, outside the passes, are not counted.

#include <gtest/gtest.h>

#include <cstdlib>

#include "nexa/executor.h"
#include "nexa_lifecycle/lifecycle_node.h"
#include "zal_testing/counting_heap.hpp"
#include "zal_testing/lifecycle_driver.hpp"
#include "zal_testing/nex_agent_fixture.hpp"

namespace
{

class LifecycleNoHeapTest : public zal_testing::NexAgentTest
{
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(start("cam"));
    const nex_node_options_t options = nex_node_get_default_options();
    ASSERT_EQ(NEX_RET_OK, nex_node_init(&driver_node_, "driver", "", &context_, &options));
    ASSERT_EQ(NEX_RET_OK, nexa_make_node_a_lifecycle_node(
        &lifecycle_, &node_, &machine_, &allocator_, true));
    ASSERT_EQ(NEX_RET_OK, nexa_executor_init(&executor_, &context_, 3u, &allocator_));
    ASSERT_EQ(NEX_RET_OK, nexa_lifecycle_init_change_state_server(&service_context_, &executor_));
    ASSERT_EQ(NEX_RET_OK, nexa_lifecycle_init_get_state_server(&service_context_, &executor_));
    ASSERT_EQ(NEX_RET_OK,
      nexa_lifecycle_init_get_available_states_server(&service_context_, &executor_));
    ASSERT_EQ(NEX_RET_OK, nexa_executor_prepare(&executor_));
    ASSERT_TRUE(driver_.start(&driver_node_, &context_, "/cam"));
    driver_.set_pump([this] {
        heap_calls_ += zal_testing::heap_calls_during([this] {
            pump_ret_ |= nexa_executor_spin_some(&executor_, 0);
          });
      });
  }

  void TearDown() override
  {
    EXPECT_EQ(NEX_RET_OK, nexa_executor_fini(&executor_));
    driver_.stop();
    EXPECT_EQ(NEX_RET_OK, nexa_lifecycle_node_fini(&lifecycle_, &node_));
    EXPECT_EQ(NEX_RET_OK, nex_node_fini(&driver_node_));
    stop();
  }

  corva_allocator_t allocator_ = corva_get_default_allocator();
  nex_lifecycle_state_machine_t machine_ = nex_lifecycle_get_zero_initialized_state_machine();
  nexa_lifecycle_node_t lifecycle_{};
  nexa_lifecycle_service_context_t service_context_{&lifecycle_};
  nexa_executor_t executor_ = nexa_executor_get_zero_initialized_executor();
  nex_node_t driver_node_ = nex_get_zero_initialized_node();
  zal_testing::LifecycleDriver driver_;
  long heap_calls_ = 0;
  nex_ret_t pump_ret_ = NEX_RET_OK;
};

TEST_F(LifecycleNoHeapTest, CountingSeesAnAllocation)
{
  EXPECT_EQ(2, zal_testing::heap_calls_during([] {
      void * volatile block = std::malloc(16u);
      std::free(block);
    }));
}

TEST_F(LifecycleNoHeapTest, HundredStateQueriesEachAreAnsweredWithoutAHeapCall)
{
  // Into "errorprocessing", the longest label, through the service; the
  // changes publish events, which the state machine fills by allocation.
  for (uint8_t id : {1u, 3u, 7u}) {
    ASSERT_EQ(std::optional<bool>(true), driver_.change_state(id));
  }
  ASSERT_EQ(NEX_RET_OK, nexa_lifecycle_change_state(&lifecycle_, 52u, true));
  heap_calls_ = 0;
  int unanswered = 0;
  for (int i = 0; i < 100; ++i) {
    const auto state = driver_.get_state();
    unanswered += state.has_value() && state->id == 15u ? 0 : 1;
    const auto states = driver_.get_available_states();
    unanswered += states.has_value() && states->size() == 11u ? 0 : 1;
  }
  EXPECT_EQ(0, unanswered);
  EXPECT_EQ(NEX_RET_OK, pump_ret_);
  EXPECT_EQ(0, heap_calls_);
}

}  // namespace
