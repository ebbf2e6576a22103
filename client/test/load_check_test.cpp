/*
 * Runs one table of environment settings against the middleware identifier check in two ways. The
 * in-process tests set the variables through ScopedEnv and call the check directly. The load-time
 * tests hand the same variables to a probe program and read its exit status, which shows whether
 * the probe got as far as main(). Further cases take the middleware's identifier or the probe's
 * memory away, to separate a request that fails from a start with nothing requested.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_tela.hpp"
#include "nex/tela_implementation_check.h"
#include "run_probe.hpp"
#include "scoped_env.hpp"

namespace
{

using nex_test::ScopedEnv;

// An empty string counts as no request, so {"", ""} passes. Two requests that disagree give
// NEX_RET_ERROR even when one of them names the linked middleware; two that agree on a wrong name
// give the mismatch code. "fake_tel" shows that a mere prefix of the identifier does not match.
struct CheckCase
{
  const char * implementation;  // "TELA_IMPLEMENTATION"; null: unset
  const char * asserted;        // "NEX_ASSERT_TELA_ID_MATCHES"; null: unset
  nex_ret_t ret;
};

// The stand-in middleware calls itself "fake_tela".
const CheckCase kCases[] = {
  {nullptr, nullptr, NEX_RET_OK},
  {"", "", NEX_RET_OK},
  {"fake_tela", nullptr, NEX_RET_OK},
  {nullptr, "fake_tela", NEX_RET_OK},
  {"fake_tela", "fake_tela", NEX_RET_OK},
  {"", "fake_tela", NEX_RET_OK},
  {"other", nullptr, NEX_RET_MISMATCHED_TELA_ID},
  {nullptr, "other", NEX_RET_MISMATCHED_TELA_ID},
  {"other", "other", NEX_RET_MISMATCHED_TELA_ID},
  {"fake_tel", nullptr, NEX_RET_MISMATCHED_TELA_ID},
  {"fake_tela", "other", NEX_RET_ERROR},
  {"other", "fake_tela", NEX_RET_ERROR},
};

std::string describe(const CheckCase & c)
{
  return std::string(c.implementation == nullptr ? "(unset)" : c.implementation) + " / " +
         (c.asserted == nullptr ? "(unset)" : c.asserted);
}

TEST(TelaImplementationCheck, ComparesTheRequestWithTheLinkedMiddleware)
{
  for (const CheckCase & c : kCases) {
    SCOPED_TRACE(describe(c));
    ScopedEnv env;
    env.set("TELA_IMPLEMENTATION", c.implementation);
    env.set("NEX_ASSERT_TELA_ID_MATCHES", c.asserted);
    EXPECT_EQ(c.ret, nex_tela_implementation_identifier_check());
  }
}

TEST(TelaImplementationCheck, AMiddlewareWithoutIdentifierFailsARequest)
{
  ScopedEnv env;
  env.set("TELA_IMPLEMENTATION", "fake_tela");
  // With a request pending, a null identifier is an error, not a mismatch. Once the request is
  // unset below, the same null identifier does no harm.
  fake_tela::control().identifier = nullptr;
  EXPECT_EQ(NEX_RET_ERROR, nex_tela_implementation_identifier_check());
  env.set("TELA_IMPLEMENTATION", nullptr);
  EXPECT_EQ(NEX_RET_OK, nex_tela_implementation_identifier_check());
  fake_tela::reset();
}

using nex_test::kReachedMain;
using nex_test::run_probe;

TEST(LoadTimeCheck, EndsAProgramBeforeMainWithTheCheckStatus)
{
  for (const CheckCase & c : kCases) {
    SCOPED_TRACE(describe(c));
    std::vector<std::string> variables;
    if (c.implementation != nullptr) {
      variables.push_back(std::string("TELA_IMPLEMENTATION=") + c.implementation);
    }
    if (c.asserted != nullptr) {
      variables.push_back(std::string("NEX_ASSERT_TELA_ID_MATCHES=") + c.asserted);
    }
    // A passing check lets the probe return kReachedMain from main(). A failing one ends it with
    // the check's code as exit status, so {"other", null} expects NEX_RET_MISMATCHED_TELA_ID.
    const int expected = c.ret == NEX_RET_OK ? kReachedMain : static_cast<int>(c.ret);
    EXPECT_EQ(expected, run_probe(NEX_LOAD_CHECK_PROBE_FAKE, variables));
  }
}

TEST(LoadTimeCheck, EndsWithOneWithoutIdentifierAndTenWithoutMemory)
{
  EXPECT_EQ(1, run_probe(NEX_LOAD_CHECK_PROBE_FAKE,
    {"TELA_IMPLEMENTATION=fake_tela", "NEX_PROBE_NO_IDENTIFIER=1"}));
  EXPECT_EQ(kReachedMain, run_probe(NEX_LOAD_CHECK_PROBE_FAKE, {"NEX_PROBE_NO_IDENTIFIER=1"}));
  EXPECT_EQ(10, run_probe(NEX_LOAD_CHECK_PROBE_FAKE,
    {"NEX_ASSERT_TELA_ID_MATCHES=fake_tela", "NEX_PROBE_FAIL_ALLOCATION=1"}));
  // Nothing to copy, nothing to allocate.
  EXPECT_EQ(kReachedMain, run_probe(NEX_LOAD_CHECK_PROBE_FAKE, {"NEX_PROBE_FAIL_ALLOCATION=1"}));
}

}  // namespace
