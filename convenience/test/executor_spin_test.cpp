// Spinning over the stand-in middleware: what a pass takes, which callbacks
// it runs and in what order, and how it ends.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "corva/error_handling.h"
#include "corva/logging.h"
#include "executor_fixture.hpp"
#include "nexa/executor.h"
#include "zal_testing/log_capture.hpp"

namespace
{

using nexa_test::ExecutorTest;
using nexa_test::log;
using nexa_test::text;

using Log = std::vector<std::string>;

// Buffers the callbacks below read besides their own message.
const int32_t * g_other_buffer = nullptr;

// The callbacks record what they were handed in one shared log, so a test can check both the
// values and the order of calls with a single comparison. A callback run without a message gets
// NULL, which shows up as "null", as in "a:null".
void on_a(const void * m) {log().push_back("a:" + text(m));}
void on_b(const void * m) {log().push_back("b:" + text(m));}
// Reads the other slot's buffer at the moment this callback runs, so the log line tells whether
// the other slot's take had already happened. g_other_buffer has to be set before the spin.
void on_a_reading_other(const void * m)
{
  log().push_back("a:" + text(m) + " other:" + text(g_other_buffer));
}
// The context is printed with the same helper as the message, so a test must pass the address of
// an integer, as the message buffers are.
void on_with_context(const void * m, void * context)
{
  log().push_back("ctx:" + text(m) + "/" + text(context));
}
void on_guard() {log().push_back("guard");}
void on_timer(nex_timer_t *, int64_t) {log().push_back("timer");}
void on_response(const void * r) {log().push_back("response:" + text(r));}
void on_response_with_id(const void * r, tela_request_id_t * id)
{
  log().push_back("response:" + text(r) + " seq:" + std::to_string(id->sequence_number));
}
// The three request callbacks compute different answers, so the response value alone shows which
// one ran: a request of 4 gives 40 here, 5 in the one with a request id and -4 in the one with a
// context.
void on_request(const void * request, void * response)
{
  log().push_back("request:" + text(request));
  *static_cast<int32_t *>(response) = *static_cast<const int32_t *>(request) * 10;
}
void on_request_with_id(const void * request, tela_request_id_t * id, void * response)
{
  log().push_back("request:" + text(request) + " seq:" + std::to_string(id->sequence_number));
  *static_cast<int32_t *>(response) = *static_cast<const int32_t *>(request) + 1;
}
void on_request_with_context(const void * request, void * response, void * context)
{
  log().push_back("request:" + text(request) + "/" + text(context));
  *static_cast<int32_t *>(response) = -*static_cast<const int32_t *>(request);
}

// A guard condition's callback takes no arguments, so the context reaches it through this global.
// A test must set it before it spins.
nex_context_t * g_context_to_shut_down = nullptr;
void shut_down_context()
{
  log().push_back("shutdown");
  EXPECT_EQ(NEX_RET_OK, nex_shutdown(g_context_to_shut_down));
}

// Builds an id whose remaining bytes are zero. One byte of the writer id is set as well as the
// sequence number, so a test can tell that the whole id travelled back with the response and not
// just its number.
tela_request_id_t request_id(int64_t sequence_number)
{
  tela_request_id_t id{};
  id.writer_guid[0] = 0x42;
  id.sequence_number = sequence_number;
  return id;
}

// The four ways to spin refuse a NULL executor as an invalid argument, while a context that is not
// valid gives the general error. The two codes are kept apart here because a caller sees only the
// return value.
TEST_F(ExecutorTest, SpinRefusesNullAndAContextThatIsNotValid)
{
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_executor_spin_some(nullptr, 0));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_executor_spin(nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_executor_spin_one_period(nullptr, 1));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_executor_spin_period(nullptr, 1));
  init_executor(1u);
  // A zero-initialised context was never brought up, so it counts as not valid. It replaces the
  // fixture's context after init_executor, since the check of interest is the one made when a pass
  // starts.
  nex_context_t other = nex_get_zero_initialized_context();
  executor_.context = &other;
  EXPECT_EQ(NEX_RET_ERROR, nexa_executor_spin_some(&executor_, 0));
  // The failed pass must not leave its error text behind, or the next call to set an error would
  // find one already there.
  EXPECT_FALSE(corva_error_is_set());
}

// A slot runs its callback when two conditions hold: the trigger lets the pass act, and the slot's
// invocation mode says it is due. The table varies mode, message and trigger to separate the two.
TEST_F(ExecutorTest, OnNewDataAndAlwaysUnderEachTrigger)
{
  struct Case
  {
    // Printed in the failure message and also used for the value 7, which matches neither mode, so
    // the add call has to accept it for that case to reach the spin.
    nexa_executor_handle_invocation_t invocation;
    bool message;
    nexa_executor_trigger_t trigger;
    Log expected;
  };
  const Case cases[] = {
    {NEXA_INVOKE_ON_NEW_DATA, true, nexa_executor_trigger_any, {"a:5"}},
    {NEXA_INVOKE_ON_NEW_DATA, false, nexa_executor_trigger_always, {}},
    {NEXA_INVOKE_ALWAYS, true, nexa_executor_trigger_any, {"a:5"}},
    {NEXA_INVOKE_ALWAYS, false, nexa_executor_trigger_always, {"a:null"}},
    // The wait timed out and the default trigger declines: nothing runs.
    {NEXA_INVOKE_ALWAYS, false, nexa_executor_trigger_any, {}},
    // Neither mode: never due.
    {7, true, nexa_executor_trigger_any, {}},
  };
  // One subscription serves all the cases, while the executor is built anew for each. A message
  // left untaken by one case would therefore reach the next, which is why the loop ends with a
  // drain.
  nex_subscription_t * s = subscription();
  for (const Case & c : cases) {
    log().clear();
    init_executor(1u);
    int32_t message = 0;
    ASSERT_EQ(NEX_RET_OK, nexa_executor_add_subscription(&executor_, s, &message, on_a, c.invocation));
    ASSERT_EQ(NEX_RET_OK, nexa_executor_set_trigger(&executor_, c.trigger, nullptr));
    if (c.message) {
      push(s, 5);
    }
    // A time-out of 0 lets the cases without a message return at once instead of waiting for data
    // that is not coming.
    EXPECT_EQ(NEX_RET_OK, nexa_executor_spin_some(&executor_, 0));
    EXPECT_EQ(c.expected, log()) << "invocation " << c.invocation << " message " << c.message;
    // Whatever was not taken goes before the next case.
    int32_t drain = 0;
    // Takes until the middleware has nothing left. The case with mode 7 is the one that may leave
    // its 5 behind, since its callback is never due.
    while (nex_take(s, &drain, nullptr, nullptr) == NEX_RET_OK) {
    }
    // The executor must be finalised before init_executor sets it up again for the next case.
    ASSERT_EQ(NEX_RET_OK, nexa_executor_fini(&executor_));
  }
}

