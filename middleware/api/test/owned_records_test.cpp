// The records that own memory: every failure path, and every allocation that
// can fail midway, must leave nothing allocated.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "corva/strdup.h"
#include "tela/names_and_types.h"
#include "tela/network_flow_endpoint.h"
#include "tela/network_flow_endpoint_array.h"
#include "tela/qos_profiles.h"
#include "tela/security_options.h"
#include "tela/subscription_content_filter_options.h"
#include "tela/topic_endpoint_info.h"
#include "tela/topic_endpoint_info_array.h"
#include "zal_testing/counting_allocator.hpp"

namespace
{

using zal_testing::CountingAllocator;

// Runs `attempt` once with the n-th allocation failing, for n = 0, 1, ...,
// until an attempt no longer meets a failure. `attempt` returns the call's
// code and cleans up after a success itself; after a failure the test checks
// that nothing is left allocated.
template<typename Attempt>
void for_each_failing_allocation(Attempt attempt)
{
  // The bound of 64 ends the loop for an operation that fails at every n. An operation with three
  // allocations fails for n = 0, 1 and 2, meets no failure at n = 3, and returns there.
  for (long n = 0; n < 64; ++n) {
    SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
    // A new allocator for each n starts its counters at zero, so one attempt cannot hide or add to
    // the blocks of another.
    CountingAllocator counting;
    counting.fail_after(n);
    corva_allocator_t allocator = counting.allocator();
    const tela_ret_t ret = attempt(&allocator);
    // Checked for both outcomes: after a failure the call itself must have freed everything, after
    // a success the attempt must have done so.
    EXPECT_EQ(0, counting.live);
    // The allocator's own count decides which outcome is expected, so a call that swallows an
    // allocation failure and returns OK is caught below.
    if (counting.failures == 0) {
      EXPECT_EQ(TELA_RET_OK, ret);
      return;
    }
    EXPECT_EQ(TELA_RET_BAD_ALLOC, ret);
  }
  // Reached only if each of the 64 attempts met a failure.
  FAIL() << "the operation never succeeded";
}

// ---------------------------------------------------------------- names and types

TEST(NamesAndTypes, CheckZeroRefusesAnyContent)
{
  // One field at a time is made non-zero, with the record reset in between, so each refusal can be
  // traced to a single field. Content gives INVALID_ARGUMENT here, while the endpoint arrays
  // further down answer with ERROR.
  tela_names_and_types_t record = tela_get_zero_initialized_names_and_types();
  EXPECT_EQ(TELA_RET_OK, tela_names_and_types_check_zero(&record));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_names_and_types_check_zero(nullptr));
  record.names.size = 1;
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_names_and_types_check_zero(&record));
  record = tela_get_zero_initialized_names_and_types();
  char * entry = nullptr;
  // Points at a local variable just to be non-null. The record is never finalized in this test, so
  // nothing tries to free it; the same goes for the types pointer below.
  record.names.data = &entry;
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_names_and_types_check_zero(&record));
  record = tela_get_zero_initialized_names_and_types();
  corva_string_array_t types = corva_get_zero_initialized_string_array();
  record.types = &types;
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_names_and_types_check_zero(&record));
}

TEST(NamesAndTypes, FilledRecordIsFreedCompletely)
{
  CountingAllocator counting;
  corva_allocator_t allocator = counting.allocator();
  tela_names_and_types_t record = tela_get_zero_initialized_names_and_types();
  ASSERT_EQ(TELA_RET_OK, tela_names_and_types_init(&record, 2, &allocator));
  ASSERT_EQ(2u, record.names.size);
  ASSERT_NE(nullptr, record.types);
  // Init makes room for two entries but no texts: the names are null and the type lists are empty
  // until the caller fills them.
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(nullptr, record.names.data[i]);
    EXPECT_EQ(0u, record.types[i].size);
  }
  // Texts are put into the record directly and belong to it from then on. They have to come from
  // the allocator the record was initialized with, since fini frees them through it.
  record.names.data[0] = corva_strdup("/chatter", allocator);
  // Only entry 0 is filled. Entry 1 keeps its null name and empty type list, so fini is also tried
  // on a partly filled record.
  ASSERT_EQ(CORVA_RET_OK, corva_string_array_init(&record.types[0], 2, &allocator));
  record.types[0].data[0] = corva_strdup("std_msgs/msg/String", allocator);
  record.types[0].data[1] = corva_strdup("std_msgs/msg/Header", allocator);

  ASSERT_EQ(TELA_RET_OK, tela_names_and_types_fini(&record));
  // Fini must leave the record in the state that the zero check accepts, not only free its blocks.
  EXPECT_EQ(TELA_RET_OK, tela_names_and_types_check_zero(&record));
  EXPECT_EQ(0, counting.live);
  // A second fini of the now zero record is harmless.
  EXPECT_EQ(TELA_RET_OK, tela_names_and_types_fini(&record));
}

