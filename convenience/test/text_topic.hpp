#ifndef NEXA__TEST__TEXT_TOPIC_HPP_
#define NEXA__TEST__TEXT_TOPIC_HPP_

// A publisher and a subscription of example_interfaces/String on one topic
// of a node over the real middleware, and a received record whose text has
// only 3 bytes of room: what the tests of samples too long to be taken, or
// dropped on their way in, use.

#include <gtest/gtest.h>

#include <cstring>

#include "example_interfaces/msg/string.h"
#include "example_interfaces/msg/string__type_support_daxwire.h"
#include "nex/publisher.h"
#include "nex/subscription.h"
#include "nexa/entities.h"

namespace nexa_test
{

struct TextTopic
{
  // Makes both entities on `node`.
  ::testing::AssertionResult make(nex_node_t * node, const char * topic)
  {
    const zalidl_message_type_support_t * type =
      zalidl_typesupport_daxwire_c__get_message_type_support_handle__example_interfaces__msg__String();
    if (nexa_publisher_init_default(&publisher, node, type, topic) != NEX_RET_OK) {
      return ::testing::AssertionFailure() << "no publisher on " << topic;
    }
    const nex_subscription_options_t options = nex_subscription_get_default_options();
    if (nex_subscription_init(&subscription, node, type, topic, &options) != NEX_RET_OK) {
      return ::testing::AssertionFailure() << "no subscription on " << topic;
    }
    return ::testing::AssertionSuccess();
  }

  void finish(nex_node_t * node)
  {
    EXPECT_EQ(NEX_RET_OK, nex_subscription_fini(&subscription, node));
    EXPECT_EQ(NEX_RET_OK, nex_publisher_fini(&publisher, node));
  }

  // Publishes a text longer than the room of `received`.
  nex_ret_t publish_too_long()
  {
    static char text[] = "too long for three bytes";
    const example_interfaces__msg__String sent{{text, sizeof text - 1u, sizeof text}};
    return nex_publish(&publisher, &sent, nullptr);
  }

  // Publishes a text of 4096 characters, more than the middleware's sample
  // buffers hold with its default settings: it drops the sample on its way
  // in.
  nex_ret_t publish_larger_than_buffers()
  {
    static char text[4097];
    std::memset(text, 'x', sizeof text - 1u);
    const example_interfaces__msg__String sent{{text, sizeof text - 1u, sizeof text}};
    return nex_publish(&publisher, &sent, nullptr);
  }

  nex_publisher_t publisher = nex_get_zero_initialized_publisher();
  nex_subscription_t subscription = nex_get_zero_initialized_subscription();
  char room[3] = {};
  example_interfaces__msg__String received{{room, 0u, sizeof room}};
};

}  // namespace nexa_test

#endif  // NEXA__TEST__TEXT_TOPIC_HPP_