// The first callback reads the second slot's buffer. Per handle, the pass takes 1, runs the first
// callback while the second buffer still holds -1, then takes 2 and runs the second. With all
// takes first, both buffers are filled before the first callback, which therefore sees 2.
TEST_F(ExecutorTest, SemanticsDecideWhetherACallbackSeesTheNextSlotsNewData)
{
  struct Case
  {
    nexa_executor_semantics_t semantics;
    Log expected;
  };
  const Case cases[] = {
    // The second message is taken after the first callback ran.
    {NEXA_SEMANTICS_PER_HANDLE, {"a:1 other:-1", "b:2"}},
    {NEXA_SEMANTICS_TAKE_ALL_FIRST, {"a:1 other:2", "b:2"}},
  };
  nex_subscription_t * s1 = subscription("one");
  nex_subscription_t * s2 = subscription("two");
  for (const Case & c : cases) {
    log().clear();
    init_executor(2u);
    // The value -1 is never sent, so "other:-1" in the log can only mean that the second take had
    // not happened yet.
    int32_t m1 = -1, m2 = -1;
    // The buffer is local to one iteration, so the pointer has to be set again for each case.
    g_other_buffer = &m2;
    ASSERT_EQ(NEX_RET_OK, nexa_executor_add_subscription(
        &executor_, s1, &m1, on_a_reading_other, NEXA_INVOKE_ON_NEW_DATA));
    ASSERT_EQ(NEX_RET_OK,
      nexa_executor_add_subscription(&executor_, s2, &m2, on_b, NEXA_INVOKE_ON_NEW_DATA));
    ASSERT_EQ(NEX_RET_OK, nexa_executor_set_semantics(&executor_, c.semantics));
    push(s1, 1);
    push(s2, 2);
    EXPECT_EQ(NEX_RET_OK, nexa_executor_spin_some(&executor_, 0));
    EXPECT_EQ(c.expected, log()) << "semantics " << c.semantics;
    ASSERT_EQ(NEX_RET_OK, nexa_executor_fini(&executor_));
  }
  // The last case's m2 is gone by now, so the global must not go on pointing at it.
  g_other_buffer = nullptr;
}

// Two subscriptions, of which one has data, tell the triggers apart. Where a trigger declines, the
// case goes on to show that declining loses nothing: the message is still there for a later pass.
TEST_F(ExecutorTest, TriggersDecideWhetherAPassActs)
{
  nex_subscription_t * s1 = subscription("one");
  nex_subscription_t * s2 = subscription("two");
  struct Case
  {
    const char * name;
    nexa_executor_trigger_t trigger;
    // The argument handed to the trigger. The "one" trigger compares it with the entities in the
    // slots; the other cases pass NULL.
    void * object;
    Log expected;
  };
  // Only the first subscription has a message.
  const Case cases[] = {
    {"any", nexa_executor_trigger_any, nullptr, {"a:1"}},
    {"all", nexa_executor_trigger_all, nullptr, {}},
    {"one of the first", nexa_executor_trigger_one, s1, {"a:1"}},
    {"one of the second", nexa_executor_trigger_one, s2, {}},
    {"always", nexa_executor_trigger_always, nullptr, {"a:1"}},
  };
  for (const Case & c : cases) {
    log().clear();
    init_executor(2u);
    int32_t m1 = 0, m2 = 0;
    ASSERT_EQ(NEX_RET_OK,
      nexa_executor_add_subscription(&executor_, s1, &m1, on_a, NEXA_INVOKE_ON_NEW_DATA));
    ASSERT_EQ(NEX_RET_OK,
      nexa_executor_add_subscription(&executor_, s2, &m2, on_b, NEXA_INVOKE_ON_NEW_DATA));
    ASSERT_EQ(NEX_RET_OK, nexa_executor_set_trigger(&executor_, c.trigger, c.object));
    push(s1, 1);
    EXPECT_EQ(NEX_RET_OK, nexa_executor_spin_some(&executor_, 0));
    EXPECT_EQ(c.expected, log()) << c.name;
    // An empty expected log marks a case whose trigger declined. The log is still empty here, so
    // it can be compared as a whole after the second pass. Cases that acted have taken their
    // message already and leave nothing for the next case.
    if (c.expected.empty()) {
      // The message stayed with the middleware; once the second one has
      // data too, every trigger acts and both are taken.
      push(s2, 2);
      EXPECT_EQ(NEX_RET_OK, nexa_executor_spin_some(&executor_, 0));
      EXPECT_EQ((Log{"a:1", "b:2"}), log()) << c.name;
    }
    ASSERT_EQ(NEX_RET_OK, nexa_executor_fini(&executor_));
  }
}

// Calls the triggers directly on hand-built slot arrays, with no executor or middleware, because a
// spin would not normally hand them NULL or a half-filled array.
TEST(ExecutorTriggers, EdgesOfTheSlotArray)
{
  // A plain int will do as an entity, as the slots and triggers here are given its address as an
  // untyped pointer.
  int entity = 0;
  nexa_executor_handle_t slots[3]{};
  for (nexa_executor_handle_t & slot : slots) {
    // Initialised slots are still free: they have an index but no entity, so the first group of
    // checks sees an array with nothing in use.
    ASSERT_EQ(NEX_RET_OK, nexa_executor_handle_init(&slot, 3u));
  }
  // NULL slots, no slots, and a free first slot.
  EXPECT_FALSE(nexa_executor_trigger_any(nullptr, 3u, nullptr));
  EXPECT_FALSE(nexa_executor_trigger_all(nullptr, 3u, nullptr));
  EXPECT_FALSE(nexa_executor_trigger_one(nullptr, 3u, &entity));
  // The trigger that always acts says yes even for a NULL array, unlike the other three.
  EXPECT_TRUE(nexa_executor_trigger_always(nullptr, 0u, nullptr));
  EXPECT_FALSE(nexa_executor_trigger_any(slots, 0u, nullptr));
  // With no slots at all, "all have data" holds because nothing contradicts it, whereas a NULL
  // array is refused above. The same holds below for an array whose first slot is free.
  EXPECT_TRUE(nexa_executor_trigger_all(slots, 0u, nullptr));
  EXPECT_FALSE(nexa_executor_trigger_one(slots, 0u, &entity));
  EXPECT_FALSE(nexa_executor_trigger_any(slots, 3u, nullptr));
  EXPECT_TRUE(nexa_executor_trigger_all(slots, 3u, nullptr));
  EXPECT_FALSE(nexa_executor_trigger_one(slots, 3u, &entity));

  // One used slot with data, then the free slots: the scan ends there.
  slots[0].type = NEXA_HANDLE_GUARD_CONDITION;
  slots[0].entity = &entity;
  slots[0].initialized = true;
  // Expected results now follow from slot 0 alone. If the scan went past the first free slot, slot
  // 2, which has no data, could turn the "all" result to false.
  slots[0].data_available = true;
  slots[1].data_available = true;  // free: never looked at
  EXPECT_TRUE(nexa_executor_trigger_any(slots, 3u, nullptr));
  EXPECT_TRUE(nexa_executor_trigger_all(slots, 3u, nullptr));
  EXPECT_TRUE(nexa_executor_trigger_one(slots, 3u, &entity));
  // The address of a slot is not the entity of any used slot, so the search comes to the end
  // without a match and declines.
  EXPECT_FALSE(nexa_executor_trigger_one(slots, 3u, &slots[2]));
}

