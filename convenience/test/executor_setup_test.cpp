// The executor record: init and fini, settings, slots added and removed,
// and the wait set rebuilt from the counts.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "corva/error_handling.h"
#include "executor_fixture.hpp"
#include "nexa/action_client.h"
#include "nexa/action_server.h"
#include "nexa/executor.h"

namespace
{

using nexa_test::ExecutorTest;

// Empty callbacks, one for each signature the add functions take. Most tests here only need an
// address that is not null, and AddFillsSlotsInOrderUntilFull compares one with what the slot
// stored.
void on_message(const void *) {}
void on_message_with_context(const void *, void *) {}
void on_response(const void *) {}
void on_response_with_id(const void *, tela_request_id_t *) {}
void on_request(const void *, void *) {}
void on_request_with_id(const void *, tela_request_id_t *, void *) {}
void on_request_with_context(const void *, void *, void *) {}
void on_guard() {}

// Covers the difference between init and clear on a slot, and the zeroing of the counters.
TEST(ExecutorHandle, InitMakesAFreeSlotAndKeepsTheRequestId)
{
  nexa_executor_handle_t handle;
  // Filling the record with 0x7f first means that the null pointers and false flags below must
  // have been written by init, not found there by luck.
  std::memset(&handle, 0x7f, sizeof(handle));
  // Set after the fill and checked at the end: init leaves the request id as it was, so a caller
  // cannot count on it being zero.
  handle.request_id.sequence_number = 42;
  ASSERT_EQ(NEX_RET_OK, nexa_executor_handle_init(&handle, 8u));
  EXPECT_EQ(NEXA_HANDLE_NONE, handle.type);
  EXPECT_EQ(NEXA_INVOKE_ON_NEW_DATA, handle.invocation);
  EXPECT_EQ(8u, handle.wait_set_index);
  EXPECT_FALSE(handle.initialized);
  EXPECT_FALSE(handle.data_available);
  EXPECT_EQ(nullptr, handle.entity);
  EXPECT_EQ(nullptr, handle.data);
  EXPECT_EQ(nullptr, handle.response);
  EXPECT_EQ(nullptr, handle.callback_context);
  EXPECT_EQ(nullptr, handle.callback.subscription);
  EXPECT_EQ(42, handle.request_id.sequence_number);

  // Both flags are raised to tell them apart: clear lowers initialized and takes the new index 3,
  // but leaves data_available true. Code that reuses a cleared slot must not read that flag as
  // fresh.
  handle.initialized = true;
  handle.data_available = true;
  ASSERT_EQ(NEX_RET_OK, nexa_executor_handle_clear(&handle, 3u));
  EXPECT_EQ(3u, handle.wait_set_index);
  EXPECT_FALSE(handle.initialized);
  EXPECT_TRUE(handle.data_available);

  nexa_executor_handle_counters_t counters;
  // The same garbage fill as above, so the zero sum has to come from the call.
  std::memset(&counters, 0x7f, sizeof(counters));
  ASSERT_EQ(NEX_RET_OK, nexa_executor_handle_counters_zero_init(&counters));
  EXPECT_EQ(0u, counters.subscriptions + counters.timers + counters.clients + counters.services +
    counters.action_clients + counters.action_servers + counters.guard_conditions + counters.events);

  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_executor_handle_init(nullptr, 1u));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_executor_handle_clear(nullptr, 1u));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_executor_handle_print(nullptr));
  // Printing works on a cleared slot as well; only a null pointer is refused.
  EXPECT_EQ(NEX_RET_OK, nexa_executor_handle_print(&handle));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_executor_handle_counters_zero_init(nullptr));
}

