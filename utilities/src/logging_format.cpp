/*
 * Turns a log record into a line of text and prints it. The console handler first formats the
 * caller's message, then has the shared format string expanded around it, adds colour where wanted
 * and writes the result to the chosen stream. Expansion copies plain text and replaces each known
 * token in braces through a table of expander functions, which append to one growing output. An
 * expander reports failure by returning null, which ends the expansion with an error. The stream,
 * colour mode, format and allocator come from logger initialization, so the handler does nothing
 * before that.
 */
#include <cstdio>
#include <cstring>
#include <limits>

#include "console.hpp"
#include "corva/char_array.h"
#include "corva/error_handling.h"
#include "corva/logging.h"
#include "corva/time.h"
#include "logging_state.hpp"

namespace
{

using namespace corva_detail::logging;

// Everything a token may expand from.
struct LogRecord
{
  // Name and message may be null, in which case their tokens expand to nothing; a null location is
  // handled by the expanders that use it.
  const char * name;
  const corva_log_location_t * location;
  const char * message;
  int severity;
  corva_time_point_value_t timestamp;
};

using TokenExpander = corva_char_array_t * (*)(const LogRecord *, corva_char_array_t *);

constexpr size_t kStackBufferSize = 1024;
// Shared by all three time notations; a printer that reports failure for this size makes the
// token, and so the whole line, fail.
constexpr size_t kTimeBufferSize = 32;
// Decimal digits of the largest size_t and the NUL.
constexpr size_t kLineNumberBufferSize = std::numeric_limits<size_t>::digits10 + 2;

constexpr const char kColorReset[] = "\x1b[0m";

const char * color_for(int severity)
{
  switch (severity) {
    case CORVA_LOG_SEVERITY_DEBUG: return "\x1b[32m";
    case CORVA_LOG_SEVERITY_WARN: return "\x1b[33m";
    case CORVA_LOG_SEVERITY_ERROR:
    case CORVA_LOG_SEVERITY_FATAL: return "\x1b[31m";
    // INFO lands here and gets the reset sequence, so it appears in the terminal's normal colour.
    default: return "\x1b[0m";
  }
}

// Accepts exact values only: a severity of 25 may pass a logger's threshold but is not printed.
// UNSET is left out too, although it has a name in the table.
bool is_printed_severity(int severity)
{
  return severity == CORVA_LOG_SEVERITY_DEBUG || severity == CORVA_LOG_SEVERITY_INFO ||
         severity == CORVA_LOG_SEVERITY_WARN || severity == CORVA_LOG_SEVERITY_ERROR ||
         severity == CORVA_LOG_SEVERITY_FATAL;
}

// Appends text (nothing for null); null after a failure, with the error state
// cleared, as every expander reports.
corva_char_array_t * append(corva_char_array_t * output, const char * text)
{
  // Returning output unchanged counts as success; null is reserved for failure.
  if (text == nullptr) {
    return output;
  }
  if (corva_char_array_strcat(output, text) != CORVA_RET_OK) {
    corva_reset_error();
    return nullptr;
  }
  return output;
}

// The range check must precede the table access, since corva_logging_format_message passes on any
// severity it is given.
corva_char_array_t * expand_severity(const LogRecord * record, corva_char_array_t * output)
{
  // Only the six severities have a name to print; anything else cannot be
  // formatted.
  if (record->severity < 0 || record->severity > CORVA_LOG_SEVERITY_FATAL ||
    g_corva_log_severity_names[record->severity] == nullptr)
  {
    return nullptr;
  }
  return append(output, g_corva_log_severity_names[record->severity]);
}

corva_char_array_t * expand_name(const LogRecord * record, corva_char_array_t * output)
{
  return append(output, record->name);
}

corva_char_array_t * expand_message(const LogRecord * record, corva_char_array_t * output)
{
  return append(output, record->message);
}

corva_char_array_t * expand_function_name(const LogRecord * record, corva_char_array_t * output)
{
  return record->location == nullptr ? output : append(output, record->location->function_name);
}

corva_char_array_t * expand_file_name(const LogRecord * record, corva_char_array_t * output)
{
  return record->location == nullptr ? output : append(output, record->location->file_name);
}

corva_char_array_t * expand_line_number(const LogRecord * record, corva_char_array_t * output)
{
  if (record->location == nullptr) {
    // Without a location the number still prints as "0", while the function and file names expand
    // to nothing.
    return append(output, "0");
  }
  // Room for every size_t value: a smaller buffer would cut large numbers.
  char buffer[kLineNumberBufferSize];
  int printed = std::snprintf(buffer, sizeof(buffer), "%zu", record->location->line_number);
  // snprintf returns the length it wanted to write, so a result equal to the buffer size already
  // means the text was cut.
  if (printed < 0 || static_cast<size_t>(printed) >= sizeof(buffer)) {
    corva_reset_error();
    return nullptr;
  }
  return append(output, buffer);
}

using TimePrinter = corva_ret_t (*)(const corva_time_point_value_t *, char *, size_t);

// Common part of the three time tokens, which differ only in the printer passed in.
corva_char_array_t * expand_time(
  const LogRecord * record, corva_char_array_t * output, TimePrinter print)
{
  char buffer[kTimeBufferSize];
  if (print(&record->timestamp, buffer, sizeof(buffer)) != CORVA_RET_OK) {
    corva_reset_error();
    return nullptr;
  }
  return append(output, buffer);
}

corva_char_array_t * expand_time_as_seconds(const LogRecord * record, corva_char_array_t * output)
{
  return expand_time(record, output, corva_time_point_value_as_seconds_string);
}

corva_char_array_t * expand_time_as_nanoseconds(
  const LogRecord * record, corva_char_array_t * output)
{
  return expand_time(record, output, corva_time_point_value_as_nanoseconds_string);
}

corva_char_array_t * expand_time_as_date(const LogRecord * record, corva_char_array_t * output)
{
  return expand_time(record, output, corva_time_point_value_as_date_string);
}

struct Token
{
  const char * name;
  TokenExpander expander;
};

// A new token needs an expander and an entry here; the names must be unique, as the first match is
// taken.
constexpr Token tokens[] = {
  {"severity", expand_severity},
  {"name", expand_name},
  {"message", expand_message},
  {"function_name", expand_function_name},
  {"file_name", expand_file_name},
  {"time", expand_time_as_seconds},
  {"time_as_nanoseconds", expand_time_as_nanoseconds},
  {"line_number", expand_line_number},
  {"date_time_with_ms", expand_time_as_date},
};

// The token is a window into the format, not a terminated text.
TokenExpander find_token_handler(const char * token, size_t length)
{
  for (const Token & t : tokens) {
    // Comparing the lengths first prevents prefix matches: "time" has 4 characters and so does not
    // match "time_as_nanoseconds".
    if (std::strlen(t.name) == length && std::strncmp(t.name, token, length) == 0) {
      return t.expander;
    }
  }
  return nullptr;
}

}  // namespace

