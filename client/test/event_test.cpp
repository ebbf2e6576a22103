#include <gtest/gtest.h>

#include <cstdint>

#include "corva/error_handling.h"
#include "fake_context.hpp"
#include "nex/event.h"
#include "nex/publisher.h"
#include "nex/subscription.h"

namespace
{

using nex_test::FakeMiddlewareTest;

// Only the address counts: it points at a static int, so nothing may read through it as a real
// type support.
const zalidl_message_type_support_t * const kType =
  nex_test::dummy_type_support<zalidl_message_type_support_t>();

// A publisher and a subscription on the stand-in middleware, whose event
// initialisers are scripted to fill the event (the stand-in itself, like the
// real middleware, offers no QoS events of its own).
class EventTest : public FakeMiddlewareTest
{
protected:
  void SetUp() override
  {
    FakeMiddlewareTest::SetUp();
    fake_tela::control().events = true;
    start_node();
    // Publisher and subscription both take the counting allocator, which lets counting_.fail_after
    // reach the allocation an event init makes and counting_.live see its record.
    nex_publisher_options_t p = nex_publisher_get_default_options();
    p.allocator = allocator();
    ASSERT_EQ(NEX_RET_OK, nex_publisher_init(&publisher_, &node_, kType, "chatter", &p));
    nex_subscription_options_t s = nex_subscription_get_default_options();
    s.allocator = allocator();
    ASSERT_EQ(NEX_RET_OK, nex_subscription_init(&subscription_, &node_, kType, "chatter", &s));
  }

  void TearDown() override
  {
    // The event goes first because its middleware side points at the entity it was made for.
    // Finishing a zero event is also OK, so a test may leave event_ untouched. The base TearDown
    // then finishes the node, which must outlive both entities.
    EXPECT_EQ(NEX_RET_OK, nex_event_fini(&event_));
    EXPECT_EQ(NEX_RET_OK, nex_publisher_fini(&publisher_, &node_));
    EXPECT_EQ(NEX_RET_OK, nex_subscription_fini(&subscription_, &node_));
    FakeMiddlewareTest::TearDown();
  }