// Two lookups that depend on the kind of slot: the entity pointer, and whether data is waiting.
TEST(ExecutorHandle, EntityPointerOnlyForPlainKinds)
{
  int entity = 0;
  nexa_executor_handle_t handle{};
  handle.entity = &entity;
  // Walks the kinds by number from 0 up to NEXA_HANDLE_NONE, so a kind numbered above that one
  // would go untested here.
  for (nexa_executor_handle_type_t type = 0; type <= NEXA_HANDLE_NONE; ++type) {
    handle.type = type;
    // For action slots and free slots the answer is null even though entity is set, so null does
    // not prove that the slot is empty.
    const bool plain = type != NEXA_HANDLE_ACTION_CLIENT && type != NEXA_HANDLE_ACTION_SERVER &&
      type != NEXA_HANDLE_NONE;
    EXPECT_EQ(plain ? &entity : nullptr, nexa_executor_handle_get_ptr(&handle)) << type;
  }
  EXPECT_EQ(nullptr, nexa_executor_handle_get_ptr(nullptr));

  handle.type = NEXA_HANDLE_GUARD_CONDITION;
  handle.data_available = true;
  EXPECT_TRUE(_nexa_check_handle_data_available(&handle));
  // An action slot's data lives in its action record, not in the flag: any
  // of its ready flags, the goal-expired flag alone included.
  nexa_action_server_t server{};
  handle.type = NEXA_HANDLE_ACTION_SERVER;
  handle.entity = &server;
  // data_available is still true from the guard condition check above, so the false here shows
  // that the flag is ignored for action slots.
  EXPECT_FALSE(_nexa_check_handle_data_available(&handle));
  server.goal_expired = true;
  EXPECT_TRUE(_nexa_check_handle_data_available(&handle));
  nexa_action_client_t client{};
  handle.type = NEXA_HANDLE_ACTION_CLIENT;
  handle.entity = &client;
  EXPECT_FALSE(_nexa_check_handle_data_available(&handle));
  // One ready flag is enough for the client too, here the one for status.
  client.status_ready = true;
  EXPECT_TRUE(_nexa_check_handle_data_available(&handle));
  EXPECT_FALSE(_nexa_check_handle_data_available(nullptr));
}

// Pins the state right after init, before anything is added or prepared.
TEST_F(ExecutorTest, InitGivesFreeSlotsAndTheDefaults)
{
  init_executor(3u);
  EXPECT_EQ(&context_, executor_.context);
  EXPECT_EQ(3u, executor_.handle_capacity);
  EXPECT_EQ(0u, executor_.handle_count);
  EXPECT_EQ(&allocator_, executor_.allocator);
  // One second, in nanoseconds.
  EXPECT_EQ(1000000000u, executor_.timeout_ns);
  EXPECT_EQ(0, executor_.period_start_ns);
  EXPECT_EQ(&nexa_executor_trigger_any, executor_.trigger);
  EXPECT_EQ(nullptr, executor_.trigger_object);
  EXPECT_EQ(NEXA_SEMANTICS_PER_HANDLE, executor_.semantics);
  // Init does not build the wait set. That waits for prepare or the first spin, when the counts of
  // each kind are known.
  EXPECT_FALSE(nex_wait_set_is_valid(&executor_.wait_set));
  for (size_t i = 0; i < 3u; ++i) {
    EXPECT_EQ(NEXA_HANDLE_NONE, executor_.handles[i].type);
    // The capacity serves as the index of a slot that has no place in the wait set: with 3 slots
    // the real indexes are 0 to 2, so 3 can never be one of them.
    EXPECT_EQ(3u, executor_.handles[i].wait_set_index);
  }
}

TEST_F(ExecutorTest, InitRefusesBadArguments)
{
  // A copy loses one function pointer, so the fixture's own allocator stays whole for the other
  // calls and for teardown.
  corva_allocator_t broken = allocator_;
  broken.zero_allocate = nullptr;
  nexa_executor_t e = nexa_executor_get_zero_initialized_executor();
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_executor_init(nullptr, &context_, 3u, &allocator_));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_executor_init(&e, nullptr, 3u, &allocator_));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_executor_init(&e, &context_, 3u, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_executor_init(&e, &context_, 3u, &broken));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_executor_init(&e, &context_, 0u, &allocator_));
  // One record goes through the four refusals that name it, and none of them may leave a slot
  // array behind.
  EXPECT_EQ(nullptr, e.handles);
}

