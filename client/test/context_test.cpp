/*
 * Tests how init options and contexts are built, copied, shut down and finalised, over a fake
 * middleware whose return codes the tests choose and whose received values they read back. A
 * context goes from zero through nex_init to valid, through nex_shutdown to shut down, and through
 * nex_context_fini back to zero, in that order. Failures are injected through fake_tela::control()
 * and the counting allocator, and the live counts then show whether a failed call left anything
 * behind. A control value stays in force until it is set back, so tests restore it before a step
 * that must succeed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "context_impl.hpp"
#include "fake_context.hpp"
#include "nex/context.h"
#include "nex/init_options.h"
#include "scoped_env.hpp"

namespace
{

using nex_test::FakeMiddlewareTest;
using nex_test::ScopedEnv;

class InitOptionsTest : public FakeMiddlewareTest {};

TEST_F(InitOptionsTest, InitCopyFiniOwnTheirRecords)
{
  nex_init_options_t options = nex_get_zero_initialized_init_options();
  ASSERT_EQ(NEX_RET_OK, nex_init_options_init(&options, allocator()));
  // A record that already has its impl is refused instead of overwritten, which would lose the
  // first one. The copy below applies the same rule to its destination.
  EXPECT_EQ(NEX_RET_ALREADY_INIT, nex_init_options_init(&options, allocator()));
  ASSERT_EQ(NEX_RET_OK, nex_init_options_set_domain_id(&options, 42u));

  nex_init_options_t copy = nex_get_zero_initialized_init_options();
  ASSERT_EQ(NEX_RET_OK, nex_init_options_copy(&options, &copy));
  EXPECT_EQ(NEX_RET_ALREADY_INIT, nex_init_options_copy(&options, &copy));
  size_t domain = 0u;
  ASSERT_EQ(NEX_RET_OK, nex_init_options_get_domain_id(&copy, &domain));
  EXPECT_EQ(42u, domain);
  // Different addresses show that the copy has a middleware record of its own, so the two can be
  // finalised independently and in either order.
  EXPECT_NE(nex_init_options_get_tela_init_options(&copy),
    nex_init_options_get_tela_init_options(&options));
  // The copy takes over the source's allocator, recognised here by its state pointer.
  EXPECT_EQ(&counting_, nex_init_options_get_allocator(&copy)->state);
  EXPECT_EQ(2u, fake_tela::live_records());

  EXPECT_EQ(NEX_RET_OK, nex_init_options_fini(&copy));
  EXPECT_EQ(nullptr, copy.impl);
  EXPECT_EQ(NEX_RET_OK, nex_init_options_fini(&options));
  EXPECT_EQ(0u, fake_tela::live_records());
}

TEST_F(InitOptionsTest, RefusesMissingOrInvalidArguments)
{
  nex_init_options_t zero = nex_get_zero_initialized_init_options();
  nex_init_options_t out = nex_get_zero_initialized_init_options();
  size_t domain = 0u;
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_init_options_init(nullptr, allocator()));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_init_options_init(&out, corva_get_zero_initialized_allocator()));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_init_options_copy(nullptr, &out));
  // The destination is a proper zero record here, so the refusal can only come from the
  // uninitialised source.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_init_options_copy(&zero, &out));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_init_options_fini(nullptr));
  // A zero record is refused, unlike most finis.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_init_options_fini(&zero));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_init_options_get_domain_id(&zero, &domain));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_init_options_set_domain_id(&zero, 1u));
  EXPECT_EQ(nullptr, nex_init_options_get_tela_init_options(&zero));
  EXPECT_EQ(nullptr, nex_init_options_get_allocator(nullptr));

  nex_init_options_t options = nex_get_zero_initialized_init_options();
  ASSERT_EQ(NEX_RET_OK, nex_init_options_init(&options, allocator()));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_init_options_copy(&options, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_init_options_get_domain_id(&options, nullptr));
  EXPECT_EQ(NEX_RET_OK, nex_init_options_fini(&options));
}

TEST_F(InitOptionsTest, MiddlewareAndAllocationFailuresLeaveNoRecord)
{
  nex_init_options_t options = nex_get_zero_initialized_init_options();
  // Zero means that the very next allocation fails. Later ones succeed again, which lets the next
  // init get as far as the middleware.
  counting_.fail_after(0);
  EXPECT_EQ(NEX_RET_BAD_ALLOC, nex_init_options_init(&options, allocator()));
  EXPECT_EQ(nullptr, options.impl);

  // A timeout has no counterpart among the client library's codes for this call, so it comes out
  // as the general NEX_RET_ERROR.
  fake_tela::control().init_options_init_ret = TELA_RET_TIMEOUT;
  EXPECT_EQ(NEX_RET_ERROR, nex_init_options_init(&options, allocator()));
  EXPECT_EQ(nullptr, options.impl);
  fake_tela::control().init_options_init_ret = TELA_RET_OK;

  ASSERT_EQ(NEX_RET_OK, nex_init_options_init(&options, allocator()));
  nex_init_options_t copy = nex_get_zero_initialized_init_options();
  fake_tela::control().init_options_copy_ret = TELA_RET_BAD_ALLOC;
  EXPECT_EQ(NEX_RET_BAD_ALLOC, nex_init_options_copy(&options, &copy));
  EXPECT_EQ(nullptr, copy.impl);
  fake_tela::control().init_options_copy_ret = TELA_RET_OK;

  // A half-made copy whose fini also fails reports that fini and still frees
  // the client library's record.
  fake_tela::control().init_options_copy_ret = TELA_RET_ERROR;
  // The two injected codes differ on purpose: the copy alone would give NEX_RET_ERROR, so
  // NEX_RET_INVALID_ARGUMENT shows that the fini's code replaces it.
  fake_tela::control().init_options_fini_ret = TELA_RET_INVALID_ARGUMENT;
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_init_options_copy(&options, &copy));
  EXPECT_EQ(nullptr, copy.impl);

  // A failing middleware fini keeps everything.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_init_options_fini(&options));
  // The impl must survive the failed fini, because the second attempt below needs it to release
  // the record.
  EXPECT_NE(nullptr, options.impl);
  fake_tela::control().init_options_fini_ret = TELA_RET_OK;
  EXPECT_EQ(NEX_RET_OK, nex_init_options_fini(&options));
}

// Gives each test a valid options_ record to start contexts from. The context_ the tests use comes
// from the base fixture.
class ContextTest : public FakeMiddlewareTest
{
protected:
  void SetUp() override
  {
    // The base goes first, since the allocator and the fake middleware must be ready before the
    // options are made with them.
    FakeMiddlewareTest::SetUp();
    ASSERT_EQ(NEX_RET_OK, nex_init_options_init(&options_, allocator()));
  }
  void TearDown() override
  {
    // A test may have finalised the options itself, and SetUp may have stopped early. The fini
    // refuses a zero record, so it is called only when there is something to release.
    if (options_.impl != nullptr) {
      EXPECT_EQ(NEX_RET_OK, nex_init_options_fini(&options_));
    }
    FakeMiddlewareTest::TearDown();
  }
  // The domain id as the middleware's init received it.
  size_t domain_seen() const { return fake_tela::observed().init_options.domain_id; }

  // Starts as a zero record because nex_init_options_init refuses one that already has an impl.
  nex_init_options_t options_ = nex_get_zero_initialized_init_options();
};

TEST_F(ContextTest, LifecycleFromZeroToValidToShutDownToZero)
{
  const char * argv[] = {"app", "--flag"};
  ASSERT_EQ(NEX_RET_OK, nex_init(2, argv, &options_, &context_));
  EXPECT_TRUE(nex_context_is_valid(&context_));
  // The caller's options may go right away; the context has its own copy.
  EXPECT_EQ(NEX_RET_OK, nex_init_options_fini(&options_));
  // Valid options are needed again for the repeated nex_init calls below, so that their refusal
  // can only be about the state of the context.
  ASSERT_EQ(NEX_RET_OK, nex_init_options_init(&options_, allocator()));
  EXPECT_EQ(context_.instance_id, fake_tela::observed().init_options.instance_id);
  ASSERT_NE(nullptr, context_.impl->argv);
  EXPECT_EQ(2, context_.impl->argc);
  EXPECT_STREQ("--flag", context_.impl->argv[1]);
  // Equal text at another address: the strings themselves are copied, not just the array of
  // pointers, so the caller may release its argv after nex_init.
  EXPECT_NE(argv[1], context_.impl->argv[1]);
  EXPECT_NE(nullptr, nex_context_get_init_options(&context_)->impl);
  EXPECT_EQ(&context_.impl->tela_context, nex_context_get_tela_context(&context_));

  EXPECT_EQ(NEX_RET_ALREADY_INIT, nex_init(0, nullptr, &options_, &context_));
  // Refused while valid; the context keeps working.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_context_fini(&context_));
  EXPECT_TRUE(nex_context_is_valid(&context_));

  ASSERT_EQ(NEX_RET_OK, nex_shutdown(&context_));
  EXPECT_FALSE(nex_context_is_valid(&context_));
  // An instance id of 0 marks a context that is not valid. The impl stays after a shutdown, and
  // that is what tells a shut-down context from a zero one.
  EXPECT_EQ(0u, nex_context_get_instance_id(&context_));
  EXPECT_NE(nullptr, context_.impl);
  EXPECT_EQ(NEX_RET_ALREADY_SHUTDOWN, nex_shutdown(&context_));
  // A shut-down context cannot be started again directly; it has to go through nex_context_fini
  // first.
  EXPECT_EQ(NEX_RET_ALREADY_INIT, nex_init(0, nullptr, &options_, &context_));

  EXPECT_EQ(NEX_RET_OK, nex_context_fini(&context_));
  EXPECT_EQ(nullptr, context_.impl);
  EXPECT_EQ(NEX_RET_OK, nex_context_fini(&context_)) << "a zero context is accepted";
  EXPECT_EQ(0, fake_tela::observed().context_fini_calls) << "shutdown already ended the middleware";
}

TEST_F(ContextTest, ArgumentChecks)
{
  const char * good[] = {"a", "b"};
  const char * hole[] = {"a", nullptr};
  struct Case
  {
    int argc;
    const char * const * argv;
    nex_ret_t ret;
  };
  // Only the first argc entries are looked at: hole has its null at index 1, so it is refused with
  // argc 2 and accepted with argc 1. A count of zero or less goes with a null argv only, and a
  // positive count needs an array.
  const Case cases[] = {
    {0, nullptr, NEX_RET_OK},
    {-1, nullptr, NEX_RET_OK},
    {0, good, NEX_RET_INVALID_ARGUMENT},
    {2, nullptr, NEX_RET_INVALID_ARGUMENT},
    {2, hole, NEX_RET_INVALID_ARGUMENT},
    {1, hole, NEX_RET_OK},
  };
  for (const Case & c : cases) {
    SCOPED_TRACE("argc " + std::to_string(c.argc));
    nex_context_t context = nex_get_zero_initialized_context();
    ASSERT_EQ(c.ret, nex_init(c.argc, c.argv, &options_, &context));
    if (c.ret == NEX_RET_OK) {
      // Without arguments no array is kept: argc 0 and -1 leave the stored argv null, while argc 1
      // leaves it set.
      EXPECT_EQ(c.argc <= 0, context.impl->argv == nullptr);
      EXPECT_EQ(NEX_RET_OK, nex_shutdown(&context));
      EXPECT_EQ(NEX_RET_OK, nex_context_fini(&context));
    } else {
      EXPECT_EQ(nullptr, context.impl);
      EXPECT_EQ(0u, context.instance_id);
    }
  }
  nex_init_options_t zero = nex_get_zero_initialized_init_options();
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_init(0, nullptr, &zero, &context_));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_init(0, nullptr, nullptr, &context_));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_init(0, nullptr, &options_, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_shutdown(nullptr));
  // No start-up has succeeded on context_ in this test, so it is still zero. Shutdown refuses a
  // zero context, whereas nex_context_fini accepts one.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_shutdown(&context_));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_context_fini(nullptr));
  EXPECT_FALSE(nex_context_is_valid(nullptr));
  EXPECT_EQ(0u, nex_context_get_instance_id(nullptr));
  EXPECT_EQ(nullptr, nex_context_get_init_options(&context_));
  EXPECT_EQ(nullptr, nex_context_get_tela_context(nullptr));
}

TEST_F(ContextTest, InstanceIdsCountFromOneSkipZeroAndAreNotGivenBack)
{
  // The counter outlives a single context, so it is set to a known value to make the ids below
  // predictable whatever ran before.
  nex_detail::set_instance_id_counter(0u);
  nex_context_t second = nex_get_zero_initialized_context();
  ASSERT_EQ(NEX_RET_OK, nex_init(0, nullptr, &options_, &context_));
  ASSERT_EQ(NEX_RET_OK, nex_init(0, nullptr, &options_, &second));
  EXPECT_EQ(1u, context_.instance_id);
  EXPECT_EQ(2u, second.instance_id);
  EXPECT_EQ(NEX_RET_OK, nex_shutdown(&second));
  EXPECT_EQ(NEX_RET_OK, nex_context_fini(&second));

  // A start-up that fails at the middleware has used its id.
  fake_tela::control().init_ret = TELA_RET_ERROR;
  EXPECT_EQ(NEX_RET_ERROR, nex_init(0, nullptr, &options_, &second));
  fake_tela::control().init_ret = TELA_RET_OK;
  ASSERT_EQ(NEX_RET_OK, nex_init(0, nullptr, &options_, &second));
  // Ids 1 and 2 went to the first two contexts and 3 to the failed start-up, so this one gets 4.
  // Shutting down the holder of 2 did not make that id available again.
  EXPECT_EQ(4u, second.instance_id);
  EXPECT_EQ(NEX_RET_OK, nex_shutdown(&second));
  EXPECT_EQ(NEX_RET_OK, nex_context_fini(&second));

  // The next step wraps from UINT32_MAX to 0, which is reserved for contexts that are not valid,
  // so the counter moves on to 1. The still valid context_ also holds 1: ids are distinct only
  // until the counter wraps.
  nex_detail::set_instance_id_counter(UINT32_MAX);
  ASSERT_EQ(NEX_RET_OK, nex_init(0, nullptr, &options_, &second));
  EXPECT_EQ(1u, second.instance_id);
  EXPECT_EQ(NEX_RET_OK, nex_shutdown(&second));
  EXPECT_EQ(NEX_RET_OK, nex_context_fini(&second));
}

TEST_F(ContextTest, MiddlewareCodesAreConvertedAndTheContextLeftZero)
{
  struct Case
  {
    tela_ret_t tela;
    nex_ret_t nex;
  };
  // A middleware code with a counterpart keeps its meaning, such as TELA_RET_BAD_ALLOC; the others
  // in this table become NEX_RET_ERROR.
  const Case cases[] = {
    {TELA_RET_TIMEOUT, NEX_RET_ERROR},
    {TELA_RET_NODE_NAME_NON_EXISTENT, NEX_RET_NODE_NAME_NON_EXISTENT},
    {TELA_RET_INCORRECT_TELA_IMPLEMENTATION, NEX_RET_ERROR},
    {TELA_RET_BAD_ALLOC, NEX_RET_BAD_ALLOC},
  };
  // The same context_ serves each row, which works only because a failed start-up leaves it zero.
  // Otherwise the next row would get NEX_RET_ALREADY_INIT.
  for (const Case & c : cases) {
    SCOPED_TRACE(c.tela);
    fake_tela::control().init_ret = c.tela;
    // The fake's call count adds up over the rows, so each row compares with the value it started
    // from.
    const int fini_calls = fake_tela::observed().context_fini_calls;
    EXPECT_EQ(c.nex, nex_init(0, nullptr, &options_, &context_));
    EXPECT_EQ(nullptr, context_.impl);
    EXPECT_EQ(0u, context_.instance_id);
    // The middleware had filled its identifier: the clean-up finalises it.
    EXPECT_EQ(fini_calls + 1, fake_tela::observed().context_fini_calls);
    EXPECT_EQ(1u, fake_tela::live_records()) << "only the caller's options remain";
  }
}

TEST_F(ContextTest, FailedShutdownKeepsTheContextValid)
{
  ASSERT_EQ(NEX_RET_OK, nex_init(0, nullptr, &options_, &context_));
  fake_tela::control().shutdown_ret = TELA_RET_TIMEOUT;
  EXPECT_EQ(NEX_RET_ERROR, nex_shutdown(&context_));
  EXPECT_TRUE(nex_context_is_valid(&context_));
  fake_tela::control().shutdown_ret = TELA_RET_OK;
  // The failed attempt changed no state, so the same call can simply be made again.
  EXPECT_EQ(NEX_RET_OK, nex_shutdown(&context_));
}

TEST_F(ContextTest, FailedOptionsFiniKeepsTheContextForAnotherFini)
{
  ASSERT_EQ(NEX_RET_OK, nex_init(0, nullptr, &options_, &context_));
  // The context must be shut down first, because nex_context_fini refuses a valid one before it
  // gets to the options.
  ASSERT_EQ(NEX_RET_OK, nex_shutdown(&context_));
  const long live = counting_.live;
  fake_tela::control().init_options_fini_ret = TELA_RET_INVALID_ARGUMENT;
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_context_fini(&context_));
  fake_tela::control().init_options_fini_ret = TELA_RET_OK;
  // Nothing freed and nothing lost: the context still holds its options.
  ASSERT_NE(nullptr, context_.impl);
  EXPECT_FALSE(nex_context_is_valid(&context_));
  EXPECT_NE(nullptr, nex_context_get_init_options(&context_)->impl);
  EXPECT_EQ(live, counting_.live);
  EXPECT_EQ(2u, fake_tela::live_records()) << "the caller's options and the context's copy";

  EXPECT_EQ(NEX_RET_OK, nex_context_fini(&context_));
  EXPECT_EQ(nullptr, context_.impl);
  EXPECT_EQ(1u, fake_tela::live_records()) << "only the caller's options remain";
}

TEST_F(ContextTest, EveryAllocationFailureLeavesTheZeroContext)
{
  const char * argv[] = {"app", "x", "y"};
  // Counted on a good run: record, options copy, argument array, 3 texts.
  const long needed = 6;
  // Round n lets n allocations succeed and fails the next, so round 5 fails on the last text with
  // five blocks to give back. If start-up came to allocate less, the last round would succeed and
  // break its expectation; if it allocated more, needed must grow or the extra failures go
  // untested.
  for (long n = 0; n < needed; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    const long live_before = counting_.live;
    counting_.fail_after(n);
    EXPECT_EQ(NEX_RET_BAD_ALLOC, nex_init(3, argv, &options_, &context_));
    EXPECT_EQ(nullptr, context_.impl);
    EXPECT_EQ(live_before, counting_.live);
    EXPECT_EQ(1u, fake_tela::live_records());
  }
  // Switches the injected failure off. The same call then succeeds, so the failures above came
  // from the allocator and not from the arguments.
  counting_.fail_at = -1;
  ASSERT_EQ(NEX_RET_OK, nex_init(3, argv, &options_, &context_));
}

TEST_F(ContextTest, DomainIdFromTheEnvironmentOnlyWhenUnset)
{
  ScopedEnv env;
  env.set("ZAL_DOMAIN_ID", "0x10");
  // The middleware's options start with domain 0: the variable is not read.
  ASSERT_EQ(NEX_RET_OK, nex_init(0, nullptr, &options_, &context_));
  EXPECT_EQ(0u, domain_seen());
  ASSERT_EQ(NEX_RET_OK, nex_shutdown(&context_));
  ASSERT_EQ(NEX_RET_OK, nex_context_fini(&context_));

  // This value marks the domain as unset, and only then is the variable read. Its text "0x10" is
  // taken as hexadecimal, which gives 16.
  ASSERT_EQ(NEX_RET_OK, nex_init_options_set_domain_id(&options_, TELA_DEFAULT_DOMAIN_ID));
  ASSERT_EQ(NEX_RET_OK, nex_init(0, nullptr, &options_, &context_));
  EXPECT_EQ(16u, domain_seen());
  size_t domain = 0u;
  EXPECT_EQ(NEX_RET_OK, nex_context_get_domain_id(&context_, &domain));
  EXPECT_EQ(16u, domain);
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_context_get_domain_id(&context_, nullptr));
  ASSERT_EQ(NEX_RET_OK, nex_shutdown(&context_));
  // The getter needs a valid context: after the shutdown it refuses, although the context still
  // has its impl.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_context_get_domain_id(&context_, &domain));
  ASSERT_EQ(NEX_RET_OK, nex_context_fini(&context_));

  // An empty value leaves the marker for the middleware.
  env.set("ZAL_DOMAIN_ID", "");
  ASSERT_EQ(NEX_RET_OK, nex_init(0, nullptr, &options_, &context_));
  EXPECT_EQ(TELA_DEFAULT_DOMAIN_ID, domain_seen());
  ASSERT_EQ(NEX_RET_OK, nex_shutdown(&context_));
  ASSERT_EQ(NEX_RET_OK, nex_context_fini(&context_));

  // Text that is not a valid domain id makes the start-up fail; it does not fall back to a
  // default. The options still carry the unset marker, so the variable is read.
  env.set("ZAL_DOMAIN_ID", "-1");
  EXPECT_EQ(NEX_RET_ERROR, nex_init(0, nullptr, &options_, &context_));
  EXPECT_EQ(nullptr, context_.impl);
}

TEST_F(ContextTest, LocalhostOnlyFromTheEnvironmentOnlyWhenUnset)
{
  ScopedEnv env;
  env.set("ZAL_LOCALHOST_ONLY", "1");
  ASSERT_EQ(NEX_RET_OK, nex_init(0, nullptr, &options_, &context_));
  EXPECT_EQ(TELA_LOCALHOST_ONLY_ENABLED, fake_tela::observed().init_options.localhost_only);
  ASSERT_EQ(NEX_RET_OK, nex_shutdown(&context_));
  ASSERT_EQ(NEX_RET_OK, nex_context_fini(&context_));

  // Set straight in the middleware's options. An explicit choice wins over the variable, which
  // still says "1".
  nex_init_options_get_tela_init_options(&options_)->localhost_only = TELA_LOCALHOST_ONLY_DISABLED;
  ASSERT_EQ(NEX_RET_OK, nex_init(0, nullptr, &options_, &context_));
  EXPECT_EQ(TELA_LOCALHOST_ONLY_DISABLED, fake_tela::observed().init_options.localhost_only);
}

}  // namespace
