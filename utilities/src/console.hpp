// The console services of the logger, in one place: a port to a target
// without POSIX terminals replaces console_posix.cpp only.
#ifndef CORVA__SRC__CONSOLE_HPP_
#define CORVA__SRC__CONSOLE_HPP_

#include <cstdio>

namespace corva_detail
{
namespace console
{

std::FILE * standard_error();
std::FILE * standard_output();

// Whether the stream writes to a terminal.
bool is_terminal(std::FILE * stream);

// False when the platform refuses the change (errno then tells why).
bool set_unbuffered(std::FILE * stream);
bool set_line_buffered(std::FILE * stream);

// Writes the text and a newline.
void write_line(std::FILE * stream, const char * text);

}  // namespace console
}  // namespace corva_detail

#endif  // CORVA__SRC__CONSOLE_HPP_