// After a failed init each call below answers NEX_RET_ERROR, the code for an executor that is not
// valid, while null arguments get NEX_RET_INVALID_ARGUMENT. Fini still succeeds, so cleanup code
// need not know whether init worked.
TEST_F(ExecutorTest, FailedAllocationLeavesAnExecutorThatIsNotValid)
{
  // With 0 the very next allocation fails, which is the one for the slot array.
  counting_.fail_after(0);
  EXPECT_EQ(NEX_RET_BAD_ALLOC, nexa_executor_init(&executor_, &context_, 3u, &allocator_));
  EXPECT_EQ(NEX_RET_ERROR, nexa_executor_set_timeout(&executor_, 5u));
  EXPECT_EQ(NEX_RET_ERROR, nexa_executor_set_semantics(&executor_, NEXA_SEMANTICS_TAKE_ALL_FIRST));
  EXPECT_EQ(NEX_RET_ERROR, nexa_executor_spin_some(&executor_, 0));
  EXPECT_EQ(NEX_RET_ERROR, nexa_executor_prepare(&executor_));
  nex_guard_condition_t guard = nex_get_zero_initialized_guard_condition();
  EXPECT_EQ(NEX_RET_ERROR, nexa_executor_add_guard_condition(&executor_, &guard, on_guard));
  EXPECT_EQ(NEX_RET_ERROR, nexa_executor_remove_guard_condition(&executor_, &guard));
  EXPECT_EQ(NEX_RET_OK, nexa_executor_fini(&executor_));
}

TEST_F(ExecutorTest, InitRefusesASlotArrayWhoseSizeOverflows)
{
  // The smallest slot count whose byte size no longer fits size_t. In 8 bits with slots of 100
  // bytes it would be 255 / 100 + 1 = 3, and 3 * 100 = 300 would wrap to 44, a small array that
  // init would then overrun.
  const size_t too_many = std::numeric_limits<size_t>::max() / sizeof(nexa_executor_handle_t) + 1u;
  const long allocations = counting_.allocations;
  EXPECT_EQ(NEX_RET_BAD_ALLOC, nexa_executor_init(&executor_, &context_, too_many, &allocator_));
  EXPECT_EQ(nullptr, executor_.handles);
  // Refused before the allocator was asked for a wrapped-around size.
  EXPECT_EQ(allocations, counting_.allocations);
}

// Settings take effect in the record at once. Fini puts only some of them back, which matters to
// code that initializes the same record again.
TEST_F(ExecutorTest, SettingsAreStoredAndFiniRestoresTheTimeout)
{
  init_executor(1u);
  int object = 0;
  // A timeout of 0 is a valid setting, not an error.
  EXPECT_EQ(NEX_RET_OK, nexa_executor_set_timeout(&executor_, 0u));
  EXPECT_EQ(NEX_RET_OK, nexa_executor_set_semantics(&executor_, NEXA_SEMANTICS_TAKE_ALL_FIRST));
  EXPECT_EQ(NEX_RET_OK, nexa_executor_set_trigger(&executor_, nexa_executor_trigger_one, &object));
  EXPECT_EQ(0u, executor_.timeout_ns);
  EXPECT_EQ(NEXA_SEMANTICS_TAKE_ALL_FIRST, executor_.semantics);
  EXPECT_EQ(&nexa_executor_trigger_one, executor_.trigger);
  EXPECT_EQ(&object, executor_.trigger_object);

  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_executor_set_timeout(nullptr, 0u));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_executor_set_semantics(nullptr, 0));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_executor_set_trigger(nullptr, nexa_executor_trigger_any, nullptr));

  EXPECT_EQ(NEX_RET_OK, nexa_executor_fini(&executor_));
  // The timeout returns to its default of one second and the slots are gone, but the semantics and
  // the trigger object keep what the test stored.
  EXPECT_EQ(1000000000u, executor_.timeout_ns);
  EXPECT_EQ(nullptr, executor_.handles);
  EXPECT_EQ(NEXA_SEMANTICS_TAKE_ALL_FIRST, executor_.semantics);
  EXPECT_EQ(&object, executor_.trigger_object);
  // A finished executor refuses settings like one that was never initialized, while a second fini,
  // or one on null, does nothing and succeeds.
  EXPECT_EQ(NEX_RET_ERROR, nexa_executor_set_timeout(&executor_, 1u));
  EXPECT_EQ(NEX_RET_OK, nexa_executor_fini(&executor_));
  EXPECT_EQ(NEX_RET_OK, nexa_executor_fini(nullptr));
}

