// Proof that a parameter server, once created, answers requests and changes
// parameters without a heap call, in normal and in low-memory mode: the calls
// made on the test's own thread are counted while a second node sends 100
// requests to each of the five services, the application sets parameters,
// and the events they publish are taken, all through the real middleware and
// the in-process agent (whose thread is not counted).

#include <gtest/gtest.h>

#include <cstdlib>

#include "nexa_parameter/parameters.h"
#include "nexa_parameter/server.h"
#include "zal_testing/counting_heap.hpp"
#include "zal_testing/nex_agent_fixture.hpp"
#include "zal_testing/parameter_client.hpp"

namespace
{

using zal_testing::ParameterClient;

bool accept_all(const nex_interfaces__msg__Parameter *, const nex_interfaces__msg__Parameter *, void *)
{
  return true;
}

class ParameterNoHeapTest : public zal_testing::NexAgentTest, public ::testing::WithParamInterface<bool>
{
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(start("driver"));
    const nex_node_options_t node_options = nex_node_get_default_options();
    ASSERT_EQ(NEX_RET_OK, nex_node_init(&server_node_, "node", "/ns", &context_, &node_options));
    nexa_parameter_options_t options = DEFAULT_PARAMETER_SERVER_OPTIONS;
    options.low_memory_mode = GetParam();
    options.allow_undeclared = true;
    ASSERT_EQ(NEX_RET_OK, nexa_parameter_server_init_with_option(&server_, &server_node_, &options));
    ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, "enabled", NEXA_PARAMETER_BOOL));
    ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, "count", NEXA_PARAMETER_INT));
    ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&server_, "gain", NEXA_PARAMETER_DOUBLE));
    ASSERT_EQ(NEX_RET_OK, nexa_executor_init(&executor_, &context_, 11u, &allocator_));
    ASSERT_EQ(NEX_RET_OK, nexa_executor_add_parameter_server(&executor_, &server_, accept_all));
    ASSERT_NO_FATAL_FAILURE(client_.init(&node_, "/ns/node"));
    ASSERT_EQ(NEX_RET_OK, client_.add_to(&executor_));
    ASSERT_EQ(NEX_RET_OK, nexa_executor_prepare(&executor_));
  }

  void TearDown() override
  {
    EXPECT_EQ(NEX_RET_OK, nexa_executor_fini(&executor_));
    client_.fini(&node_);
    EXPECT_EQ(NEX_RET_OK, nexa_parameter_server_fini(&server_, &server_node_));
    EXPECT_EQ(NEX_RET_OK, nex_node_fini(&server_node_));
    stop();
  }

  corva_allocator_t allocator_ = corva_get_default_allocator();
  nex_node_t server_node_ = nex_get_zero_initialized_node();
  nexa_parameter_server_t server_{};
  nexa_executor_t executor_ = nexa_executor_get_zero_initialized_executor();
  ParameterClient client_;
};

INSTANTIATE_TEST_SUITE_P(Modes, ParameterNoHeapTest, ::testing::Bool(),
  [](const ::testing::TestParamInfo<bool> & info) {return info.param ? "LowMemory" : "Normal";});

TEST_P(ParameterNoHeapTest, CountingSeesAnAllocation)
{
  EXPECT_EQ(2, zal_testing::heap_calls_during([] {
      void * volatile block = std::malloc(16u);
      std::free(block);
    }));
}

TEST_P(ParameterNoHeapTest, HundredRequestsPerServiceAndSettingParametersMakeNoHeapCall)
{
  constexpr int kRounds = 100;
  nexa_parameter_server_t & r = client_.records;
  ASSERT_TRUE(client_.names(r.get_request.names, {"gain"}));
  ASSERT_TRUE(client_.names(r.get_types_request.names, {"count"}));
  ASSERT_TRUE(client_.names(r.describe_request.names, {"enabled"}));
  nex_interfaces__msg__ParameterValue gain{};
  gain.type = NEXA_PARAMETER_DOUBLE;
  ASSERT_TRUE(client_.set_parameter(0u, "gain", gain));

  int failed_calls = 0;
  nex_ret_t worst = NEX_RET_OK;
  const long calls = zal_testing::heap_calls_during([&] {
      for (int i = 0; i < kRounds; ++i) {
        for (int s = 0; s < ParameterClient::kServiceCount; ++s) {
          r.set_request.parameters.data[0].value.double_value = i;
          failed_calls += client_.call(static_cast<ParameterClient::Service>(s), &executor_) ? 0 : 1;
        }
        nex_ret_t ret = nexa_parameter_set_int(&server_, "count", i);
        ret |= nexa_parameter_set_bool(&server_, "enabled", i % 2 == 0);
        if (ret != NEX_RET_OK) {
          worst = ret;
        }
      }
      // An addition and a deletion through the set service, and locally.
      client_.records.set_request.parameters.data[0].value.type = NEXA_PARAMETER_NOT_SET;
      failed_calls += client_.call(ParameterClient::kSet, &executor_) ? 0 : 1;
      client_.records.set_request.parameters.data[0].value.type = NEXA_PARAMETER_DOUBLE;
      failed_calls += client_.call(ParameterClient::kSet, &executor_) ? 0 : 1;
      worst |= nexa_delete_parameter(&server_, "enabled");
      worst |= nexa_add_parameter(&server_, "fresh", NEXA_PARAMETER_BOOL);
      // Every change publishes one event: 300 sets, an addition and a
      // deletion each way.
      failed_calls += client_.wait_for_events(&executor_, 3 * kRounds + 4) ? 0 : 1;
    });
  EXPECT_EQ(0, failed_calls);
  EXPECT_EQ(NEX_RET_OK, worst);
  for (int s = 0; s < ParameterClient::kServiceCount; ++s) {
    EXPECT_GE(client_.answers[s], kRounds) << s;
  }
  EXPECT_TRUE(r.set_response.results.data[0].successful);
  EXPECT_STREQ("New parameter added", r.set_response.results.data[0].reason.data);
  ASSERT_EQ(1u, r.get_response.values.size);
  // The last get came before the last round's set.
  EXPECT_EQ(kRounds - 2, r.get_response.values.data[0].double_value);
  EXPECT_EQ(0, calls);
}

}  // namespace
