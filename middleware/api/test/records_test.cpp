/*
 * Checks the plain records of the middleware API: return codes, zero and default values, events,
 * handles and message sequences. Handle functions take no allocator argument, so their fixture
 * swaps the process-wide default allocator for a spy that counts live blocks and can refuse
 * requests. Sequences are given an allocator explicitly and use a counting one local to the test.
 * In both groups the live count has to be back at zero after the frees, which is how leaks show
 * up.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tela/allocators.h"
#include "tela/init_options.h"
#include "tela/message_sequence.h"
#include "tela/ret_types.h"
#include "tela/sanity_checks.h"
#include "tela/security_options.h"
#include "tela/types.h"
#include "zal_testing/counting_allocator.hpp"

namespace
{

TEST(ReturnCodes, UtilitiesCodesFoldIntoMiddlewareCodes)
{
  // Success, bad allocation and invalid argument keep their meaning; the other codes collapse into
  // the general error, including bare numbers such as 1, 3 and -1.
  const struct
  {
    corva_ret_t in;
    tela_ret_t out;
  } cases[] = {
    {CORVA_RET_OK, TELA_RET_OK},
    {CORVA_RET_ERROR, TELA_RET_ERROR},
    {CORVA_RET_BAD_ALLOC, TELA_RET_BAD_ALLOC},
    {CORVA_RET_INVALID_ARGUMENT, TELA_RET_INVALID_ARGUMENT},
    {CORVA_RET_NOT_ENOUGH_SPACE, TELA_RET_ERROR},
    {CORVA_RET_NOT_FOUND, TELA_RET_ERROR},
    {CORVA_RET_HASH_MAP_NO_MORE_ENTRIES, TELA_RET_ERROR},
    {1, TELA_RET_ERROR},
    {3, TELA_RET_ERROR},
    {-1, TELA_RET_ERROR},
  };
  for (const auto & c : cases) {
    EXPECT_EQ(c.out, tela_convert_corva_ret_to_tela_ret(c.in)) << c.in;
  }
}

// SIZE_MAX is the mark for a domain that is not set, both in the options and in the options nested
// in a context. The context's actual_domain_id does not use that mark and starts at 0.
TEST(ZeroValues, InitOptionsAndContextMarkTheDomainAsNotSet)
{
  const tela_init_options_t options = tela_get_zero_initialized_init_options();
  EXPECT_EQ(0u, options.instance_id);
  EXPECT_EQ(nullptr, options.implementation_identifier);
  EXPECT_EQ(SIZE_MAX, options.domain_id);
  EXPECT_EQ(0, options.security_options.enforce_security);
  EXPECT_EQ(nullptr, options.security_options.security_root_path);
  EXPECT_EQ(0, options.localhost_only);
  EXPECT_EQ(nullptr, options.enclave);
  EXPECT_EQ(nullptr, options.allocator.allocate);
  EXPECT_EQ(nullptr, options.allocator.state);
  EXPECT_EQ(nullptr, options.impl);

  const tela_context_t context = tela_get_zero_initialized_context();
  EXPECT_EQ(0u, context.instance_id);
  EXPECT_EQ(nullptr, context.implementation_identifier);
  EXPECT_EQ(SIZE_MAX, context.options.domain_id);
  EXPECT_EQ(0u, context.actual_domain_id);
  EXPECT_EQ(nullptr, context.impl);
}

TEST(ZeroValues, MessageInfoHasEveryByteZero)
{
  tela_message_info_t info;
  // Fill the record with a non-zero pattern first, so that the zeros read below must come from the
  // assignment and not from a stack that happened to be clear.
  std::memset(&info, 0xab, sizeof(info));
  info = tela_get_zero_initialized_message_info();
  EXPECT_EQ(0, info.source_timestamp);
  EXPECT_EQ(0u, info.publication_sequence_number);
  EXPECT_EQ(nullptr, info.publisher_gid.implementation_identifier);
  for (uint8_t byte : info.publisher_gid.data) {
    EXPECT_EQ(0u, byte);
  }
  EXPECT_FALSE(info.from_intra_process);
}

TEST(ZeroValues, DefaultsOfOptions)
{
  const tela_publisher_options_t publisher = tela_get_default_publisher_options();
  EXPECT_EQ(nullptr, publisher.payload);
  EXPECT_EQ(0, publisher.require_unique_network_flow_endpoints);
  const tela_subscription_options_t subscription = tela_get_default_subscription_options();
  EXPECT_EQ(nullptr, subscription.implementation_payload);
  EXPECT_FALSE(subscription.ignore_local_publications);
  EXPECT_EQ(0, subscription.require_unique_network_flow_endpoints);
  EXPECT_EQ(nullptr, subscription.content_filter_options);
  const tela_security_options_t security = tela_get_default_security_options();
  EXPECT_EQ(0, security.enforce_security);
  EXPECT_EQ(nullptr, security.security_root_path);
}

TEST(Event, ZeroValueHasTheInvalidTypeAndFiniRestoresIt)
{
  tela_event_t event = tela_get_zero_initialized_event();
  EXPECT_EQ(nullptr, event.implementation_identifier);
  EXPECT_EQ(nullptr, event.data);
  // Compared as a number, so renumbering the event types fails here.
  EXPECT_EQ(7, event.event_type);

  int record = 0;
  // The data pointer refers to a local variable, so fini may only clear the fields; freeing what
  // data points to would be an error.
  event = tela_event_t{"impl", &record, TELA_EVENT_MESSAGE_LOST};
  EXPECT_EQ(TELA_RET_OK, tela_event_fini(&event));
  EXPECT_EQ(nullptr, event.implementation_identifier);
  EXPECT_EQ(nullptr, event.data);
  EXPECT_EQ(TELA_EVENT_INVALID, event.event_type);
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_event_fini(nullptr));
}

// The default allocator keeps no state, so this one counts in globals.
struct DefaultAllocatorSpy
{
  // Blocks handed out minus blocks given back. Static because the allocator callbacks are plain
  // functions and the state pointer registered with them is null.
  static long live;
  // While true, allocate and zero_allocate return null and leave the count alone.
  static bool fail;
  static void * zero_allocate(size_t count, size_t size, void *)
  {
    if (fail) {
      return nullptr;
    }
    ++live;
    // calloc may return null for a zero size, which a caller would take for a failure, so zero is
    // raised to one.
    return std::calloc(count == 0 ? 1 : count, size == 0 ? 1 : size);
  }
  static void * allocate(size_t size, void * state)
  {
    // Sharing this path gives plain allocations the same count and the same failure switch.
    return zero_allocate(1, size, state);
  }
  static void * reallocate(void * pointer, size_t size, void *)
  {
    // A resized block is still one block, so the live count stays as it is.
    return std::realloc(pointer, size);
  }
  static void deallocate(void * pointer, void *)
  {
    // Freeing null is allowed and gives nothing back; counting it would push live to -1.
    if (pointer != nullptr) {
      --live;
    }
    std::free(pointer);
  }
};
long DefaultAllocatorSpy::live = 0;
bool DefaultAllocatorSpy::fail = false;

// Puts the spy in place of the default allocator for the length of one test and restores the
// previous one afterwards, so other tests in the process are not affected.
class HandleAllocation : public testing::Test
{
protected:
  void SetUp() override
  {
    // Must be read before the spy is installed, or TearDown would restore the spy.
    saved_ = corva_get_default_allocator();
    corva_allocator_t spy{
      DefaultAllocatorSpy::allocate, DefaultAllocatorSpy::deallocate,
      DefaultAllocatorSpy::reallocate, DefaultAllocatorSpy::zero_allocate, nullptr};
    ASSERT_TRUE(corva_set_default_allocator(&spy));
    // Statics outlive a test, so the count and the switch are reset for each one.
    DefaultAllocatorSpy::live = 0;
    DefaultAllocatorSpy::fail = false;
  }
  void TearDown() override
  {
    ASSERT_TRUE(corva_set_default_allocator(&saved_));
  }
  corva_allocator_t saved_{};
};

// Expects no live blocks on entry, since it compares the count with exactly 1 after allocating.
// Handle is deduced from both arguments, so pairing the allocate function of one type with the
// free function of another does not compile. A failed ASSERT leaves only this helper, and the
// calling test goes on with the next handle type.
template<typename Handle>
void expect_zero_handle_round_trip(Handle * (*allocate)(), void (*free_handle)(Handle *))
{
  Handle * handle = allocate();
  ASSERT_NE(nullptr, handle);
  EXPECT_EQ(1, DefaultAllocatorSpy::live);
  const unsigned char * bytes = reinterpret_cast<const unsigned char *>(handle);
  for (size_t i = 0; i < sizeof(Handle); ++i) {
    ASSERT_EQ(0u, bytes[i]) << "byte " << i;
  }
  free_handle(handle);
  EXPECT_EQ(0, DefaultAllocatorSpy::live);

  DefaultAllocatorSpy::fail = true;
  EXPECT_EQ(nullptr, allocate());
  // Switched off again because the next handle type needs a working allocator.
  DefaultAllocatorSpy::fail = false;
}

TEST_F(HandleAllocation, HandlesComeZeroedFromTheCurrentDefaultAllocator)
{
  expect_zero_handle_round_trip(tela_node_allocate, tela_node_free);
  expect_zero_handle_round_trip(tela_publisher_allocate, tela_publisher_free);
  expect_zero_handle_round_trip(tela_subscription_allocate, tela_subscription_free);
  expect_zero_handle_round_trip(tela_guard_condition_allocate, tela_guard_condition_free);
  expect_zero_handle_round_trip(tela_client_allocate, tela_client_free);
  expect_zero_handle_round_trip(tela_service_allocate, tela_service_free);
  expect_zero_handle_round_trip(tela_wait_set_allocate, tela_wait_set_free);

  // Raw blocks follow the same rules as handles: zeroed, counted, and null accepted by the free
  // function.
  void * block = tela_allocate(40);
  ASSERT_NE(nullptr, block);
  const unsigned char zeros[40] = {};
  EXPECT_EQ(0, std::memcmp(block, zeros, sizeof(zeros)));
  tela_free(block);
  tela_free(nullptr);
  EXPECT_EQ(0, DefaultAllocatorSpy::live);
}

TEST(MessageSequence, InitGivesCapacityAndFiniClearsEveryField)
{
  zal_testing::CountingAllocator counting;
  corva_allocator_t allocator = counting.allocator();

  tela_message_sequence_t messages = tela_get_zero_initialized_message_sequence();
  ASSERT_EQ(TELA_RET_OK, tela_message_sequence_init(&messages, 3, &allocator));
  EXPECT_NE(nullptr, messages.data);
  EXPECT_EQ(0u, messages.size);
  EXPECT_EQ(3u, messages.capacity);
  // The sequence keeps the address it was given, so the allocator must outlive it until fini.
  EXPECT_EQ(&allocator, messages.allocator);
  ASSERT_EQ(TELA_RET_OK, tela_message_sequence_fini(&messages));
  EXPECT_EQ(nullptr, messages.data);
  EXPECT_EQ(0u, messages.capacity);
  EXPECT_EQ(nullptr, messages.allocator);

  tela_message_info_sequence_t infos = tela_get_zero_initialized_message_info_sequence();
  // Capacity 0 succeeds without a block, which is why the same sequence can be initialised again
  // below with no fini between.
  ASSERT_EQ(TELA_RET_OK, tela_message_info_sequence_init(&infos, 0, &allocator));
  EXPECT_EQ(nullptr, infos.data);
  EXPECT_EQ(0u, infos.capacity);
  ASSERT_EQ(TELA_RET_OK, tela_message_info_sequence_init(&infos, 2, &allocator));
  // Index 1 is the last slot of a capacity of 2, so the write reaches the far end of the block.
  infos.data[1] = tela_get_zero_initialized_message_info();
  ASSERT_EQ(TELA_RET_OK, tela_message_info_sequence_fini(&infos));
  EXPECT_EQ(0, counting.live);

  // Fini of a zero sequence needs no allocator.
  EXPECT_EQ(TELA_RET_OK, tela_message_info_sequence_fini(&infos));
}

TEST(MessageSequence, ErrorsLeaveNothingAllocated)
{
  zal_testing::CountingAllocator counting;
  corva_allocator_t allocator = counting.allocator();
  corva_allocator_t invalid = corva_get_zero_initialized_allocator();
  tela_message_sequence_t messages = tela_get_zero_initialized_message_sequence();

  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_message_sequence_init(nullptr, 1, &allocator));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_message_sequence_init(&messages, 1, nullptr));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_message_sequence_init(&messages, 1, &invalid));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_message_sequence_fini(nullptr));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_message_info_sequence_fini(nullptr));

  counting.fail_after(0);
  EXPECT_EQ(TELA_RET_BAD_ALLOC, tela_message_sequence_init(&messages, 4, &allocator));
  EXPECT_EQ(nullptr, messages.data);
  // A count whose byte size wraps never reaches the allocator.
  const long before = counting.allocations;
  tela_message_info_sequence_t infos = tela_get_zero_initialized_message_info_sequence();
  // With a 64-bit size_t the count is 2^61 - 1. A record is larger than 8 bytes, as it holds a
  // pointer and more, so the byte size passes 2^64.
  EXPECT_EQ(TELA_RET_BAD_ALLOC, tela_message_info_sequence_init(&infos, SIZE_MAX / 8, &allocator));
  EXPECT_EQ(before, counting.allocations);

  // A block without a valid allocator cannot be freed.
  ASSERT_EQ(TELA_RET_OK, tela_message_sequence_init(&messages, 1, &allocator));
  // The refused fini must leave data in place: once the allocator is put back, the second fini
  // frees the block and the live count returns to 0.
  corva_allocator_t * kept = messages.allocator;
  messages.allocator = &invalid;
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_message_sequence_fini(&messages));
  messages.allocator = kept;
  EXPECT_EQ(TELA_RET_OK, tela_message_sequence_fini(&messages));
  EXPECT_EQ(0, counting.live);
}

TEST(SanityChecks, StringArrayMustBeZero)
{
  corva_string_array_t array = corva_get_zero_initialized_string_array();
  EXPECT_EQ(TELA_RET_OK, tela_check_zero_tela_string_array(&array));
  // Null is reported as a general error here, not as an invalid argument.
  EXPECT_EQ(TELA_RET_ERROR, tela_check_zero_tela_string_array(nullptr));
  array.size = 1;
  EXPECT_EQ(TELA_RET_ERROR, tela_check_zero_tela_string_array(&array));
  array.size = 0;
  // The entry itself is null, but data now holds its address; a non-null data pointer fails the
  // check even with size 0.
  char * entry = nullptr;
  array.data = &entry;
  EXPECT_EQ(TELA_RET_ERROR, tela_check_zero_tela_string_array(&array));
}

}  // namespace