TEST_F(ExecutorTest, SetTriggerRefusesANullTrigger)
{
  init_executor(1u);
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_executor_set_trigger(&executor_, nullptr, nullptr));
  // The refused call leaves the default trigger in place, so the executor never holds a null
  // function to call.
  EXPECT_EQ(&nexa_executor_trigger_any, executor_.trigger);
}

// Slots are filled in the order of the adds, so handles[0] belongs to s1 and handles[1] to s2. The
// array does not grow: with 3 slots the fourth add returns NEX_RET_ERROR and changes neither
// handle_count nor the subscription count.
TEST_F(ExecutorTest, AddFillsSlotsInOrderUntilFull)
{
  init_executor(3u);
  nex_subscription_t * s1 = subscription("a");
  nex_subscription_t * s2 = subscription("b");
  nex_subscription_t * s3 = subscription("c");
  nex_subscription_t * s4 = subscription("d");
  int32_t m1 = 0, m2 = 0, m3 = 0, m4 = 0;
  int context = 0;
  ASSERT_EQ(NEX_RET_OK,
    nexa_executor_add_subscription(&executor_, s1, &m1, on_message, NEXA_INVOKE_ALWAYS));
  ASSERT_EQ(NEX_RET_OK, nexa_executor_add_subscription_with_context(
      &executor_, s2, &m2, on_message_with_context, &context, NEXA_INVOKE_ON_NEW_DATA));
  ASSERT_EQ(NEX_RET_OK,
    nexa_executor_add_subscription(&executor_, s3, &m3, on_message, NEXA_INVOKE_ON_NEW_DATA));
  EXPECT_EQ(NEX_RET_ERROR,
    nexa_executor_add_subscription(&executor_, s4, &m4, on_message, NEXA_INVOKE_ON_NEW_DATA));
  EXPECT_EQ(3u, executor_.handle_count);
  EXPECT_EQ(3u, executor_.counts.subscriptions);

  const nexa_executor_handle_t & first = executor_.handles[0];
  EXPECT_EQ(NEXA_HANDLE_SUBSCRIPTION, first.type);
  EXPECT_EQ(NEXA_INVOKE_ALWAYS, first.invocation);
  EXPECT_EQ(s1, first.entity);
  EXPECT_EQ(&m1, first.data);
  EXPECT_EQ(&on_message, first.callback.subscription);
  EXPECT_TRUE(first.initialized);
  const nexa_executor_handle_t & second = executor_.handles[1];
  // The variant with a context has a kind of its own in the slot, yet both kinds raise the same
  // subscriptions count.
  EXPECT_EQ(NEXA_HANDLE_SUBSCRIPTION_WITH_CONTEXT, second.type);
  EXPECT_EQ(&context, second.callback_context);
}