  nex_publisher_t publisher_ = nex_get_zero_initialized_publisher();
  nex_subscription_t subscription_ = nex_get_zero_initialized_subscription();
  nex_event_t event_ = nex_get_zero_initialized_event();
};

// The kind is a plain integer, so a row can hold values that the event enums do not have, such as
// -1 or INT32_MIN; the cast happens at the call.
struct KindCase
{
  bool publisher;
  int32_t kind;
  nex_ret_t expected_ret;
  tela_event_type_t middleware_type;  // asked for when the init succeeds
};

// Publishers accept kinds 0 to 2 and subscriptions 0 to 3, so kind 3 is refused on one side and
// means a lost message on the other. Refused rows expect TELA_EVENT_INVALID, the value the loop
// sets beforehand, which shows that the middleware was not asked at all.
const KindCase kKindCases[] = {
  {true, 0, NEX_RET_OK, TELA_EVENT_OFFERED_DEADLINE_MISSED},
  {true, 1, NEX_RET_OK, TELA_EVENT_LIVELINESS_LOST},
  {true, 2, NEX_RET_OK, TELA_EVENT_OFFERED_QOS_INCOMPATIBLE},
  {true, 3, NEX_RET_INVALID_ARGUMENT, TELA_EVENT_INVALID},
  {true, -1, NEX_RET_INVALID_ARGUMENT, TELA_EVENT_INVALID},
  {false, 0, NEX_RET_OK, TELA_EVENT_REQUESTED_DEADLINE_MISSED},
  {false, 1, NEX_RET_OK, TELA_EVENT_LIVELINESS_CHANGED},
  {false, 2, NEX_RET_OK, TELA_EVENT_REQUESTED_QOS_INCOMPATIBLE},
  {false, 3, NEX_RET_OK, TELA_EVENT_MESSAGE_LOST},
  {false, 4, NEX_RET_INVALID_ARGUMENT, TELA_EVENT_INVALID},
  {false, INT32_MIN, NEX_RET_INVALID_ARGUMENT, TELA_EVENT_INVALID},
};

TEST_F(EventTest, EachKindAsksTheMiddlewareForItsEventType)
{
  for (const KindCase & c : kKindCases) {
    SCOPED_TRACE(testing::Message() << (c.publisher ? "publisher" : "subscription") << " kind " << c.kind);
    // Without this preset a refused kind would still show the type that the row before it asked
    // for.
    fake_tela::observed().event_type = TELA_EVENT_INVALID;
    const nex_ret_t ret = c.publisher ?
      nex_publisher_event_init(&event_, &publisher_, static_cast<nex_publisher_event_type_t>(c.kind)) :
      nex_subscription_event_init(
        &event_, &subscription_, static_cast<nex_subscription_event_type_t>(c.kind));
    EXPECT_EQ(c.expected_ret, ret);
    EXPECT_EQ(c.middleware_type, fake_tela::observed().event_type);
    EXPECT_EQ(ret == NEX_RET_OK, nex_event_is_valid(&event_));
    if (ret == NEX_RET_OK) {
      // The two handles have unrelated types, so both are cast to const void * to give the
      // conditional one type.
      const void * entity = c.publisher ?
        static_cast<const void *>(nex_publisher_get_tela_handle(&publisher_)) :
        static_cast<const void *>(nex_subscription_get_tela_handle(&subscription_));
      EXPECT_EQ(entity, fake_tela::observed().event_entity);
      // The record doubles as the middleware event.
      EXPECT_EQ(static_cast<void *>(event_.impl),
        static_cast<void *>(nex_event_get_tela_handle(&event_)));
      EXPECT_EQ(c.middleware_type, nex_event_get_tela_handle(&event_)->event_type);
    }
    // This runs for refused kinds too, where the event is still zero. The next row needs a null
    // impl, or its init would answer NEX_RET_ALREADY_INIT.
    EXPECT_EQ(NEX_RET_OK, nex_event_fini(&event_));
    EXPECT_EQ(nullptr, event_.impl);
  }
}

TEST_F(EventTest, InitRefusals)
{
  // The node, the publisher and the subscription already hold allocations, so the test compares
  // with this count and not with zero.
  const long live = counting_.live;
  nex_publisher_t zero_publisher = nex_get_zero_initialized_publisher();
  nex_subscription_t zero_subscription = nex_get_zero_initialized_subscription();
  // A null event has its own code, while a null entity and a zero one both count as an invalid
  // argument.
  EXPECT_EQ(NEX_RET_EVENT_INVALID,
    nex_publisher_event_init(nullptr, &publisher_, NEX_PUBLISHER_LIVELINESS_LOST));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_publisher_event_init(&event_, nullptr, NEX_PUBLISHER_LIVELINESS_LOST));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_publisher_event_init(&event_, &zero_publisher, NEX_PUBLISHER_LIVELINESS_LOST));
  EXPECT_EQ(NEX_RET_EVENT_INVALID,
    nex_subscription_event_init(nullptr, &subscription_, NEX_SUBSCRIPTION_MESSAGE_LOST));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_subscription_event_init(&event_, &zero_subscription, NEX_SUBSCRIPTION_MESSAGE_LOST));

  // Zero makes the very next allocation fail, which is the one for the event's record; setting
  // fail_at to -1 afterwards lets allocations succeed again.
  counting_.fail_after(0);
  EXPECT_EQ(NEX_RET_BAD_ALLOC,
    nex_subscription_event_init(&event_, &subscription_, NEX_SUBSCRIPTION_MESSAGE_LOST));
  counting_.fail_at = -1;

  // A middleware that offers no events: the record goes, the event stays zero.
  fake_tela::control().events = false;
  EXPECT_EQ(NEX_RET_UNSUPPORTED,
    nex_subscription_event_init(&event_, &subscription_, NEX_SUBSCRIPTION_MESSAGE_LOST));
  fake_tela::control().events = true;
  // The client library has no matching code for this one, so it comes out as the general
  // NEX_RET_ERROR.
  fake_tela::control().event_init_ret = TELA_RET_INCORRECT_TELA_IMPLEMENTATION;
  EXPECT_EQ(NEX_RET_ERROR,
    nex_publisher_event_init(&event_, &publisher_, NEX_PUBLISHER_LIVELINESS_LOST));
  EXPECT_EQ(nullptr, event_.impl);
  EXPECT_EQ(live, counting_.live);
  fake_tela::control().event_init_ret = TELA_RET_OK;

  ASSERT_EQ(NEX_RET_OK, nex_publisher_event_init(&event_, &publisher_, NEX_PUBLISHER_LIVELINESS_LOST));
  // Kept so that the refused second init can be shown to leave the first record in place.
  nex_event_impl_t * impl = event_.impl;
  EXPECT_EQ(NEX_RET_ALREADY_INIT,
    nex_publisher_event_init(&event_, &publisher_, NEX_PUBLISHER_LIVELINESS_LOST));
  EXPECT_EQ(impl, event_.impl) << "the first record is kept, not lost";
}

