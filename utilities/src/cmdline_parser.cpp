/*
 * Searches a range of argument strings, end excluded, for an option, to tell whether it is present
 * or to fetch the argument after it.
 */
#include "corva/cmdline_parser.h"

#include <cstring>

extern "C" {

bool corva_cli_option_exist(char ** begin, char ** end, const char * option)
{
  if (begin == nullptr || end == nullptr || option == nullptr) {
    return false;
  }
  for (char ** argument = begin; argument < end; ++argument) {
    if (*argument != nullptr && std::strcmp(*argument, option) == 0) {
      return true;
    }
  }
  return false;
}

char * corva_cli_get_option(char ** begin, char ** end, const char * option)
{
  if (begin == nullptr || end == nullptr || option == nullptr) {
    return nullptr;
  }
  const size_t option_length = std::strlen(option);
  for (char ** argument = begin; argument < end; ++argument) {
    if (*argument != nullptr && std::strncmp(*argument, option, option_length) == 0) {
      // An option in last place has nothing after it and gives null, the same answer as an absent
      // one.
      return argument + 1 < end ? argument[1] : nullptr;
    }
  }
  return nullptr;
}

}  // extern "C"