// The counters follow the kind of entity, not the callback variant: two client adds give 2 and
// three service adds give 3. The same client and service are added again on purpose, as adds do
// not refuse duplicates and each one takes a slot and a place in the wait set.
TEST_F(ExecutorTest, EveryKindRaisesItsCount)
{
  init_executor(8u);
  int32_t buffer = 0, response = 0;
  nex_client_t * c = client();
  nex_service_t * s = service();
  ASSERT_EQ(NEX_RET_OK, nexa_executor_add_timer(&executor_, timer(1000000, nullptr)));
  ASSERT_EQ(NEX_RET_OK, nexa_executor_add_client(&executor_, c, &buffer, on_response));
  ASSERT_EQ(NEX_RET_OK,
    nexa_executor_add_client_with_request_id(&executor_, c, &buffer, on_response_with_id));
  ASSERT_EQ(NEX_RET_OK, nexa_executor_add_service(&executor_, s, &buffer, &response, on_request));
  ASSERT_EQ(NEX_RET_OK, nexa_executor_add_service_with_request_id(
      &executor_, s, &buffer, &response, on_request_with_id));
  ASSERT_EQ(NEX_RET_OK, nexa_executor_add_service_with_context(
      &executor_, s, &buffer, &response, on_request_with_context, nullptr));
  ASSERT_EQ(NEX_RET_OK, nexa_executor_add_guard_condition(&executor_, guard_condition(), on_guard));
  const nexa_executor_handle_counters_t & n = executor_.counts;
  EXPECT_EQ(1u, n.timers);
  EXPECT_EQ(2u, n.clients);
  EXPECT_EQ(3u, n.services);
  EXPECT_EQ(1u, n.guard_conditions);
  EXPECT_EQ(0u, n.subscriptions + n.action_clients + n.action_servers + n.events);
  // The timer takes slot 0, the clients 1 and 2 and the services 3 to 5, so slot 5 holds the last
  // service.
  EXPECT_EQ(NEXA_HANDLE_SERVICE_WITH_CONTEXT, executor_.handles[5].type);
  EXPECT_EQ(&response, executor_.handles[5].response);

  // The wait set is built with room for exactly these.
  ASSERT_EQ(NEX_RET_OK, nexa_executor_prepare(&executor_));
  EXPECT_EQ(1u, executor_.wait_set.size_of_timers);
  EXPECT_EQ(2u, executor_.wait_set.size_of_clients);
  EXPECT_EQ(3u, executor_.wait_set.size_of_services);
  EXPECT_EQ(1u, executor_.wait_set.size_of_guard_conditions);
  EXPECT_EQ(0u, executor_.wait_set.size_of_subscriptions);
  // A timeout of 0 keeps the pass from waiting for work.
  EXPECT_EQ(NEX_RET_OK, nexa_executor_spin_some(&executor_, 0));
}

// Each call gets one null where a pointer is required and must be refused before a slot is taken.
// The entities are only zero-initialized, which is enough because no call before the last one gets
// past its null check.
TEST_F(ExecutorTest, AddsRefuseNullPointers)
{
  init_executor(2u);
  int32_t b = 0;
  nex_subscription_t sub = nex_get_zero_initialized_subscription();
  nex_client_t cli = nex_get_zero_initialized_client();
  nex_service_t srv = nex_get_zero_initialized_service();
  nex_timer_t tim = nex_get_zero_initialized_timer();
  nex_guard_condition_t gc = nex_get_zero_initialized_guard_condition();
  nexa_executor_t * e = &executor_;
  // The braces fix the order of evaluation, so the calls run from top to bottom and the codes can
  // be checked afterwards by index.
  const nex_ret_t codes[] = {
    nexa_executor_add_subscription(nullptr, &sub, &b, on_message, 0),
    nexa_executor_add_subscription(e, nullptr, &b, on_message, 0),
    nexa_executor_add_subscription(e, &sub, nullptr, on_message, 0),
    nexa_executor_add_subscription(e, &sub, &b, nullptr, 0),
    nexa_executor_add_subscription_with_context(nullptr, &sub, &b, on_message_with_context, &b, 0),
    nexa_executor_add_subscription_with_context(e, &sub, nullptr, on_message_with_context, &b, 0),
    nexa_executor_add_subscription_with_context(e, &sub, &b, nullptr, &b, 0),
    nexa_executor_add_timer(nullptr, &tim),
    nexa_executor_add_timer(e, nullptr),
    nexa_executor_add_client(nullptr, &cli, &b, on_response),
    nexa_executor_add_client(e, nullptr, &b, on_response),
    nexa_executor_add_client(e, &cli, nullptr, on_response),
    nexa_executor_add_client(e, &cli, &b, nullptr),
    nexa_executor_add_client_with_request_id(e, &cli, &b, nullptr),
    nexa_executor_add_service(nullptr, &srv, &b, &b, on_request),
    nexa_executor_add_service(e, nullptr, &b, &b, on_request),
    nexa_executor_add_service(e, &srv, nullptr, &b, on_request),
    nexa_executor_add_service(e, &srv, &b, nullptr, on_request),
    nexa_executor_add_service(e, &srv, &b, &b, nullptr),
    nexa_executor_add_service_with_request_id(e, &srv, &b, nullptr, on_request_with_id),
    nexa_executor_add_service_with_context(e, &srv, &b, &b, nullptr, &b),
    nexa_executor_add_guard_condition(nullptr, &gc, on_guard),
    nexa_executor_add_guard_condition(e, nullptr, on_guard),
    nexa_executor_add_guard_condition(e, &gc, nullptr),
    nexa_executor_remove_subscription(nullptr, &sub),
    nexa_executor_remove_subscription(e, nullptr),
    nexa_executor_remove_timer(e, nullptr),
    nexa_executor_remove_client(e, nullptr),
    nexa_executor_remove_service(e, nullptr),
    nexa_executor_remove_guard_condition(e, nullptr),
    nexa_executor_prepare(nullptr),
  };
  for (size_t i = 0; i < sizeof(codes) / sizeof(codes[0]); ++i) {
    // The number is the position in the list above, counted from 0: case 7 is add_timer on a null
    // executor.
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, codes[i]) << "case " << i;
  }
  // Checked after all the refusals, so a single one that still took a slot would show.
  EXPECT_EQ(0u, executor_.handle_count);
  // A service with context may go without a context.
  EXPECT_EQ(NEX_RET_OK,
    nexa_executor_add_service_with_context(e, &srv, &b, &b, on_request_with_context, nullptr));
}

