/*
 * Checks the allocator record, the replaceable default allocator, corva_reallocf and the
 * fault-injection counter. Tests that replace the process-wide default use a fixture that saves
 * and restores it. A counting allocator makes requests fail on demand and shows whether blocks
 * were released.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "corva/allocator.h"
#include "corva/fault_injection.h"
#include "zal_testing/counting_allocator.hpp"

namespace
{

// Restores the default allocator whatever a test did to it.
class DefaultAllocatorTest : public ::testing::Test
{
protected:
  void SetUp() override { saved_ = corva_get_default_allocator(); }
  // TearDown runs even when an ASSERT ends the test early, so a replaced default does not leak
  // into later tests.
  void TearDown() override { corva_set_default_allocator(&saved_); }
  corva_allocator_t saved_{};
};

TEST(Allocator, ZeroAllocatorIsNotValid)
{
  corva_allocator_t zero = corva_get_zero_initialized_allocator();
  EXPECT_FALSE(corva_allocator_is_valid(&zero));
  EXPECT_FALSE(corva_allocator_is_valid(nullptr));
  corva_allocator_t def = corva_get_default_allocator();
  EXPECT_TRUE(corva_allocator_is_valid(&def));
  EXPECT_EQ(def.state, nullptr);
}

// Each turn takes a fresh copy and removes one function, so a failure points at the one check that
// is absent.
TEST(Allocator, ValidityNeedsAllFourFunctions)
{
  for (int missing = 0; missing < 4; ++missing) {
    corva_allocator_t a = corva_get_default_allocator();
    switch (missing) {
      case 0: a.allocate = nullptr; break;
      case 1: a.deallocate = nullptr; break;
      case 2: a.reallocate = nullptr; break;
      default: a.zero_allocate = nullptr; break;
    }
    EXPECT_FALSE(corva_allocator_is_valid(&a)) << "missing function " << missing;
  }
}

// Both an incomplete record and a null pointer are refused; the function that was nulled is the
// one compared afterwards, to show that nothing was taken over.
TEST_F(DefaultAllocatorTest, SetRefusesIncompleteRecordAndKeepsDefault)
{
  corva_allocator_t before = corva_get_default_allocator();
  corva_allocator_t broken = before;
  broken.reallocate = nullptr;
  EXPECT_FALSE(corva_set_default_allocator(&broken));
  EXPECT_FALSE(corva_set_default_allocator(nullptr));
  corva_allocator_t after = corva_get_default_allocator();
  EXPECT_EQ(after.reallocate, before.reallocate);
}

TEST_F(DefaultAllocatorTest, SetTakesFunctionsButNotState)
{
  zal_testing::CountingAllocator counting;
  corva_allocator_t custom = counting.allocator();
  ASSERT_TRUE(corva_set_default_allocator(&custom));
  corva_allocator_t now = corva_get_default_allocator();
  EXPECT_EQ(now.allocate, custom.allocate);
  EXPECT_EQ(now.zero_allocate, custom.zero_allocate);
  // The state stays null whatever the custom record carries, so functions installed as default
  // must work without one.
  EXPECT_EQ(now.state, nullptr);
}

// A plain realloc leaves the old block alive on failure; this one must release it, or a caller
// that overwrites its only pointer would leak.
TEST(Allocator, ReallocfFreesOldBlockWhenReallocationFails)
{
  zal_testing::CountingAllocator counting;
  corva_allocator_t a = counting.allocator();
  void * block = a.allocate(16, a.state);
  ASSERT_NE(block, nullptr);
  // Set after the first allocation, so that only the reallocation fails.
  counting.fail_after(0);
  EXPECT_EQ(corva_reallocf(block, 64, &a), nullptr);
  EXPECT_EQ(counting.live, 0);
  // Exactly one release: zero would be a leak and two a double free.
  EXPECT_EQ(counting.deallocations, 1);
}

TEST(Allocator, ReallocfGrowsAndKeepsContent)
{
  corva_allocator_t a = corva_get_default_allocator();
  char * block = static_cast<char *>(a.allocate(4, a.state));
  ASSERT_NE(block, nullptr);
  block[0] = 'x';
  // The block may move when it grows from 4 to 4096 bytes, so the content is read through the
  // returned pointer.
  block = static_cast<char *>(corva_reallocf(block, 4096, &a));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[0], 'x');
  a.deallocate(block, a.state);
}

TEST(Allocator, ReallocfWithInvalidAllocatorFreesNothing)
{
  corva_allocator_t zero = corva_get_zero_initialized_allocator();
  void * block = std::malloc(8);
  // Without a usable deallocate function the block cannot be released, so it stays with the
  // caller, and the same pointer can be passed twice.
  EXPECT_EQ(corva_reallocf(block, 16, &zero), nullptr);
  EXPECT_EQ(corva_reallocf(block, 16, nullptr), nullptr);
  std::free(block);  // still ours: ASan reports a double free if reallocf freed it
}

TEST(Allocator, ReallocfToZeroBytesKeepsOneBlockAlive)
{
  // A null answer here would make reallocf free the block a second time.
  corva_allocator_t a = corva_get_default_allocator();
  void * block = a.allocate(8, a.state);
  ASSERT_NE(block, nullptr);
  block = corva_reallocf(block, 0, &a);
  ASSERT_NE(block, nullptr);
  a.deallocate(block, a.state);
}

// The call that returns 0 is the one that injects the failure: a count of 2 lets two calls pass
// and fails the third.
TEST(FaultInjection, CountsDownToZeroThenStaysNegative)
{
  corva_fault_injection_set_count(2);
  EXPECT_EQ(corva_fault_injection_get_count(), 2);
  // Each call returns the count before it is lowered; once at -1 it stays there, so the injection
  // fires once and later tests are not disturbed.
  const int_least64_t expected[] = {2, 1, 0, -1, -1};
  for (int_least64_t e : expected) {
    EXPECT_EQ(_corva_fault_injection_maybe_fail(), e);
  }
  EXPECT_EQ(corva_fault_injection_get_count(), -1);
  EXPECT_TRUE(corva_fault_injection_is_test_complete());
}

}  // namespace
