/*
 * Provides the console services on top of the C standard streams, using POSIX descriptors to
 * recognise a terminal.
 */
#include "console.hpp"

#include <unistd.h>

namespace corva_detail
{
namespace console
{

std::FILE * standard_error() { return stderr; }
std::FILE * standard_output() { return stdout; }

bool is_terminal(std::FILE * stream)
{
  // A stream without a descriptor gives -1 and counts as no terminal.
  int fd = fileno(stream);
  return fd >= 0 && isatty(fd) == 1;
}

bool set_unbuffered(std::FILE * stream) { return std::setvbuf(stream, nullptr, _IONBF, 0) == 0; }

bool set_line_buffered(std::FILE * stream)
{
  return std::setvbuf(stream, nullptr, _IOLBF, BUFSIZ) == 0;
}

void write_line(std::FILE * stream, const char * text) { std::fprintf(stream, "%s\n", text); }

}  // namespace console
}  // namespace corva_detail
