// Samples of many kilobytes: a point cloud published reliably in fragments
// through the test agent arrives whole. Built against the library variant
// whose reliable streams and sample buffers are sized for it, with an agent
// told how many slots the client's streams keep.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "agent_context.hpp"
#include "sensor_msgs/msg/point_cloud2.h"
#include "sensor_msgs/msg/point_cloud2__type_support_daxwire.h"

namespace
{

using Clock = std::chrono::steady_clock;

constexpr uint32_t kPoints = 1000u;
constexpr uint32_t kPointStep = 16u;  // x, y, z and intensity, float32 each

tela_time_t seconds(uint64_t s)
{
  return tela_time_t{s, 0u};
}

class BulkSamplesTest : public tela_daxwire_testing::AgentContextTest
{
protected:
  daxwire_agent_options_t options() const override
  {
    daxwire_agent_options_t o = AgentContextTest::options();
    o.client_input_history = TELA_DAXCE_INPUT_HISTORY;
    o.client_output_history = TELA_DAXCE_MAX_HISTORY;
    return o;
  }

  void SetUp() override
  {
    AgentContextTest::SetUp();
    ASSERT_EQ(TELA_RET_OK, init());
    node = tela_create_node(&context, "bulk", "/");
    ASSERT_NE(nullptr, node);
    tela_qos_profile_t qos{};
    qos.history = TELA_QOS_POLICY_HISTORY_KEEP_LAST;
    qos.depth = 1u;
    qos.reliability = TELA_QOS_POLICY_RELIABILITY_RELIABLE;
    qos.durability = TELA_QOS_POLICY_DURABILITY_VOLATILE;
    const tela_publisher_options_t pub_options = tela_get_default_publisher_options();
    const tela_subscription_options_t sub_options = tela_get_default_subscription_options();
    const zalidl_message_type_support_t * type =
      zalidl_typesupport_daxwire_c__get_message_type_support_handle__sensor_msgs__msg__PointCloud2();
    publisher = tela_create_publisher(node, type, "/points", &qos, &pub_options);
    ASSERT_NE(nullptr, publisher);
    subscription = tela_create_subscription(node, type, "/points", &qos, &sub_options);
    ASSERT_NE(nullptr, subscription);
  }

  // Waits until the subscription holds a sample (up to 5 s).
  bool sample_arrives()
  {
    void * entry = subscription->data;
    tela_subscriptions_t subscriptions{1u, &entry};
    const tela_time_t timeout = seconds(5u);
    return tela_wait(&subscriptions, nullptr, nullptr, nullptr, nullptr, nullptr, &timeout) ==
           TELA_RET_OK;
  }

  tela_node_t * node = nullptr;
  tela_publisher_t * publisher = nullptr;
  tela_subscription_t * subscription = nullptr;
};

// A cloud of kPoints points in one row with four float32 fields; every data
// byte differs from its neighbours so that a misplaced fragment shows.
void make_cloud(sensor_msgs__msg__PointCloud2 * cloud)
{
  ASSERT_TRUE(sensor_msgs__msg__PointCloud2__init(cloud));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&cloud->header.frame_id, "lidar"));
  cloud->header.stamp.sec = 12;
  cloud->height = 1u;
  cloud->width = kPoints;
  const char * const names[] = {"x", "y", "z", "intensity"};
  ASSERT_TRUE(sensor_msgs__msg__PointField__Sequence__init(&cloud->fields, 4u));
  for (uint32_t i = 0; i < 4u; ++i) {
    sensor_msgs__msg__PointField & field = cloud->fields.data[i];
    ASSERT_TRUE(zalidl_runtime_c__String__assign(&field.string_value, names[i]));
    field.uint32_value_1 = 4u * i;  // offset
    field.uint8_value = 7u;         // float32
    field.uint32_value_2 = 1u;      // count
  }
  cloud->point_step = kPointStep;
  cloud->row_step = kPoints * kPointStep;
  ASSERT_TRUE(zalidl_runtime_c__uint8__Sequence__init(&cloud->data, kPoints * kPointStep));
  for (size_t i = 0; i < cloud->data.size; ++i) {
    cloud->data.data[i] = static_cast<uint8_t>((i * 7u + i / 251u) & 0xFFu);
  }
  cloud->is_dense = true;
}

TEST_F(BulkSamplesTest, PointCloudOfSixteenKilobytesArrivesWholeInFragments)
{
  sensor_msgs__msg__PointCloud2 sent{};
  ASSERT_NO_FATAL_FAILURE(make_cloud(&sent));
  const auto * callbacks = zalidl_daxwire_message_callbacks_of(
    zalidl_typesupport_daxwire_c__get_message_type_support_handle__sensor_msgs__msg__PointCloud2());
  const uint32_t size = callbacks->get_serialized_size(&sent);
  ASSERT_GT(size, 16000u);
  ASSERT_LE(size, static_cast<uint32_t>(TELA_DAXCE_SAMPLE_BUFFER_SIZE));
  ASSERT_GT(size, 8u * TELA_DAXCE_MTU);  // many fragments, not one message

  // The receiving record has the room: a copy of the cloud with its bytes
  // cleared.
  sensor_msgs__msg__PointCloud2 received{};
  ASSERT_TRUE(sensor_msgs__msg__PointCloud2__init(&received));
  ASSERT_TRUE(sensor_msgs__msg__PointCloud2__copy(&sent, &received));
  std::memset(received.data.data, 0, received.data.size);
  received.width = 0u;

  // Five clouds in a row, each told apart by its first byte; the fastest
  // publish-to-take is kept for the record.
  Clock::duration took = Clock::duration::max();
  for (uint8_t round = 0; round < 5u; ++round) {
    SCOPED_TRACE("cloud " + std::to_string(round));
    sent.data.data[0] = round;
    const Clock::time_point start = Clock::now();
    ASSERT_EQ(TELA_RET_OK, tela_publish(publisher, &sent, nullptr));
    ASSERT_TRUE(sample_arrives());
    bool taken = false;
    ASSERT_EQ(TELA_RET_OK, tela_take(subscription, &received, &taken, nullptr));
    took = std::min(took, Clock::now() - start);
    ASSERT_TRUE(taken);
    EXPECT_TRUE(sensor_msgs__msg__PointCloud2__are_equal(&sent, &received));
    EXPECT_EQ(0, std::memcmp(sent.data.data, received.data.data, sent.data.size));
    std::memset(received.data.data, 0, received.data.size);
  }

  // For the record only (the machine may be loaded): the same bytes copied
  // in memory, the fastest of five.
  std::vector<uint8_t> from(size, 0x5A), to(size, 0);
  Clock::duration copy_took = Clock::duration::max();
  for (int round = 0; round < 5; ++round) {
    from[0] = static_cast<uint8_t>(round);
    const Clock::time_point copy_start = Clock::now();
    std::memcpy(to.data(), from.data(), from.size());
    copy_took = std::min(copy_took, Clock::now() - copy_start);
    EXPECT_EQ(from, to);
  }
  const auto us = [](Clock::duration d) {
      return std::chrono::duration<double, std::micro>(d).count();
    };
  RecordProperty("serialized_bytes", std::to_string(size));
  RecordProperty("publish_to_take_us", std::to_string(us(took)));
  RecordProperty("memcpy_us", std::to_string(us(copy_took)));
  std::printf("point cloud of %u bytes: publish to take %.0f us, memcpy %.2f us\n", size, us(took),
    us(copy_took));

  sensor_msgs__msg__PointCloud2__fini(&received);
  sensor_msgs__msg__PointCloud2__fini(&sent);
}

}  // namespace
