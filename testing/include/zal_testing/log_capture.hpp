#ifndef ZAL_TESTING__LOG_CAPTURE_HPP_
#define ZAL_TESTING__LOG_CAPTURE_HPP_

// Catches what the libraries say through corva's console logging for one
// scope: the output handler is replaced by one that keeps every record (its
// severity, logger name and formatted text), and the previous handler comes
// back at the end.

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "corva/logging.h"

namespace zal_testing
{

struct LogRecord
{
  int severity;
  std::string logger;
  std::string text;
};

class LogCapture
{
public:
  LogCapture() : saved_(corva_logging_get_output_handler())
  {
    kept().clear();
    corva_logging_set_output_handler(&LogCapture::keep);
  }
  ~LogCapture()
  {
    corva_logging_set_output_handler(saved_);
    kept().clear();
  }
  LogCapture(const LogCapture &) = delete;
  LogCapture & operator=(const LogCapture &) = delete;

  // Every record since the scope began (or since the last clear).
  std::vector<LogRecord> & records() {return kept();}

  // The texts of the records of one logger.
  std::vector<std::string> texts_of(const std::string & logger) const
  {
    std::vector<std::string> texts;
    for (const LogRecord & record : kept()) {
      if (record.logger == logger) {
        texts.push_back(record.text);
      }
    }
    return texts;
  }

private:
  static std::vector<LogRecord> & kept()
  {
    static std::vector<LogRecord> records;
    return records;
  }

  static void keep(
    const corva_log_location_t *, int severity, const char * name, corva_time_point_value_t,
    const char * format, va_list * args)
  {
    char text[1024];
    va_list copy;
    va_copy(copy, *args);
    (void)std::vsnprintf(text, sizeof text, format, copy);
    va_end(copy);
    kept().push_back(LogRecord{severity, name, text});
  }

  corva_logging_output_handler_t saved_;
};

}  // namespace zal_testing

#endif  // ZAL_TESTING__LOG_CAPTURE_HPP_
