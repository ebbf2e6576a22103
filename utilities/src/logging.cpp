/*
 * Decides whether a log call is printed and hands the accepted ones to an output handler.
 * Initialization reads the environment once to choose stream, buffering, colour and format, then
 * builds the map of per-logger levels; the public getters, setters and the enabled check start it
 * on first use. corva_log compares the severity with the logger's effective level, found by
 * walking up the dotted name to the default level, then takes the time and calls the handler. All
 * state is global and shared with the formatting half, so the stream, format and allocator must be
 * set before the console handler runs.
 */
#include "corva/logging.h"

#include <cctype>
#include <cstring>

#include "console.hpp"
#include "corva/env.h"
#include "corva/error_handling.h"
#include "corva/find.h"
#include "corva/string_map.h"
#include "corva/strerror.h"
#include "logging_state.hpp"

extern "C" {

// Only the six severities have names; the table is indexed by value.
const char * const g_corva_log_severity_names[CORVA_LOG_SEVERITY_FATAL + 1] = {
  "UNSET", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
  "DEBUG", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
  "INFO",  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
  "WARN",  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
  "ERROR", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
  "FATAL",
};

// Raised near the end of initialization and lowered by shutdown; the console handler prints
// nothing while it is false.
bool g_corva_logging_initialized = false;
corva_allocator_t g_corva_logging_allocator = {nullptr, nullptr, nullptr, nullptr, nullptr};
corva_logging_output_handler_t g_corva_logging_output_handler = nullptr;
int g_corva_logging_default_logger_level = CORVA_LOG_SEVERITY_UNSET;

}  // extern "C"

namespace corva_detail
{
namespace logging
{

// Null until choose_stream has run, so buffering can be set only after it.
std::FILE * g_output_stream = nullptr;
int g_colorized_output = kColorOnTerminal;
char g_corva_logging_output_format_string[kFormatCapacity] = {'\0'};

}  // namespace logging
}  // namespace corva_detail