TEST(NamesAndTypes, InitFailingMidwayKeepsNothing)
{
  for_each_failing_allocation([](corva_allocator_t * allocator) {
    tela_names_and_types_t record = tela_get_zero_initialized_names_and_types();
    // The record is local to the attempt, so every failing position starts from a zero record.
    const tela_ret_t ret = tela_names_and_types_init(&record, 3, allocator);
    if (ret == TELA_RET_OK) {
      EXPECT_EQ(TELA_RET_OK, tela_names_and_types_fini(&record));
    } else {
      // After a failure the record must read as zero again, with no pointer to a block that was
      // already freed.
      EXPECT_EQ(TELA_RET_OK, tela_names_and_types_check_zero(&record));
    }
    return ret;
  });
}

TEST(NamesAndTypes, ArgumentErrors)
{
  CountingAllocator counting;
  corva_allocator_t allocator = counting.allocator();
  // A zero allocator has no functions to call, so it stands for the invalid allocator throughout
  // these tests.
  corva_allocator_t invalid = corva_get_zero_initialized_allocator();
  tela_names_and_types_t record = tela_get_zero_initialized_names_and_types();
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_names_and_types_init(nullptr, 1, &allocator));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_names_and_types_init(&record, 1, nullptr));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_names_and_types_init(&record, 1, &invalid));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_names_and_types_fini(nullptr));
  // A size whose types block would wrap is refused before anything is made.
  EXPECT_EQ(TELA_RET_BAD_ALLOC, tela_names_and_types_init(&record, SIZE_MAX / 4, &allocator));
  // The counter is still zero, so neither the names nor the types were requested before the size
  // was refused.
  EXPECT_EQ(0, counting.allocations);

  // Types held but no valid allocator to free them with.
  ASSERT_EQ(TELA_RET_OK, tela_names_and_types_init(&record, 1, &allocator));
  // Fini takes its allocator from the names array inside the record, so replacing it there is
  // enough to make the record impossible to free.
  record.names.allocator = invalid;
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_names_and_types_fini(&record));
  // The refused call must have kept the types, so with the real allocator back in place the record
  // can still be released in full.
  record.names.allocator = allocator;
  EXPECT_EQ(TELA_RET_OK, tela_names_and_types_fini(&record));
  EXPECT_EQ(0, counting.live);
}

// ---------------------------------------------------------------- endpoint info

using TextSetter = tela_ret_t (*)(tela_topic_endpoint_info_t *, const char *, corva_allocator_t *);

// One row describes a text field by its label, its setter and a pointer to the member it writes.
// The tests can then run the same steps on each field and read the result with info.*f.field.
struct TextField
{
  const char * name;
  TextSetter set;
  const char * tela_topic_endpoint_info_t::* field;
};

// A row added here is picked up by both loops below, but the test that fills every text also
// expects a fixed number of live blocks.
const TextField kTextFields[] = {
  {"topic_type", tela_topic_endpoint_info_set_topic_type, &tela_topic_endpoint_info_t::topic_type},
  {"node_name", tela_topic_endpoint_info_set_node_name, &tela_topic_endpoint_info_t::node_name},
  {"node_namespace", tela_topic_endpoint_info_set_node_namespace,
    &tela_topic_endpoint_info_t::node_namespace},
};

TEST(TopicEndpointInfo, TextSettersStoreCopiesAndFreeTheTextTheyReplace)
{
  for (const TextField & f : kTextFields) {
    SCOPED_TRACE(f.name);
    CountingAllocator counting;
    corva_allocator_t allocator = counting.allocator();
    tela_topic_endpoint_info_t info = tela_get_zero_initialized_topic_endpoint_info();
    // A local array, so the stored pointer can be compared with it to prove that a copy was made.
    char text[] = "first";
    ASSERT_EQ(TELA_RET_OK, f.set(&info, text, &allocator));
    // Compares addresses; the contents are compared on the next line.
    ASSERT_NE(text, info.*f.field);
    EXPECT_STREQ("first", info.*f.field);
    ASSERT_EQ(TELA_RET_OK, f.set(&info, "second", &allocator));
    EXPECT_STREQ("second", info.*f.field);
    // Two texts were set but one block is live, so the first was freed when the second replaced
    // it.
    EXPECT_EQ(1, counting.live);

    // A failed copy frees the old text too and leaves the field null.
    counting.fail_after(0);
    EXPECT_EQ(TELA_RET_BAD_ALLOC, f.set(&info, "third", &allocator));
    // Null matters here because the old block is gone: a pointer left in place would be freed
    // again by fini. The security options setter differs and keeps its old text when a copy fails.
    EXPECT_EQ(nullptr, info.*f.field);
    EXPECT_EQ(0, counting.live);

    // The refused calls follow with the field empty, so a block that one of them allocated would
    // show in the live count at the end.
    EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, f.set(nullptr, "x", &allocator));
    EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, f.set(&info, nullptr, &allocator));
    EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, f.set(&info, "x", nullptr));
    corva_allocator_t invalid = corva_get_zero_initialized_allocator();
    EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, f.set(&info, "x", &invalid));
    EXPECT_EQ(0, counting.live);
  }
}

