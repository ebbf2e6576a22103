// State shared by the two halves of the logger: set up in logging.cpp, read
// when formatting and printing in logging_format.cpp.
#ifndef CORVA__SRC__LOGGING_STATE_HPP_
#define CORVA__SRC__LOGGING_STATE_HPP_

#include <cstddef>
#include <cstdio>

namespace corva_detail
{
namespace logging
{

enum ColorMode : int
{
  kColorNever = 0,
  kColorAlways = 1,
  kColorOnTerminal = 2,
};

// 2047 characters and the NUL.
constexpr size_t kFormatCapacity = 2048;
constexpr const char kDefaultFormat[] = "[{severity}] [{time}] [{name}]: {message}";

extern std::FILE * g_output_stream;
extern int g_colorized_output;
extern char g_corva_logging_output_format_string[kFormatCapacity];

}  // namespace logging
}  // namespace corva_detail

#endif  // CORVA__SRC__LOGGING_STATE_HPP_
