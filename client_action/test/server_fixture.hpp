/*
 * SetUp only prepares the node and the options; the server itself is created when a test calls
 * init_server, so a test can change options_ or the clock first. TearDown finalises a server that
 * is still there and then lets the base fixture check and close the rest.
 */
#ifndef NEX_ACTION__TEST__SERVER_FIXTURE_HPP_
#define NEX_ACTION__TEST__SERVER_FIXTURE_HPP_

// An action server over the stand-in middleware: a context, a node, a fake
// clock and options whose allocator counts, so that every test ends with
// nothing leaked and no middleware record handed back twice.

#include <gtest/gtest.h>

#include "action_server_impl.hpp"
#include "fake_context.hpp"
#include "nex_action/action_server.h"
#include "test_support.hpp"

namespace nex_action_test
{

inline zalidl_action_type_support_t dummy_action_type_support()
{
  zalidl_action_type_support_t type_support;
  // One dummy serves the three services and another the two messages, so these tests cannot tell
  // by the type support which entity was given which.
  type_support.goal_service_type_support = nex_test::dummy_type_support<zalidl_service_type_support_t>();
  type_support.result_service_type_support = type_support.goal_service_type_support;
  type_support.cancel_service_type_support = type_support.goal_service_type_support;
  type_support.feedback_message_type_support =
    nex_test::dummy_type_support<zalidl_message_type_support_t>();
  type_support.status_message_type_support = type_support.feedback_message_type_support;
  return type_support;
}

class ActionServerTest : public nex_test::FakeMiddlewareTest
{
protected:
  void SetUp() override
  {
    FakeMiddlewareTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(start_node("server"));
    options_ = nex_action_server_get_default_options();
    // Replaces the default allocator, so that the server's own blocks are counted.
    options_.allocator = allocator();
  }

  void TearDown() override
  {
    // The pointer is null when a test never created the server or has finalised it. Fini needs the
    // node, so it runs before the base teardown.
    if (server_.impl != nullptr) {
      EXPECT_EQ(NEX_RET_OK, nex_action_server_fini(&server_, &node_));
    }
    FakeMiddlewareTest::TearDown();
  }

  // Returns the code instead of asserting, so that tests can also expect a failure.
  nex_ret_t init_server(const char * action_name = "fibonacci")
  {
    return nex_action_server_init(
      &server_, &node_, clock_.get(), &type_support_, action_name, &options_);
  }

  nex_action_server_impl_t * impl() { return server_.impl; }

  const zalidl_action_type_support_t type_support_ = dummy_action_type_support();
  FakeClock clock_;
  nex_action_server_options_t options_{};
  nex_action_server_t server_ = nex_action_get_zero_initialized_server();
};

}  // namespace nex_action_test

#endif  // NEX_ACTION__TEST__SERVER_FIXTURE_HPP_