// Whichever kind of service callback is used, the pass has to send the response with the id that
// came with the request. The id is checked for the plain and context kinds too, whose callbacks
// never get to see it.
TEST_F(ExecutorTest, ServicesAnswerWithTheRequestIdJustTaken)
{
  struct Case
  {
    nexa_executor_handle_type_t kind;
    // The value sent as the request. The last field is what the callback makes of it: 4 becomes
    // 40, 5 or -4 depending on the kind.
    int32_t request;
    Log expected;
    int32_t response;
  };
  // Printed by the context callback as the "/9" in its expected line.
  int context = 9;
  const Case cases[] = {
    {NEXA_HANDLE_SERVICE, 4, {"request:4"}, 40},
    {NEXA_HANDLE_SERVICE_WITH_REQUEST_ID, 4, {"request:4 seq:77"}, 5},
    {NEXA_HANDLE_SERVICE_WITH_CONTEXT, 4, {"request:4/9"}, -4},
  };
  nex_service_t * s = service();
  for (const Case & c : cases) {
    log().clear();
    init_executor(1u);
    int32_t request = 0, response = 0;
    if (c.kind == NEXA_HANDLE_SERVICE) {
      ASSERT_EQ(NEX_RET_OK, nexa_executor_add_service(&executor_, s, &request, &response, on_request));
    } else if (c.kind == NEXA_HANDLE_SERVICE_WITH_REQUEST_ID) {
      ASSERT_EQ(NEX_RET_OK, nexa_executor_add_service_with_request_id(
          &executor_, s, &request, &response, on_request_with_id));
    } else {
      ASSERT_EQ(NEX_RET_OK, nexa_executor_add_service_with_context(
          &executor_, s, &request, &response, on_request_with_context, &context));
    }
    // Every case uses the same id, so the record of the last response is cleared first. Otherwise
    // a case that sent no id could pass on what the previous case left.
    fake_tela::observed().response_request_id = tela_request_id_t{};
    fake_tela::push_request(nex_service_get_tela_handle(s), c.request, request_id(77));
    EXPECT_EQ(NEX_RET_OK, nexa_executor_spin_some(&executor_, 0));
    EXPECT_EQ(c.expected, log());
    EXPECT_EQ(77, fake_tela::observed().response_request_id.sequence_number);
    EXPECT_EQ(0x42, fake_tela::observed().response_request_id.writer_guid[0]);
    EXPECT_EQ(c.response, fake_tela::observed().response_value);
    ASSERT_EQ(NEX_RET_OK, nexa_executor_fini(&executor_));
  }
}

// Two clients of different kinds get different values and ids in one pass, so a mix-up between the
// slots would show in the log.
TEST_F(ExecutorTest, ClientsGetTheirResponsesAndRequestIds)
{
  init_executor(2u);
  nex_client_t * c1 = client("first");
  nex_client_t * c2 = client("second");
  int32_t r1 = 0, r2 = 0;
  ASSERT_EQ(NEX_RET_OK, nexa_executor_add_client(&executor_, c1, &r1, on_response));
  ASSERT_EQ(NEX_RET_OK,
    nexa_executor_add_client_with_request_id(&executor_, c2, &r2, on_response_with_id));
  fake_tela::push_response(nex_client_get_tela_handle(c1), 11, 3);
  fake_tela::push_response(nex_client_get_tela_handle(c2), 12, 8);
  EXPECT_EQ(NEX_RET_OK, nexa_executor_spin_some(&executor_, 0));
  EXPECT_EQ((Log{"response:11", "response:12 seq:8"}), log());
  // The id of the response just taken also stays in the slot after the pass, where it can be read
  // with the slot's index.
  EXPECT_EQ(8, executor_.handles[1].request_id.sequence_number);
}

// A service that turns out to have no request is passed over and the pass succeeds, but a client
// without a response stops the pass with its own return code. A subscription in the last slot
// shows whether the pass got that far.
TEST_F(ExecutorTest, EmptyServiceTakeIsSkippedButEmptyClientTakeEndsThePass)
{
  // Two slots for one entity with one item: the second slot's take finds
  // nothing.
  nex_service_t * s = service();
  nex_client_t * c = client();
  nex_subscription_t * sub = subscription();
  int32_t request = 0, response = 0, message = 0;
  init_executor(3u);
  ASSERT_EQ(NEX_RET_OK, nexa_executor_add_service(&executor_, s, &request, &response, on_request));
  ASSERT_EQ(NEX_RET_OK, nexa_executor_add_service(&executor_, s, &request, &response, on_request));
  ASSERT_EQ(NEX_RET_OK,
    nexa_executor_add_subscription(&executor_, sub, &message, on_a, NEXA_INVOKE_ON_NEW_DATA));
  // One request for two slots on the same service: the first slot takes 3 and runs, the second
  // finds the queue empty, and the subscription after it still runs.
  fake_tela::push_request(nex_service_get_tela_handle(s), 3, request_id(1));
  push(sub, 6);
  EXPECT_EQ(NEX_RET_OK, nexa_executor_spin_some(&executor_, 0));
  EXPECT_EQ((Log{"request:3", "a:6"}), log());
  ASSERT_EQ(NEX_RET_OK, nexa_executor_fini(&executor_));

  log().clear();
  init_executor(3u);
  ASSERT_EQ(NEX_RET_OK, nexa_executor_add_client(&executor_, c, &response, on_response));
  ASSERT_EQ(NEX_RET_OK, nexa_executor_add_client(&executor_, c, &response, on_response));
  ASSERT_EQ(NEX_RET_OK,
    nexa_executor_add_subscription(&executor_, sub, &message, on_a, NEXA_INVOKE_ON_NEW_DATA));
  fake_tela::push_response(nex_client_get_tela_handle(c), 5, 1);
  push(sub, 6);
  // The first client slot takes 5 and runs its callback. The second finds nothing and ends the
  // pass before slot 2, so "a:6" is missing from this log.
  EXPECT_EQ(NEX_RET_CLIENT_TAKE_FAILED, nexa_executor_spin_some(&executor_, 0));
  EXPECT_EQ((Log{"response:5"}), log());
  // The subscription's message waits for the next pass.
  log().clear();
  // With the single response gone, neither client slot has data, so this pass reaches the
  // subscription without trouble.
  EXPECT_EQ(NEX_RET_OK, nexa_executor_spin_some(&executor_, 0));
  EXPECT_EQ((Log{"a:6"}), log());
}

