#ifndef CORVA__LOGGING_H_
#define CORVA__LOGGING_H_

#include <stdarg.h>
#include <stdbool.h>
#include <stddef.h>

#include "corva/allocator.h"
#include "corva/char_array.h"
#include "corva/macros.h"
#include "corva/time.h"
#include "corva/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Console logging for the application. The state is process-wide and set up
 * lazily: every entry point below except the initialise and shutdown
 * functions, corva_logging_severity_level_from_string,
 * corva_logging_format_message and the console handler initialises logging
 * with the default allocator first when that has not happened (a failed
 * attempt is dropped and retried by the next entry point).
 *
 * Initialisation reads the environment:
 *   CORVA_LOGGING_USE_STDOUT        "" or "0": standard error; "1": standard output
 *   CORVA_LOGGING_BUFFERED_STREAM   "": as it is; "0": unbuffered; "1": line-buffered
 *   CORVA_COLORIZED_OUTPUT          "": colour on a terminal; "0": never; "1": always
 *   CORVA_CONSOLE_OUTPUT_FORMAT     the line format (at most 2047 characters used)
 *   CORVA_CONSOLE_STDOUT_LINE_BUFFERED  read, value not used
 * Any other value of the first three makes initialisation fail with
 * CORVA_RET_INVALID_ARGUMENT.
 *
 * The line format is text with tokens in braces: {severity}, {name},
 * {message}, {function_name}, {file_name}, {line_number}, {time} (seconds),
 * {time_as_nanoseconds} and {date_time_with_ms}. A record whose line cannot be
 * built is not printed; {date_time_with_ms} cannot be built in this
 * configuration. The default format is "[{severity}] [{time}] [{name}]: {message}". */

enum
{
  CORVA_LOG_SEVERITY_UNSET = 0,
  CORVA_LOG_SEVERITY_DEBUG = 10,
  CORVA_LOG_SEVERITY_INFO = 20,
  CORVA_LOG_SEVERITY_WARN = 30,
  CORVA_LOG_SEVERITY_ERROR = 40,
  CORVA_LOG_SEVERITY_FATAL = 50
};

/* Severity names indexed by severity value; null where there is no severity. */
extern const char * const g_corva_log_severity_names[CORVA_LOG_SEVERITY_FATAL + 1];

/* Where a record was logged. The texts are borrowed for the call. */
typedef struct corva_log_location_s
{
  const char * function_name;
  const char * file_name;
  size_t line_number;
} corva_log_location_t;

/* Receives every record that passes its logger's threshold: the location or
 * null, the severity, the logger name ("" when none), the time stamp, and the
 * format with its arguments. */
typedef void (*corva_logging_output_handler_t)(
  const corva_log_location_t * location, int severity, const char * name,
  corva_time_point_value_t timestamp, const char * format, va_list * args);

/* Process-wide state, for reading; change it through the functions below. */
extern bool g_corva_logging_initialized;
extern corva_allocator_t g_corva_logging_allocator;
extern corva_logging_output_handler_t g_corva_logging_output_handler;
extern int g_corva_logging_default_logger_level;

/* CORVA_RET_OK when already initialised; CORVA_RET_INVALID_ARGUMENT for an
 * invalid allocator, or an environment value outside the table above or that
 * cannot be read; CORVA_RET_ERROR when the stream's buffering cannot be set or
 * CORVA_CONSOLE_STDOUT_LINE_BUFFERED cannot be read;
 * CORVA_RET_STRING_MAP_INVALID when the logger-level map cannot be set up
 * (logging then works, but logger levels cannot be stored). After
 * CORVA_RET_ERROR or CORVA_RET_INVALID_ARGUMENT from the stream and colour
 * settings logging stays uninitialised; an unreadable format gives
 * CORVA_RET_INVALID_ARGUMENT with logging initialised on the default format. */
corva_ret_t corva_logging_initialize_with_allocator(corva_allocator_t allocator);
corva_ret_t corva_logging_initialize(void);

/* Forgets every logger level and marks logging uninitialised. CORVA_RET_OK, or
 * CORVA_RET_LOGGING_SEVERITY_MAP_INVALID when the level map cannot be freed. */
corva_ret_t corva_logging_shutdown(void);

/* Converts a severity name, in any case, to its value.
 * CORVA_RET_INVALID_ARGUMENT for null arguments or an invalid allocator;
 * CORVA_RET_BAD_ALLOC when the working copy cannot be allocated;
 * CORVA_RET_LOGGING_SEVERITY_STRING_INVALID when the name matches none of the
 * six. */
corva_ret_t corva_logging_severity_level_from_string(
  const char * severity_string, int * severity, corva_allocator_t allocator);

corva_logging_output_handler_t corva_logging_get_output_handler(void);
void corva_logging_set_output_handler(corva_logging_output_handler_t function);

int corva_logging_get_default_logger_level(void);
void corva_logging_set_default_logger_level(int level);

/* The level stored for exactly this name: -1 for a null name or a stored
 * level that cannot be read; the default level for an empty name; 0 (UNSET)
 * when none is stored. The n-form takes the name's first name_length
 * characters and reads no further. */
int corva_logging_get_logger_level(const char * name);
int corva_logging_get_logger_leveln(const char * name, size_t name_length);

/* The level that applies to a logger: its own when set, else that of the
 * nearest dotted ancestor with a level (a.b.c falls back to a.b, then a), else
 * the default level. -1 for a null name. */
int corva_logging_get_logger_effective_level(const char * name);

/* Stores a logger's level. An empty name sets the default level.
 * CORVA_RET_INVALID_ARGUMENT for a null name or a level without a name;
 * CORVA_RET_LOGGING_SEVERITY_MAP_INVALID when the level map cannot be used;
 * CORVA_RET_ERROR when storing fails. */
corva_ret_t corva_logging_set_logger_level(const char * name, int level);

/* Whether a record of this severity passes the logger's threshold (the
 * default level for a null name). */
bool corva_logging_logger_is_enabled_for(const char * name, int severity);

/* Logs a record: passes it, with the time of the real-time clock, to the
 * output handler when its severity reaches the logger's effective level. */
void corva_log(
  const corva_log_location_t * location, int severity, const char * name, const char * format,
  ...) CORVA_PRINTF_ATTRIBUTE(4, 5);

/* Appends one line, built from the current output format, to
 * logging_output. CORVA_RET_OK also when the format ends in an unclosed brace
 * (the rest is copied as it is); CORVA_RET_ERROR when a token cannot be
 * expanded; a failed append returns the char array's code;
 * CORVA_RET_INVALID_ARGUMENT for a null output. */
corva_ret_t corva_logging_format_message(
  const corva_log_location_t * location, int severity, const char * name,
  corva_time_point_value_t timestamp, const char * msg, corva_char_array_t * logging_output);

/* The default output handler: prints one line to the console stream,
 * coloured when enabled. Prints only when logging is initialised and the
 * severity is one of DEBUG, INFO, WARN, ERROR and FATAL. */
void corva_logging_console_output_handler(
  const corva_log_location_t * location, int severity, const char * name,
  corva_time_point_value_t timestamp, const char * format, va_list * args);

#ifdef __cplusplus
}
#endif

#endif /* CORVA__LOGGING_H_ */
