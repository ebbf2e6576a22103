// The goal-handle pool, the argument checks of adding an action to an
// executor, and the action client's goal ids, over the stand-in middleware.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "corva/error_handling.h"
#include "executor_fixture.hpp"
#include "nexa/action_client.h"
#include "nexa/action_goal_handle.h"
#include "nexa/action_server.h"

namespace
{

using Handle = nexa_action_goal_handle_t;

// Tests the goal-handle pool as two linked lists, then how action servers and clients join an
// executor, and last the ids a client writes into its goal requests. The pool tests go through
// Pool, which lists handles as pointers from the head on, so one comparison covers both membership
// and order. The later tests use ActionSetUpTest: init_executor comes first, then the client is
// initialised and added, and goals can be sent after that because the add makes the pool. The
// control() records make a send fail or fix the clock and entropy.
unique_identifier_msgs__msg__UUID id_of(uint8_t n)
{
  // The other fifteen bytes are zero, so two ids made from the same n are equal in full.
  unique_identifier_msgs__msg__UUID id{};
  id.uuid[0] = n;
  return id;
}

// A pool over an array of its own.
template<size_t N>
struct Pool
{
  // The array and its length have to be set before the init call, which links the free list from
  // them. The pool then points into this object's own array, so a copied Pool would still refer to
  // the handles of the original.
  Pool()
  {
    pool.goal_handles = handles.data();
    pool.goal_handle_count = N;
    nexa_action_init_goal_handle_memory(&pool);
  }
  Handle * at(size_t k) { return &handles[k]; }
  // Follows next from head to the null that ends the list. A list linked into a ring would keep
  // this loop from ending.
  std::vector<Handle *> list(Handle * head) const
  {
    std::vector<Handle *> entries;
    for (Handle * h = head; h != nullptr; h = h->next) {
      entries.push_back(h);
    }
    return entries;
  }
  std::vector<Handle *> used() const { return list(pool.used_goal_handles); }
  std::vector<Handle *> free() const { return list(pool.free_goal_handles); }

  // Zeroed before the constructor body runs, so the links and flags have known values when the
  // pool is set up.
  std::array<Handle, N> handles{};
  nexa_action_goal_handle_pool_t pool{};
};

TEST(ActionGoalHandlePool, TakesHandOutTheArrayInOrderUntilItIsEmpty)
{
  Pool<3> p;
  EXPECT_EQ((std::vector<Handle *>{p.at(0), p.at(1), p.at(2)}), p.free());
  // Handle 1 is filled while it is still free, so that the checks after the takes can tell a field
  // that was reset from one that was never set.
  p.handles[1].status = 6;
  p.handles[1].goal_accepted = true;
  p.handles[1].result_requested = true;
  p.handles[1].goal_id = id_of(9);
  EXPECT_EQ(p.at(0), nexa_action_take_goal_handle(&p.pool));
  EXPECT_EQ(p.at(1), nexa_action_take_goal_handle(&p.pool));
  EXPECT_EQ(p.at(2), nexa_action_take_goal_handle(&p.pool));
  // With three handles the fourth take has nothing to give. It returns null and, as the next check
  // shows, leaves the used list as it was.
  EXPECT_EQ(nullptr, nexa_action_take_goal_handle(&p.pool));
  // The most recently taken first.
  EXPECT_EQ((std::vector<Handle *>{p.at(2), p.at(1), p.at(0)}), p.used());
  // A taken handle starts afresh, keeping only what the action fills in.
  EXPECT_EQ(0, p.handles[1].status);
  EXPECT_FALSE(p.handles[1].goal_accepted);
  EXPECT_FALSE(p.handles[1].result_requested);
  EXPECT_EQ(9, p.handles[1].goal_id.uuid[0]);
}

// Releasing has to unlink a handle from wherever it stands in the used list, so the test releases
// one from the middle and then one from the end.
TEST(ActionGoalHandlePool, ReleasedHandlesAreTakenAgainLastReleasedFirst)
{
  Pool<3> p;
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(nullptr, nexa_action_take_goal_handle(&p.pool));
  }
  // The used list is 2, 1, 0 here. Taking out the middle entry must join 2 to 0, and handle 1
  // becomes the sole free one.
  nexa_action_remove_used_goal_handle(&p.pool, p.at(1));
  EXPECT_EQ((std::vector<Handle *>{p.at(2), p.at(0)}), p.used());
  // Handle 0 is now the tail of the used list. It goes in front of handle 1 on the free list,
  // which gives 0, 1, and the two takes below follow that order.
  nexa_action_remove_used_goal_handle(&p.pool, p.at(0));
  EXPECT_EQ((std::vector<Handle *>{p.at(0), p.at(1)}), p.free());
  EXPECT_EQ(p.at(0), nexa_action_take_goal_handle(&p.pool));
  EXPECT_EQ(p.at(1), nexa_action_take_goal_handle(&p.pool));
}

