// Streams of a smaller MTU than the transport's: built against the library
// variant with TELA_DAXCE_MTU 256, so every reliable input slot is smaller
// than a datagram of the UDP transport. The agent must be told the streams'
// MTU: a message cut to the transport's would not fit a slot, and a fragment
// that never finds a slot stalls the stream for good.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent_context.hpp"
#include "test_types.hpp"

namespace
{

using daxwire_agent_testing::ScopedAgent;
using tela_daxwire_testing::HeaderMessage;

// Frame ids of one repeated letter, shown as the letter and the length.
std::vector<std::string> summary(const std::vector<std::string> & frame_ids)
{
  std::vector<std::string> out;
  for (const std::string & id : frame_ids) {
    out.push_back(id.empty() ? "" : id.substr(0u, 1u) + " x" + std::to_string(id.size()));
  }
  return out;
}

class SmallMtuTest : public tela_daxwire_testing::AgentContextTest
{
protected:
  void SetUp() override
  {
    static_assert(TELA_DAXCE_MTU == 256 && TELA_DAXCE_MTU < DAX_TRANSPORT_MTU,
      "this build's streams have a smaller MTU than the transport");
    AgentContextTest::SetUp();
    ASSERT_EQ(TELA_RET_OK, init());
    node_ = tela_create_node(&context, "small", "/");
    ASSERT_NE(nullptr, node_);
    tela_qos_profile_t qos{};
    qos.history = TELA_QOS_POLICY_HISTORY_KEEP_LAST;
    qos.depth = 10u;
    qos.reliability = TELA_QOS_POLICY_RELIABILITY_RELIABLE;
    const tela_publisher_options_t publisher_options = tela_get_default_publisher_options();
    const tela_subscription_options_t subscription_options =
      tela_get_default_subscription_options();
    subscription_ = tela_create_subscription(
      node_, tela_daxwire_testing::header_type(), "/small", &qos, &subscription_options);
    ASSERT_NE(nullptr, subscription_);
    publisher_ = tela_create_publisher(
      node_, tela_daxwire_testing::header_type(), "/small", &qos, &publisher_options);
    ASSERT_NE(nullptr, publisher_);
    char stale[8];
    (void)tela_daxce_get_take_report(stale, sizeof stale);
  }

  // Waits and takes until `count` frame ids came, a take failed in the
  // place of a lost sample ("(lost)"), or nothing came for a few seconds.
  std::vector<std::string> take_until(size_t count)
  {
    std::vector<std::string> taken;
    (void)ScopedAgent::eventually([&] {
      void * polled[1] = {subscription_->data};
      tela_subscriptions_t subscriptions{1u, polled};
      const tela_time_t timeout{0u, 10000000u};
      (void)tela_wait(&subscriptions, nullptr, nullptr, nullptr, nullptr, nullptr, &timeout);
      for (;;) {
        HeaderMessage received = HeaderMessage::receiver();
        bool was_taken = false;
        const tela_ret_t ret = tela_take(subscription_, &received.message, &was_taken, nullptr);
        if (ret == TELA_RET_ERROR) {
          char text[512];
          report_ = tela_daxce_get_take_report(text, sizeof text) ? text : "(no report)";
          taken.push_back("(lost)");
          return true;
        }
        if (!was_taken) {
          return taken.size() >= count;
        }
        taken.push_back(received.frame_id());
      }
    }, 5000);
    return taken;
  }

  tela_node_t * node_ = nullptr;
  tela_subscription_t * subscription_ = nullptr;
  tela_publisher_t * publisher_ = nullptr;
  std::string report_;
};

TEST_F(SmallMtuTest, SampleInFragmentsArrivesAndTheStreamGoesOn)
{
  // More than two slots of the streams: the agent cuts it into fragments
  // that each fit a slot.
  const HeaderMessage large(std::string(600u, 'l'), 1);
  const HeaderMessage after("a", 2);
  ASSERT_EQ(TELA_RET_OK, tela_publish(publisher_, &large.message, nullptr));
  ASSERT_EQ(TELA_RET_OK, tela_publish(publisher_, &after.message, nullptr));
  EXPECT_EQ(summary({large.text, after.text}), summary(take_until(2u))) << report_;
  // Nothing stays behind in the stream: deleting an entity still works.
  EXPECT_EQ(TELA_RET_OK, tela_destroy_publisher(node_, publisher_));
  publisher_ = nullptr;
}

TEST_F(SmallMtuTest, BurstLargerThanTheBuffersWaitsInTheStreamAndArrivesWhole)
{
  // Each sample is larger than a slot of the streams but smaller than a
  // datagram; none is taken until all went out, so the sample buffers fill
  // and the rest must wait in the reliable stream.
  std::vector<std::string> sent;
  for (char c = 'a'; c < 'a' + 8; ++c) {
    sent.push_back(std::string(300u, c));
    const HeaderMessage message(sent.back(), 3);
    ASSERT_EQ(TELA_RET_OK, tela_publish(publisher_, &message.message, nullptr)) << c;
  }
  EXPECT_EQ(summary(sent), summary(take_until(sent.size()))) << report_;
}

}  // namespace
