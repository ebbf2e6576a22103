// The parameter server's memory in both modes: what is prepared, what is
// shared, and that the release frees exactly what the preparation allocated,
// also after a preparation that failed part-way.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "memory_server.hpp"
#include "zal_testing/default_allocator_scope.hpp"

namespace
{

using nexa_parameter_test::MemoryServer;
using nexa_parameter_test::Mode;

// Builds servers through MemoryServer and reads their sequences directly, so that a change in any
// checked capacity shows at once. The two helpers below hold the checks made on each element of a
// prepared sequence, and the mode tests pass them the sizes they expect. The release tests place
// an allocator scope around an inner block, because the server is released by the fixture's
// destructor and the live count means something only after that. ByteCounter swaps the default
// allocator in the same manner to add up bytes, and has to outlive the server it measures.
void expect_wide_strings(const zalidl_runtime_c__String__Sequence & strings, size_t capacity)
{
  EXPECT_EQ(capacity, strings.capacity);
  EXPECT_EQ(0u, strings.size);
  // Runs to the capacity, not the size: the size is 0 here, so a loop over it would check nothing.
  for (size_t i = 0; i < strings.capacity; ++i) {
    // The 50 includes the terminator, which leaves 49 characters for a name.
    EXPECT_EQ(50u, strings.data[i].capacity) << i;
    EXPECT_EQ(0u, strings.data[i].size) << i;
    EXPECT_STREQ("", strings.data[i].data) << i;
  }
}

// With named false the descriptor's name must have capacity 0. The two text capacities are
// separate arguments because the low-memory describe answer has 50 for the description but 1 for
// the constraints. Both ranges have room for one element in either mode and start out unused.
void expect_descriptors(
  const nex_interfaces__msg__ParameterDescriptor__Sequence & descriptors, size_t capacity,
  bool named, size_t description_capacity, size_t constraints_capacity)
{
  EXPECT_EQ(capacity, descriptors.capacity);
  EXPECT_EQ(0u, descriptors.size);
  for (size_t i = 0; i < descriptors.capacity; ++i) {
    const nex_interfaces__msg__ParameterDescriptor & d = descriptors.data[i];
    EXPECT_EQ(named ? 50u : 0u, d.name.capacity) << i;
    EXPECT_EQ(description_capacity, d.description.capacity) << i;
    EXPECT_EQ(constraints_capacity, d.additional_constraints.capacity) << i;
    EXPECT_EQ(1u, d.floating_point_range.capacity) << i;
    EXPECT_EQ(0u, d.floating_point_range.size) << i;
    EXPECT_EQ(1u, d.integer_range.capacity) << i;
    EXPECT_EQ(0u, d.integer_range.size) << i;
  }
}

TEST(ParameterServerMemory, NormalModeGivesEveryRequestAndResponseMaxParametersElements)
{
  MemoryServer fixture(Mode::kNormal);
  ASSERT_EQ(NEX_RET_OK, fixture.prepared());
  const nexa_parameter_server_t & s = fixture.server;
  EXPECT_EQ(4u, s.parameters.capacity);
  EXPECT_EQ(0u, s.parameters.size);
  for (size_t i = 0; i < 4u; ++i) {
    EXPECT_EQ(50u, s.parameters.data[i].name.capacity);
  }
  expect_descriptors(s.descriptors, 4u, true, 50u, 50u);
  expect_wide_strings(s.list_response.result.names, 4u);
  expect_wide_strings(s.get_request.names, 4u);
  expect_wide_strings(s.get_types_request.names, 4u);
  expect_wide_strings(s.describe_request.names, 4u);
  EXPECT_EQ(4u, s.get_response.values.capacity);
  EXPECT_EQ(0u, s.get_response.values.size);
  EXPECT_EQ(4u, s.get_types_response.types.capacity);
  EXPECT_EQ(0u, s.get_types_response.types.size);
  EXPECT_EQ(4u, s.set_request.parameters.capacity);
  EXPECT_EQ(0u, s.set_request.parameters.size);
  // Looking at the last element, index 3 of 4, shows that the strings were prepared up to the end
  // of the sequence.
  EXPECT_EQ(50u, s.set_request.parameters.data[3].name.capacity);
  EXPECT_EQ(4u, s.set_response.results.capacity);
  EXPECT_EQ(50u, s.set_response.results.data[3].reason.capacity);
  expect_descriptors(s.describe_response.descriptors, 4u, true, 50u, 50u);
}

// The store, its descriptors and the list answer keep all four elements in this mode; the other
// requests and answers shrink to one.
TEST(ParameterServerMemory, LowMemoryModeGivesOneElementAndNoDescriptorTexts)
{
  MemoryServer fixture(Mode::kLow);
  ASSERT_EQ(NEX_RET_OK, fixture.prepared());
  const nexa_parameter_server_t & s = fixture.server;
  EXPECT_EQ(4u, s.parameters.capacity);
  for (size_t i = 0; i < 4u; ++i) {
    EXPECT_EQ(50u, s.parameters.data[i].name.capacity);
    // One character has room for the terminator alone, so only an empty string fits.
    EXPECT_EQ(1u, s.parameters.data[i].value.string_value.capacity);
  }
  expect_descriptors(s.descriptors, 4u, false, 1u, 1u);
  expect_wide_strings(s.get_request.names, 1u);
  expect_wide_strings(s.get_types_request.names, 1u);
  expect_wide_strings(s.describe_request.names, 1u);
  EXPECT_EQ(1u, s.get_response.values.capacity);
  EXPECT_EQ(1u, s.get_types_response.types.capacity);
  EXPECT_EQ(1u, s.set_request.parameters.capacity);
  EXPECT_EQ(50u, s.set_request.parameters.data[0].name.capacity);
  EXPECT_EQ(1u, s.set_request.parameters.data[0].value.string_value.capacity);
  EXPECT_EQ(1u, s.set_response.results.capacity);
  expect_descriptors(s.describe_response.descriptors, 1u, false, 50u, 1u);
  EXPECT_EQ(0u, s.list_request.prefixes.capacity);
  EXPECT_EQ(nullptr, s.list_request.prefixes.data);
  // Only the element count is checked, since these names have no buffers of their own but point at
  // the stored ones.
  EXPECT_EQ(4u, s.list_response.result.names.capacity);
}

TEST(ParameterServerMemory, LowMemoryReasonHoldsTheLongestReplyExactly)
{
  MemoryServer fixture(Mode::kLow);
  zalidl_runtime_c__String & reason = fixture.server.set_response.results.data[0].reason;
  // The text has 24 characters and needs 25 with its terminator. The exclamation mark below brings
  // that to 26, which is refused.
  EXPECT_EQ(25u, reason.capacity);
  EXPECT_TRUE(nexa_parameter_set_string(&reason, "Parameter server is full"));
  EXPECT_STREQ("Parameter server is full", reason.data);
  EXPECT_FALSE(nexa_parameter_set_string(&reason, "Parameter server is full!"));
}

// Equal pointers mean that a list answer needs no copy of the names, and also that the release
// must free each shared buffer just once.
TEST(ParameterServerMemory, LowMemoryListNamesShareTheStoredNames)
{
  MemoryServer fixture(Mode::kLow);
  nexa_parameter_server_t & s = fixture.server;
  for (size_t i = 0; i < 4u; ++i) {
    EXPECT_EQ(s.parameters.data[i].name.data, s.list_response.result.names.data[i].data) << i;
  }
  // A name written into the store shows through the list answer once its
  // size is updated.
  ASSERT_TRUE(nexa_parameter_set_string(&s.parameters.data[2].name, "gain"));
  EXPECT_STREQ("gain", s.list_response.result.names.data[2].data);
}

TEST(ParameterServerMemory, NullArgumentsPrepareNothing)
{
  nexa_parameter_server_t server{};
  nex_node_t node = nex_get_zero_initialized_node();
  const nexa_parameter_options_t options = DEFAULT_PARAMETER_SERVER_OPTIONS;
  // Both functions have the same signature, so one loop can leave out each of the three arguments
  // in turn for either mode.
  for (auto init : {init_parameter_server_memory, init_parameter_server_memory_low}) {
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, init(nullptr, &node, &options));
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, init(&server, nullptr, &options));
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, init(&server, &node, nullptr));
  }
  EXPECT_EQ(nullptr, server.parameters.data);
  // There is nothing to compare here: releasing a null server passes by returning at all.
  nexa_parameter_server_fini_memory(nullptr);
  nexa_parameter_server_fini_memory_low(nullptr);
}