TEST(TopicEndpointInfo, GidIsClearedThenCopiedAndMoreThan24BytesAreRefused)
{
  tela_topic_endpoint_info_t info = tela_get_zero_initialized_topic_endpoint_info();
  // Filling the field with 0xff makes leftovers visible: if the setter copied three bytes without
  // clearing first, the other 21 would still be 0xff.
  std::memset(info.endpoint_gid, 0xff, sizeof(info.endpoint_gid));
  // The array has 25 bytes so that the oversized call below is given a length that matches its
  // buffer.
  const uint8_t gid[25] = {1, 2, 3};
  ASSERT_EQ(TELA_RET_OK, tela_topic_endpoint_info_set_gid(&info, gid, 3));
  // The unnamed elements are zero, so this is the three given bytes followed by 21 zeros.
  const uint8_t expected[24] = {1, 2, 3};
  EXPECT_EQ(0, std::memcmp(expected, info.endpoint_gid, 24));

  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_topic_endpoint_info_set_gid(&info, gid, 25));
  // The refused call must not have cleared the field before it looked at the size.
  EXPECT_EQ(0, std::memcmp(expected, info.endpoint_gid, 24));
  // Exactly 24 bytes fill the field and are still accepted.
  EXPECT_EQ(TELA_RET_OK, tela_topic_endpoint_info_set_gid(&info, gid, 24));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_topic_endpoint_info_set_gid(&info, nullptr, 1));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_topic_endpoint_info_set_gid(nullptr, gid, 1));
}

TEST(TopicEndpointInfo, TypeAndQosAreStoredAndFiniFreesEveryText)
{
  CountingAllocator counting;
  corva_allocator_t allocator = counting.allocator();
  tela_topic_endpoint_info_t info = tela_get_zero_initialized_topic_endpoint_info();
  ASSERT_EQ(TELA_RET_OK, tela_topic_endpoint_info_set_endpoint_type(&info, TELA_ENDPOINT_PUBLISHER));
  EXPECT_EQ(TELA_ENDPOINT_PUBLISHER, info.endpoint_type);
  // The setter gets a pointer to a shared constant profile, and the values are then read back from
  // the info itself.
  ASSERT_EQ(
    TELA_RET_OK, tela_topic_endpoint_info_set_qos_profile(&info, &tela_qos_profile_sensor_data));
  EXPECT_EQ(5u, info.qos_profile.depth);
  EXPECT_EQ(TELA_QOS_POLICY_RELIABILITY_BEST_EFFORT, info.qos_profile.reliability);
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_topic_endpoint_info_set_qos_profile(&info, nullptr));
  EXPECT_EQ(
    TELA_RET_INVALID_ARGUMENT,
    tela_topic_endpoint_info_set_endpoint_type(nullptr, TELA_ENDPOINT_PUBLISHER));

  for (const TextField & f : kTextFields) {
    // Each field is given its own label as text, which is enough to make one block per field.
    ASSERT_EQ(TELA_RET_OK, f.set(&info, f.name, &allocator));
  }
  // One live block for each of the three text fields; type and profile are plain values and add
  // none.
  EXPECT_EQ(3, counting.live);
  // Both refused calls have to leave the texts alone, as the successful fini after them is
  // expected to free all of them.
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_topic_endpoint_info_fini(&info, nullptr));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_topic_endpoint_info_fini(nullptr, &allocator));
  ASSERT_EQ(TELA_RET_OK, tela_topic_endpoint_info_fini(&info, &allocator));
  EXPECT_EQ(0, counting.live);
  EXPECT_EQ(nullptr, info.node_name);
  // Fini resets the plain values as well as the texts, so the info can be filled again from a zero
  // state.
  EXPECT_EQ(0, info.endpoint_type);
  EXPECT_EQ(0u, info.qos_profile.depth);
}

TEST(TopicEndpointInfoArray, CheckZero)
{
  tela_topic_endpoint_info_array_t array = tela_get_zero_initialized_topic_endpoint_info_array();
  EXPECT_EQ(TELA_RET_OK, tela_topic_endpoint_info_array_check_zero(&array));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_topic_endpoint_info_array_check_zero(nullptr));
  // A size without a block, then below a block without a size: either one alone makes the record
  // non-zero. The code is ERROR, which keeps this case apart from the null argument.
  array.size = 1;
  EXPECT_EQ(TELA_RET_ERROR, tela_topic_endpoint_info_array_check_zero(&array));
  tela_topic_endpoint_info_t info{};
  array = tela_topic_endpoint_info_array_t{0, &info};
  EXPECT_EQ(TELA_RET_ERROR, tela_topic_endpoint_info_array_check_zero(&array));
}