// Removing the middle one of three moves the later slot down: s1, s2, s3 becomes s1, s3, free. The
// order of adding survives, and the used slots stay packed at the front, which handle_count
// depends on.
TEST_F(ExecutorTest, RemoveFromTheMiddleKeepsTheOrder)
{
  init_executor(3u);
  nex_subscription_t * s1 = subscription("a");
  nex_subscription_t * s2 = subscription("b");
  nex_subscription_t * s3 = subscription("c");
  int32_t m = 0;
  for (nex_subscription_t * s : {s1, s2, s3}) {
    ASSERT_EQ(NEX_RET_OK,
      nexa_executor_add_subscription(&executor_, s, &m, on_message, NEXA_INVOKE_ON_NEW_DATA));
  }
  ASSERT_EQ(NEX_RET_OK, nexa_executor_prepare(&executor_));
  ASSERT_EQ(NEX_RET_OK, nexa_executor_remove_subscription(&executor_, s2));
  // The wait set was built for three subscriptions and no longer fits, so the remove drops it and
  // a later prepare or spin builds a new one.
  EXPECT_FALSE(nex_wait_set_is_valid(&executor_.wait_set));
  EXPECT_EQ(2u, executor_.handle_count);
  EXPECT_EQ(2u, executor_.counts.subscriptions);
  EXPECT_EQ(s1, executor_.handles[0].entity);
  EXPECT_EQ(s3, executor_.handles[1].entity);
  EXPECT_EQ(NEXA_HANDLE_NONE, executor_.handles[2].type);
  // The freed slot gets the capacity as its index again, just as init leaves it.
  EXPECT_EQ(3u, executor_.handles[2].wait_set_index);

  // Never added (any more): 1, and no count moves.
  EXPECT_EQ(NEX_RET_ERROR, nexa_executor_remove_subscription(&executor_, s2));
  EXPECT_EQ(2u, executor_.counts.subscriptions);
  EXPECT_EQ(2u, executor_.handle_count);
}

// A slot is matched by kind and address together. With the address alone, remove_timer would free
// the subscription's slot and lower the timers count from 0, which wraps around in an unsigned
// counter.
TEST_F(ExecutorTest, RemoveMatchesOnlyTheKindsItServes)
{
  init_executor(2u);
  nex_subscription_t * s = subscription();
  int32_t m = 0;
  ASSERT_EQ(NEX_RET_OK,
    nexa_executor_add_subscription(&executor_, s, &m, on_message, NEXA_INVOKE_ON_NEW_DATA));
  // The same address handed to the removes of other kinds matches nothing,
  // so no other kind's count can drift.
  const void * address = s;
  EXPECT_EQ(NEX_RET_ERROR,
    nexa_executor_remove_timer(&executor_, static_cast<const nex_timer_t *>(address)));
  EXPECT_EQ(NEX_RET_ERROR,
    nexa_executor_remove_client(&executor_, static_cast<const nex_client_t *>(address)));
  EXPECT_EQ(NEX_RET_ERROR,
    nexa_executor_remove_service(&executor_, static_cast<const nex_service_t *>(address)));
  EXPECT_EQ(NEX_RET_ERROR, nexa_executor_remove_guard_condition(
      &executor_, static_cast<const nex_guard_condition_t *>(address)));
  EXPECT_EQ(1u, executor_.handle_count);
  EXPECT_EQ(1u, executor_.counts.subscriptions);
  EXPECT_EQ(0u, executor_.counts.timers);
  EXPECT_EQ(NEX_RET_OK, nexa_executor_remove_subscription(&executor_, s));
  EXPECT_EQ(0u, executor_.counts.subscriptions);
}

