/*
 * Checks the corva array list through its C interface, storing int32_t elements. Each test gets a
 * fresh fixture whose list allocates through a counting allocator, so tests can assert how many
 * blocks were requested, how many are still live, and what happens when a chosen allocation fails.
 * A typical test initialises the list, changes it, and reads it back whole through contents.
 * TearDown finalises a list that is still initialised and then requires zero live blocks, so each
 * test is a leak check as well.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "corva/array_list.h"
#include "zal_testing/counting_allocator.hpp"

namespace
{

class ArrayListTest : public ::testing::Test
{
protected:
  // A null impl means the list was never initialised or is already finalised; fini would then
  // return CORVA_RET_NOT_INITIALIZED and fail the test. The live count is read last because it
  // reaches 0 only after fini has run.
  void TearDown() override
  {
    if (list_.impl != nullptr) {
      EXPECT_EQ(corva_array_list_fini(&list_), CORVA_RET_OK);
    }
    EXPECT_EQ(counting_.live, 0);
  }

  // A failing ASSERT_EQ leaves only this helper, not the calling test, which then carries on with
  // an uninitialised list.
  void init(size_t capacity)
  {
    ASSERT_EQ(corva_array_list_init(&list_, capacity, sizeof(int32_t), &allocator_), CORVA_RET_OK);
  }

  // Uses EXPECT_EQ because ASSERT_EQ cannot be used in a function that returns a value. If
  // get_size fails, size stays 0 and the result is an empty vector.
  std::vector<int32_t> contents()
  {
    size_t size = 0;
    EXPECT_EQ(corva_array_list_get_size(&list_, &size), CORVA_RET_OK);
    std::vector<int32_t> out(size);
    for (size_t i = 0; i < size; ++i) {
      EXPECT_EQ(corva_array_list_get(&list_, i, &out[i]), CORVA_RET_OK);
    }
    return out;
  }

  // Must stay declared before allocator_: members are initialised in declaration order, and
  // allocator_ is obtained from this object.
  zal_testing::CountingAllocator counting_;
  corva_allocator_t allocator_ = counting_.allocator();
  corva_array_list_t list_ = corva_get_zero_initialized_array_list();
};

TEST_F(ArrayListTest, InitRefusesBadArguments)
{
  corva_allocator_t zero = corva_get_zero_initialized_allocator();
  EXPECT_EQ(corva_array_list_init(nullptr, 1, 4, &allocator_), CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(corva_array_list_init(&list_, 1, 4, &zero), CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(corva_array_list_init(&list_, 1, 4, nullptr), CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(corva_array_list_init(&list_, 0, 4, &allocator_), CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(corva_array_list_init(&list_, 1, 0, &allocator_), CORVA_RET_INVALID_ARGUMENT);
  // A refused init must leave the handle zero, since the good init that follows would be refused
  // on a handle already in use, as the call after it shows.
  EXPECT_EQ(list_.impl, nullptr);
  init(1);
  EXPECT_EQ(corva_array_list_init(&list_, 1, 4, &allocator_), CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(counting_.allocations, 2);  // only the one good init allocated
}

TEST_F(ArrayListTest, InitFailingAllocationLeavesNothing)
{
  // A successful init makes two allocations. With fail = 0 the first one fails; with fail = 1 the
  // first succeeds and the second fails, so the block already obtained has to be given back.
  for (long fail = 0; fail < 2; ++fail) {
    counting_.fail_after(fail);
    EXPECT_EQ(corva_array_list_init(&list_, 4, 4, &allocator_), CORVA_RET_BAD_ALLOC);
    EXPECT_EQ(list_.impl, nullptr);
    EXPECT_EQ(counting_.live, 0);
  }
}

TEST_F(ArrayListTest, InitWithOverflowingBlockSizeFailsWithoutAllocating)
{
  // SIZE_MAX / 2 elements of 4 bytes come to about twice what size_t can hold. Zero allocations
  // means the product is checked before either block is requested.
  EXPECT_EQ(corva_array_list_init(&list_, SIZE_MAX / 2, 4, &allocator_), CORVA_RET_BAD_ALLOC);
  EXPECT_EQ(counting_.allocations, 0);
  EXPECT_EQ(list_.impl, nullptr);
}

TEST_F(ArrayListTest, NullAndUninitialisedHandlesAreRefused)
{
  const int32_t value = 1;
  int32_t out = 0;
  size_t size = 0;
  struct Case
  {
    const char * name;
    // Binds every argument except the handle, so one loop can put all the functions through the
    // same two checks.
    std::function<corva_ret_t(corva_array_list_t *)> call;
  };
  const Case cases[] = {
    {"fini", [](corva_array_list_t * l) { return corva_array_list_fini(l); }},
    {"add", [&](corva_array_list_t * l) { return corva_array_list_add(l, &value); }},
    {"set", [&](corva_array_list_t * l) { return corva_array_list_set(l, 0, &value); }},
    {"get", [&](corva_array_list_t * l) { return corva_array_list_get(l, 0, &out); }},
    {"remove", [](corva_array_list_t * l) { return corva_array_list_remove(l, 0); }},
    {"get_size", [&](corva_array_list_t * l) { return corva_array_list_get_size(l, &size); }},
  };
  for (const Case & c : cases) {
    EXPECT_EQ(c.call(nullptr), CORVA_RET_INVALID_ARGUMENT) << c.name;
    corva_array_list_t zero = corva_get_zero_initialized_array_list();
    // A zero handle gets a different code from a null pointer, so a caller can tell a missing init
    // from a bad argument.
    EXPECT_EQ(c.call(&zero), CORVA_RET_NOT_INITIALIZED) << c.name;
  }
}

TEST_F(ArrayListTest, AddDoublesCapacityWhenFull)
{
  init(1);
  // Reallocations happen when adding the 2nd, 3rd and 5th element (1 -> 2 -> 4 -> 8).
  const long expected_allocations[] = {2, 3, 4, 4, 5, 5, 5, 5};
  // The count starts at 2 from init. Adding i = 0 fills capacity 1, i = 1 and i = 2 each
  // reallocate, i = 3 fits in capacity 4, and i = 4 grows it to 8, which holds the rest.
  for (int32_t i = 0; i < 8; ++i) {
    ASSERT_EQ(corva_array_list_add(&list_, &i), CORVA_RET_OK);
    EXPECT_EQ(counting_.allocations, expected_allocations[i]) << "after adding " << i;
  }
  EXPECT_EQ(contents(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(ArrayListTest, FailedGrowthLeavesListUnchanged)
{
  init(2);
  for (int32_t i = 10; i < 12; ++i) {
    ASSERT_EQ(corva_array_list_add(&list_, &i), CORVA_RET_OK);
  }
  // Both slots are taken, so the next add has to grow and meets the failing allocation.
  counting_.fail_after(0);
  const int32_t more = 12;
  EXPECT_EQ(corva_array_list_add(&list_, &more), CORVA_RET_BAD_ALLOC);
  EXPECT_EQ(contents(), (std::vector<int32_t>{10, 11}));
  // The injected failure is used up by the add above, so the same add now succeeds and proves the
  // list stayed usable.
  EXPECT_EQ(corva_array_list_add(&list_, &more), CORVA_RET_OK);
  EXPECT_EQ(contents(), (std::vector<int32_t>{10, 11, 12}));
}

TEST_F(ArrayListTest, SetGetAndRemoveCheckIndexAgainstSize)
{
  init(4);
  int32_t value = 7;
  EXPECT_EQ(corva_array_list_add(&list_, nullptr), CORVA_RET_INVALID_ARGUMENT);
  // Capacity is 4 but size is 0, so index 0 is already out of range: indexes are checked against
  // size, not capacity.
  EXPECT_EQ(corva_array_list_set(&list_, 0, &value), CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(corva_array_list_get(&list_, 0, &value), CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(corva_array_list_remove(&list_, 0), CORVA_RET_INVALID_ARGUMENT);
  ASSERT_EQ(corva_array_list_add(&list_, &value), CORVA_RET_OK);
  EXPECT_EQ(corva_array_list_set(&list_, 0, nullptr), CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(corva_array_list_get(&list_, 0, nullptr), CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(corva_array_list_get_size(&list_, nullptr), CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(corva_array_list_get(&list_, 1, &value), CORVA_RET_INVALID_ARGUMENT);
  value = 9;
  EXPECT_EQ(corva_array_list_set(&list_, 0, &value), CORVA_RET_OK);
  EXPECT_EQ(contents(), (std::vector<int32_t>{9}));
}

TEST_F(ArrayListTest, RemoveShiftsLaterElementsDown)
{
  init(2);
  for (int32_t i = 0; i < 5; ++i) {
    ASSERT_EQ(corva_array_list_add(&list_, &i), CORVA_RET_OK);
  }
  EXPECT_EQ(corva_array_list_remove(&list_, 1), CORVA_RET_OK);
  EXPECT_EQ(contents(), (std::vector<int32_t>{0, 2, 3, 4}));
  EXPECT_EQ(corva_array_list_remove(&list_, 3), CORVA_RET_OK);  // the last: only the size drops
  EXPECT_EQ(contents(), (std::vector<int32_t>{0, 2, 3}));
  // Removing the first element moves all the others: {0, 2, 3} becomes {2, 3}.
  EXPECT_EQ(corva_array_list_remove(&list_, 0), CORVA_RET_OK);
  EXPECT_EQ(contents(), (std::vector<int32_t>{2, 3}));
}

TEST_F(ArrayListTest, FiniZeroesHandleAndFreesEverything)
{
  init(3);
  const int32_t value = 1;
  ASSERT_EQ(corva_array_list_add(&list_, &value), CORVA_RET_OK);
  EXPECT_EQ(corva_array_list_fini(&list_), CORVA_RET_OK);
  EXPECT_EQ(list_.impl, nullptr);
  EXPECT_EQ(counting_.live, 0);
  // The null impl is what makes a second fini report an error instead of freeing twice, and it
  // also makes TearDown skip its own fini.
  EXPECT_EQ(corva_array_list_fini(&list_), CORVA_RET_NOT_INITIALIZED);
}

}  // namespace