TEST(TopicEndpointInfoArray, InitGivesZeroInfosAndFiniFreesThemWithTheirTexts)
{
  CountingAllocator counting;
  corva_allocator_t allocator = counting.allocator();
  tela_topic_endpoint_info_array_t array = tela_get_zero_initialized_topic_endpoint_info_array();
  ASSERT_EQ(TELA_RET_OK, tela_topic_endpoint_info_array_init_with_size(&array, 2, &allocator));
  ASSERT_EQ(2u, array.size);
  // The block arrives from the allocator with no promised content, so each info is checked for its
  // zero values before a text is stored in it.
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(nullptr, array.info_array[i].topic_type);
    EXPECT_EQ(0u, array.info_array[i].qos_profile.depth);
    ASSERT_EQ(
      TELA_RET_OK,
      tela_topic_endpoint_info_set_node_name(&array.info_array[i], "node", &allocator));
  }
  // Three blocks are live at this point, the array and two node names. The caller does not
  // finalize the single infos; the array's fini does it.
  ASSERT_EQ(TELA_RET_OK, tela_topic_endpoint_info_array_fini(&array, &allocator));
  EXPECT_EQ(TELA_RET_OK, tela_topic_endpoint_info_array_check_zero(&array));
  EXPECT_EQ(0, counting.live);
}

TEST(TopicEndpointInfoArray, InitFailuresAndArgumentErrors)
{
  CountingAllocator counting;
  corva_allocator_t allocator = counting.allocator();
  corva_allocator_t invalid = corva_get_zero_initialized_allocator();
  tela_topic_endpoint_info_array_t array = tela_get_zero_initialized_topic_endpoint_info_array();

  counting.fail_after(0);
  // The record stays zero after this failure, which lets the following calls use it again without
  // a fini.
  EXPECT_EQ(TELA_RET_BAD_ALLOC, tela_topic_endpoint_info_array_init_with_size(&array, 2, &allocator));
  // Also for size 0 when the allocator gives null.
  counting.fail_after(0);
  EXPECT_EQ(TELA_RET_BAD_ALLOC, tela_topic_endpoint_info_array_init_with_size(&array, 0, &allocator));
  // Earlier calls have already moved the counter, so the test compares with a snapshot and not
  // with zero.
  const long before = counting.allocations;
  EXPECT_EQ(
    TELA_RET_BAD_ALLOC,
    tela_topic_endpoint_info_array_init_with_size(&array, SIZE_MAX / 16, &allocator));
  // An info is larger than 16 bytes, so SIZE_MAX / 16 of them do not fit in a size_t. The
  // unchanged counter shows that the product was refused and never passed on as a small wrapped
  // size.
  EXPECT_EQ(before, counting.allocations);
  // None of the three failed inits may have stored a pointer or a size.
  EXPECT_EQ(TELA_RET_OK, tela_topic_endpoint_info_array_check_zero(&array));

  EXPECT_EQ(
    TELA_RET_INVALID_ARGUMENT, tela_topic_endpoint_info_array_init_with_size(nullptr, 1, &allocator));
  EXPECT_EQ(
    TELA_RET_INVALID_ARGUMENT, tela_topic_endpoint_info_array_init_with_size(&array, 1, &invalid));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_topic_endpoint_info_array_fini(nullptr, &allocator));
  // A missing allocator is refused even though this array is zero and has nothing to free.
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_topic_endpoint_info_array_fini(&array, nullptr));
  EXPECT_EQ(0, counting.live);
}

// ---------------------------------------------------------------- network flow endpoints

TEST(NetworkFlowEndpoint, ProtocolTexts)
{
  // One number is looked up in both functions, so a row holds the transport name and the internet
  // name for the same value.
  const struct
  {
    int32_t value;
    const char * transport;
    const char * internet;
  } cases[] = {
    {0, "Unknown", "Unknown"},
    {1, "UDP", "IPv4"},
    {2, "TCP", "IPv6"},
    {3, "Unknown", "Unknown"},
    {-1, "Unknown", "Unknown"},
  };
  // Besides 0, the rows try 3 and -1, one past each end of the known values, which must give
  // "Unknown" and not be used as an index.
  for (const auto & c : cases) {
    EXPECT_STREQ(c.transport, tela_network_flow_endpoint_get_transport_protocol_string(c.value));
    EXPECT_STREQ(c.internet, tela_network_flow_endpoint_get_internet_protocol_string(c.value));
  }
}