// Unlike an empty client take, a take that fails on an unreadable sample does not end the pass,
// for any of the three kinds of entity. The guard condition in the last slot has nothing to take,
// so its callback proves that the pass went on to the end.
TEST_F(ExecutorTest, UnreadableSampleIsDroppedAndThePassGoesOn)
{
  zal_testing::LogCapture said;
  for (nexa_executor_semantics_t semantics :
    {NEXA_SEMANTICS_PER_HANDLE, NEXA_SEMANTICS_TAKE_ALL_FIRST})
  {
    log().clear();
    nex_subscription_t * sub = subscription();
    nex_service_t * s = service();
    nex_client_t * c = client();
    nex_guard_condition_t * g = guard_condition();
    int32_t message = 0, request = 0, response = 0;
    init_executor(4u);
    ASSERT_EQ(NEX_RET_OK, nexa_executor_set_semantics(&executor_, semantics));
    ASSERT_EQ(NEX_RET_OK,
      nexa_executor_add_subscription(&executor_, sub, &message, on_a, NEXA_INVOKE_ON_NEW_DATA));
    ASSERT_EQ(NEX_RET_OK, nexa_executor_add_service(&executor_, s, &request, &response, on_request));
    ASSERT_EQ(NEX_RET_OK, nexa_executor_add_client(&executor_, c, &response, on_response));
    ASSERT_EQ(NEX_RET_OK, nexa_executor_add_guard_condition(&executor_, g, on_guard));
    push(sub, 1);
    fake_tela::push_request(nex_service_get_tela_handle(s), 2, request_id(1));
    fake_tela::push_response(nex_client_get_tela_handle(c), 3, 1);
    ASSERT_EQ(NEX_RET_OK, nex_trigger_guard_condition(g));
    // The middleware fails every take as it does a sample it cannot
    // deserialise.
    fake_tela::control().take_ret = TELA_RET_ERROR;
    EXPECT_EQ(NEX_RET_OK, nexa_executor_spin_some(&executor_, 0)) << semantics;
    EXPECT_EQ((Log{"guard"}), log()) << semantics;
    // A failed take must clear the flag, or the slot would still count as having data and its
    // callback could run on a buffer that was not filled.
    EXPECT_FALSE(executor_.handles[0].data_available);
    EXPECT_FALSE(executor_.handles[1].data_available);
    EXPECT_FALSE(executor_.handles[2].data_available);
    EXPECT_FALSE(corva_error_is_set());
    fake_tela::control().take_ret = TELA_RET_OK;
    ASSERT_EQ(NEX_RET_OK, nexa_executor_fini(&executor_));
  }
}

// Starts from the largest value so that a lookup that fails without writing the count cannot be
// mistaken for one of the small counts the tests expect.
uint32_t dropped_count(const nexa_executor_t & executor, const void * entity)
{
  uint32_t count = UINT32_MAX;
  EXPECT_EQ(NEX_RET_OK, nexa_executor_get_dropped_count(&executor, entity, &count));
  return count;
}

// Follows three failing slots and one healthy one through passes on a fake clock. The count goes
// up with each failed take, while the warning for a slot appears at most once a second and carries
// the total so far, so the drops it kept quiet about are still told.
TEST_F(ExecutorTest, UntakeableDataIsCountedPerSlotAndSaidAtMostOnceASecond)
{
  zal_testing::LogCapture said;
  // With the clock faked, time moves only when the test moves it, so the one-second limit can be
  // tested to the nanosecond.
  nexa_fake_platform::control().fake_clock = true;
  nexa_fake_platform::control().now_ns = 5000000000;
  nex_subscription_t * sub = subscription("chatter");
  nex_service_t * s = service("add");
  nex_client_t * c = client("sum");
  // This subscription never gets a message. Its count has to stay 0, which shows that drops are
  // charged to the slot that failed and not to the executor as a whole.
  nex_subscription_t * fine = subscription("fine");
  int32_t message = 0, request = 0, response = 0, reply = 0, other = 0;
  init_executor(4u);
  ASSERT_EQ(NEX_RET_OK,
    nexa_executor_add_subscription(&executor_, sub, &message, on_a, NEXA_INVOKE_ON_NEW_DATA));
  ASSERT_EQ(NEX_RET_OK, nexa_executor_add_service(&executor_, s, &request, &response, on_request));
  ASSERT_EQ(NEX_RET_OK, nexa_executor_add_client(&executor_, c, &reply, on_response));
  ASSERT_EQ(NEX_RET_OK,
    nexa_executor_add_subscription(&executor_, fine, &other, on_b, NEXA_INVOKE_ON_NEW_DATA));
  push(sub, 1);
  fake_tela::push_request(nex_service_get_tela_handle(s), 2, request_id(1));
  fake_tela::push_response(nex_client_get_tela_handle(c), 3, 1);
  // The stand-in keeps a sample whose take it fails, so every pass meets it
  // again until the takes work.
  fake_tela::control().take_ret = TELA_RET_ERROR;
  // Runs one pass and checks the counts after it. A pass makes one failed take per slot with data,
  // so the three counts rise together by 1.
  const auto pass_and_count = [&](uint32_t expected) {
      EXPECT_EQ(NEX_RET_OK, nexa_executor_spin_some(&executor_, 0));
      EXPECT_EQ(expected, dropped_count(executor_, sub));
      EXPECT_EQ(expected, dropped_count(executor_, s));
      EXPECT_EQ(expected, dropped_count(executor_, c));
      EXPECT_EQ(0u, dropped_count(executor_, fine));
    };
  pass_and_count(1u);
  std::vector<std::string> lines = said.texts_of("nexa.executor");
  // One line per failing slot, in slot order: subscription, service, client. The index checks that
  // follow rely on this order.
  ASSERT_EQ(3u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("topic '/chatter'")) << lines[0];
  EXPECT_NE(std::string::npos, lines[0].find("dropped a sample")) << lines[0];
  EXPECT_NE(std::string::npos, lines[1].find("service '/add'")) << lines[1];
  EXPECT_NE(std::string::npos, lines[1].find("dropped a request")) << lines[1];
  EXPECT_NE(std::string::npos, lines[1].find("a dropped request gets no reply")) << lines[1];
  EXPECT_NE(std::string::npos, lines[2].find("service '/sum'")) << lines[2];
  EXPECT_NE(std::string::npos, lines[2].find("dropped a response")) << lines[2];
  for (const std::string & line : lines) {
    EXPECT_NE(std::string::npos, line.find("could not be read")) << line;
    EXPECT_NE(std::string::npos, line.find("longer than")) << line;
    EXPECT_NE(std::string::npos, line.find("(failed takes so far: 1)")) << line;
  }
  // The records are checked apart from the texts because texts_of gives the wording without the
  // severity.
  for (const zal_testing::LogRecord & record : said.records()) {
    EXPECT_EQ(CORVA_LOG_SEVERITY_WARN, record.severity);
  }
  // Within a second of the last word, drops are counted but not said.
  pass_and_count(2u);
  // Now 999999999 ns after the first warnings, one short of a second: the count goes to 3 but the
  // number of lines stays at 3.
  nexa_fake_platform::control().now_ns += 999999999;
  pass_and_count(3u);
  EXPECT_EQ(3u, said.texts_of("nexa.executor").size());
  // The last nanosecond makes it exactly one second, which is enough for the slots to speak again.
  nexa_fake_platform::control().now_ns += 1;
  // Fourth pass with three failing slots, so twelve failed takes in all. That is the least number
  // of times a stale report must have been cleared, as checked below.
  pass_and_count(4u);
  lines = said.texts_of("nexa.executor");
  ASSERT_EQ(6u, lines.size());
  // The second line of the client slot. It says 4 and not 2, since the two drops that went unsaid
  // in between are part of the total.
  EXPECT_NE(std::string::npos, lines[5].find("(failed takes so far: 4)")) << lines[5];
  // Every take looked for first: a report left by a take made elsewhere
  // must not be read as this one's.
  EXPECT_GE(nexa_fake_platform::seen().forgotten_reports, 12);
  EXPECT_EQ(Log{}, log());
  EXPECT_FALSE(corva_error_is_set());

  // Takes that work again deliver, and leave the counts as they were.
  fake_tela::control().take_ret = TELA_RET_OK;
  EXPECT_EQ(NEX_RET_OK, nexa_executor_spin_some(&executor_, 0));
  EXPECT_EQ((Log{"a:1", "request:2", "response:3"}), log());
  EXPECT_EQ(4u, dropped_count(executor_, sub));

  uint32_t count = 0u;
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_executor_get_dropped_count(nullptr, sub, &count));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_executor_get_dropped_count(&executor_, nullptr, &count));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_executor_get_dropped_count(&executor_, sub, nullptr));
  // The address of count is not NULL but belongs to no slot. That is an ordinary error, as opposed
  // to the invalid argument given for NULL.
  EXPECT_EQ(NEX_RET_ERROR, nexa_executor_get_dropped_count(&executor_, &count, &count));
  // A slot added anew starts from 0.
  ASSERT_EQ(NEX_RET_OK, nexa_executor_remove_subscription(&executor_, sub));
  ASSERT_EQ(NEX_RET_OK,
    nexa_executor_add_subscription(&executor_, sub, &message, on_a, NEXA_INVOKE_ON_NEW_DATA));
  // The count belongs to the slot and not to the subscription, so removing and adding the same
  // subscription forgets the earlier 4.
  EXPECT_EQ(0u, dropped_count(executor_, sub));
}