extern "C" {

// Appends the expanded format to logging_output without clearing it, which lets the console
// handler put a colour sequence in front. After a failure the output may hold part of the line.
corva_ret_t corva_logging_format_message(
  const corva_log_location_t * location, int severity, const char * name,
  corva_time_point_value_t timestamp, const char * msg, corva_char_array_t * logging_output)
{
  if (logging_output == nullptr) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  const LogRecord record{name, location, msg, severity, timestamp};
  const char * format = g_corva_logging_output_format_string;
  const size_t format_length = std::strlen(format);
  size_t position = 0;
  while (position < format_length) {
    const char * open = std::strchr(format + position, '{');
    // With the format "[{severity}]" the brace is at 1, so "[" is copied as text. The closing
    // brace is at 10, the token has 10 - 1 - 1 = 8 characters, and reading resumes at 11 with "]".
    size_t text_end = open == nullptr ? format_length : static_cast<size_t>(open - format);
    if (text_end > position) {
      corva_ret_t ret =
        corva_char_array_strncat(logging_output, format + position, text_end - position);
      if (ret != CORVA_RET_OK) {
        return ret;
      }
    }
    if (open == nullptr) {
      break;
    }
    const char * close = std::strchr(open + 1, '}');
    if (close == nullptr) {
      // An unclosed brace: the rest is plain text.
      return corva_char_array_strcat(logging_output, open);
    }
    TokenExpander expander =
      find_token_handler(open + 1, static_cast<size_t>(close - open - 1));
    if (expander == nullptr) {
      // Not a token: keep the brace and read on from just after it, so the
      // would-be token and its closing brace come out as text.
      corva_ret_t ret = corva_char_array_strncat(logging_output, open, 1);
      if (ret != CORVA_RET_OK) {
        return ret;
      }
      // Advancing by one character lets an inner token still match: "{{name}}" prints a brace,
      // then the logger name, then the last brace as text.
      position = text_end + 1;
      continue;
    }
    if (expander(&record, logging_output) == nullptr) {
      return CORVA_RET_ERROR;
    }
    position = static_cast<size_t>(close - format) + 1;
  }
  return CORVA_RET_OK;
}

// Prints one record as one line. It returns nothing, so a record that cannot be formatted is
// dropped and the error state cleared.
void corva_logging_console_output_handler(
  const corva_log_location_t * location, int severity, const char * name,
  corva_time_point_value_t timestamp, const char * format, va_list * args)
{
  if (!g_corva_logging_initialized || !is_printed_severity(severity) || args == nullptr) {
    return;
  }
  // Both texts start in stack buffers; only a longer line costs an allocation.
  char message_buffer[kStackBufferSize];
  char line_buffer[kStackBufferSize];
  corva_char_array_t message = {
    message_buffer, false, 0, sizeof(message_buffer), g_corva_logging_allocator};
  corva_char_array_t line = {line_buffer, false, 0, sizeof(line_buffer), g_corva_logging_allocator};
  // Makes the line a valid empty string, which is needed when no colour is used and the format
  // expands to nothing.
  line_buffer[0] = '\0';

  // The terminal is asked only in the automatic mode; the fixed modes decide without it.
  const bool colour = g_colorized_output == kColorAlways ||
    (g_colorized_output == kColorOnTerminal && corva_detail::console::is_terminal(g_output_stream));

  // The message is finished before the line format is expanded and is then only appended, so
  // braces in it, such as "{name}", are printed as they are.
  corva_ret_t ret = corva_char_array_vsprintf(&message, format, *args);
  if (ret == CORVA_RET_OK && colour) {
    ret = corva_char_array_strcat(&line, color_for(severity));
  }
  if (ret == CORVA_RET_OK) {
    ret = corva_logging_format_message(
      location, severity, name, timestamp, message.buffer, &line);
  }
  // The reset goes after the whole line so that the colour does not carry over into later terminal
  // output.
  if (ret == CORVA_RET_OK && colour) {
    ret = corva_char_array_strcat(&line, kColorReset);
  }
  if (ret == CORVA_RET_OK) {
    // Uses line.buffer and not line_buffer, because a long line has moved to allocated memory.
    corva_detail::console::write_line(g_output_stream, line.buffer);
  } else {
    corva_reset_error();
  }
  (void)corva_char_array_fini(&message);
  (void)corva_char_array_fini(&line);
}

}  // extern "C"