class ParameterServerMemoryRelease : public ::testing::TestWithParam<Mode> {};

TEST_P(ParameterServerMemoryRelease, ReleaseFreesEverythingTheServerAllocatedAfterUse)
{
  // Stands outside the inner block so that the fixture both allocates and releases while the
  // counting is in place.
  zal_testing::DefaultAllocatorScope scope;
  {
    MemoryServer fixture(GetParam(), 4u, true);
    ASSERT_EQ(NEX_RET_OK, fixture.prepared());
    EXPECT_GT(scope.counting.live, 0);
    // Use moves texts and fills answers, but allocates nothing.
    const long allocations = scope.counting.allocations;
    nexa_parameter_server_t & s = fixture.server;
    ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&s, "a", NEXA_PARAMETER_INT));
    ASSERT_EQ(NEX_RET_OK, nexa_add_parameter(&s, "b", NEXA_PARAMETER_BOOL));
    // Removing the first of two entries makes "b" move forward, which has to work within the
    // buffers already there.
    ASSERT_EQ(NEX_RET_OK, nexa_delete_parameter(&s, "a"));
    nexa_parameter_server_list_service_callback(&s.list_request, &s.list_response, &s);
    // Element 0 exists in both modes. The text goes into its prepared buffer, and the sequence
    // size is then set by hand, as a received request would have it.
    nexa_parameter_test::receive(s.describe_request.names.data[0], "b");
    s.describe_request.names.size = 1u;
    nexa_parameter_server_describe_service_callback(&s.describe_request, &s.describe_response, &s);
    // Compares the running total, not the live blocks, so an allocation that is freed again
    // straight away would be noticed too.
    EXPECT_EQ(allocations, scope.counting.allocations);
  }
  EXPECT_EQ(0, scope.counting.live);
}