// A take that stands in for data the middleware dropped on its way in says
// the middleware's report, which tells how many and why, and no guess.
TEST_F(ExecutorTest, FailedTakeWithAReportSaysTheReport)
{
  zal_testing::LogCapture said;
  nex_subscription_t * sub = subscription("chatter");
  nex_service_t * s = service("add");
  int32_t message = 0, request = 0, response = 0;
  init_executor(2u);
  ASSERT_EQ(NEX_RET_OK,
    nexa_executor_add_subscription(&executor_, sub, &message, on_a, NEXA_INVOKE_ON_NEW_DATA));
  ASSERT_EQ(NEX_RET_OK, nexa_executor_add_service(&executor_, s, &request, &response, on_request));
  push(sub, 1);
  fake_tela::push_request(nex_service_get_tela_handle(s), 2, request_id(1));
  fake_tela::control().take_ret = TELA_RET_ERROR;
  // From here a failing take also leaves a report. The executor has to pass this text on instead
  // of its own guess that the sample could not be read.
  nexa_fake_platform::control().take_report = "3 samples were dropped: larger than the buffers";
  EXPECT_EQ(NEX_RET_OK, nexa_executor_spin_some(&executor_, 0));
  fake_tela::control().take_ret = TELA_RET_OK;
  // One failed take each, whatever the report counts.
  EXPECT_EQ(1u, dropped_count(executor_, sub));
  // The report speaks of 3 samples, but the executor counts takes that failed, and there was one
  // for this slot.
  EXPECT_EQ(1u, dropped_count(executor_, s));
  const std::vector<std::string> lines = said.texts_of("nexa.executor");
  ASSERT_EQ(2u, lines.size());
  // The whole line is compared, so a change of wording has to be made here too. The service's line
  // has the same shape, with the note about the missing reply added after the report.
  EXPECT_EQ("topic '/chatter': a take failed in place of data the middleware dropped (failed "
    "takes so far: 1): 3 samples were dropped: larger than the buffers", lines[0]);
  EXPECT_EQ("service '/add': a take failed in place of data the middleware dropped (failed "
    "takes so far: 1): 3 samples were dropped: larger than the buffers; a dropped request gets "
    "no reply", lines[1]);
  EXPECT_EQ(Log{}, log());
  EXPECT_FALSE(corva_error_is_set());
}

// Shows that an entity finalised while its slot still exists is an error for the whole pass, not a
// slot to skip, and that the endless spin gives up on it as well.
TEST_F(ExecutorTest, EntityWithoutMiddlewareHandleEndsThePass)
{
  nex_subscription_t * sub = subscription();
  int32_t message = 0;
  init_executor(1u);
  ASSERT_EQ(NEX_RET_OK,
    nexa_executor_add_subscription(&executor_, sub, &message, on_a, NEXA_INVOKE_ON_NEW_DATA));
  // Finalising takes the middleware handle away but leaves the slot pointing at the subscription,
  // so the next pass finds an entity it cannot wait on.
  ASSERT_EQ(NEX_RET_OK, nex_subscription_fini(sub, &node_));
  EXPECT_EQ(NEX_RET_ERROR, nexa_executor_spin_some(&executor_, 0));
  EXPECT_EQ(NEX_RET_ERROR, nexa_executor_spin(&executor_));
  EXPECT_FALSE(corva_error_is_set());
}

// A failed wait is not an error for the caller. The pass reports success, runs nothing and leaves
// the message in the queue, so the next pass can deliver it.
TEST_F(ExecutorTest, FailedWaitCountsAsNothingReady)
{
  nex_subscription_t * sub = subscription();
  int32_t message = 0;
  init_executor(2u);
  ASSERT_EQ(NEX_RET_OK,
    nexa_executor_add_subscription(&executor_, sub, &message, on_a, NEXA_INVOKE_ON_NEW_DATA));
  // The one-second timer is far from due when the passes run, so it must stay out of the log both
  // times. It adds a second kind of entry to the failed wait.
  ASSERT_EQ(NEX_RET_OK, nexa_executor_add_timer(&executor_, timer(1000000000, on_timer)));
  push(sub, 3);
  // The middleware fails the wait before it marks anything, so every entry
  // still holds the entity it was given.
  fake_tela::control().wait_ret = TELA_RET_ERROR;
  EXPECT_EQ(NEX_RET_OK, nexa_executor_spin_some(&executor_, 0));
  EXPECT_EQ(Log{}, log());
  // If the entries of a failed wait were read as usual, the subscription's entry would look ready
  // and this flag would be set.
  EXPECT_FALSE(executor_.handles[0].data_available);
  EXPECT_FALSE(corva_error_is_set());
  fake_tela::control().wait_ret = TELA_RET_OK;
  EXPECT_EQ(NEX_RET_OK, nexa_executor_spin_some(&executor_, 0));
  EXPECT_EQ((Log{"a:3"}), log());
}