// A release has to find the handle in the used list before it touches the free list. Putting a
// handle that is already free there again would corrupt the links.
TEST(ActionGoalHandlePool, ReleasingAHandleThatIsNotInUseChangesNothing)
{
  Pool<3> p;
  ASSERT_EQ(p.at(0), nexa_action_take_goal_handle(&p.pool));
  Handle stranger{};
  // The three cases are a handle of this pool that is still free, a handle outside its array, and
  // null.
  for (Handle * h : {p.at(1), &stranger, static_cast<Handle *>(nullptr)}) {
    nexa_action_remove_used_goal_handle(&p.pool, h);
    EXPECT_EQ((std::vector<Handle *>{p.at(0)}), p.used());
    EXPECT_EQ((std::vector<Handle *>{p.at(1), p.at(2)}), p.free());
  }
  // Without a pool there is no list to search, and handle 0 must stay in use.
  nexa_action_remove_used_goal_handle(nullptr, p.at(0));
  EXPECT_EQ((std::vector<Handle *>{p.at(0)}), p.used());
}

TEST(ActionGoalHandlePool, ListPrimitivesLeaveAListAloneWhenTheHandleIsNotInIt)
{
  Pool<3> p;
  // A local head, so the calls below move this pointer and not the pool's own. The next links are
  // still the pool's, which is why the checks list from head and do not call free().
  Handle * head = p.pool.free_goal_handles;
  Handle stranger{};
  EXPECT_FALSE(nexa_action_pop_goal_handle_from_list(&head, &stranger));
  EXPECT_FALSE(nexa_action_check_handle_in_list(&head, &stranger));
  EXPECT_EQ((std::vector<Handle *>{p.at(0), p.at(1), p.at(2)}), p.list(head));
  // Finding the last entry shows that the search goes past the head; the pop after it then removes
  // from the middle.
  EXPECT_TRUE(nexa_action_check_handle_in_list(&head, p.at(2)));
  EXPECT_TRUE(nexa_action_pop_goal_handle_from_list(&head, p.at(1)));
  EXPECT_EQ((std::vector<Handle *>{p.at(0), p.at(2)}), p.list(head));
  // Two handles are left, 0 and 2. The third pop finds the list empty and returns null, with head
  // null as well.
  EXPECT_EQ(p.at(0), nexa_action_pop_first_goal_handle_from_list(&head));
  EXPECT_EQ(p.at(2), nexa_action_pop_first_goal_handle_from_list(&head));
  EXPECT_EQ(nullptr, nexa_action_pop_first_goal_handle_from_list(&head));
  EXPECT_EQ(nullptr, nexa_action_pop_first_goal_handle_from_list(nullptr));
  EXPECT_FALSE(nexa_action_pop_goal_handle_from_list(nullptr, p.at(0)));
  EXPECT_FALSE(nexa_action_check_handle_in_list(&head, nullptr));
  // Neither put may do anything: the first has no handle to link and the second has no list to
  // link it into.
  nexa_action_put_goal_handle_in_list(&head, nullptr);
  nexa_action_put_goal_handle_in_list(nullptr, p.at(0));
  EXPECT_EQ(nullptr, head);
}