TEST(NetworkFlowEndpoint, InternetAddressIsCopiedUpToTheGivenLengthBelow48)
{
  tela_network_flow_endpoint_t endpoint = tela_get_zero_initialized_network_flow_endpoint();
  ASSERT_EQ(TELA_RET_OK, tela_network_flow_endpoint_set_internet_address(&endpoint, "10.0.0.7", 8));
  EXPECT_STREQ("10.0.0.7", endpoint.internet_address);
  // The length is shorter than the text, so only the first four characters are stored and the
  // setter has to add the terminator. The longer address from the call before must not show
  // through behind it.
  ASSERT_EQ(TELA_RET_OK, tela_network_flow_endpoint_set_internet_address(&endpoint, "10.0.0.7", 4));
  EXPECT_STREQ("10.0", endpoint.internet_address);

  // 47 characters and the terminator fill the 48-byte field exactly, so this is the longest text
  // accepted.
  const std::string longest(47, 'f');
  ASSERT_EQ(
    TELA_RET_OK, tela_network_flow_endpoint_set_internet_address(&endpoint, longest.c_str(), 47));
  EXPECT_EQ(longest, endpoint.internet_address);
  // One character more would leave no room for the terminator. It is refused, not cut short.
  const std::string too_long(48, 'f');
  EXPECT_EQ(
    TELA_RET_INVALID_ARGUMENT,
    tela_network_flow_endpoint_set_internet_address(&endpoint, too_long.c_str(), 48));
  // The refusal must come before anything is written, so the previous address is still complete.
  EXPECT_EQ(longest, endpoint.internet_address);

  // Not terminated: nothing past the given length is read.
  const char unterminated[3] = {':', ':', '1'};
  // The buffer has no NUL after its three characters, so the setter may rely only on the length
  // and must terminate its own copy.
  ASSERT_EQ(TELA_RET_OK, tela_network_flow_endpoint_set_internet_address(&endpoint, unterminated, 3));
  EXPECT_STREQ("::1", endpoint.internet_address);

  EXPECT_EQ(
    TELA_RET_INVALID_ARGUMENT, tela_network_flow_endpoint_set_internet_address(nullptr, "a", 1));
  EXPECT_EQ(
    TELA_RET_INVALID_ARGUMENT, tela_network_flow_endpoint_set_internet_address(&endpoint, nullptr, 1));
}

TEST(NetworkFlowEndpointArray, CheckZeroLooksAtEveryField)
{
  corva_allocator_t allocator = corva_get_default_allocator();
  tela_network_flow_endpoint_t endpoint{};
  // Each entry has a single field set, so a check that ignored one of the three fields would
  // accept one of them.
  const tela_network_flow_endpoint_array_t non_zero[] = {
    {1, nullptr, nullptr},
    {0, &endpoint, nullptr},
    {0, nullptr, &allocator},
  };
  tela_network_flow_endpoint_array_t array = tela_get_zero_initialized_network_flow_endpoint_array();
  EXPECT_EQ(TELA_RET_OK, tela_network_flow_endpoint_array_check_zero(&array));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_network_flow_endpoint_array_check_zero(nullptr));
  // Takes a copy of each entry, because the table is const and the check is given the address of a
  // modifiable record.
  for (tela_network_flow_endpoint_array_t candidate : non_zero) {
    EXPECT_EQ(TELA_RET_ERROR, tela_network_flow_endpoint_array_check_zero(&candidate));
  }
}

TEST(NetworkFlowEndpointArray, InitKeepsTheAllocatorAndFiniClearsTheRecord)
{
  CountingAllocator counting;
  corva_allocator_t allocator = counting.allocator();
  tela_network_flow_endpoint_array_t array = tela_get_zero_initialized_network_flow_endpoint_array();
  ASSERT_EQ(TELA_RET_OK, tela_network_flow_endpoint_array_init(&array, 3, &allocator));
  EXPECT_EQ(3u, array.size);
  // Compares addresses: the array stores the pointer it was given, not a copy of the allocator.
  // The allocator must therefore outlive the array, because fini reaches it through that pointer.
  EXPECT_EQ(&allocator, array.allocator);
  // Looks at the last of the three endpoints, so an init that cleared only the first would be
  // noticed.
  EXPECT_EQ(0, array.network_flow_endpoint[2].transport_protocol);
  EXPECT_EQ('\0', array.network_flow_endpoint[2].internet_address[0]);
  ASSERT_EQ(TELA_RET_OK, tela_network_flow_endpoint_array_fini(&array));
  // A zero record includes a null allocator. That is why a second fini is refused here, while a
  // names and types record accepts one.
  EXPECT_EQ(TELA_RET_OK, tela_network_flow_endpoint_array_check_zero(&array));
  EXPECT_EQ(0, counting.live);

  // Fini of a record without an allocator is refused.
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_network_flow_endpoint_array_fini(&array));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_network_flow_endpoint_array_fini(nullptr));

  counting.fail_after(0);
  EXPECT_EQ(TELA_RET_BAD_ALLOC, tela_network_flow_endpoint_array_init(&array, 2, &allocator));
  // The allocator pointer must not be stored when the block could not be made, or the record would
  // no longer pass as zero.
  EXPECT_EQ(TELA_RET_OK, tela_network_flow_endpoint_array_check_zero(&array));
  const long before = counting.allocations;
  EXPECT_EQ(
    TELA_RET_BAD_ALLOC, tela_network_flow_endpoint_array_init(&array, SIZE_MAX / 32, &allocator));
  // An endpoint holds a 48-byte address among its fields, so SIZE_MAX / 32 of them overflow a
  // size_t, and the request has to be refused before the allocator is asked.
  EXPECT_EQ(before, counting.allocations);
  corva_allocator_t invalid = corva_get_zero_initialized_allocator();
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_network_flow_endpoint_array_init(&array, 1, &invalid));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_network_flow_endpoint_array_init(nullptr, 1, &allocator));
  EXPECT_EQ(0, counting.live);
}

