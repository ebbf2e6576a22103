/*
 * Checks the logging library from its environment settings down to the bytes that reach a stream.
 * A record given to corva_log is tested against the effective level of its logger and then handed
 * to the output handler; emit skips that first half and calls the console handler directly with a
 * fixed time stamp. Logging state, environment variables and standard streams belong to the whole
 * process, so the fixture resets logging and its variables around each test. Settings take effect
 * at initialisation, so tests set variables while logging is down, bring it up, capture a stream,
 * send a record and compare the text.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "corva/env.h"
#include "corva/error_handling.h"
#include "corva/logging.h"
#include "zal_testing/counting_allocator.hpp"
#include "zal_testing/stream_capture.hpp"

namespace
{

// reset clears exactly these names. A variable that a test sets but that is absent here would leak
// into later tests.
const char * const kLoggingVariables[] = {
  "CORVA_CONSOLE_OUTPUT_FORMAT", "CORVA_COLORIZED_OUTPUT", "CORVA_LOGGING_USE_STDOUT",
  "CORVA_LOGGING_BUFFERED_STREAM", "CORVA_CONSOLE_STDOUT_LINE_BUFFERED"};

using zal_testing::StreamCapture;

// A failed ASSERT leaves only this helper; the calling test goes on.
void set_env(const char * name, const char * value) { ASSERT_TRUE(corva_set_env(name, value)); }

// Calls the console handler as corva_log would, with a chosen time stamp.
void emit(
  const corva_log_location_t * location, int severity, const char * name,
  corva_time_point_value_t timestamp, const char * format, ...)
{
  // The handler takes a pointer to va_list, so args has to be a local variable. Where va_list is
  // an array type, a va_list parameter would decay to a pointer and its address would have another
  // type.
  va_list args;
  va_start(args, format);
  corva_logging_console_output_handler(location, severity, name, timestamp, format, &args);
  va_end(args);
}

class LoggingTest : public ::testing::Test
{
protected:
  // Resetting before the test as well shields it from variables inherited from the shell that
  // started the run.
  void SetUp() override { reset(); }
  void TearDown() override
  {
    reset();
    // A test may have made standard error line-buffered; put it back.
    std::setvbuf(stderr, nullptr, _IONBF, 0);
  }

  // Shutdown is expected to return OK even when logging is not up, so this can run at any point. A
  // null value removes the variable, and the error state is cleared last so that nothing set by an
  // earlier failing call remains.
  static void reset()
  {
    EXPECT_EQ(corva_logging_shutdown(), CORVA_RET_OK);
    for (const char * name : kLoggingVariables) {
      EXPECT_TRUE(corva_set_env(name, nullptr));
    }
    corva_reset_error();
  }

  // Shuts logging down and starts it again with the given format and colour
  // setting (null leaves the variable unset).
  static void restart(const char * format, const char * colour)
  {
    // Shutdown comes first so that the initialisation below starts afresh and reads the two
    // variables just set. Other variables keep their values.
    EXPECT_EQ(corva_logging_shutdown(), CORVA_RET_OK);
    EXPECT_TRUE(corva_set_env("CORVA_CONSOLE_OUTPUT_FORMAT", format));
    EXPECT_TRUE(corva_set_env("CORVA_COLORIZED_OUTPUT", colour));
    ASSERT_EQ(corva_logging_initialize(), CORVA_RET_OK);
  }
};

// In nanoseconds. Divided by 1000000000 it gives 1 with remainder 500000000, printed as ten digits
// of seconds and nine of fraction: 0000000001.500000000.
constexpr corva_time_point_value_t kOneAndAHalfSeconds = 1500000000;

// One call of the console handler with the line it should print. The struct stores bare pointers,
// so everything a row refers to must live as long as the table.
struct LineCase
{
  const char * format;  // null: the default format
  int severity;
  const char * name;
  const corva_log_location_t * location;
  corva_time_point_value_t timestamp;
  const char * message;
  const char * expected;  // the line without newline; null: nothing is printed
};

const corva_log_location_t kLocation = {"spin_once", "executor.c", 42};
const corva_log_location_t kHugeLine = {"f", "g.c", SIZE_MAX};
// Has to be defined above kLineCases, which stores its c_str(). Objects in one source file are
// initialised in order, so the text exists by the time the table is filled.
const std::string kHugeLineText = std::to_string(SIZE_MAX) + ": big";
// Null texts inside a location print as nothing while the line number still appears: "@:7".
const corva_log_location_t kNullTexts = {nullptr, nullptr, 7};

const LineCase kLineCases[] = {
  {nullptr, CORVA_LOG_SEVERITY_INFO, "robot.arm", nullptr, kOneAndAHalfSeconds, "hello",
   "[INFO] [0000000001.500000000] [robot.arm]: hello"},
  {"{severity} {nope} {name}", CORVA_LOG_SEVERITY_WARN, "x", nullptr, 0, "m", "WARN {nope} x"},
  {"{line_number}: {message}", CORVA_LOG_SEVERITY_ERROR, "n", nullptr, 0, "boom", "0: boom"},
  {"{line_number}: {message}", CORVA_LOG_SEVERITY_ERROR, "n", &kHugeLine, 0, "big",
   kHugeLineText.c_str()},
  {"{function_name}@{file_name}:{line_number}", CORVA_LOG_SEVERITY_DEBUG, "n", &kLocation, 0,
   "m", "spin_once@executor.c:42"},
  {"{function_name}@{file_name}:{line_number}", CORVA_LOG_SEVERITY_DEBUG, "n", nullptr, 0, "m",
   "@:0"},
  {"{function_name}@{file_name}:{line_number}", CORVA_LOG_SEVERITY_DEBUG, "n", &kNullTexts, 0,
   "m", "@:7"},
  {"{time} {time_as_nanoseconds}", CORVA_LOG_SEVERITY_FATAL, "n", nullptr, kOneAndAHalfSeconds,
   "m", "0000000001.500000000 0000000001500000000"},
  {"{time}", CORVA_LOG_SEVERITY_INFO, "n", nullptr, -1, "m", "-0000000000.000000001"},
  {"{date_time_with_ms} {message}", CORVA_LOG_SEVERITY_INFO, "n", nullptr, 0, "m", nullptr},
  {"{severity} {message", CORVA_LOG_SEVERITY_ERROR, "n", nullptr, 0, "m", "ERROR {message"},
  {"{}{{severity}}", CORVA_LOG_SEVERITY_DEBUG, "n", nullptr, 0, "m", "{}{DEBUG}"},
  {"[{name}|{message}]", CORVA_LOG_SEVERITY_INFO, "", nullptr, 0, "m", "[|m]"},
  {"just text", CORVA_LOG_SEVERITY_WARN, "n", nullptr, 0, "m", "just text"},
  {"{message}", 25, "n", nullptr, 0, "between severities", nullptr},
  {"{message}", CORVA_LOG_SEVERITY_UNSET, "n", nullptr, 0, "unset", nullptr},
};

// These are terminal escape sequences: green, plain, yellow and red, with red shared by ERROR and
// FATAL. INFO uses the reset sequence, so its line looks uncoloured but still carries extra bytes.
std::string colour_of(int severity)
{
  switch (severity) {
    case CORVA_LOG_SEVERITY_DEBUG: return "\x1b[32m";
    case CORVA_LOG_SEVERITY_INFO: return "\x1b[0m";
    case CORVA_LOG_SEVERITY_WARN: return "\x1b[33m";
    default: return "\x1b[31m";
  }
}

TEST_F(LoggingTest, ConsoleLinesFollowTheFormatWithAndWithoutColour)
{
  struct Mode
  {
    const char * variable;
    bool coloured;
  };
  // The capture file is not a terminal, so the unset variable means no colour.
  const Mode modes[] = {{"0", false}, {"1", true}, {nullptr, false}};
  for (const Mode & mode : modes) {
    for (const LineCase & c : kLineCases) {
      // Format and colour are settings of the initialisation, so each combination needs a restart.
      restart(c.format, mode.variable);
      StreamCapture capture(stderr);
      // The message goes through "%s" so that a percent sign in it could not be taken for a
      // conversion.
      emit(c.location, c.severity, c.name, c.timestamp, "%s", c.message);
      std::string expected;
      if (c.expected != nullptr) {
        // The closing reset sequence stands before the newline. A row without an expected line
        // leaves the text empty, so not even a colour code or a newline may appear.
        expected = mode.coloured ? colour_of(c.severity) + c.expected + "\x1b[0m\n" :
                                   std::string(c.expected) + "\n";
      }
      EXPECT_EQ(capture.finish(), expected)
        << "format " << (c.format ? c.format : "<default>") << ", colour "
        << (mode.variable ? mode.variable : "<unset>");
    }
  }
}

TEST_F(LoggingTest, FormatMessageAppendsToTheGivenArray)
{
  restart("<{severity}:{message}>", "0");
  corva_allocator_t allocator = corva_get_default_allocator();
  corva_char_array_t out = corva_get_zero_initialized_char_array();
  // Four bytes hold "pre" and its terminator exactly, so the appended text forces the array to
  // grow.
  ASSERT_EQ(corva_char_array_init(&out, 4, &allocator), CORVA_RET_OK);
  ASSERT_EQ(corva_char_array_strcpy(&out, "pre"), CORVA_RET_OK);
  EXPECT_EQ(
    corva_logging_format_message(nullptr, CORVA_LOG_SEVERITY_INFO, "n", 0, "text", &out),
    CORVA_RET_OK);
  EXPECT_STREQ(out.buffer, "pre<INFO:text>");
  // A severity without a name cannot be formatted.
  EXPECT_EQ(corva_logging_format_message(nullptr, 25, "n", 0, "text", &out), CORVA_RET_ERROR);
  // 25 lies between two named severities and 99 lies beyond FATAL, so both an unnamed and an
  // out-of-range value are tried.
  EXPECT_EQ(corva_logging_format_message(nullptr, 99, "n", 0, "text", &out), CORVA_RET_ERROR);
  EXPECT_EQ(
    corva_logging_format_message(nullptr, CORVA_LOG_SEVERITY_INFO, "n", 0, "t", nullptr),
    CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(corva_char_array_fini(&out), CORVA_RET_OK);
}

TEST_F(LoggingTest, LongMessagesGrowPastTheStackBuffers)
{
  restart("{message}", "0");
  // A message of this length must come out whole, whereas a format is cut at 2047 characters, as
  // the next test shows.
  std::string message(3000, 'm');
  StreamCapture capture(stderr);
  emit(nullptr, CORVA_LOG_SEVERITY_INFO, "n", 0, "%s", message.c_str());
  EXPECT_EQ(capture.finish(), message + "\n");
}

TEST_F(LoggingTest, FormatLongerThan2047CharactersIsCut)
{
  // The format has no tokens, so it is printed as it is and the output length shows the cut
  // directly: 2100 - 2047 = 53 characters are lost.
  std::string format(2100, 'f');
  restart(format.c_str(), "0");
  StreamCapture capture(stderr);
  emit(nullptr, CORVA_LOG_SEVERITY_INFO, "n", 0, "m");
  EXPECT_EQ(capture.finish(), std::string(2047, 'f') + "\n");
}

TEST_F(LoggingTest, EmptyFormatVariableKeepsTheDefault)
{
  // An empty value counts as no format rather than as a format that prints empty lines.
  restart("", "0");
  StreamCapture capture(stderr);
  emit(nullptr, CORVA_LOG_SEVERITY_WARN, "a", 0, "m");
  EXPECT_EQ(capture.finish(), "[WARN] [0000000000.000000000] [a]: m\n");
}

TEST_F(LoggingTest, UseStdoutSendsLinesToStandardOutput)
{
  // restart handles only format and colour, so the variables are set by hand. SetUp has left
  // logging down, so the initialisation below reads them.
  set_env("CORVA_LOGGING_USE_STDOUT", "1");
  set_env("CORVA_CONSOLE_OUTPUT_FORMAT", "{message}");
  ASSERT_EQ(corva_logging_initialize(), CORVA_RET_OK);
  // Both streams are captured to show that the line moves to standard output and is not printed
  // twice.
  StreamCapture err(stderr);
  StreamCapture out(stdout);
  emit(nullptr, CORVA_LOG_SEVERITY_INFO, "n", 0, "to stdout");
  EXPECT_EQ(out.finish(), "to stdout\n");
  EXPECT_EQ(err.finish(), "");
}

TEST_F(LoggingTest, BufferedStreamSettingMakesEachLineReachTheStreamAtOnce)
{
  // Both values have to deliver the line at once, so the expected text is the same in both passes.
  for (const char * setting : {"0", "1"}) {
    // The second pass starts with logging still up from the first, and the new setting needs a
    // fresh initialisation.
    reset();
    // Fully buffered, as standard output is when it is not a terminal, so
    // only the setting can make the line arrive before a flush.
    std::fflush(stdout);
    ASSERT_EQ(std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ), 0);
    set_env("CORVA_LOGGING_USE_STDOUT", "1");
    set_env("CORVA_LOGGING_BUFFERED_STREAM", setting);
    set_env("CORVA_CONSOLE_OUTPUT_FORMAT", "{message}");
    set_env("CORVA_COLORIZED_OUTPUT", "0");
    ASSERT_EQ(corva_logging_initialize(), CORVA_RET_OK);
    StreamCapture out(stdout);
    emit(nullptr, CORVA_LOG_SEVERITY_INFO, "n", 0, "line");
    // Looks at the text while the capture is still running, because the point is what has arrived
    // before the stream is finished.
    EXPECT_EQ(out.peek(), "line\n") << "setting " << setting;
    out.finish();
  }
}

// A pseudo-terminal in place of standard error, in raw mode so that the line
// arrives byte for byte.
class TerminalCapture
{
public:
  // saved_fd_ is assigned only after the terminal has been set up, so each early return leaves it
  // at -1 and ready() reports false. Descriptors opened by then are closed by the destructor.
  TerminalCapture()
  {
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    // The other end can be opened only after grantpt and unlockpt have succeeded.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      return;
    }
    const char * name = ptsname(master_);
    slave_ = name == nullptr ? -1 : open(name, O_RDWR | O_NOCTTY);
    if (slave_ < 0) {
      return;
    }
    termios mode{};
    tcgetattr(slave_, &mode);
    // Outside raw mode a terminal usually turns "\n" into "\r\n" on output, and the exact
    // comparisons would fail.
    cfmakeraw(&mode);
    tcsetattr(slave_, TCSANOW, &mode);
    // Text still buffered belongs to the old standard error, so it is flushed before the
    // descriptor is replaced.
    std::fflush(stderr);
    saved_fd_ = dup(STDERR_FILENO);
    dup2(slave_, STDERR_FILENO);
  }

  // Standard error is put back before the terminal is closed, so later output does not go to a
  // dead device. Each descriptor is checked because construction may have stopped halfway.
  ~TerminalCapture()
  {
    if (saved_fd_ >= 0) {
      dup2(saved_fd_, STDERR_FILENO);
      close(saved_fd_);
    }
    if (slave_ >= 0) {
      close(slave_);
    }
    if (master_ >= 0) {
      close(master_);
    }
  }

  bool ready() const { return saved_fd_ >= 0; }

  // Reads until a newline arrives or nothing more comes within a second.
  std::string read_line()
  {
    // Pushes out what the stream still holds; otherwise the wait below could time out on a line
    // that was never written.
    std::fflush(stderr);
    std::string text;
    pollfd p{master_, POLLIN, 0};
    // The second is counted anew for each chunk, not for the whole line. A timeout or a poll error
    // ends the loop, and the text read so far is returned.
    while (text.find('\n') == std::string::npos && poll(&p, 1, 1000) == 1) {
      char chunk[256];
      ssize_t got = read(master_, chunk, sizeof(chunk));
      if (got <= 0) {
        break;
      }
      // read does not terminate the chunk, so the length has to be passed. Characters that follow
      // the newline in the same chunk stay in the result.
      text.append(chunk, static_cast<size_t>(got));
    }
    return text;
  }

private:
  // -1 marks a descriptor that is not open, which is what the destructor and ready() test for.
  int master_ = -1;
  int slave_ = -1;
  int saved_fd_ = -1;
};

TEST_F(LoggingTest, UnsetColourVariableColoursOnlyOnATerminal)
{
  // Takes over standard error before logging starts, so that the initialisation and the output
  // both meet a terminal.
  TerminalCapture terminal;
  if (!terminal.ready()) {
    // Some build environments offer no pseudo-terminal; the test then counts as skipped, not as
    // failed.
    GTEST_SKIP() << "no pseudo-terminal available";
  }
  restart("{severity}: {message}", nullptr);
  emit(nullptr, CORVA_LOG_SEVERITY_WARN, "n", 0, "careful");
  EXPECT_EQ(terminal.read_line(), "\x1b[33mWARN: careful\x1b[0m\n");
  // An explicit "0" wins over the terminal check, so the same terminal now receives plain text.
  restart("{severity}: {message}", "0");
  emit(nullptr, CORVA_LOG_SEVERITY_WARN, "n", 0, "plain");
  EXPECT_EQ(terminal.read_line(), "WARN: plain\n");
}

TEST_F(LoggingTest, EnvironmentValuesOutsideTheTableFailInitialisation)
{
  struct Case
  {
    const char * variable;
    const char * value;
    corva_ret_t expected;
  };
  // The switches accept an empty value, "0" or "1" and nothing else. "01" is refused although it
  // equals 1 as a number, so the text itself is what counts.
  const Case cases[] = {
    {"CORVA_LOGGING_USE_STDOUT", "", CORVA_RET_OK},
    {"CORVA_LOGGING_USE_STDOUT", "0", CORVA_RET_OK},
    {"CORVA_LOGGING_USE_STDOUT", "1", CORVA_RET_OK},
    {"CORVA_LOGGING_USE_STDOUT", "2", CORVA_RET_INVALID_ARGUMENT},
    {"CORVA_LOGGING_USE_STDOUT", "true", CORVA_RET_INVALID_ARGUMENT},
    {"CORVA_LOGGING_BUFFERED_STREAM", "", CORVA_RET_OK},
    {"CORVA_LOGGING_BUFFERED_STREAM", "0", CORVA_RET_OK},
    {"CORVA_LOGGING_BUFFERED_STREAM", "1", CORVA_RET_OK},
    {"CORVA_LOGGING_BUFFERED_STREAM", "01", CORVA_RET_INVALID_ARGUMENT},
    {"CORVA_COLORIZED_OUTPUT", "", CORVA_RET_OK},
    {"CORVA_COLORIZED_OUTPUT", "0", CORVA_RET_OK},
    {"CORVA_COLORIZED_OUTPUT", "1", CORVA_RET_OK},
    {"CORVA_COLORIZED_OUTPUT", "2", CORVA_RET_INVALID_ARGUMENT},
    {"CORVA_CONSOLE_STDOUT_LINE_BUFFERED", "anything", CORVA_RET_OK},  // read, not used
  };
  for (const Case & c : cases) {
    // Removes the variable of the previous row and shuts logging down; otherwise one bad value
    // would also spoil the rows after it.
    reset();
    set_env(c.variable, c.value);
    EXPECT_EQ(corva_logging_initialize(), c.expected) << c.variable << "=" << c.value;
    // The flag has to agree with the result: a refused value leaves logging uninitialised.
    EXPECT_EQ(g_corva_logging_initialized, c.expected == CORVA_RET_OK)
      << c.variable << "=" << c.value;
  }
}

TEST_F(LoggingTest, FailedLazyInitialisationIsRetriedByTheNextCall)
{
  // A value that initialisation refuses. corva_log returns no code, so the failure shows only
  // through the missing line and the flag, and the error state has to stay clear as well.
  set_env("CORVA_COLORIZED_OUTPUT", "2");
  set_env("CORVA_CONSOLE_OUTPUT_FORMAT", "{message}");
  {
    // The inner block ends this capture before a second one is opened on the same stream.
    StreamCapture capture(stderr);
    corva_log(nullptr, CORVA_LOG_SEVERITY_FATAL, "n", "dropped");
    EXPECT_EQ(capture.finish(), "");
  }
  EXPECT_FALSE(g_corva_logging_initialized);
  EXPECT_FALSE(corva_error_is_set());
  set_env("CORVA_COLORIZED_OUTPUT", "0");
  StreamCapture capture(stderr);
  // Nobody initialises explicitly here; the call itself tries again, now with an accepted colour
  // value.
  corva_log(nullptr, CORVA_LOG_SEVERITY_FATAL, "n", "printed %d", 7);
  EXPECT_EQ(capture.finish(), "printed 7\n");
  EXPECT_TRUE(g_corva_logging_initialized);
}

TEST_F(LoggingTest, LogDropsRecordsBelowTheEffectiveLevel)
{
  set_env("CORVA_CONSOLE_OUTPUT_FORMAT", "{severity} {name} {message}");
  set_env("CORVA_COLORIZED_OUTPUT", "0");
  // Setting a level brings logging up on demand, so both variables must be in place before this
  // line.
  ASSERT_EQ(corva_logging_set_logger_level("a.b", CORVA_LOG_SEVERITY_WARN), CORVA_RET_OK);
  corva_logging_set_default_logger_level(CORVA_LOG_SEVERITY_INFO);
  StreamCapture capture(stderr);
  // a.b.c takes WARN from a.b, so INFO is dropped and WARN passes. "other" has no level and falls
  // to the default INFO. Severity 25 passes the level test but has no name to print, so the
  // console handler stays silent.
  corva_log(nullptr, CORVA_LOG_SEVERITY_INFO, "a.b.c", "below");
  corva_log(nullptr, CORVA_LOG_SEVERITY_WARN, "a.b.c", "at %s", "warn");
  corva_log(nullptr, CORVA_LOG_SEVERITY_DEBUG, "other", "below default");
  corva_log(nullptr, 25, "other", "passes but has no name");
  // A record without a logger name is judged by the default level. Its name prints as empty text,
  // which leaves the two spaces in "INFO  no name".
  corva_log(nullptr, CORVA_LOG_SEVERITY_INFO, nullptr, "no name");
  corva_log(nullptr, CORVA_LOG_SEVERITY_DEBUG, nullptr, "no name, below");
  EXPECT_EQ(capture.finish(), "WARN a.b.c at warn\nINFO  no name\n");
}

TEST_F(LoggingTest, EffectiveLevelFallsBackThroughDottedNames)
{
  ASSERT_EQ(corva_logging_set_logger_level("a", CORVA_LOG_SEVERITY_ERROR), CORVA_RET_OK);
  ASSERT_EQ(corva_logging_set_logger_level("a.b", CORVA_LOG_SEVERITY_UNSET), CORVA_RET_OK);
  ASSERT_EQ(corva_logging_set_logger_level("x.y", CORVA_LOG_SEVERITY_DEBUG), CORVA_RET_OK);
  ASSERT_EQ(corva_logging_set_logger_level("p.q", CORVA_LOG_SEVERITY_WARN), CORVA_RET_OK);
  corva_logging_set_default_logger_level(CORVA_LOG_SEVERITY_INFO);
  struct Case
  {
    const char * name;
    int expected;
  };
  // The last dotted part is dropped until a stored level turns up. For "p.q.r.s" the steps are
  // "p.q.r", then "p.q", which holds WARN. "ab" contains no dot, so it goes straight to the
  // default and never meets "a".
  const Case cases[] = {
    {"a", CORVA_LOG_SEVERITY_ERROR},
    {"a.b", CORVA_LOG_SEVERITY_ERROR},      // stored as UNSET: falls back to a
    {"a.b.c", CORVA_LOG_SEVERITY_ERROR},
    {"ab", CORVA_LOG_SEVERITY_INFO},        // not a child of a
    {"x.y.z", CORVA_LOG_SEVERITY_DEBUG},
    {"x", CORVA_LOG_SEVERITY_INFO},
    {"p.q.r.s", CORVA_LOG_SEVERITY_WARN},
    {"p", CORVA_LOG_SEVERITY_INFO},         // a parent does not inherit from its child
    {".a", CORVA_LOG_SEVERITY_INFO},        // reaches the empty prefix: the default
    {"", CORVA_LOG_SEVERITY_INFO},
    {"unknown.logger", CORVA_LOG_SEVERITY_INFO},
  };
  for (const Case & c : cases) {
    EXPECT_EQ(corva_logging_get_logger_effective_level(c.name), c.expected) << c.name;
  }
  // -1 lies outside the range of severities, so a null name cannot be mistaken for a real level.
  EXPECT_EQ(corva_logging_get_logger_effective_level(nullptr), -1);
}

TEST_F(LoggingTest, LoggerLevelIsTheLevelStoredForExactlyThatName)
{
  ASSERT_EQ(corva_logging_set_logger_level("a.b", CORVA_LOG_SEVERITY_WARN), CORVA_RET_OK);
  corva_logging_set_default_logger_level(CORVA_LOG_SEVERITY_DEBUG);
  EXPECT_EQ(corva_logging_get_logger_level("a.b"), CORVA_LOG_SEVERITY_WARN);
  // No inheritance here: the effective level of a.b.c would be WARN, but nothing is stored under
  // that name.
  EXPECT_EQ(corva_logging_get_logger_level("a.b.c"), CORVA_LOG_SEVERITY_UNSET);
  EXPECT_EQ(corva_logging_get_logger_level("a"), CORVA_LOG_SEVERITY_UNSET);
  // The empty name stands for the default level, for reading and, as the next test shows, for
  // writing.
  EXPECT_EQ(corva_logging_get_logger_level(""), CORVA_LOG_SEVERITY_DEBUG);
  EXPECT_EQ(corva_logging_get_logger_level(nullptr), -1);
  // Only the first three characters count, so the name looked up is "a.b". With length 0 it is the
  // empty name.
  EXPECT_EQ(corva_logging_get_logger_leveln("a.b.c", 3), CORVA_LOG_SEVERITY_WARN);
  EXPECT_EQ(corva_logging_get_logger_leveln("a.b.c", 0), CORVA_LOG_SEVERITY_DEBUG);
  // The n-form reads no further than n characters: the sanitizer build checks
  // this window of exactly three bytes.
  std::unique_ptr<char[]> window(new char[3]{'a', '.', 'b'});
  EXPECT_EQ(corva_logging_get_logger_leveln(window.get(), 3), CORVA_LOG_SEVERITY_WARN);
}

TEST_F(LoggingTest, SetLoggerLevelChecksNameAndLevel)
{
  EXPECT_EQ(corva_logging_set_logger_level(nullptr, 10), CORVA_RET_INVALID_ARGUMENT);
  // Only severities with a name can be stored: 5 and 25 fall between two of them, the other values
  // outside the range.
  for (int level : {-1, 5, 25, 51, 1000}) {
    EXPECT_EQ(corva_logging_set_logger_level("n", level), CORVA_RET_INVALID_ARGUMENT) << level;
  }
  // Shows that none of the refused calls stored anything.
  EXPECT_EQ(corva_logging_get_logger_level("n"), CORVA_LOG_SEVERITY_UNSET);
  EXPECT_EQ(corva_logging_set_logger_level("", CORVA_LOG_SEVERITY_FATAL), CORVA_RET_OK);
  EXPECT_EQ(corva_logging_get_default_logger_level(), CORVA_LOG_SEVERITY_FATAL);
  EXPECT_EQ(corva_logging_set_logger_level("n", CORVA_LOG_SEVERITY_DEBUG), CORVA_RET_OK);
  // A second call for the same name replaces the level stored before.
  EXPECT_EQ(corva_logging_set_logger_level("n", CORVA_LOG_SEVERITY_ERROR), CORVA_RET_OK);
  EXPECT_EQ(corva_logging_get_logger_level("n"), CORVA_LOG_SEVERITY_ERROR);
}

TEST_F(LoggingTest, IsEnabledForComparesWithTheEffectiveLevel)
{
  ASSERT_EQ(corva_logging_set_logger_level("a", CORVA_LOG_SEVERITY_WARN), CORVA_RET_OK);
  corva_logging_set_default_logger_level(CORVA_LOG_SEVERITY_ERROR);
  // Enabled means that the severity is at least the effective level. a.b inherits WARN from a,
  // while a null name is measured against the default ERROR.
  EXPECT_TRUE(corva_logging_logger_is_enabled_for("a.b", CORVA_LOG_SEVERITY_WARN));
  EXPECT_FALSE(corva_logging_logger_is_enabled_for("a.b", CORVA_LOG_SEVERITY_INFO));
  EXPECT_FALSE(corva_logging_logger_is_enabled_for(nullptr, CORVA_LOG_SEVERITY_WARN));
  EXPECT_TRUE(corva_logging_logger_is_enabled_for(nullptr, CORVA_LOG_SEVERITY_FATAL));
  // The comparison is purely numeric, so an unnamed severity above ERROR counts as enabled.
  EXPECT_TRUE(corva_logging_logger_is_enabled_for("b", 45));
}

TEST_F(LoggingTest, ShutdownForgetsLoggerLevels)
{
  EXPECT_EQ(corva_logging_shutdown(), CORVA_RET_OK);  // not initialised: nothing to do
  // This call initialises logging by itself, which the flag on the next line confirms.
  ASSERT_EQ(corva_logging_set_logger_level("a", CORVA_LOG_SEVERITY_WARN), CORVA_RET_OK);
  EXPECT_TRUE(g_corva_logging_initialized);
  EXPECT_EQ(corva_logging_shutdown(), CORVA_RET_OK);
  EXPECT_FALSE(g_corva_logging_initialized);
  EXPECT_EQ(corva_logging_get_logger_level("a"), CORVA_LOG_SEVERITY_UNSET);
}

TEST_F(LoggingTest, InitialisationUsesTheGivenAllocatorAndSurvivesAFailedMap)
{
  zal_testing::CountingAllocator counting;
  EXPECT_EQ(
    corva_logging_initialize_with_allocator(corva_get_zero_initialized_allocator()),
    CORVA_RET_INVALID_ARGUMENT);
  // The very first allocation fails, so the map of levels cannot be built. Initialisation reports
  // that but still leaves logging up: storing a level is then refused, and reading one gives
  // UNSET.
  counting.fail_after(0);
  EXPECT_EQ(
    corva_logging_initialize_with_allocator(counting.allocator()), CORVA_RET_STRING_MAP_INVALID);
  EXPECT_TRUE(g_corva_logging_initialized);
  EXPECT_EQ(
    corva_logging_set_logger_level("a", CORVA_LOG_SEVERITY_WARN),
    CORVA_RET_LOGGING_SEVERITY_MAP_INVALID);
  EXPECT_EQ(corva_logging_get_logger_level("a"), CORVA_LOG_SEVERITY_UNSET);
  EXPECT_EQ(corva_logging_shutdown(), CORVA_RET_OK);

  ASSERT_EQ(corva_logging_initialize_with_allocator(counting.allocator()), CORVA_RET_OK);
  ASSERT_EQ(corva_logging_set_logger_level("a", CORVA_LOG_SEVERITY_WARN), CORVA_RET_OK);
  // Memory in use here proves that the map of levels draws on the given allocator.
  EXPECT_GT(counting.live, 0);
  // counting is local to the test, so logging must release its memory before the test returns; the
  // shutdown in TearDown would come after the allocator is gone.
  EXPECT_EQ(corva_logging_shutdown(), CORVA_RET_OK);
  EXPECT_EQ(counting.live, 0);
}

TEST_F(LoggingTest, SeverityNamesConvertInAnyCase)
{
  struct Case
  {
    const char * text;
    corva_ret_t ret;
    int severity;
  };
  // The whole word has to match: "warning" is not accepted for WARN, and a number written as text
  // is no name either.
  const Case cases[] = {
    {"warn", CORVA_RET_OK, CORVA_LOG_SEVERITY_WARN},
    {"Debug", CORVA_RET_OK, CORVA_LOG_SEVERITY_DEBUG},
    {"INFO", CORVA_RET_OK, CORVA_LOG_SEVERITY_INFO},
    {"error", CORVA_RET_OK, CORVA_LOG_SEVERITY_ERROR},
    {"fAtAl", CORVA_RET_OK, CORVA_LOG_SEVERITY_FATAL},
    {"unset", CORVA_RET_OK, CORVA_LOG_SEVERITY_UNSET},
    {"warning", CORVA_RET_LOGGING_SEVERITY_STRING_INVALID, -7},
    {"", CORVA_RET_LOGGING_SEVERITY_STRING_INVALID, -7},
    {"30", CORVA_RET_LOGGING_SEVERITY_STRING_INVALID, -7},
  };
  corva_allocator_t allocator = corva_get_default_allocator();
  for (const Case & c : cases) {
    // -7 is no severity, so finding it again after a refusal shows that the output was left
    // untouched.
    int severity = -7;
    EXPECT_EQ(corva_logging_severity_level_from_string(c.text, &severity, allocator), c.ret)
      << c.text;
    EXPECT_EQ(severity, c.severity) << c.text;
  }
  int severity = 0;
  EXPECT_EQ(
    corva_logging_severity_level_from_string(nullptr, &severity, allocator),
    CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(
    corva_logging_severity_level_from_string("warn", nullptr, allocator),
    CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(
    corva_logging_severity_level_from_string(
      "warn", &severity, corva_get_zero_initialized_allocator()),
    CORVA_RET_INVALID_ARGUMENT);
  zal_testing::CountingAllocator counting;
  // The conversion needs memory of its own, so running out of it is a possible result even for a
  // valid name.
  counting.fail_after(0);
  EXPECT_EQ(
    corva_logging_severity_level_from_string("warn", &severity, counting.allocator()),
    CORVA_RET_BAD_ALLOC);
}

TEST_F(LoggingTest, SeverityNameTableHasExactlySixNames)
{
  std::vector<int> named;
  // The table is indexed by the severity itself and reaches up to and including FATAL; the values
  // between the names hold null.
  for (int i = 0; i <= CORVA_LOG_SEVERITY_FATAL; ++i) {
    if (g_corva_log_severity_names[i] != nullptr) {
      named.push_back(i);
    }
  }
  EXPECT_EQ(named, (std::vector<int>{0, 10, 20, 30, 40, 50}));
  EXPECT_STREQ(g_corva_log_severity_names[CORVA_LOG_SEVERITY_WARN], "WARN");
}

// Name and message are copied because the handler's text buffer is gone after the call. The
// location stays a pointer, since the test checks that the very same address is passed through.
struct Captured
{
  int calls = 0;
  const corva_log_location_t * location = nullptr;
  int severity = 0;
  std::string name;
  std::string message;
  corva_time_point_value_t timestamp = 0;
};
// The handler signature has no room for user data, so the record has to be left in a global. A
// test clears it before use.
Captured g_captured;

void capturing_handler(
  const corva_log_location_t * location, int severity, const char * name,
  corva_time_point_value_t timestamp, const char * format, va_list * args)
{
  char text[128];
  // Longer messages are cut at 127 characters, which suffices here. Formatting uses up the
  // argument list, so it can be read only once.
  std::vsnprintf(text, sizeof(text), format, *args);
  g_captured.calls += 1;
  g_captured.location = location;
  g_captured.severity = severity;
  // Building a std::string from null is undefined, so this depends on the caller replacing a
  // missing logger name with "".
  g_captured.name = name;
  g_captured.message = text;
  g_captured.timestamp = timestamp;
}

TEST_F(LoggingTest, LogHandsRecordToTheOutputHandler)
{
  EXPECT_EQ(corva_logging_get_output_handler(), &corva_logging_console_output_handler);
  corva_logging_set_output_handler(capturing_handler);
  EXPECT_EQ(corva_logging_get_output_handler(), &capturing_handler);
  g_captured = Captured{};
  corva_log(&kLocation, CORVA_LOG_SEVERITY_WARN, nullptr, "%s=%d", "x", 3);
  EXPECT_EQ(g_captured.calls, 1);
  EXPECT_EQ(g_captured.location, &kLocation);
  EXPECT_EQ(g_captured.severity, CORVA_LOG_SEVERITY_WARN);
  EXPECT_EQ(g_captured.name, "");  // a record without logger name gets ""
  EXPECT_EQ(g_captured.message, "x=3");
  // The time comes from the clock, so the test can only ask for a positive value.
  EXPECT_GT(g_captured.timestamp, 0);
  // Without a handler the record is dropped without a crash, and the call count stays at 1.
  corva_logging_set_output_handler(nullptr);
  corva_log(nullptr, CORVA_LOG_SEVERITY_FATAL, "n", "no handler: dropped");
  EXPECT_EQ(g_captured.calls, 1);
}

TEST_F(LoggingTest, ConsoleHandlerPrintsNothingBeforeInitialisation)
{
  // Guards the premise: with logging already up, the line would be printed.
  ASSERT_FALSE(g_corva_logging_initialized);
  StreamCapture capture(stderr);
  // Only corva_log initialises on demand. Calling the console handler directly bypasses that, so
  // it finds logging down and writes nothing.
  emit(nullptr, CORVA_LOG_SEVERITY_FATAL, "n", 0, "m");
  EXPECT_EQ(capture.finish(), "");
}

}  // namespace