// A pool of no handles has no first handle to link: it stays empty.
TEST(ActionGoalHandlePool, APoolOfNoHandlesStaysEmpty)
{
  // One real handle, so that the pool has a valid array address while its count says that there is
  // nothing in it.
  std::array<Handle, 1> guard{};
  nexa_action_goal_handle_pool_t pool{};
  pool.goal_handles = guard.data();
  pool.goal_handle_count = 0u;
  // Set to a non-null value beforehand, so the check shows that init clears the head and does not
  // merely leave it alone.
  pool.free_goal_handles = guard.data();
  nexa_action_init_goal_handle_memory(&pool);
  EXPECT_EQ(nullptr, pool.free_goal_handles);
  EXPECT_EQ(nullptr, nexa_action_take_goal_handle(&pool));
  // The opposite case: the count promises four handles but there is no array, so init must not
  // follow the null pointer to link them.
  nexa_action_goal_handle_pool_t without_array{};
  without_array.goal_handle_count = 4u;
  nexa_action_init_goal_handle_memory(&without_array);
  EXPECT_EQ(nullptr, without_array.free_goal_handles);
  nexa_action_init_goal_handle_memory(nullptr);
}

// Searches walk the used list from its head, so among equal matches the handle taken last wins,
// whatever its place in the array.
TEST(ActionGoalHandlePool, SearchesFindTheMostRecentlyTakenMatch)
{
  Pool<4> p;
  // After three takes the used list is 2, 1, 0, and handle 3 stays free.
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(nullptr, nexa_action_take_goal_handle(&p.pool));
  }
  // Handle 3 is free: what it holds is never found.
  p.handles[3].goal_id = id_of(7);
  p.handles[3].status = 6;
  p.handles[3].feedback_available = true;
  // Handles 0 and 2 share id 7 and status 3. A search in array order would return 0, a search in
  // list order returns 2.
  p.handles[0].goal_id = id_of(7);
  p.handles[2].goal_id = id_of(7);
  p.handles[1].goal_id = id_of(8);
  p.handles[0].status = 3;
  p.handles[1].status = 6;
  p.handles[2].status = 3;
  // The same number 11 goes into a different slot of each handle, so a search that read the wrong
  // slot would return the wrong handle.
  p.handles[0].goal_slot.sequence_number = 11;
  p.handles[1].result_slot.sequence_number = 11;
  p.handles[2].cancel_slot.sequence_number = 11;
  p.handles[0].goal_response_available = true;
  p.handles[1].result_response_available = true;
  p.handles[0].cancel_response_available = true;
  p.handles[2].cancel_response_available = true;

  const unique_identifier_msgs__msg__UUID seven = id_of(7), eight = id_of(8), nine = id_of(9);
  EXPECT_EQ(p.at(2), nexa_action_find_goal_handle_by_uuid(&p.pool, &seven));
  EXPECT_EQ(p.at(1), nexa_action_find_goal_handle_by_uuid(&p.pool, &eight));
  EXPECT_EQ(nullptr, nexa_action_find_goal_handle_by_uuid(&p.pool, &nine));
  EXPECT_EQ(nullptr, nexa_action_find_goal_handle_by_uuid(&p.pool, nullptr));
  EXPECT_EQ(p.at(2), nexa_action_find_first_handle_by_status(&p.pool, 3));
  // The search begins with the handle it is given. From handle 1, whose status is 6, it moves on
  // to 0; from handle 2, which matches, it returns 2 itself. To go on after a match, a caller has
  // to pass the match's next.
  EXPECT_EQ(p.at(0), nexa_action_find_next_handle_by_status(p.at(1), 3));
  EXPECT_EQ(p.at(2), nexa_action_find_next_handle_by_status(p.at(2), 3));
  EXPECT_EQ(nullptr, nexa_action_find_next_handle_by_status(p.at(1), 5));
  EXPECT_EQ(nullptr, nexa_action_find_next_handle_by_status(nullptr, 3));
  // A terminal status is above canceling.
  EXPECT_EQ(p.at(1), nexa_action_find_first_terminated_handle(&p.pool));
  // With handle 1 at 2, the used handles hold 3, 2 and 3, none of them terminal. The 6 in handle 3
  // does not count because that handle is free.
  p.handles[1].status = 2;
  EXPECT_EQ(nullptr, nexa_action_find_first_terminated_handle(&p.pool));
  EXPECT_EQ(p.at(0), nexa_action_find_handle_by_goal_request_sequence_number(&p.pool, 11));
  EXPECT_EQ(p.at(1), nexa_action_find_handle_by_result_request_sequence_number(&p.pool, 11));
  EXPECT_EQ(p.at(2), nexa_action_find_handle_by_cancel_request_sequence_number(&p.pool, 11));
  EXPECT_EQ(nullptr, nexa_action_find_handle_by_goal_request_sequence_number(&p.pool, 12));
  EXPECT_EQ(p.at(0), nexa_action_find_first_handle_with_goal_response(&p.pool));
  // The feedback flag is set in the free handle 3 alone, so nothing is found.
  EXPECT_EQ(nullptr, nexa_action_find_first_handle_with_feedback(&p.pool));
  EXPECT_EQ(p.at(1), nexa_action_find_first_handle_with_result_response(&p.pool));
  // Handles 0 and 2 both have a cancel response; 2 is nearer the head.
  EXPECT_EQ(p.at(2), nexa_action_find_first_handle_with_cancel_response(&p.pool));
  EXPECT_EQ(nullptr, nexa_action_find_first_handle_with_cancel_response(nullptr));
}