// ---------------------------------------------------------------- security options

TEST(SecurityOptions, SetRootPathReplacesAndAFailedCopyKeepsTheOldText)
{
  CountingAllocator counting;
  corva_allocator_t allocator = counting.allocator();
  tela_security_options_t options = tela_get_zero_initialized_security_options();
  ASSERT_EQ(TELA_RET_OK, tela_security_options_set_root_path("/keys/a", &allocator, &options));
  ASSERT_EQ(TELA_RET_OK, tela_security_options_set_root_path("/keys/b", &allocator, &options));
  EXPECT_STREQ("/keys/b", options.security_root_path);
  // The second path replaced the first, so only one of the two copies may still be live.
  EXPECT_EQ(1, counting.live);

  counting.fail_after(0);
  EXPECT_EQ(TELA_RET_BAD_ALLOC, tela_security_options_set_root_path("/c", &allocator, &options));
  // The old text can survive only if the new copy is made before the old one is freed, so that
  // order must be kept in the setter.
  EXPECT_STREQ("/keys/b", options.security_root_path);

  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_security_options_set_root_path(nullptr, &allocator, &options));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_security_options_set_root_path("/c", nullptr, &options));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_security_options_set_root_path("/c", &allocator, nullptr));

  ASSERT_EQ(TELA_RET_OK, tela_security_options_fini(&options, &allocator));
  // The pointer is cleared along with the block, which keeps the options usable for another set.
  EXPECT_EQ(nullptr, options.security_root_path);
  EXPECT_EQ(0, counting.live);
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_security_options_fini(nullptr, &allocator));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_security_options_fini(&options, nullptr));
}

TEST(SecurityOptions, CopyCarriesTextAndEnforcement)
{
  CountingAllocator counting;
  corva_allocator_t allocator = counting.allocator();
  tela_security_options_t source = tela_get_zero_initialized_security_options();
  tela_security_options_t destination = tela_get_zero_initialized_security_options();
  ASSERT_EQ(TELA_RET_OK, tela_security_options_set_root_path("/src", &allocator, &source));
  // Differs from the permissive value the destination starts with, so a copy that forgot this
  // field would be noticed.
  source.enforce_security = TELA_SECURITY_ENFORCEMENT_ENFORCE;
  // Gives the destination a text of its own, so the copy has something to free.
  ASSERT_EQ(TELA_RET_OK, tela_security_options_set_root_path("/old", &allocator, &destination));

  ASSERT_EQ(TELA_RET_OK, tela_security_options_copy(&source, &allocator, &destination));
  EXPECT_STREQ("/src", destination.security_root_path);
  // Separate blocks are needed because each record is finalized on its own; a shared one would be
  // freed twice.
  EXPECT_NE(source.security_root_path, destination.security_root_path);
  EXPECT_EQ(TELA_SECURITY_ENFORCEMENT_ENFORCE, destination.enforce_security);
  // One text for the source and one for the destination, so "/old" has been freed.
  EXPECT_EQ(2, counting.live);

  // Onto itself: the text stays readable.
  ASSERT_EQ(TELA_RET_OK, tela_security_options_copy(&destination, &allocator, &destination));
  // Freeing the destination's text before reading the source's would destroy the very text being
  // copied, as both are the same record here.
  EXPECT_STREQ("/src", destination.security_root_path);

  // A failed copy leaves the destination as it was.
  source.enforce_security = TELA_SECURITY_ENFORCEMENT_PERMISSIVE;
  // The source now holds the permissive value while the destination still holds enforce, so a
  // change to either field would be visible after the failure.
  counting.fail_after(0);
  EXPECT_EQ(TELA_RET_BAD_ALLOC, tela_security_options_copy(&source, &allocator, &destination));
  EXPECT_STREQ("/src", destination.security_root_path);
  // The enforcement value must be written only after the text has been copied, or the destination
  // would end up half updated.
  EXPECT_EQ(TELA_SECURITY_ENFORCEMENT_ENFORCE, destination.enforce_security);

  // A source without a text clears the destination's.
  tela_security_options_t empty = tela_get_default_security_options();
  ASSERT_EQ(TELA_RET_OK, tela_security_options_copy(&empty, &allocator, &destination));
  // No text is a valid state to copy: the result is a null path, not an empty string, and the old
  // text is freed.
  EXPECT_EQ(nullptr, destination.security_root_path);
  EXPECT_EQ(0, destination.enforce_security);

  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_security_options_copy(nullptr, &allocator, &destination));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_security_options_copy(&source, nullptr, &destination));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_security_options_copy(&source, &allocator, nullptr));
  ASSERT_EQ(TELA_RET_OK, tela_security_options_fini(&source, &allocator));
  // The destination lost its text in the copy from the empty source, so finalizing the source
  // alone is enough to reach zero.
  EXPECT_EQ(0, counting.live);
}