// Three slots check two rules at once: callbacks run in the order in which the slots were added,
// and a cancelled timer does not run although its period is over.
TEST_F(ExecutorTest, TimersAndGuardConditionsRunInSlotOrder)
{
  init_executor(3u);
  nex_guard_condition_t * g = guard_condition();
  nex_timer_t * due = timer(1, on_timer);
  // Same period as the timer before it, so being cancelled is the only reason for it to be missing
  // from the log.
  nex_timer_t * cancelled = timer(1, on_timer);
  ASSERT_EQ(NEX_RET_OK, nexa_executor_add_guard_condition(&executor_, g, on_guard));
  ASSERT_EQ(NEX_RET_OK, nexa_executor_add_timer(&executor_, due));
  ASSERT_EQ(NEX_RET_OK, nexa_executor_add_timer(&executor_, cancelled));
  ASSERT_EQ(NEX_RET_OK, nex_timer_cancel(cancelled));
  ASSERT_EQ(NEX_RET_OK, nex_trigger_guard_condition(g));
  // A timer of 1 ns is due by the time the pass looks.
  EXPECT_EQ(NEX_RET_OK, nexa_executor_spin_some(&executor_, 0));
  EXPECT_EQ((Log{"guard", "timer"}), log());
}

// The request callback runs before the response is sent, so "request:1" is logged even though the
// send fails. The error then ends the pass, and the subscription in the next slot does not get its
// turn.
TEST_F(ExecutorTest, FailingResponseSendEndsThePass)
{
  nex_service_t * s = service();
  nex_subscription_t * sub = subscription();
  int32_t request = 0, response = 0, message = 0;
  init_executor(2u);
  ASSERT_EQ(NEX_RET_OK, nexa_executor_add_service(&executor_, s, &request, &response, on_request));
  ASSERT_EQ(NEX_RET_OK,
    nexa_executor_add_subscription(&executor_, sub, &message, on_a, NEXA_INVOKE_ON_NEW_DATA));
  fake_tela::push_request(nex_service_get_tela_handle(s), 1, request_id(1));
  push(sub, 2);
  fake_tela::control().send_response_ret = TELA_RET_ERROR;
  EXPECT_EQ(NEX_RET_ERROR, nexa_executor_spin_some(&executor_, 0));
  EXPECT_EQ((Log{"request:1"}), log());
  EXPECT_FALSE(corva_error_is_set());
}

TEST_F(ExecutorTest, UnknownSemanticsEndEveryPass)
{
  // The pass waits out its time-out first.
  nexa_fake_platform::control().fake_clock = true;
  init_executor(1u);
  ASSERT_EQ(NEX_RET_OK, nexa_executor_add_guard_condition(&executor_, guard_condition(), on_guard));
  // The setter takes the value 5 without complaint, so the mistake comes to light in the pass and
  // not here.
  ASSERT_EQ(NEX_RET_OK, nexa_executor_set_semantics(&executor_, 5));
  EXPECT_EQ(NEX_RET_ERROR, nexa_executor_spin_some(&executor_, 0));
  // The spin has no end of its own while passes succeed, so returning at all shows that it stops
  // at the first pass that fails.
  EXPECT_EQ(NEX_RET_ERROR, nexa_executor_spin(&executor_));
}

TEST_F(ExecutorTest, SpinEndsOnceACallbackShutsTheContextDown)
{
  init_executor(1u);
  nex_guard_condition_t * g = guard_condition();
  ASSERT_EQ(NEX_RET_OK, nexa_executor_add_guard_condition(&executor_, g, shut_down_context));
  ASSERT_EQ(NEX_RET_OK, nex_trigger_guard_condition(g));
  // Set before the spin because the guard condition is already triggered, and its callback will
  // run in the first pass.
  g_context_to_shut_down = &context_;
  // The first pass runs the callback and the context is shut down under it. The next pass finds
  // the context no longer valid and returns the error that ends the spin. "shutdown" appears once,
  // so no further pass ran the callback.
  EXPECT_EQ(NEX_RET_ERROR, nexa_executor_spin(&executor_));
  EXPECT_EQ((Log{"shutdown"}), log());
  EXPECT_FALSE(corva_error_is_set());
}

// The context has to reach the callback whether or not there is a message. The slot is always
// invoked under a trigger that always acts, so the first pass runs with NULL and gives
// "ctx:null/12", and the second gives "ctx:8/12".
TEST_F(ExecutorTest, SubscriptionWithContextGetsItsContext)
{
  nex_subscription_t * sub = subscription();
  int32_t message = 0;
  int32_t context = 12;
  init_executor(1u);
  ASSERT_EQ(NEX_RET_OK, nexa_executor_add_subscription_with_context(
      &executor_, sub, &message, on_with_context, &context, NEXA_INVOKE_ALWAYS));
  ASSERT_EQ(NEX_RET_OK, nexa_executor_set_trigger(&executor_, nexa_executor_trigger_always, nullptr));
  EXPECT_EQ(NEX_RET_OK, nexa_executor_spin_some(&executor_, 0));
  push(sub, 8);
  EXPECT_EQ(NEX_RET_OK, nexa_executor_spin_some(&executor_, 0));
  EXPECT_EQ((Log{"ctx:null/12", "ctx:8/12"}), log());
}

// With nothing the middleware can wake it for, the wait returns at once; the
// pass must still wait for its time-out rather than return and be called
// again at once.
TEST_F(ExecutorTest, PassWithoutWakeableEntitiesWaitsItsTimeOut)
{
  nexa_fake_platform::control().fake_clock = true;
  // Two executors that the wait has nothing to wake for: one without slots, and one with a guard
  // condition that nobody triggers.
  for (size_t guards : {0u, 1u}) {
    nexa_fake_platform::seen().idle_sleeps_ns.clear();
    init_executor(1u);
    if (guards == 1u) {
      ASSERT_EQ(NEX_RET_OK,
        nexa_executor_add_guard_condition(&executor_, guard_condition(), on_guard));
    }
    EXPECT_EQ(NEX_RET_OK, nexa_executor_spin_some(&executor_, 50000000));
    const std::vector<int64_t> & sleeps = nexa_fake_platform::seen().idle_sleeps_ns;
    // The sum is checked because the pass may split its wait into several sleeps. The 64-bit start
    // value makes the addition run in 64 bits, as the result type follows it.
    EXPECT_EQ(50000000, std::accumulate(sleeps.begin(), sleeps.end(), int64_t{0})) << guards;
    // A time-out of 0 never sleeps.
    nexa_fake_platform::seen().idle_sleeps_ns.clear();
    EXPECT_EQ(NEX_RET_OK, nexa_executor_spin_some(&executor_, 0));
    EXPECT_TRUE(nexa_fake_platform::seen().idle_sleeps_ns.empty());
    ASSERT_EQ(NEX_RET_OK, nexa_executor_fini(&executor_));
  }
  EXPECT_EQ(Log{}, log());
}