// An action slot has no single entity that a trigger could compare: the
// search for one entity's data stops at an action slot with data before it.
TEST(ActionSlots, TriggerOneStopsAtAnActionSlotWithData)
{
  // Zeroed, so the action server has nothing to report until goal_ended is set below.
  nexa_action_server_t server{};
  // An int is enough here, because the test passes nothing but its address as the entity.
  int subscription = 0;
  // The third slot is never marked initialised. The trigger_all call that succeeds below covers
  // three slots, so such a slot does not hold it back.
  std::array<nexa_executor_handle_t, 3> slots{};
  for (nexa_executor_handle_t & slot : slots) {
    ASSERT_EQ(NEX_RET_OK, nexa_executor_handle_init(&slot, slots.size()));
  }
  slots[0].type = NEXA_HANDLE_ACTION_SERVER;
  slots[0].entity = &server;
  slots[0].initialized = true;
  slots[1].type = NEXA_HANDLE_SUBSCRIPTION;
  slots[1].entity = &subscription;
  slots[1].initialized = true;
  slots[1].data_available = true;
  // Slot 0 has no data and is passed over, so the search reaches the subscription in slot 1. For
  // trigger_all the same empty slot 0 is what makes it false.
  EXPECT_TRUE(nexa_executor_trigger_one(slots.data(), 3u, &subscription));
  EXPECT_FALSE(nexa_executor_trigger_all(slots.data(), 3u, nullptr));
  // This gives slot 0 data. The subscription still has its own, yet trigger_one now ends at slot 0
  // and returns false.
  server.goal_ended = true;
  EXPECT_FALSE(nexa_executor_trigger_one(slots.data(), 3u, &subscription));
  EXPECT_TRUE(nexa_executor_trigger_all(slots.data(), 3u, nullptr));
  // A count of 1 limits the look to slot 0, so the action server's data alone satisfies
  // trigger_any.
  EXPECT_TRUE(nexa_executor_trigger_any(slots.data(), 1u, nullptr));
}