// ---------------------------------------------------------------- content filter options

const char * kParameters[] = {"'a'", "42"};

// Checks that the options hold the given expression and exactly these parameters, in order. A
// fatal assertion in here leaves only this helper; the calling test goes on.
void expect_filter(
  const tela_subscription_content_filter_options_t & options, const char * expression,
  size_t count, const char * const * parameters)
{
  ASSERT_NE(nullptr, options.filter_expression);
  EXPECT_STREQ(expression, options.filter_expression);
  // The count is asserted before the loop, so the loop cannot read past the stored parameters.
  ASSERT_EQ(count, options.expression_parameters.size);
  for (size_t i = 0; i < count; ++i) {
    EXPECT_STREQ(parameters[i], options.expression_parameters.data[i]);
  }
}

TEST(ContentFilterOptions, InitCopiesExpressionAndParameters)
{
  CountingAllocator counting;
  corva_allocator_t allocator = counting.allocator();
  tela_subscription_content_filter_options_t options =
    tela_get_zero_initialized_content_filter_options();
  ASSERT_EQ(
    TELA_RET_OK,
    tela_subscription_content_filter_options_init("x = %0 AND y > %1", 2, kParameters, &allocator, &options));
  expect_filter(options, "x = %0 AND y > %1", 2, kParameters);
  // The stored parameter has its own address, so the caller's strings need to live only until the
  // call returns.
  EXPECT_NE(kParameters[0], options.expression_parameters.data[0]);
  ASSERT_EQ(TELA_RET_OK, tela_subscription_content_filter_options_fini(&options, &allocator));
  // Both parts are reset as well as freed, and the same options are initialized a second time
  // below.
  EXPECT_EQ(nullptr, options.filter_expression);
  EXPECT_EQ(0u, options.expression_parameters.size);
  EXPECT_EQ(0, counting.live);

  // Without parameters no string array is made.
  ASSERT_EQ(
    TELA_RET_OK,
    tela_subscription_content_filter_options_init("x", 0, nullptr, &allocator, &options));
  EXPECT_EQ(nullptr, options.expression_parameters.data);
  // The expression is the only block; a count of 0 also makes the null parameter list acceptable.
  EXPECT_EQ(1, counting.live);
  ASSERT_EQ(TELA_RET_OK, tela_subscription_content_filter_options_fini(&options, &allocator));
  EXPECT_EQ(0, counting.live);
}

TEST(ContentFilterOptions, InitFailingMidwayKeepsNothing)
{
  for_each_failing_allocation([](corva_allocator_t * allocator) {
    tela_subscription_content_filter_options_t options =
      tela_get_zero_initialized_content_filter_options();
    const tela_ret_t ret =
      tela_subscription_content_filter_options_init("x = %0", 2, kParameters, allocator, &options);
    if (ret == TELA_RET_OK) {
      // The content is checked before the fini, since an attempt has to release what it made
      // before it returns.
      expect_filter(options, "x = %0", 2, kParameters);
      EXPECT_EQ(TELA_RET_OK, tela_subscription_content_filter_options_fini(&options, allocator));
    } else {
      // Whichever allocation failed, both parts must be null: an expression copied before the
      // parameters failed has to be freed again and its pointer dropped.
      EXPECT_EQ(nullptr, options.filter_expression);
      EXPECT_EQ(nullptr, options.expression_parameters.data);
    }
    return ret;
  });
}