namespace
{

using namespace corva_detail::logging;

// Logger name -> severity name. Levels are kept as names, so a stored level is
// read back through corva_logging_severity_level_from_string.
corva_string_map_t g_corva_logging_severities_map = {nullptr};
// Separate from the initialized flag: the logger can be running without a usable map, and then the
// default level decides for all names.
bool g_corva_logging_severities_map_valid = false;

// Lies below every index of the name table, so it cannot be mistaken for a real level or for
// UNSET, which is 0.
constexpr int kLevelInvalid = -1;

bool equals(const char * value, const char * expected) { return std::strcmp(value, expected) == 0; }

// Reads a variable; false when it cannot be read.
bool read_env(const char * name, const char ** value)
{
  // corva_get_env returns null on success and an error text otherwise, hence the comparison with
  // null.
  return corva_get_env(name, value) == nullptr;
}

// Sets the stream used for all console output: standard error for an empty value or "0", standard
// output for "1". Other values are refused and leave the stream as it was.
corva_ret_t choose_stream()
{
  const char * value = nullptr;
  if (!read_env("CORVA_LOGGING_USE_STDOUT", &value)) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  if (equals(value, "") || equals(value, "0")) {
    g_output_stream = corva_detail::console::standard_error();
  } else if (equals(value, "1")) {
    g_output_stream = corva_detail::console::standard_output();
  } else {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  return CORVA_RET_OK;
}

corva_ret_t choose_buffering()
{
  const char * value = nullptr;
  if (!read_env("CORVA_LOGGING_BUFFERED_STREAM", &value)) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  bool applied = true;
  // An empty value leaves the stream with whatever buffering it already has; "0" and "1" change
  // it.
  if (equals(value, "")) {
    return CORVA_RET_OK;
  } else if (equals(value, "0")) {
    applied = corva_detail::console::set_unbuffered(g_output_stream);
  } else if (equals(value, "1")) {
    applied = corva_detail::console::set_line_buffered(g_output_stream);
  } else {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  if (!applied) {
    // This configuration keeps no error text; the reason is fetched so that a
    // debugger stopped here can see it.
    char reason[1024];
    corva_strerror(reason, sizeof(reason));
    return CORVA_RET_ERROR;
  }
  return CORVA_RET_OK;
}

// Stores a mode and not a final yes or no: with an empty value the console handler asks for each
// record whether the stream is a terminal.
corva_ret_t choose_colour()
{
  const char * value = nullptr;
  if (!read_env("CORVA_COLORIZED_OUTPUT", &value)) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  if (equals(value, "")) {
    g_colorized_output = kColorOnTerminal;
  } else if (equals(value, "0")) {
    g_colorized_output = kColorNever;
  } else if (equals(value, "1")) {
    g_colorized_output = kColorAlways;
  } else {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  return CORVA_RET_OK;
}

// The default format, replaced by a non-empty environment value cut to 2047
// characters. False when the variable cannot be read.
bool choose_format()
{
  // The default goes in first, so the buffer holds a complete format even when the read below
  // fails. sizeof counts the terminating NUL, which is copied too.
  std::memcpy(g_corva_logging_output_format_string, kDefaultFormat, sizeof(kDefaultFormat));
  const char * value = nullptr;
  if (!read_env("CORVA_CONSOLE_OUTPUT_FORMAT", &value)) {
    return false;
  }
  if (value[0] != '\0') {
    size_t length = 0;
    // Stopping at kFormatCapacity - 1 keeps one byte for the NUL: a value of 3000 characters gives
    // length 2047, and the NUL lands at index 2047, the last one.
    while (length < kFormatCapacity - 1 && value[length] != '\0') {
      ++length;
    }
    std::memcpy(g_corva_logging_output_format_string, value, length);
    g_corva_logging_output_format_string[length] = '\0';
  }
  return true;
}

// Lets callers skip explicit initialization. The error is cleared because they have no way to
// return it. A refused stream, buffering or colour setting leaves the flag down, so the next call
// tries again.
void initialize_lazily()
{
  if (!g_corva_logging_initialized && corva_logging_initialize() != CORVA_RET_OK) {
    corva_reset_error();
  }
}

// A logger name given as its first `limit` characters, or fewer when it ends
// sooner; never reads past `limit`.
size_t bounded_length(const char * name, size_t limit)
{
  size_t length = 0;
  while (length < limit && name[length] != '\0') {
    ++length;
  }
  return length;
}

// The level stored for the first `length` (> 0) characters of name: 0 when
// nothing is stored or the map cannot be used, -1 for a key without a value
// or a stored name that does not convert.
int stored_level(const char * name, size_t length)
{
  if (!g_corva_logging_severities_map_valid) {
    return CORVA_LOG_SEVERITY_UNSET;
  }
  const char * value = corva_string_map_getn(&g_corva_logging_severities_map, name, length);
  if (value == nullptr) {
    // A null value alone is ambiguous, so the key is looked up as well: an existing key without a
    // value is an error, a missing key just means no level was set.
    return corva_string_map_key_existsn(&g_corva_logging_severities_map, name, length) ?
      kLevelInvalid : CORVA_LOG_SEVERITY_UNSET;
  }
  int level = CORVA_LOG_SEVERITY_UNSET;
  // The conversion makes a temporary upper-case copy with the logging allocator, so each lookup
  // that finds a value allocates and frees once.
  if (corva_logging_severity_level_from_string(value, &level, g_corva_logging_allocator) !=
    CORVA_RET_OK)
  {
    corva_reset_error();
    return kLevelInvalid;
  }
  return level;
}

}  // namespace

extern "C" {

corva_ret_t corva_logging_initialize_with_allocator(corva_allocator_t allocator)
{
  // A second call succeeds without doing anything, so its allocator is ignored until
  // corva_logging_shutdown has run.
  if (g_corva_logging_initialized) {
    return CORVA_RET_OK;
  }
  if (!corva_allocator_is_valid(&allocator)) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  g_corva_logging_allocator = allocator;
  g_corva_logging_output_handler = corva_logging_console_output_handler;
  g_corva_logging_default_logger_level = CORVA_LOG_SEVERITY_UNSET;

  const char * line_buffered = nullptr;
  if (!read_env("CORVA_CONSOLE_STDOUT_LINE_BUFFERED", &line_buffered)) {
    return CORVA_RET_ERROR;
  }
  // The order matters: choose_buffering works on the stream that choose_stream has just stored.
  // The first failure skips the remaining choices and returns with the logger still uninitialized.
  corva_ret_t ret = choose_stream();
  if (ret == CORVA_RET_OK) {
    ret = choose_buffering();
  }
  if (ret == CORVA_RET_OK) {
    ret = choose_colour();
  }
  if (ret != CORVA_RET_OK) {
    return ret;
  }
  // An unreadable format variable does not stop the setup. The default format is in place, so the
  // logger comes up and the failure is only reported in the result.
  ret = choose_format() ? CORVA_RET_OK : CORVA_RET_INVALID_ARGUMENT;

  g_corva_logging_severities_map = corva_get_zero_initialized_string_map();
  corva_ret_t map_ret = corva_string_map_init(&g_corva_logging_severities_map, 0, allocator);
  // Set even when the map could not be created: logging then works with the default level alone,
  // and corva_logging_set_logger_level refuses named loggers.
  g_corva_logging_initialized = true;
  g_corva_logging_severities_map_valid = map_ret == CORVA_RET_OK;
  if (map_ret != CORVA_RET_OK) {
    // A map failure takes precedence over a format failure noted above.
    ret = CORVA_RET_STRING_MAP_INVALID;
  }
  return ret;
}

corva_ret_t corva_logging_initialize(void)
{
  return corva_logging_initialize_with_allocator(corva_get_default_allocator());
}

// Releases the map and lowers both flags, even when releasing fails, so a second call does
// nothing. Handler and default level keep their values here, but the next lazy start resets them
// along with reading the environment again.
corva_ret_t corva_logging_shutdown(void)
{
  if (!g_corva_logging_initialized) {
    return CORVA_RET_OK;
  }
  corva_ret_t ret = CORVA_RET_OK;
  if (g_corva_logging_severities_map_valid &&
    corva_string_map_fini(&g_corva_logging_severities_map) != CORVA_RET_OK)
  {
    ret = CORVA_RET_LOGGING_SEVERITY_MAP_INVALID;
  }
  // The emptied map and its lowered flag go together, so later lookups do not reach the released
  // storage.
  g_corva_logging_severities_map = corva_get_zero_initialized_string_map();
  g_corva_logging_severities_map_valid = false;
  g_corva_logging_initialized = false;
  return ret;
}

// Matches the text against the severity table without regard to case: "warn" becomes "WARN" and
// matches at index 30, which is the level stored in *severity. When nothing matches, *severity is
// left untouched.
corva_ret_t corva_logging_severity_level_from_string(
  const char * severity_string, int * severity, corva_allocator_t allocator)
{
  if (severity_string == nullptr || severity == nullptr || !corva_allocator_is_valid(&allocator)) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  size_t length = std::strlen(severity_string);
  char * upper = static_cast<char *>(allocator.allocate(length + 1, allocator.state));
  if (upper == nullptr) {
    return CORVA_RET_BAD_ALLOC;
  }
  // The bound includes index length, so the terminating NUL is copied too. The cast to unsigned
  // char is needed because toupper is undefined for negative char values.
  for (size_t i = 0; i <= length; ++i) {
    upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(severity_string[i])));
  }
  corva_ret_t ret = CORVA_RET_LOGGING_SEVERITY_STRING_INVALID;
  for (int level = 0; level <= CORVA_LOG_SEVERITY_FATAL; ++level) {
    // Unnamed slots between the severities are null and must be skipped before strcmp.
    const char * name = g_corva_log_severity_names[level];
    if (name != nullptr && std::strcmp(name, upper) == 0) {
      *severity = level;
      ret = CORVA_RET_OK;
      break;
    }
  }
  // Reached with or without a match, so the temporary copy is freed on both paths.
  allocator.deallocate(upper, allocator.state);
  return ret;
}

corva_logging_output_handler_t corva_logging_get_output_handler(void)
{
  initialize_lazily();
  return g_corva_logging_output_handler;
}

void corva_logging_set_output_handler(corva_logging_output_handler_t function)
{
  initialize_lazily();
  // Null is accepted and silences corva_log, which checks for it before calling.
  g_corva_logging_output_handler = function;
}

int corva_logging_get_default_logger_level(void)
{
  initialize_lazily();
  return g_corva_logging_default_logger_level;
}

void corva_logging_set_default_logger_level(int level)
{
  initialize_lazily();
  g_corva_logging_default_logger_level = level;
}

int corva_logging_get_logger_level(const char * name)
{
  if (name == nullptr) {
    initialize_lazily();
    return kLevelInvalid;
  }
  return corva_logging_get_logger_leveln(name, std::strlen(name));
}

int corva_logging_get_logger_leveln(const char * name, size_t name_length)
{
  initialize_lazily();
  if (name == nullptr) {
    return kLevelInvalid;
  }
  size_t length = bounded_length(name, name_length);
  // An empty name stands for the default level, whereas a null name gives -1.
  if (length == 0) {
    return g_corva_logging_default_logger_level;
  }
  // Reports only what is stored for this exact name, without asking parents;
  // corva_logging_get_logger_effective_level does that.
  return stored_level(name, length);
}

// Finds the level that applies by trying ever shorter names. For "a.b.c" it looks up "a.b.c",
// "a.b" and "a", then uses the default level. The first result other than UNSET wins, including -1
// for an entry that cannot be read.
int corva_logging_get_logger_effective_level(const char * name)
{
  initialize_lazily();
  if (name == nullptr) {
    return kLevelInvalid;
  }
  size_t length = std::strlen(name);
  for (;;) {
    int level = length == 0 ? g_corva_logging_default_logger_level : stored_level(name, length);
    if (level != CORVA_LOG_SEVERITY_UNSET || length == 0) {
      return level;
    }
    // Fall back to the parent logger: the name up to its last dot.
    size_t dot = corva_find_lastn(name, '.', length);
    if (dot == CORVA_FIND_NOT_FOUND) {
      return g_corva_logging_default_logger_level;
    }
    // Cuts the dot off as well, so the length shrinks on every pass and the loop ends. A name such
    // as ".a" reaches length 0 and gets the default level.
    length = dot;
  }
}

corva_ret_t corva_logging_set_logger_level(const char * name, int level)
{
  initialize_lazily();
  if (name == nullptr) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  if (name[0] == '\0') {
    g_corva_logging_default_logger_level = level;
    return CORVA_RET_OK;
  }
  if (!g_corva_logging_severities_map_valid) {
    return CORVA_RET_LOGGING_SEVERITY_MAP_INVALID;
  }
  // The range test must come before the table access. A level between two severities, such as 15,
  // hits a null slot and is refused, since there is no name to store for it.
  if (level < 0 || level > CORVA_LOG_SEVERITY_FATAL || g_corva_log_severity_names[level] == nullptr) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  // Storing "UNSET" does not remove the entry, but reads back as 0, so the effective level comes
  // from the parent again.
  if (corva_string_map_set(
      &g_corva_logging_severities_map, name, g_corva_log_severity_names[level]) != CORVA_RET_OK)
  {
    return CORVA_RET_ERROR;
  }
  return CORVA_RET_OK;
}

bool corva_logging_logger_is_enabled_for(const char * name, int severity)
{
  initialize_lazily();
  int threshold = g_corva_logging_default_logger_level;
  if (name != nullptr) {
    threshold = corva_logging_get_logger_effective_level(name);
    // An unreadable level disables the logger; without this test -1 would act as a very low
    // threshold and let messages through.
    if (threshold == kLevelInvalid) {
      return false;
    }
  }
  // The threshold itself passes: at 30, severities 30 and 40 are enabled and 20 is not.
  return severity >= threshold;
}

void corva_log(
  const corva_log_location_t * location, int severity, const char * name, const char * format,
  ...)
{
  // Comes first so that a suppressed message costs no clock read or formatting. It also performs
  // the lazy start, which installs the handler read below.
  if (!corva_logging_logger_is_enabled_for(name, severity)) {
    return;
  }
  corva_time_point_value_t now = 0;
  if (corva_system_time_now(&now) != CORVA_RET_OK) {
    return;
  }
  corva_logging_output_handler_t handler = g_corva_logging_output_handler;
  if (handler == nullptr) {
    return;
  }
  va_list args;
  va_start(args, format);
  // The handler gets a pointer to the argument list and may consume it, so the list cannot be read
  // again afterwards. A null name is passed on as an empty string.
  handler(location, severity, name == nullptr ? "" : name, now, format, &args);
  va_end(args);
}

}  // extern "C"