// An action server and client over the stand-in middleware, whose type
// supports are never read.
class ActionSetUpTest : public nexa_test::ExecutorTest
{
protected:
  // The base class goes first, and a fatal failure there ends this set-up too. One dummy serves
  // the three services and another the two messages.
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(ExecutorTest::SetUp());
    type_support_.goal_service_type_support =
      nex_test::dummy_type_support<zalidl_service_type_support_t>();
    type_support_.result_service_type_support = type_support_.goal_service_type_support;
    type_support_.cancel_service_type_support = type_support_.goal_service_type_support;
    type_support_.feedback_message_type_support =
      nex_test::dummy_type_support<zalidl_message_type_support_t>();
    type_support_.status_message_type_support = type_support_.feedback_message_type_support;
  }

  // The client is finalised before the base class tears down, since the call needs node_. Tests
  // that never initialised client_ leave impl null, and finalising would then report an error.
  void TearDown() override
  {
    if (client_.action_client.impl != nullptr) {
      EXPECT_EQ(NEX_RET_OK, nexa_action_client_fini(&client_, &node_));
    }
    ExecutorTest::TearDown();
  }

  // Needs init_executor to have run. An ASSERT in here returns from this function alone, so tests
  // wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
  void make_client(size_t goal_handles)
  {
    ASSERT_EQ(NEX_RET_OK, nexa_action_client_init_default(&client_, &node_, &type_support_, "fib"));
    ASSERT_EQ(NEX_RET_OK, add_client(goal_handles));
  }

  // Returns the code without judging it, so that tests can also check refusals. The feedback and
  // cancel callbacks and the context are null, which the add accepts.
  nex_ret_t add_client(size_t goal_handles)
  {
    return nexa_executor_add_action_client(&executor_, &client_, goal_handles, &result_,
        &feedback_, on_goal, nullptr, on_result, nullptr, nullptr);
  }

  // The id a sent request carries in its first 16 bytes.
  static std::array<uint8_t, 16> sent_id(const std::array<uint8_t, 32> & request)
  {
    std::array<uint8_t, 16> id{};
    std::memcpy(id.data(), request.data(), id.size());
    return id;
  }

  // Splits an id into its first and last eight bytes and reads both as integers in the machine's
  // own byte order. Steps and carries can then be checked with plain arithmetic.
  static std::pair<uint64_t, uint64_t> halves(const std::array<uint8_t, 16> & id)
  {
    uint64_t upper = 0u, lower = 0u;
    std::memcpy(&upper, id.data(), sizeof(upper));
    std::memcpy(&lower, id.data() + sizeof(upper), sizeof(lower));
    return {upper, lower};
  }

  static void on_goal(Handle *, bool, void *) {}
  static void on_result(Handle *, void *, void *) {}
  static nex_ret_t on_goal_request(Handle *, void *) {return NEX_RET_ACTION_GOAL_ACCEPTED;}
  static bool on_cancel(Handle *, void *) {return true;}

  zalidl_action_type_support_t type_support_{};
  nexa_action_client_t client_{};
  nexa_action_server_t server_{};
  std::array<uint8_t, 64> result_{};
  std::array<uint8_t, 64> feedback_{};
  // Two requests of 32 bytes, matching the two handles and the size that the server tests pass.
  std::array<std::array<uint8_t, 32>, 2> goal_requests_{};
};

// A pool of no handles would have its first handle written before its array;
// a pool or request array larger than memory is a mistake.
TEST_F(ActionSetUpTest, AddingAnActionRefusesAPoolOfNoHandlesOrOfImpossibleSize)
{
  init_executor(4u);
  // Taken after the executor has made its own allocations, so the comparison at the end covers the
  // refused adds alone.
  const auto live = counting_.live;
  // Half the range of size_t: a valid count in itself, but multiplied by the size of a handle it
  // no longer fits.
  constexpr size_t kHuge = std::numeric_limits<size_t>::max() / 2u;
  const struct
  {
    // The request size of 1 in the second case keeps the request array in range, so the handle
    // array must cause that refusal. In the third case two handles are fine, but twice the largest
    // size_t wraps round to that maximum minus one.
    size_t handles;
    size_t request_size;
  } cases[] = {{0u, 32u}, {kHuge, 1u}, {2u, std::numeric_limits<size_t>::max()}};
  for (const auto & c : cases) {
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_executor_add_action_server(&executor_, &server_,
      c.handles, goal_requests_.data(), c.request_size, on_goal_request, on_cancel, nullptr))
      << c.handles << " handles of " << c.request_size << " bytes";
  }
  for (size_t handles : {size_t{0u}, kHuge}) {
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, add_client(handles)) << handles;
  }
  EXPECT_EQ(0u, executor_.handle_count);
  EXPECT_EQ(live, counting_.live) << "nothing was allocated";
}