// What a callback of the slot named `remover` removes from the executor
// before it returns, and the slot it adds after.
struct SlotChange
{
  // The message callbacks used here have no context argument, so the executor to change is passed
  // through this struct.
  nexa_executor_t * executor = nullptr;
  // No slot is named by the null character, so a fresh SlotChange makes the callbacks log and
  // change nothing.
  char remover = '\0';
  // Kept as functions so that removals of subscriptions, services and clients can stand in one
  // list. They run in list order, and each must succeed.
  std::vector<std::function<nex_ret_t(nexa_executor_t *)>> removals;
  // NULL means that nothing is added.
  const nex_subscription_t * added = nullptr;
  int32_t * added_buffer = nullptr;
};
SlotChange g_change;

void on_added(const void * m) {log().push_back("added:" + text(m));}

// Common body of the slot callbacks. The message is logged before anything is removed; then the
// slot whose letter matches the remover changes the executor from inside its own callback, with
// removals first and the addition after them.
void log_and_change(char name, const void * m)
{
  log().push_back(std::string(1, name) + ":" + text(m));
  if (name != g_change.remover) {
    return;
  }
  for (const auto & remove : g_change.removals) {
    EXPECT_EQ(NEX_RET_OK, remove(g_change.executor));
  }
  if (g_change.added != nullptr) {
    // Always invoked, so the added slot runs even though it has no data and logs "added:null" if
    // it still gets a turn in the current pass.
    EXPECT_EQ(NEX_RET_OK, nexa_executor_add_subscription(g_change.executor,
      const_cast<nex_subscription_t *>(g_change.added), g_change.added_buffer, on_added,
      NEXA_INVOKE_ALWAYS));
  }
}
void on_slot_a(const void * m) {log_and_change('a', m);}
void on_slot_b(const void * m) {log_and_change('b', m);}
void on_slot_c(const void * m) {log_and_change('c', m);}
void on_slot_d(const void * m) {log_and_change('d', m);}

// Slot b as a service or client: the request id is read only after the slots
// changed, and a service answers with ten times its request.
void log_id(const tela_request_id_t * id)
{
  log().back() += " seq:" + std::to_string(id->sequence_number);
}
void answer(const void * request, void * response)
{
  *static_cast<int32_t *>(response) = *static_cast<const int32_t *>(request) * 10;
}
// The slots change before the answer is written. The request and response pointers must therefore
// stay good even when the callback has removed its own slot.
void on_service_b(const void * request, void * response)
{
  log_and_change('b', request);
  answer(request, response);
}
// The id is read after the removal on purpose. If the pointer led into the slot array, removing a
// slot could leave it showing another slot's id.
void on_service_b_with_id(const void * request, tela_request_id_t * id, void * response)
{
  log_and_change('b', request);
  log_id(id);
  answer(request, response);
}
void on_service_b_with_context(const void * request, void * response, void *)
{
  log_and_change('b', request);
  answer(request, response);
}
void on_client_b(const void * response) {log_and_change('b', response);}
void on_client_b_with_id(const void * response, tela_request_id_t * id)
{
  log_and_change('b', response);
  log_id(id);
}