// An add or remove also drops the prepared wait set, and that step can fail after the slot change
// is done. NEX_RET_WAIT_SET_INVALID then reports the wait set only: the slot and its count have
// already changed, so a caller must not repeat the call.
TEST_F(ExecutorTest, FailedWaitSetDestroyKeepsCountsInStepAndRebuilds)
{
  init_executor(3u);
  int32_t m = 0;
  nex_subscription_t * s1 = subscription("a");
  nex_subscription_t * s2 = subscription("b");
  ASSERT_EQ(NEX_RET_OK,
    nexa_executor_add_subscription(&executor_, s1, &m, on_message, NEXA_INVOKE_ON_NEW_DATA));
  // Without this prepare there would be no wait set to destroy, and the failure set up below would
  // not be reached.
  ASSERT_EQ(NEX_RET_OK, nexa_executor_prepare(&executor_));

  fake_tela::control().destroy_wait_set_ret = TELA_RET_ERROR;
  EXPECT_EQ(NEX_RET_WAIT_SET_INVALID,
    nexa_executor_add_subscription(&executor_, s2, &m, on_message, NEXA_INVOKE_ON_NEW_DATA));
  EXPECT_FALSE(corva_error_is_set());
  // s2 is in despite the error code: two slots and two counted subscriptions.
  EXPECT_EQ(2u, executor_.handle_count);
  EXPECT_EQ(2u, executor_.counts.subscriptions);
  fake_tela::control().destroy_wait_set_ret = TELA_RET_OK;
  ASSERT_EQ(NEX_RET_OK, nexa_executor_prepare(&executor_));
  // The new wait set is sized from the counts, so they must be right even after the failure.
  EXPECT_EQ(2u, executor_.wait_set.size_of_subscriptions);

  fake_tela::control().destroy_wait_set_ret = TELA_RET_ERROR;
  // The same holds for a remove: s1 is gone and only s2 is left, in slot and count alike.
  EXPECT_EQ(NEX_RET_WAIT_SET_INVALID, nexa_executor_remove_subscription(&executor_, s1));
  EXPECT_EQ(1u, executor_.handle_count);
  EXPECT_EQ(1u, executor_.counts.subscriptions);
  fake_tela::control().destroy_wait_set_ret = TELA_RET_OK;

  // The next pass builds a wait set that fits the one slot left and serves it.
  push(s2, 7);
  EXPECT_EQ(NEX_RET_OK, nexa_executor_spin_some(&executor_, 0));
  EXPECT_EQ(1u, executor_.wait_set.size_of_subscriptions);
  // The value went from push through the rebuilt wait set into the buffer given when s2 was added.
  EXPECT_EQ(7, m);
}

// The same shutdown gives two codes: prepare hands on NEX_RET_NOT_INIT from below, while the spins
// turn it into NEX_RET_ERROR.
TEST_F(ExecutorTest, PrepareOnAShutDownContextPassesTheCodeOn)
{
  init_executor(1u);
  ASSERT_EQ(NEX_RET_OK, nex_shutdown(&context_));
  EXPECT_EQ(NEX_RET_NOT_INIT, nexa_executor_prepare(&executor_));
  // The code is the whole report; no error text is left behind to mix with a later one.
  EXPECT_FALSE(corva_error_is_set());
  EXPECT_EQ(NEX_RET_ERROR, nexa_executor_spin_some(&executor_, 0));
  // The endless spin must return here, as it stops at the first failing pass; otherwise this test
  // would hang.
  EXPECT_EQ(NEX_RET_ERROR, nexa_executor_spin(&executor_));
}

}  // namespace