TEST_P(ParameterServerMemoryRelease, ReleaseAfterAFailedPreparationFreesWhatWasMade)
{
  zal_testing::DefaultAllocatorScope scope;
  long total = 0;
  {
    // A first complete run finds out how many allocations there are to fail.
    MemoryServer fixture(GetParam());
    ASSERT_EQ(NEX_RET_OK, fixture.prepared());
    total = scope.counting.allocations;
  }
  // Without this a total of 0 would leave the loops below empty and the test would pass unproven.
  ASSERT_GT(total, 10);
  // Each allocation fails once in turn, then every one from it on.
  for (bool from_then_on : {false, true}) {
    // Stops before total: with n equal to it no allocation would fail and the preparation would
    // succeed.
    for (long n = 0; n < total; ++n) {
      scope.counting.fail_after(n, from_then_on);
      {
        MemoryServer fixture(GetParam());
        // When just one allocation fails the later ones succeed, so the error must not get lost on
        // the way. The destructor then releases a server that is only partly made.
        EXPECT_EQ(NEX_RET_ERROR, fixture.prepared()) << n;
      }
      EXPECT_EQ(0, scope.counting.live) << n << (from_then_on ? " on" : "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, ParameterServerMemoryRelease,
  ::testing::Values(Mode::kNormal, Mode::kLow),
  [](const ::testing::TestParamInfo<Mode> & info) {return nexa_parameter_test::mode_name(info.param);});

// Counts the bytes of the default allocator's live blocks.
class ByteCounter
{
public:
  ByteCounter() : saved_(corva_get_default_allocator())
  {
    // Set before the allocator is installed, because the static callbacks reach the map through
    // this pointer. It also means that one counter at a time can be in use.
    current_ = this;
    corva_allocator_t counting{&ByteCounter::allocate, &ByteCounter::deallocate,
      &ByteCounter::reallocate, &ByteCounter::zero_allocate, nullptr};
    corva_set_default_allocator(&counting);
  }
  ~ByteCounter()
  {
    corva_set_default_allocator(&saved_);
    current_ = nullptr;
  }
  ByteCounter(const ByteCounter &) = delete;
  ByteCounter & operator=(const ByteCounter &) = delete;

  // Adds up the sizes asked for, without what the heap itself spends on each block.
  size_t live_bytes() const
  {
    size_t total = 0;
    for (const auto & block : blocks_) {
      total += block.second;
    }
    return total;
  }

private:
  // A failed allocation is passed on as null and leaves no record.
  static void * track(void * block, size_t size)
  {
    if (block != nullptr) {
      current_->blocks_[block] = size;
    }
    return block;
  }
  static void * allocate(size_t size, void *) {return track(std::malloc(size), size);}
  static void * zero_allocate(size_t count, size_t size, void *)
  {
    return track(std::calloc(count, size), count * size);
  }
  // On failure the old block stays valid and so does its record. On success the old record goes
  // first: if the block did not move, erasing after tracking would remove the new one. A null
  // block acts as a plain allocation, and erasing it changes nothing.
  static void * reallocate(void * block, size_t size, void *)
  {
    void * moved = std::realloc(block, size);
    if (moved != nullptr) {
      current_->blocks_.erase(block);
    }
    return track(moved, size);
  }
  static void deallocate(void * block, void *)
  {
    current_->blocks_.erase(block);
    std::free(block);
  }

  corva_allocator_t saved_;
  std::map<void *, size_t> blocks_;
  static inline ByteCounter * current_ = nullptr;
};

TEST(ParameterServerMemory, LowMemoryModeTakesLessThanHalfTheHeapOfNormalMode)
{
  size_t bytes[2] = {};
  for (Mode mode : {Mode::kNormal, Mode::kLow}) {
    // Declared before the fixture and therefore destroyed after it, so that the release still
    // finds the counter.
    ByteCounter counter;
    MemoryServer fixture(mode);
    ASSERT_EQ(NEX_RET_OK, fixture.prepared());
    // The comparison serves as index: 0 for normal mode, 1 for low-memory mode.
    bytes[mode == Mode::kLow] = counter.live_bytes();
  }
  RecordProperty("normal_mode_heap_bytes", static_cast<int>(bytes[0]));
  RecordProperty("low_memory_mode_heap_bytes", static_cast<int>(bytes[1]));
  RecordProperty("server_record_bytes", static_cast<int>(sizeof(nexa_parameter_server_t)));
  // Doubling the smaller side avoids a rounding division: against 3000 bytes, 1499 would pass and
  // 1500 would not.
  EXPECT_LT(2u * bytes[1], bytes[0]) << bytes[1] << " bytes against " << bytes[0];
}

}  // namespace