// Removing a slot moves those after it, so a pass that simply counted up would skip or repeat
// slots. One of four callbacks changes the slots in mid-pass; the log must still show each
// remaining message once and in order, and a service must still answer its own request.
TEST_F(ExecutorTest, CallbackThatChangesTheSlotsLeavesEveryOtherMessageDelivered)
{
  nex_subscription_t * subs[] = {
    subscription("a"), subscription("b"), subscription("c"), subscription("d")};
  nex_subscription_t * extra = subscription("extra");
  nex_service_t * srv = service("b");
  nex_client_t * cli = client("b");
  // Indexed like subs, so slot i gets the callback that logs its letter. Entry 1 is used only when
  // slot b is a subscription.
  const nexa_subscription_callback_t callbacks[] = {on_slot_a, on_slot_b, on_slot_c, on_slot_d};
  struct Case
  {
    const char * name;
    // The kind of slot b; the others are subscriptions.
    nexa_executor_handle_type_t b_kind;
    // Letter of the slot whose callback makes the change; it has to match the name that callback
    // passes to log_and_change.
    char remover;
    std::vector<int> removed;  // indexes of slots a to d
    bool adds;
    Log expected;
  };
  // The log of a pass in which no message was lost. Slot i is sent i + 1, so "c:3" comes from
  // index 2.
  const Log every{"a:1", "b:2", "c:3", "d:4"};
  const Log every_with_id{"a:1", "b:2 seq:77", "c:3", "d:4"};
  const Case cases[] = {
    {"a removes itself", NEXA_HANDLE_SUBSCRIPTION, 'a', {0}, false, every},
    {"c removes itself and both before it", NEXA_HANDLE_SUBSCRIPTION, 'c', {0, 1, 2}, false,
      every},
    {"b removes the one before it", NEXA_HANDLE_SUBSCRIPTION, 'b', {0}, false, every},
    // The added slot joins the pass at its end, without data.
    {"a removes itself and adds one", NEXA_HANDLE_SUBSCRIPTION, 'a', {0}, true,
      {"a:1", "b:2", "c:3", "d:4", "added:null"}},
    // The application dropped a slot whose turn had not come: it never runs.
    {"a removes a later one", NEXA_HANDLE_SUBSCRIPTION, 'a', {2}, false, {"a:1", "b:2", "d:4"}},
    // A service answers its own request, and a callback with a request id
    // reads the id it was handed, whatever the callback removed.
    {"service b removes the one before it", NEXA_HANDLE_SERVICE, 'b', {0}, false, every},
    {"service b removes itself", NEXA_HANDLE_SERVICE, 'b', {1}, false, every},
    {"service b with id removes the one before it", NEXA_HANDLE_SERVICE_WITH_REQUEST_ID, 'b',
      {0}, false, every_with_id},
    {"service b with id removes itself", NEXA_HANDLE_SERVICE_WITH_REQUEST_ID, 'b', {1}, false,
      every_with_id},
    {"service b with context removes the one before it", NEXA_HANDLE_SERVICE_WITH_CONTEXT, 'b',
      {0}, false, every},
    {"service b with context removes itself", NEXA_HANDLE_SERVICE_WITH_CONTEXT, 'b', {1}, false,
      every},
    {"client b removes the one before it", NEXA_HANDLE_CLIENT, 'b', {0}, false, every},
    {"client b removes itself", NEXA_HANDLE_CLIENT, 'b', {1}, false, every},
    {"client b with id removes the one before it", NEXA_HANDLE_CLIENT_WITH_REQUEST_ID, 'b', {0},
      false, every_with_id},
    {"client b with id removes itself", NEXA_HANDLE_CLIENT_WITH_REQUEST_ID, 'b', {1}, false,
      every_with_id},
  };
  for (nexa_executor_semantics_t semantics :
    {NEXA_SEMANTICS_PER_HANDLE, NEXA_SEMANTICS_TAKE_ALL_FIRST})
  {
    for (const Case & c : cases) {
      const bool b_serves = c.b_kind == NEXA_HANDLE_SERVICE ||
        c.b_kind == NEXA_HANDLE_SERVICE_WITH_REQUEST_ID ||
        c.b_kind == NEXA_HANDLE_SERVICE_WITH_CONTEXT;
      const bool b_calls =
        c.b_kind == NEXA_HANDLE_CLIENT || c.b_kind == NEXA_HANDLE_CLIENT_WITH_REQUEST_ID;
      log().clear();
      // Cleared so that the check after the pass proves that this case sent a response, not an
      // earlier one.
      fake_tela::observed().response_service = nullptr;
      // Four slots from the start and room for one more, so that an added slot fits whatever was
      // removed.
      init_executor(5u);
      ASSERT_EQ(NEX_RET_OK, nexa_executor_set_semantics(&executor_, semantics));
      int32_t buffers[4] = {0, 0, 0, 0};
      int32_t response = 0;
      int32_t added_buffer = 0;
      for (int i = 0; i < 4; ++i) {
        if (i != 1 || c.b_kind == NEXA_HANDLE_SUBSCRIPTION) {
          ASSERT_EQ(NEX_RET_OK, nexa_executor_add_subscription(
              &executor_, subs[i], &buffers[i], callbacks[i], NEXA_INVOKE_ON_NEW_DATA));
          push(subs[i], i + 1);
          continue;
        }
        // Starts as an error, so the check after the switch fails unless one of the add calls
        // really ran and succeeded.
        nex_ret_t added = NEX_RET_ERROR;
        switch (c.b_kind) {
          case NEXA_HANDLE_SERVICE:
            added =
              nexa_executor_add_service(&executor_, srv, &buffers[i], &response, on_service_b);
            break;
          case NEXA_HANDLE_SERVICE_WITH_REQUEST_ID:
            added = nexa_executor_add_service_with_request_id(
              &executor_, srv, &buffers[i], &response, on_service_b_with_id);
            break;
          case NEXA_HANDLE_SERVICE_WITH_CONTEXT:
            added = nexa_executor_add_service_with_context(
              &executor_, srv, &buffers[i], &response, on_service_b_with_context, nullptr);
            break;
          case NEXA_HANDLE_CLIENT:
            added = nexa_executor_add_client(&executor_, cli, &buffers[i], on_client_b);
            break;
          // Slot b is either a subscription, handled above, or one of the kinds in the table, so
          // what remains here is the client with a request id.
          default:
            added = nexa_executor_add_client_with_request_id(
              &executor_, cli, &buffers[i], on_client_b_with_id);
            break;
        }
        ASSERT_EQ(NEX_RET_OK, added) << c.name;
        // Services and clients both get the value 2 and sequence number 77, the same value a
        // subscription in slot b would get, so the cases can share their expected logs.
        if (b_serves) {
          fake_tela::push_request(nex_service_get_tela_handle(srv), 2, request_id(77));
        } else {
          fake_tela::push_response(nex_client_get_tela_handle(cli), 2, 77);
        }
      }
      // Starts from an empty change so that the removals of the previous case do not run again.
      g_change = SlotChange{};
      g_change.executor = &executor_;
      g_change.remover = c.remover;
      for (int index : c.removed) {
        if (index == 1 && b_serves) {
          g_change.removals.push_back(
            [srv](nexa_executor_t * e) {return nexa_executor_remove_service(e, srv);});
        } else if (index == 1 && b_calls) {
          g_change.removals.push_back(
            [cli](nexa_executor_t * e) {return nexa_executor_remove_client(e, cli);});
        } else {
          // A copy for this iteration, which the function below captures by value and can still
          // use when the callback runs.
          nex_subscription_t * s = subs[index];
          g_change.removals.push_back(
            [s](nexa_executor_t * e) {return nexa_executor_remove_subscription(e, s);});
        }
      }
      if (c.adds) {
        g_change.added = extra;
        g_change.added_buffer = &added_buffer;
      }
      EXPECT_EQ(NEX_RET_OK, nexa_executor_spin_some(&executor_, 0));
      EXPECT_EQ(c.expected, log()) << c.name << ", semantics " << semantics;
      if (b_serves) {
        EXPECT_EQ(nex_service_get_tela_handle(srv), fake_tela::observed().response_service)
          << c.name << ", semantics " << semantics;
        EXPECT_EQ(77, fake_tela::observed().response_request_id.sequence_number) << c.name;
        // Ten times the request of 2. It shows that the response written after the removal is the
        // one that was sent.
        EXPECT_EQ(20, fake_tela::observed().response_value) << c.name;
      }
      // Nothing runs twice: the next pass finds no data.
      log().clear();
      // The change is still armed for this pass, and repeating a removal would fail its check, so
      // a callback that ran twice would be noticed. An added slot stays silent too, since the
      // default trigger declines when nothing has data.
      EXPECT_EQ(NEX_RET_OK, nexa_executor_spin_some(&executor_, 0));
      EXPECT_EQ(Log{}, log()) << c.name << ", semantics " << semantics;
      ASSERT_EQ(NEX_RET_OK, nexa_executor_fini(&executor_));
      int32_t drain = 0;
      // When a removes c, the message 3 is never taken and stays with the subscription. The
      // subscriptions are shared by the cases, so it has to go before the next one.
      for (nex_subscription_t * s : subs) {
        while (nex_take(s, &drain, nullptr, nullptr) == NEX_RET_OK) {
        }
      }
    }
  }
  // Drops the pointers to the executor and to the last case's local buffer, which is gone by now.
  g_change = SlotChange{};
}

// Runs on the real clock. With a timer as the only slot, the pass has to work out its own waking
// time: neither return early without the timer nor sleep through the whole time-out.
TEST_F(ExecutorTest, TimerOnlyPassSleepsUntilTheTimerIsDue)
{
  init_executor(1u);
  ASSERT_EQ(NEX_RET_OK, nexa_executor_add_timer(&executor_, timer(20000000, on_timer)));
  const auto start = std::chrono::steady_clock::now();
  // Far longer than the period: the pass ends once the timer ran.
  EXPECT_EQ(NEX_RET_OK, nexa_executor_spin_some(&executor_, 30000000000));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ((Log{"timer"}), log());
  // One millisecond less than the 20 ms period, because the timer was created, and its period
  // began, shortly before the start time was read.
  EXPECT_GE(elapsed, std::chrono::milliseconds(19));
  // A handful of waits, not a busy loop.
  EXPECT_LE(fake_tela::observed().waits.size(), 5u);
  // Together with the limit on waits, this shows that the time was spent asleep and not in
  // repeated polling.
  EXPECT_GE(nexa_fake_platform::seen().idle_sleeps_ns.size(), 1u);
}

}  // namespace
