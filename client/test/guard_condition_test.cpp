/*
 * Checks the life cycle of guard conditions against the fake middleware: creation, triggering,
 * finalization, borrowing an existing middleware handle, and refused calls. Failures are switched
 * on through fake_tela::control() and counting_, while ownership is measured by comparing
 * fake_tela::live_records() before and after a call. Each control switch is put back within the
 * test that set it, since later calls there read it as well.
 */
#include <gtest/gtest.h>

#include "fake_context.hpp"
#include "nex/guard_condition.h"

namespace
{

using nex_test::FakeMiddlewareTest;

class GuardConditionTest : public FakeMiddlewareTest
{
protected:
  // Default options with the fixture's allocator put in, so that allocations go through counting_
  // and can be made to fail.
  nex_guard_condition_options_t options()
  {
    nex_guard_condition_options_t o = nex_guard_condition_get_default_options();
    o.allocator = allocator();
    return o;
  }
};

TEST_F(GuardConditionTest, OwnsTriggersAndDestroysItsMiddlewareGuardCondition)
{
  start_context();
  nex_guard_condition_t guard = nex_get_zero_initialized_guard_condition();
  ASSERT_EQ(NEX_RET_OK, nex_guard_condition_init(&guard, &context_, options()));
  // Kept to show that the refused second init leaves the same impl pointer in place.
  nex_guard_condition_impl_t * impl = guard.impl;
  EXPECT_EQ(NEX_RET_ALREADY_INIT, nex_guard_condition_init(&guard, &context_, options()));
  EXPECT_EQ(impl, guard.impl) << "left unchanged";
  const tela_guard_condition_t * tela = nex_guard_condition_get_tela_handle(&guard);
  ASSERT_NE(nullptr, tela);
  EXPECT_EQ(&counting_, nex_guard_condition_get_options(&guard)->allocator.state);

  EXPECT_FALSE(fake_tela::guard_condition_triggered(tela));
  EXPECT_EQ(NEX_RET_OK, nex_trigger_guard_condition(&guard));
  EXPECT_TRUE(fake_tela::guard_condition_triggered(tela));
  // The middleware's timeout is not passed through as such: the caller sees the general
  // NEX_RET_ERROR.
  fake_tela::control().trigger_ret = TELA_RET_TIMEOUT;
  EXPECT_EQ(NEX_RET_ERROR, nex_trigger_guard_condition(&guard));
  fake_tela::control().trigger_ret = TELA_RET_OK;

  // Counted while the guard condition exists, so fini has to lower it by exactly one.
  const size_t records = fake_tela::live_records();
  EXPECT_EQ(NEX_RET_OK, nex_guard_condition_fini(&guard));
  EXPECT_EQ(records - 1u, fake_tela::live_records());
  EXPECT_EQ(nullptr, guard.impl);
  EXPECT_EQ(NEX_RET_OK, nex_guard_condition_fini(&guard)) << "a zero guard condition";
}

TEST_F(GuardConditionTest, WrapsABorrowedGuardConditionWithoutOwningIt)
{
  start_node();
  const nex_guard_condition_t * graph = nex_node_get_graph_guard_condition(&node_);
  nex_guard_condition_t wrapper = nex_get_zero_initialized_guard_condition();
  ASSERT_EQ(NEX_RET_OK, nex_guard_condition_init_from_tela(
    &wrapper, nex_guard_condition_get_tela_handle(graph), &context_, options()));
  // Counted after wrapping, so an unchanged count after fini shows that the node's own guard
  // condition survived.
  const size_t records = fake_tela::live_records();
  // Fini also clears the wrapper; otherwise the init below would be refused as already
  // initialized.
  EXPECT_EQ(NEX_RET_OK, nex_guard_condition_fini(&wrapper));
  EXPECT_EQ(records, fake_tela::live_records()) << "only the wrapper's record went";

  // Null: made and owned.
  ASSERT_EQ(NEX_RET_OK, nex_guard_condition_init_from_tela(&wrapper, nullptr, &context_, options()));
  EXPECT_EQ(records + 1u, fake_tela::live_records());
  EXPECT_EQ(NEX_RET_OK, nex_guard_condition_fini(&wrapper));
  EXPECT_EQ(records, fake_tela::live_records());
}

TEST_F(GuardConditionTest, Refusals)
{
  nex_guard_condition_t guard = nex_get_zero_initialized_guard_condition();
  nex_guard_condition_options_t bad = options();
  bad.allocator = corva_get_zero_initialized_allocator();
  // The context is not started yet, but the bad allocator is reported first.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_guard_condition_init(&guard, &context_, bad));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_guard_condition_init(nullptr, &context_, options()));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_guard_condition_init(&guard, nullptr, options()));
  // These same arguments succeed further down; only the missing start_context() makes the
  // difference here.
  EXPECT_EQ(NEX_RET_NOT_INIT, nex_guard_condition_init(&guard, &context_, options()));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_trigger_guard_condition(&guard));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_trigger_guard_condition(nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_guard_condition_fini(nullptr));
  EXPECT_EQ(nullptr, nex_guard_condition_get_options(&guard));
  EXPECT_EQ(nullptr, nex_guard_condition_get_tela_handle(nullptr));

  start_context();
  // Fails one allocation only, so the inits below need no reset.
  counting_.fail_after(0);
  EXPECT_EQ(NEX_RET_BAD_ALLOC, nex_guard_condition_init(&guard, &context_, options()));
  fake_tela::control().fail_create_guard_condition = true;
  EXPECT_EQ(NEX_RET_ERROR, nex_guard_condition_init(&guard, &context_, options()));
  EXPECT_EQ(nullptr, guard.impl);
  fake_tela::control().fail_create_guard_condition = false;

  ASSERT_EQ(NEX_RET_OK, nex_guard_condition_init(&guard, &context_, options()));
  fake_tela::control().destroy_ret = TELA_RET_ERROR;
  // A middleware failure is reported but still clears impl, so fini cannot be retried on this
  // handle.
  EXPECT_EQ(NEX_RET_ERROR, nex_guard_condition_fini(&guard));
  EXPECT_EQ(nullptr, guard.impl) << "the record is freed all the same";
  fake_tela::control().destroy_ret = TELA_RET_OK;
}

}  // namespace