TEST(ContentFilterOptions, SetReplacesAndAFailureKeepsTheOldContent)
{
  // One old parameter against two new ones, so a record that mixed old and new content would show
  // in the count.
  const char * old_parameters[] = {"1"};
  // This test has its own loop because for_each_failing_allocation arms the failure before the
  // attempt starts, and here the first init has to succeed.
  for (long n = 0; n < 64; ++n) {
    SCOPED_TRACE(testing::Message() << "allocation " << n << " of set fails");
    CountingAllocator counting;
    corva_allocator_t allocator = counting.allocator();
    tela_subscription_content_filter_options_t options =
      tela_get_zero_initialized_content_filter_options();
    ASSERT_EQ(
      TELA_RET_OK, tela_subscription_content_filter_options_init(
        "old", 1, old_parameters, &allocator, &options));
    // Taken after init, as the number of blocks that a failed set must leave in place.
    const long old_blocks = counting.live;

    // Armed only now, so n counts the allocations made by set and not those of init.
    counting.fail_after(n);
    const tela_ret_t ret =
      tela_subscription_content_filter_options_set("new", 2, kParameters, &allocator, &options);
    if (counting.failures == 0) {
      ASSERT_EQ(TELA_RET_OK, ret);
      expect_filter(options, "new", 2, kParameters);
    } else {
      EXPECT_EQ(TELA_RET_BAD_ALLOC, ret);
      expect_filter(options, "old", 1, old_parameters);
      // An equal count rules out both a leak from the half-built new content and a loss of old
      // blocks.
      EXPECT_EQ(old_blocks, counting.live);
    }
    // Runs after success and failure alike, because the options hold valid content in either case.
    ASSERT_EQ(TELA_RET_OK, tela_subscription_content_filter_options_fini(&options, &allocator));
    EXPECT_EQ(0, counting.live);
    // An attempt without a failure has gone through all the allocations of set, so larger values
    // of n would only repeat it.
    if (counting.failures == 0) {
      return;
    }
  }
  FAIL() << "set never succeeded";
}

TEST(ContentFilterOptions, SetAndCopyMayReadTheirOwnTexts)
{
  CountingAllocator counting;
  corva_allocator_t allocator = counting.allocator();
  tela_subscription_content_filter_options_t options =
    tela_get_zero_initialized_content_filter_options();
  ASSERT_EQ(
    TELA_RET_OK,
    tela_subscription_content_filter_options_init("x = %0", 2, kParameters, &allocator, &options));

  // The texts handed to set are the options' own.
  ASSERT_EQ(
    TELA_RET_OK,
    tela_subscription_content_filter_options_set(
      options.filter_expression, 1, const_cast<const char **>(options.expression_parameters.data),
      &allocator, &options));
  // Only the first of the two parameters was passed, so one remains. The texts read by set were
  // the ones it replaces, which works only if the new copies are complete before the old blocks
  // are freed.
  expect_filter(options, "x = %0", 1, kParameters);

  // Source and destination are the same record, so copy has to obey the same order.
  ASSERT_EQ(TELA_RET_OK, tela_subscription_content_filter_options_copy(&options, &allocator, &options));
  expect_filter(options, "x = %0", 1, kParameters);

  tela_subscription_content_filter_options_t other =
    tela_get_zero_initialized_content_filter_options();
  ASSERT_EQ(TELA_RET_OK, tela_subscription_content_filter_options_copy(&options, &allocator, &other));
  expect_filter(other, "x = %0", 1, kParameters);
  EXPECT_NE(options.filter_expression, other.filter_expression);

  // Both records are finalized with the same allocator, so a text shared between them would be
  // freed twice.
  ASSERT_EQ(TELA_RET_OK, tela_subscription_content_filter_options_fini(&options, &allocator));
  ASSERT_EQ(TELA_RET_OK, tela_subscription_content_filter_options_fini(&other, &allocator));
  EXPECT_EQ(0, counting.live);
}

TEST(ContentFilterOptions, ArgumentErrors)
{
  CountingAllocator counting;
  corva_allocator_t allocator = counting.allocator();
  corva_allocator_t invalid = corva_get_zero_initialized_allocator();
  tela_subscription_content_filter_options_t options =
    tela_get_zero_initialized_content_filter_options();
  using Fn = tela_ret_t (*)(
    const char *, size_t, const char **, const corva_allocator_t *,
    tela_subscription_content_filter_options_t *);
  // Init and set have the same signature, so one list of refused calls covers both.
  for (Fn fn : {Fn{tela_subscription_content_filter_options_init},
      Fn{tela_subscription_content_filter_options_set}})
  {
    // Each call has one unusable argument. A null parameter list is refused only together with a
    // count above 0, so the calls that pass a count of 0 fail for their other argument.
    EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, fn(nullptr, 0, nullptr, &allocator, &options));
    EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, fn("x", 1, nullptr, &allocator, &options));
    EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, fn("x", 0, nullptr, &invalid, &options));
    EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, fn("x", 0, nullptr, nullptr, &options));
    EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, fn("x", 0, nullptr, &allocator, nullptr));
  }
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_subscription_content_filter_options_copy(nullptr, &allocator, &options));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_subscription_content_filter_options_fini(nullptr, &allocator));
  // The allocator is checked even though the options are empty and nothing would have to be freed.
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_subscription_content_filter_options_fini(&options, &invalid));
  // Counts allocations and not live blocks, so a call that allocated first and cleaned up before
  // refusing would fail here too.
  EXPECT_EQ(0, counting.allocations);
}

}  // namespace
