/*
 * Runs a separate probe program under different environment values and checks its result: it
 * reaches main when the names asked for are absent or match the linked middleware, and stops
 * earlier otherwise.
 */
#include <gtest/gtest.h>

#include <string>

#include "run_probe.hpp"
#include "tela/tela.h"

namespace
{

using nex_test::kReachedMain;
using nex_test::run_probe;

// A program that links nex over the real middleware and uses none of it.
TEST(LoadTimeCheckOverTheRealMiddleware, StartsOnlyWhenItsOwnNameIsAskedFor)
{
  const char * identifier = tela_get_implementation_identifier();
  ASSERT_NE(nullptr, identifier);
  const std::string own(identifier);
  EXPECT_EQ(kReachedMain, run_probe(NEX_LOAD_CHECK_PROBE, {}));
  EXPECT_EQ(kReachedMain, run_probe(NEX_LOAD_CHECK_PROBE, {"TELA_IMPLEMENTATION=" + own}));
  EXPECT_EQ(kReachedMain, run_probe(NEX_LOAD_CHECK_PROBE,
    {"TELA_IMPLEMENTATION=" + own, "NEX_ASSERT_TELA_ID_MATCHES=" + own}));
  EXPECT_EQ(102, run_probe(NEX_LOAD_CHECK_PROBE, {"TELA_IMPLEMENTATION=" + own + "x"}));
  EXPECT_EQ(102, run_probe(NEX_LOAD_CHECK_PROBE, {"NEX_ASSERT_TELA_ID_MATCHES=other"}));
  // Two names that contradict each other give 1 instead of 102, although one of them matches.
  EXPECT_EQ(1, run_probe(NEX_LOAD_CHECK_PROBE,
    {"TELA_IMPLEMENTATION=" + own, "NEX_ASSERT_TELA_ID_MATCHES=other"}));
}

}  // namespace