TEST_F(ActionSetUpTest, AddingAnActionChecksItsArgumentsAndTheExecutor)
{
  // Room for one entry, which the end of the test fills to see the next add refused.
  init_executor(1u);
  // Fixes the pool at two handles and the context at null, so the calls below differ from a good
  // one in a single argument.
  const auto add_server = [this](nexa_executor_t * e, nexa_action_server_t * s, void * requests,
      size_t size, nexa_action_server_goal_callback_t goal,
      nexa_action_server_cancel_callback_t cancel) {
      return nexa_executor_add_action_server(e, s, 2u, requests, size, goal, cancel, nullptr);
    };
  void * requests = goal_requests_.data();
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, add_server(nullptr, &server_, requests, 32u, on_goal_request, on_cancel));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, add_server(&executor_, nullptr, requests, 32u, on_goal_request, on_cancel));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, add_server(&executor_, &server_, nullptr, 32u, on_goal_request, on_cancel));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, add_server(&executor_, &server_, requests, 32u, nullptr, on_cancel));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, add_server(&executor_, &server_, requests, 32u, on_goal_request, nullptr));
  // A request size of zero gives NEX_RET_ERROR where the null arguments give
  // NEX_RET_INVALID_ARGUMENT. It adds no slot either, as the handle count below shows.
  EXPECT_EQ(NEX_RET_ERROR, add_server(&executor_, &server_, requests, 0u, on_goal_request, on_cancel));

  const auto add = [this](nexa_executor_t * e, nexa_action_client_t * c, void * result,
      void * feedback, nexa_action_client_goal_callback_t goal,
      nexa_action_client_result_callback_t done) {
      return nexa_executor_add_action_client(
        e, c, 2u, result, feedback, goal, nullptr, done, nullptr, nullptr);
    };
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, add(nullptr, &client_, &result_, &feedback_, on_goal, on_result));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, add(&executor_, nullptr, &result_, &feedback_, on_goal, on_result));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, add(&executor_, &client_, nullptr, &feedback_, on_goal, on_result));
  // Feedback is read even when no callback wants it.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, add(&executor_, &client_, &result_, nullptr, on_goal, on_result));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, add(&executor_, &client_, &result_, &feedback_, nullptr, on_result));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, add(&executor_, &client_, &result_, &feedback_, on_goal, nullptr));
  EXPECT_EQ(0u, executor_.handle_count);

  // The slot is added even for a client that was never initialised, and
  // the add reports it; the executor is then full.
  EXPECT_EQ(NEX_RET_ACTION_CLIENT_INVALID, add(&executor_, &client_, &result_, &feedback_, on_goal, on_result));
  EXPECT_EQ(1u, executor_.handle_count);
  // An action client has a counter of its own and is not counted among the plain service clients.
  EXPECT_EQ(1u, executor_.counts.action_clients);
  EXPECT_EQ(0u, executor_.counts.clients);
  // These arguments are valid, so the refusal comes from the one slot being taken.
  EXPECT_EQ(NEX_RET_ERROR, add_server(&executor_, &server_, requests, 32u, on_goal_request, on_cancel));
  EXPECT_EQ(NEX_RET_ACTION_CLIENT_INVALID, nexa_executor_spin_some(&executor_, 0));
  // TearDown skips a client without impl, so the test makes this call itself. The pool's array
  // pointer is null afterwards although the call reports the client as invalid.
  EXPECT_EQ(NEX_RET_ACTION_CLIENT_INVALID, nexa_action_client_fini(&client_, &node_));
  EXPECT_EQ(nullptr, client_.pool.goal_handles);
}

