/*
 * Reports a broken string record, then ends through std::exit, running atexit handlers.
 */
#include "fatal.hpp"

#include <cstdio>
#include <cstdlib>

namespace zalidl_runtime_detail
{

void fatal_string_condition(const char * text)
{
  std::fputs(text, stderr);
  std::fflush(stderr);
  std::exit(-1);
}

}  // namespace zalidl_runtime_detail