TEST_F(EventTest, TakeReportsWhatTheMiddlewareFound)
{
  int32_t info = 0;
  EXPECT_EQ(NEX_RET_EVENT_INVALID, nex_take_event(&event_, &info)) << "a zero event";
  EXPECT_EQ(NEX_RET_EVENT_INVALID, nex_take_event(nullptr, &info));
  ASSERT_EQ(NEX_RET_OK,
    nex_subscription_event_init(&event_, &subscription_, NEX_SUBSCRIPTION_LIVELINESS_CHANGED));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_take_event(&event_, nullptr));

  struct TakeCase
  {
    tela_ret_t middleware_ret;
    bool taken;
    nex_ret_t expected;
  };
  const TakeCase cases[] = {
    {TELA_RET_OK, true, NEX_RET_OK},
    {TELA_RET_OK, false, NEX_RET_EVENT_TAKE_FAILED},
    {TELA_RET_UNSUPPORTED, false, NEX_RET_UNSUPPORTED},
    {TELA_RET_BAD_ALLOC, false, NEX_RET_BAD_ALLOC},
    {TELA_RET_INCORRECT_TELA_IMPLEMENTATION, false, NEX_RET_ERROR},
  };
  for (const TakeCase & c : cases) {
    fake_tela::control().take_event_ret = c.middleware_ret;
    fake_tela::control().event_taken = c.taken;
    EXPECT_EQ(c.expected, nex_take_event(&event_, &info)) << "middleware " << c.middleware_ret;
    EXPECT_EQ(nex_event_get_tela_handle(&event_), fake_tela::observed().event_taken_from);
  }
}

TEST_F(EventTest, CallbackCodesPassUnconverted)
{
  int user_data = 0;
  // The event is still zero here, and this call reports an invalid argument where nex_take_event
  // reports an invalid event.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_event_set_callback(&event_, nullptr, &user_data));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_event_set_callback(nullptr, nullptr, &user_data));
  ASSERT_EQ(NEX_RET_OK, nex_publisher_event_init(&event_, &publisher_, NEX_PUBLISHER_LIVELINESS_LOST));
  EXPECT_EQ(NEX_RET_OK, nex_event_set_callback(&event_, nullptr, &user_data));
  EXPECT_EQ(&user_data, fake_tela::observed().event_callback_user_data);
  // The expected value is the middleware's own constant. nex_take_event turns the same code into
  // NEX_RET_ERROR, so a caller must not treat the two results alike.
  fake_tela::control().event_set_callback_ret = TELA_RET_INCORRECT_TELA_IMPLEMENTATION;
  EXPECT_EQ(TELA_RET_INCORRECT_TELA_IMPLEMENTATION, nex_event_set_callback(&event_, nullptr, nullptr));
}

// The middleware interface's event fini only clears the record (it fails for
// a null event alone, which the client library never hands it), so no
// middleware can make it fail.
TEST_F(EventTest, FiniFreesTheRecord)
{
  const long live = counting_.live;
  // Null is refused while a zero event is accepted, which is what allows TearDown to finish event_
  // after every test.
  EXPECT_EQ(NEX_RET_EVENT_INVALID, nex_event_fini(nullptr));
  EXPECT_EQ(NEX_RET_OK, nex_event_fini(&event_)) << "a zero event";

  ASSERT_EQ(NEX_RET_OK, nex_publisher_event_init(&event_, &publisher_, NEX_PUBLISHER_LIVELINESS_LOST));
  EXPECT_EQ(NEX_RET_OK, nex_event_fini(&event_));
  EXPECT_EQ(nullptr, event_.impl);
  EXPECT_EQ(live, counting_.live);
  EXPECT_FALSE(corva_error_is_set());
}

}  // namespace