TEST_F(ActionSetUpTest, InitialisersPassTheClientLibrarysCodesOn)
{
  nexa_support_t support{};
  // The clock is the one part of the record filled in. The no_clock case below leaves it out and
  // gets NEX_RET_INVALID_ARGUMENT.
  support.clock = clock_;
  nex_node_t no_node = nex_get_zero_initialized_node();
  // Uses a fresh record for each call, so nothing left by one failure can affect the next, and
  // checks that a failed init leaves no impl behind.
  const auto server = [&](nex_node_t * node, nexa_support_t * s, const char * name) {
      nexa_action_server_t record{};
      const nex_ret_t ret = nexa_action_server_init_default(&record, node, s, &type_support_, name);
      EXPECT_EQ(nullptr, record.action_server.impl);
      return ret;
    };
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, server(&node_, nullptr, "fib"));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, server(nullptr, &support, "fib"));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, server(&node_, &support, nullptr));
  EXPECT_EQ(NEX_RET_NODE_INVALID, server(&no_node, &support, "fib"));
  EXPECT_EQ(NEX_RET_ACTION_NAME_INVALID, server(&node_, &support, ""));
  nexa_support_t no_clock{};
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, server(&node_, &no_clock, "fib"));

  nexa_action_client_t client{};
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nexa_action_client_init_default(&client, &node_, nullptr, "fib"));
  EXPECT_EQ(NEX_RET_NODE_INVALID,
    nexa_action_client_init_default(&client, &no_node, &type_support_, "fib"));
  EXPECT_EQ(NEX_RET_ERROR, nexa_action_client_init_default(&client, &node_, &type_support_, ""));
  EXPECT_EQ(nullptr, client.action_client.impl);

  // A goal handle whose action was never made.
  Handle handle{};
  // The same owner field holds a client or a server, so the function called has to match the kind
  // of owner. The handle is pointed at server_ before the server calls for that reason.
  handle.owner = &client;
  EXPECT_EQ(NEX_RET_ACTION_CLIENT_INVALID, nexa_action_send_result_request(&handle));
  EXPECT_EQ(NEX_RET_ACTION_CLIENT_INVALID, nexa_action_send_cancel_request(&handle));
  handle.owner = &server_;
  EXPECT_EQ(NEX_RET_ACTION_SERVER_INVALID, nexa_action_server_response_goal_request(&handle, true));
  EXPECT_EQ(NEX_RET_ACTION_SERVER_INVALID, nexa_action_server_goal_cancel_accept(&handle));
  EXPECT_EQ(NEX_RET_ACTION_SERVER_INVALID,
    nexa_action_server_goal_cancel_reject(&server_, 2, tela_request_id_t{}));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_action_server_goal_cancel_reject(nullptr, 2, {}));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_action_server_fini(nullptr, &node_));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_action_client_fini(&client, nullptr));
  EXPECT_FALSE(corva_error_is_set()) << "every failure leaves the error state clear";
}

TEST_F(ActionSetUpTest, SendingAGoalNeedsAFreeHandleAndASuccessfulSend)
{
  init_executor(1u);
  std::array<uint8_t, 32> request{};
  ASSERT_EQ(NEX_RET_OK, nexa_action_client_init_default(&client_, &node_, &type_support_, "fib"));
  // The pool is made when the client joins an executor.
  EXPECT_EQ(NEX_RET_ERROR, nexa_action_send_goal_request(&client_, &request, nullptr));
  ASSERT_EQ(NEX_RET_OK, add_client(1u));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_action_send_goal_request(nullptr, &request, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_action_send_goal_request(&client_, nullptr, nullptr));

  // The send fails after a handle was taken. In a pool of one, a handle that was not given back
  // would make the next send fail too.
  fake_tela::control().send_request_ret = TELA_RET_ERROR;
  EXPECT_EQ(NEX_RET_ERROR, nexa_action_send_goal_request(&client_, &request, nullptr));
  EXPECT_EQ(nullptr, client_.pool.used_goal_handles) << "the handle is free again";
  fake_tela::control().send_request_ret = TELA_RET_OK;
  // A recognisable number, so the check below shows that the goal slot keeps the one the
  // middleware gave out.
  fake_tela::control().next_sequence_number = 41;
  Handle * handle = nullptr;
  ASSERT_EQ(NEX_RET_OK, nexa_action_send_goal_request(&client_, &request, &handle));
  ASSERT_NE(nullptr, handle);
  EXPECT_EQ(&client_, handle->owner);
  // The handle keeps the address of the request and not a copy, so the request has to live as long
  // as the handle refers to it.
  EXPECT_EQ(&request, handle->goal_request);
  EXPECT_EQ(0, handle->status);
  EXPECT_EQ(41, handle->goal_slot.sequence_number);
  EXPECT_EQ(NEX_RET_ERROR, nexa_action_send_goal_request(&client_, &request, nullptr))
    << "a pool of one holds one goal";
}

