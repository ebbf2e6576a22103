/*
 * Checks three settings read from the environment at start-up: the default domain id, the
 * localhost mode and the switch that disables loaned messages. Each test walks a table of texts,
 * null meaning unset, and gives every case its own ScopedEnv. The domain id is parsed as a number
 * and can fail, while the two switches react only to the exact text `1` and return OK for the
 * other texts as well.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "nex/context.h"
#include "nex/node_options.h"
#include "scoped_env.hpp"

namespace
{

using nex_test::ScopedEnv;

// Start value of the output in the domain id test. No case parses to it, so finding it again means
// the call did not write; callers have to put in their own default first.
constexpr size_t kUntouched = 12345u;

TEST(DefaultDomainId, ParsesTheVariable)
{
  struct Case
  {
    const char * value;  // null: unset
    nex_ret_t ret;
    size_t domain;
  };
  // The prefix picks the base: `0x10` is 16 and `010` is octal 8. Text after the digits is ignored
  // in `7abc`, which gives 7, but `0abc` is refused instead of being read as 0.
  const Case cases[] = {
    {nullptr, NEX_RET_OK, kUntouched},
    {"", NEX_RET_OK, kUntouched},
    {"0", NEX_RET_OK, 0u},
    {"42", NEX_RET_OK, 42u},
    {"0x10", NEX_RET_OK, 16u},
    {"010", NEX_RET_OK, 8u},
    {"7abc", NEX_RET_OK, 7u},
    {"12 ", NEX_RET_OK, 12u},
    {"abc", NEX_RET_ERROR, kUntouched},
    {"0abc", NEX_RET_ERROR, kUntouched},
    // Negative values and values that do not fit are errors, never wrapped
    // into a huge id or the unset marker.
    {"-1", NEX_RET_ERROR, kUntouched},
    {" -5", NEX_RET_ERROR, kUntouched},
    {"99999999999999999999999", NEX_RET_ERROR, kUntouched},
    {"0xffffffffffffffff", NEX_RET_ERROR, kUntouched},
    {"0x10000000000000000", NEX_RET_ERROR, kUntouched},
  };
  // The largest size value is the unset marker: the largest id is one below.
  const std::string largest = std::to_string(SIZE_MAX - 1);
  // This string and the one before it are named variables because the cases below keep only their
  // c_str() pointers, which would dangle if the strings were temporaries.
  const std::string marker = std::to_string(SIZE_MAX);
  const Case limits[] = {
    {largest.c_str(), NEX_RET_OK, SIZE_MAX - 1},
    {marker.c_str(), NEX_RET_ERROR, kUntouched},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.insert(all.end(), std::begin(limits), std::end(limits));
  for (const Case & c : all) {
    SCOPED_TRACE(c.value == nullptr ? "(unset)" : c.value);
    ScopedEnv env;
    env.set("ZAL_DOMAIN_ID", c.value);
    size_t domain = kUntouched;
    EXPECT_EQ(c.ret, nex_get_default_domain_id(&domain));
    EXPECT_EQ(c.domain, domain);
  }
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_get_default_domain_id(nullptr));
}

TEST(LocalhostOnly, OnlyExactlyOneEnables)
{
  struct Case
  {
    const char * value;
    tela_localhost_only_t mode;
  };
  const Case cases[] = {
    {"1", TELA_LOCALHOST_ONLY_ENABLED},
    {"1 ", TELA_LOCALHOST_ONLY_DISABLED},
    {"true", TELA_LOCALHOST_ONLY_DISABLED},
    {"0", TELA_LOCALHOST_ONLY_DISABLED},
    {"", TELA_LOCALHOST_ONLY_DISABLED},
    {nullptr, TELA_LOCALHOST_ONLY_DISABLED},
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "(unset)" : c.value);
    ScopedEnv env;
    env.set("ZAL_LOCALHOST_ONLY", c.value);
    // Starts from a mode that no case expects, so an output left unwritten would fail the
    // comparison.
    tela_localhost_only_t mode = TELA_LOCALHOST_ONLY_DEFAULT;
    EXPECT_EQ(NEX_RET_OK, nex_get_localhost_only(&mode));
    EXPECT_EQ(c.mode, mode);
  }
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_get_localhost_only(nullptr));
}

TEST(DisableLoanedMessages, OnlyExactlyOneDisables)
{
  struct Case
  {
    const char * value;
    bool disabled;
  };
  const Case cases[] = {
    {"1", true}, {"1x", false}, {"true", false}, {"0", false}, {nullptr, false},
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "(unset)" : c.value);
    ScopedEnv env;
    env.set("ZAL_DISABLE_LOANED_MESSAGES", c.value);
    // The opposite of the expected value, for the same reason as the start mode in the localhost
    // test.
    bool disabled = !c.disabled;
    EXPECT_EQ(NEX_RET_OK, nex_get_disable_loaned_message(&disabled));
    EXPECT_EQ(c.disabled, disabled);
  }
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_get_disable_loaned_message(nullptr));
}

}  // namespace
