// The parameter server and the lifecycle node hand the middleware dispatching
// type-support handles; the middleware must find the XRCE CDR type support
// behind them and create its entities with the type's own names.

#include <gtest/gtest.h>

#include <string>

#include "agent_context.hpp"
#include "lifecycle_msgs/srv/change_state__type_support.h"
#include "nex_interfaces/msg/parameter_event__type_support.h"

namespace
{

class DispatchHandlesTest : public tela_daxwire_testing::AgentContextTest
{
protected:
  // The agent prints the names of what it creates only when verbose.
  DispatchHandlesTest() {verbose_agent = true;}

  void SetUp() override
  {
    AgentContextTest::SetUp();
    ASSERT_EQ(TELA_RET_OK, init());
    node = tela_create_node(&context, "managed", "/");
    ASSERT_NE(nullptr, node);
    qos.history = TELA_QOS_POLICY_HISTORY_KEEP_LAST;
    qos.depth = 10u;
    qos.reliability = TELA_QOS_POLICY_RELIABILITY_RELIABLE;
    qos.durability = TELA_QOS_POLICY_DURABILITY_VOLATILE;
  }

  tela_node_t * node = nullptr;
  tela_qos_profile_t qos{};
};

TEST_F(DispatchHandlesTest, PublisherAndServiceAreCreatedThroughDispatchingHandles)
{
  const tela_publisher_options_t options = tela_get_default_publisher_options();
  testing::internal::CaptureStderr();
  tela_publisher_t * publisher = tela_create_publisher(node,
    zalidl_typesupport_c__get_message_type_support_handle__nex_interfaces__msg__ParameterEvent(),
    "/parameter_events", &qos, &options);
  tela_service_t * service = tela_create_service(node,
    zalidl_typesupport_c__get_service_type_support_handle__lifecycle_msgs__srv__ChangeState(),
    "/managed/change_state", &qos);
  const std::string lines = testing::internal::GetCapturedStderr();
  ASSERT_NE(nullptr, publisher);
  ASSERT_NE(nullptr, service);
  EXPECT_NE(std::string::npos, lines.find(
    "topic \"zt/parameter_events\" type \"nex_interfaces::msg::dds_::ParameterEvent_\"")) << lines;
  EXPECT_NE(std::string::npos, lines.find("service \"/managed/change_state\"")) << lines;
  EXPECT_EQ(TELA_RET_OK, tela_destroy_publisher(node, publisher));
  EXPECT_EQ(TELA_RET_OK, tela_destroy_service(node, service));
  EXPECT_EQ(TELA_RET_OK, tela_destroy_node(node));
}

}  // namespace