TEST_F(ActionSetUpTest, SuccessiveGoalsGetIdsOneApartAcrossTheSixteenBytes)
{
  init_executor(1u);
  // Four handles for four sends, since no answer arrives to free one in between.
  ASSERT_NO_FATAL_FAILURE(make_client(4u));
  std::array<std::array<uint8_t, 32>, 4> requests{};
  std::array<Handle *, 4> handles{};
  for (size_t i = 0; i < 3u; ++i) {
    ASSERT_EQ(NEX_RET_OK, nexa_action_send_goal_request(&client_, &requests[i], &handles[i]));
    EXPECT_EQ(0, std::memcmp(handles[i]->goal_id.uuid, requests[i].data(), 16u))
      << "the request carries its handle's id";
  }
  const auto first = halves(sent_id(requests[0]));
  EXPECT_EQ(std::make_pair(first.first, first.second + 1u), halves(sent_id(requests[1])));
  EXPECT_EQ(std::make_pair(first.first, first.second + 2u), halves(sent_id(requests[2])));

  // The lower half carries into the upper one.
  client_.goal_ids.lower = std::numeric_limits<uint64_t>::max();
  ASSERT_EQ(NEX_RET_OK, nexa_action_send_goal_request(&client_, &requests[3], &handles[3]));
  EXPECT_EQ(std::make_pair(first.first + 1u, uint64_t{0u}), halves(sent_id(requests[3])));
}

// Two devices started in the same second must not send equal ids: the
// seed is more than the clock (and not the process-wide rand).
TEST_F(ActionSetUpTest, TwoClientsStartedAtTheSameMomentBeginWithDifferentIds)
{
  init_executor(2u);
  // Clock and entropy are the same for both clients, so whatever makes their ids differ must come
  // from somewhere else.
  nexa_fake_platform::control().fake_clock = true;
  nexa_fake_platform::control().now_ns = 1700000000LL * 1000000000LL;
  nexa_fake_platform::control().fixed_entropy = true;
  nexa_fake_platform::control().entropy = 42u;
  nexa_action_client_t other{};
  ASSERT_NO_FATAL_FAILURE(make_client(1u));
  ASSERT_EQ(NEX_RET_OK, nexa_action_client_init_default(&other, &node_, &type_support_, "fib"));
  ASSERT_EQ(NEX_RET_OK, nexa_executor_add_action_client(&executor_, &other, 1u, &result_,
    &feedback_, on_goal, nullptr, on_result, nullptr, nullptr));
  std::array<uint8_t, 32> mine{}, theirs{};
  // Repeated before the second send, so that both sends would draw the same values if the ids came
  // from rand.
  srand(7);
  ASSERT_EQ(NEX_RET_OK, nexa_action_send_goal_request(&client_, &mine, nullptr));
  srand(7);
  ASSERT_EQ(NEX_RET_OK, nexa_action_send_goal_request(&other, &theirs, nullptr));
  // Both halves are compared. Ids count up from their start, so starts that shared an upper half
  // could meet after enough goals.
  EXPECT_NE(halves(sent_id(mine)).first, halves(sent_id(theirs)).first);
  EXPECT_NE(halves(sent_id(mine)).second, halves(sent_id(theirs)).second);
  // TearDown knows client_ alone, so the second client has to be finalised here.
  EXPECT_EQ(NEX_RET_OK, nexa_action_client_fini(&other, &node_));
}

}  // namespace
