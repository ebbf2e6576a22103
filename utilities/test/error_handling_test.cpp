/*
 * Checks how the error state reacts to being set, reset, given null text and initialised twice.
 * The state outlives a single test, so the tests that read it call corva_reset_error first.
 */
#include <gtest/gtest.h>

#include "corva/error_handling.h"

namespace
{

TEST(ErrorState, UnsetErrorStringIsTheSingleCharacterE)
{
  corva_reset_error();
  EXPECT_FALSE(corva_error_is_set());
  EXPECT_EQ(corva_get_error_string().str[0], 'e');
}

TEST(ErrorState, SetThenResetClearsFlagLineAndText)
{
  corva_reset_error();
  corva_set_error_state("failed", "file.c", 42);
  EXPECT_TRUE(corva_error_is_set());
  EXPECT_EQ(corva_get_error_state()->line_number, 42u);
  // Setting an error records the flag and the line number but not the text: "failed" is not kept,
  // and the error string is empty instead of "e".
  EXPECT_EQ(corva_get_error_state()->message[0], '\0');
  EXPECT_EQ(corva_get_error_string().str[0], '\0');

  corva_reset_error();
  EXPECT_FALSE(corva_error_is_set());
  EXPECT_EQ(corva_get_error_state()->line_number, 0u);
}

TEST(ErrorState, SetWithNullTextChangesNothing)
{
  corva_reset_error();
  corva_set_error_state(nullptr, "file.c", 1);
  corva_set_error_state("text", nullptr, 1);
  EXPECT_FALSE(corva_error_is_set());
}

// Holds only while nothing earlier in the process has initialised the module. Once it is
// initialised, the same zero allocator is accepted, because the call succeeds without looking at
// it.
TEST(ErrorState, SecondInitialisationSucceedsWithoutCheckingAllocator)
{
  corva_allocator_t zero = corva_get_zero_initialized_allocator();
  corva_allocator_t def = corva_get_default_allocator();
  // The first call of the process: an invalid allocator is refused and leaves
  // the module uninitialised, a valid one initialises it.
  EXPECT_EQ(corva_initialize_error_handling_thread_local_storage(zero), CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(corva_initialize_error_handling_thread_local_storage(def), CORVA_RET_OK);
  EXPECT_EQ(corva_initialize_error_handling_thread_local_storage(zero), CORVA_RET_OK);
}

}  // namespace
