// TCP and framed serial transports, what opening a transport reports when it
// fails, and the executable's clean exit on SIGINT and SIGTERM.

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "agent_helpers.hpp"
#include "zal_testing/agent_fixture.hpp"

namespace
{
using namespace agent_test;
using daxwire_agent_testing::ScopedAgent;

// `message` framed from `source` to `destination`, as the bytes on the line.
Bytes framed_bytes(const Bytes & message, uint8_t source, uint8_t destination)
{
  // A local struct can hold a static function, which gives the framing layer a plain function
  // pointer; the output vector travels through the untyped argument instead of a capture.
  struct Sink
  {
    static size_t write(void * argument, const uint8_t * buffer, size_t length, uint8_t * error)
    {
      auto * line = static_cast<Bytes *>(argument);
      // Appending keeps the result right even when the encoder hands over one frame in several
      // pieces.
      line->insert(line->end(), buffer, buffer + length);
      *error = 0;
      return length;
    }
  };
  Bytes line;
  dax_frame_codec_t codec{};
  dax_init_framing_io(&codec, source);
  uint8_t error = 0;
  // A fatal ASSERT needs a function returning void, so a short write is recorded here and the
  // bytes gathered so far are still returned.
  EXPECT_EQ(
    dax_write_framed_msg(&codec, &Sink::write, &line, message.data(), message.size(), destination, &error),
    message.size());
  return line;
}

// The library's init runs first so that fields not set here hold its defaults. With serial_fd left
// at -1 no descriptor is handed over, and a serial agent opens a device itself.
daxwire_agent_options_t options_for(daxwire_agent_transport_t transport, int serial_fd = -1)
{
  daxwire_agent_options_t options;
  daxwire_agent_options_init(&options);
  options.transport = transport;
  options.serial_fd = serial_fd;
  return options;
}

TEST(AgentTcpTransportTest, TwoClientsExchangeASampleOverTcp)
{
  ScopedAgent agent(options_for(DAXWIRE_AGENT_TCP));
  ASSERT_TRUE(agent.ok());
  // No port is requested here, so the clients connect to the one the agent reports.
  ASSERT_NE(agent.port(), 0);
  TestClient pub(Link::tcp(agent.port()), 0x81, 1);
  TestClient sub(Link::tcp(agent.port()), 0x81, 2);
  uint16_t read = 0;
  // A fatal failure inside the helper only leaves the helper; the wrapper makes it end this test
  // too.
  ASSERT_NO_FATAL_FAILURE(make_writer_and_reader(pub, sub, kReliable, &read));
  // 1500 bytes is well over the MTU, so this sample cannot travel in one message and has to be put
  // together again, while the 3-byte one before it fits easily.
  const Bytes big = pattern(1500, 9);
  pub.send_reliable({pub.write_data(kWriter, {1, 2, 3}), pub.write_data(kWriter, big)});
  ASSERT_TRUE(sub.spin_until([&] {return sub.samples.size() == 2u;}, 5000));
  EXPECT_EQ(sub.samples[0].data, (Bytes{1, 2, 3}));
  EXPECT_EQ(sub.samples[1].data, big);
}

TEST(AgentTcpTransportTest, EmptyAndOverlongMessagesAreSkippedOnTheStream)
{
  ScopedAgent agent(options_for(DAXWIRE_AGENT_TCP));
  ASSERT_TRUE(agent.ok());
  TestClient tc(Link::tcp(agent.port()), 0x81, 1);
  // A length of 0, then a 600-byte body (over the MTU), then a CREATE_CLIENT.
  Bytes stream = {0x00, 0x00, 0x58, 0x02};
  // The length prefix is two bytes, low byte first: 0x58, 0x02 is 0x0258 = 600. With the filler
  // the stream now holds 2 + 2 + 600 = 604 bytes.
  stream.resize(stream.size() + 600, 0x7E);
  Bytes message = tc.header(0, 0, 0x80);
  TestClient::append(message, tc.create_client_submessage());
  // Only the low byte of the size is kept and the high byte is sent as 0, so the message must stay
  // below 256 bytes.
  stream.push_back(static_cast<uint8_t>(message.size()));
  stream.push_back(0);
  stream.insert(stream.end(), message.begin(), message.end());
  // Written straight to the socket, because the link would add its own framing. MSG_NOSIGNAL turns
  // a closed peer into an error return instead of a SIGPIPE that ends the test program.
  ASSERT_EQ(::send(tc.link().fd(), stream.data(), stream.size(), MSG_NOSIGNAL), static_cast<ssize_t>(stream.size()));
  // 0xFF stands for "no answer yet"; whatever else appears is the agent's reply.
  ASSERT_TRUE(tc.spin_until([&] {return tc.agent_status() != 0xFF;}, 3000));
  EXPECT_EQ(tc.agent_status(), 0);
  // Exactly one shows that the agent dropped all 600 filler bytes and found the next length prefix
  // in the right place.
  EXPECT_EQ(agent.count(DAX_SUBMSG_ID_CREATE_CLIENT), 1u);
}

TEST(AgentTcpTransportTest, ClosedConnectionEndsItsSessions)
{
  ScopedAgent agent(options_for(DAXWIRE_AGENT_TCP));
  ASSERT_TRUE(agent.ok());
  {
    TestClient tc(Link::tcp(agent.port()), 0x81, 1);
    ASSERT_EQ(tc.create_session(), 0);
    make_participant(tc);
    EXPECT_EQ(agent.sessions(), 1u);
  }
  // The agent notices the closed connection in its own time, so the count is polled rather than
  // read once.
  EXPECT_TRUE(ScopedAgent::eventually([&] {return agent.sessions() == 0u;}));
}

TEST(AgentSerialTransportTest, FramedClientOnAGivenDescriptorCreatesItsSession)
{
  int fds[2];
  // A stream socket pair stands in for the serial line: like a line, it keeps no message
  // boundaries. The agent gets fds[0], the client fds[1].
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  {
    // The inner block destroys the agent before the descriptor is examined below.
    ScopedAgent agent(options_for(DAXWIRE_AGENT_SERIAL, fds[0]));
    ASSERT_TRUE(agent.ok());
    EXPECT_EQ(agent.port(), 0);
    TestClient tc(Link::framed(fds[1]), 0x81, 7);
    ASSERT_EQ(tc.create_session(), 0);
    make_participant(tc);
    EXPECT_EQ(agent.objects(), 1u);
  }
  // The agent leaves a descriptor it was given open.
  EXPECT_NE(fcntl(fds[0], F_GETFD), -1);
  close(fds[0]);
  close(fds[1]);
}

// A frame that the agent reads over two polls comes through whole: the part
// read first waits in the agent between them, not in a stack frame that the
// code run in between overwrites.
TEST(AgentSerialTransportTest, FrameReadOverTwoPollsArrivesWhole)
{
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  {
    ScopedAgent agent(options_for(DAXWIRE_AGENT_SERIAL, fds[0]));
    ASSERT_TRUE(agent.ok());
    TestClient tc(Link::framed(fds[1]), 0x81, 7);
    ASSERT_EQ(tc.create_session(), 0);
    make_writer(tc);
    ASSERT_EQ(tc.create_entity(kSubscriber, TestClient::group_variant(DAX_KIND_SUBSCRIBER, kParticipant)), 0);
    ASSERT_EQ(tc.create_entity(kReader, TestClient::endpoint_variant(DAX_KIND_DATAREADER, kSubscriber, kTopic)), 0);
    ASSERT_NE(tc.start_reading(kReader, kReliable), 0);

    // A sample that fills the frame; everything but its last two bytes first.
    const Bytes sample = pattern(480, 3);
    // Built by hand instead of sent through the client, so that the finished frame can be cut in
    // two.
    Bytes message = tc.header(kBestEffort, 1, tc.session_id());
    TestClient::append(message, tc.write_data(kWriter, sample));
    const Bytes frame = framed_bytes(message, 1, 0);
    const size_t cut = frame.size() - 2;
    ASSERT_EQ(::send(fds[1], frame.data(), cut, MSG_NOSIGNAL), static_cast<ssize_t>(cut));
    // FIONREAD gives the bytes still waiting at the agent's end. Zero means the first part has
    // been taken; without this wait both parts could arrive in a single read and the split would
    // go untested.
    ASSERT_TRUE(ScopedAgent::eventually([&] {
      int unread = -1;
      return ioctl(fds[0], FIONREAD, &unread) == 0 && unread == 0;
    }));
    // The agent reads under its lock: once the lock is had, the poll that
    // read the first part is over.
    (void)agent.sessions();
    ASSERT_EQ(::send(fds[1], frame.data() + cut, frame.size() - cut, MSG_NOSIGNAL), 2);

    ASSERT_TRUE(tc.spin_until([&] {return !tc.samples.empty();}, 5000));
    EXPECT_EQ(tc.samples[0].data, sample);
  }
  close(fds[0]);
  close(fds[1]);
}

TEST(AgentSerialTransportTest, PseudoTerminalServesAClientAndASample)
{
  ScopedAgent agent(options_for(DAXWIRE_AGENT_SERIAL));
  ASSERT_TRUE(agent.ok());
  const std::string device = agent.serial_device();
  ASSERT_FALSE(device.empty());
  // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
  const int fd = open(device.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  termios tio;
  ASSERT_EQ(tcgetattr(fd, &tio), 0);
  // Raw mode switches off echo, line buffering and character translation, which would otherwise
  // change or hold back the binary frames.
  cfmakeraw(&tio);
  ASSERT_EQ(tcsetattr(fd, TCSANOW, &tio), 0);
  {
    TestClient tc(Link::framed(fd), 0x81, 8);
    ASSERT_EQ(tc.create_session(), 0);
    make_writer(tc);
    uint16_t read = 0;
    ASSERT_EQ(tc.create_entity(kSubscriber, TestClient::group_variant(DAX_KIND_SUBSCRIBER, kParticipant)), 0);
    ASSERT_EQ(tc.create_entity(kReader, TestClient::endpoint_variant(DAX_KIND_DATAREADER, kSubscriber, kTopic)), 0);
    read = tc.start_reading(kReader, kReliable);
    ASSERT_NE(read, 0);
    // A 480-byte sample already fills a frame, so 700 bytes need more than one.
    tc.send_reliable(tc.write_data(kWriter, pattern(700, 1)));
    ASSERT_TRUE(tc.spin_until([&] {return !tc.samples.empty();}, 5000));
    EXPECT_EQ(tc.samples[0].data, pattern(700, 1));
  }
  close(fd);
}

TEST(AgentOpenTest, UdpPortThatAnAgentServesIsRefusedToASecondOne)
{
  ScopedAgent first;
  ASSERT_TRUE(first.ok());
  daxwire_agent_options_t options = options_for(DAXWIRE_AGENT_UDP);
  options.port = first.port();
  char error[256] = "";
  daxwire_agent_t * second = daxwire_agent_create_with_error(&options, error, sizeof(error));
  EXPECT_EQ(second, nullptr);
  // Null in the expected case; should an agent have been created after all, the EXPECT above lets
  // the test go on and this releases it.
  daxwire_agent_destroy(second);
  // The expected wording comes from strerror at run time, so the test does not depend on one
  // platform's text.
  EXPECT_NE(std::string(error).find(std::strerror(EADDRINUSE)), std::string::npos) << error;
  EXPECT_NE(std::string(error).find("127.0.0.1:" + first.port_text()), std::string::npos) << error;
}

TEST(AgentOpenTest, FailedOpenSaysWhichStepFailedAndWhy)
{
  struct Case
  {
    daxwire_agent_transport_t transport;
    const char * address;
    const char * device;
    std::string expected;
  };
  // The .invalid domain is reserved and does not resolve. Those two expectations stop at the colon
  // because the resolver's wording varies, whereas the missing device has a known errno.
  const Case cases[] = {
    {DAXWIRE_AGENT_UDP, "nosuch.invalid", nullptr, "cannot resolve the address 'nosuch.invalid': "},
    {DAXWIRE_AGENT_TCP, "nosuch.invalid", nullptr, "cannot resolve the address 'nosuch.invalid': "},
    {DAXWIRE_AGENT_SERIAL, nullptr, "/nonexistent/tty",
      std::string("cannot open /nonexistent/tty: ") + std::strerror(ENOENT)},
  };
  for (const Case & c : cases) {
    daxwire_agent_options_t options = options_for(c.transport);
    options.address = c.address;
    options.device = c.device;
    char error[256] = "";
    daxwire_agent_t * agent = daxwire_agent_create_with_error(&options, error, sizeof(error));
    EXPECT_EQ(agent, nullptr) << c.expected;
    daxwire_agent_destroy(agent);
    // Searching backwards from position 0 can match only at the start, so this is a "begins with"
    // test.
    EXPECT_EQ(std::string(error).rfind(c.expected, 0), 0u) << error;
  }
  // A short buffer gets the start of the text, terminated.
  daxwire_agent_options_t options = options_for(DAXWIRE_AGENT_SERIAL);
  options.device = "/nonexistent/tty";
  char error[8];
  // Filled with a non-zero byte so that a missing terminator would show. Of the 8 bytes, 7 hold
  // "cannot " with its space and the last holds the NUL.
  std::memset(error, 'x', sizeof(error));
  EXPECT_EQ(daxwire_agent_create_with_error(&options, error, sizeof(error)), nullptr);
  EXPECT_STREQ(error, "cannot ");
}

TEST(AgentOpenTest, HostNameIsResolved)
{
  daxwire_agent_options_t options = options_for(DAXWIRE_AGENT_UDP);
  options.address = "localhost";
  ScopedAgent agent(options);
  ASSERT_TRUE(agent.ok());
  TestClient tc(Link::udp(agent.port()), 0x81, 1);
  EXPECT_EQ(tc.create_session(), 0);
}

// The parameter is the number of the signal to send.
class AgentExecutableTest : public ::testing::TestWithParam<int> {};

TEST_P(AgentExecutableTest, ServesUntilTheSignalAndExitsCleanly)
{
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    execl(DAXWIRE_AGENT_EXECUTABLE, DAXWIRE_AGENT_EXECUTABLE, "udp", "--port", "0", "-v", nullptr);
    // Reached only when exec fails. _exit skips the exit handlers and buffered output copied from
    // the parent, and 127 fails the parent's check for status 0.
    _exit(127);
  }
  // With the parent's copy of the write end closed, reading meets end of file once the child is
  // gone instead of blocking.
  close(out[1]);
  FILE * lines = fdopen(out[0], "r");
  ASSERT_NE(lines, nullptr);
  char line[256] = {0};
  // Also serves as the wait for start-up. The line must reach the pipe while the agent is still
  // running, or this read would not return.
  ASSERT_NE(fgets(line, sizeof(line), lines), nullptr);
  unsigned port = 0;
  // Port 0 lets the system choose, so the real port is known only from this line.
  ASSERT_EQ(sscanf(line, "daxwire_agent: udp 127.0.0.1:%u", &port), 1) << line;
  TestClient tc(Link::udp(static_cast<uint16_t>(port)), 0x81, 1);
  EXPECT_EQ(tc.create_session(), 0);

  ASSERT_EQ(kill(pid, GetParam()), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // False when the signal itself killed the process, so the default action for SIGINT or SIGTERM
  // would fail here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The pipe keeps its content after the writer has exited. This has to be the second line on
  // standard output, with nothing printed in between.
  ASSERT_NE(fgets(line, sizeof(line), lines), nullptr);
  EXPECT_STREQ(line, "daxwire_agent: stopped\n");
  fclose(lines);
}

INSTANTIATE_TEST_SUITE_P(Signals, AgentExecutableTest, ::testing::Values(SIGINT, SIGTERM));

TEST(AgentExecutableUsageTest, TakenPortEndsWithTheSystemsText)
{
  // Must outlive the child, since it is what keeps the port taken.
  ScopedAgent first;
  ASSERT_TRUE(first.ok());
  const std::string port = first.port_text();
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(err[1], STDERR_FILENO);
    close(err[0]);
    execl(DAXWIRE_AGENT_EXECUTABLE, DAXWIRE_AGENT_EXECUTABLE, "udp", "--port", port.c_str(), nullptr);
    _exit(127);
  }
  close(err[1]);
  FILE * lines = fdopen(err[0], "r");
  ASSERT_NE(lines, nullptr);
  char line[256] = {0};
  ASSERT_NE(fgets(line, sizeof(line), lines), nullptr);
  fclose(lines);
  // The whole line is compared: the program's prefix, the step that failed with its address, and
  // the system's reason.
  EXPECT_EQ(std::string(line),
    "daxwire_agent: cannot open the udp transport: cannot bind 127.0.0.1:" + port + ": " +
    std::strerror(EADDRINUSE) + "\n");
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(AgentExecutableUsageTest, UnknownTransportIsRefused)
{
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Keeps the child's error output out of the test log.
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, STDERR_FILENO);
    execl(DAXWIRE_AGENT_EXECUTABLE, DAXWIRE_AGENT_EXECUTABLE, "carrier-pigeon", nullptr);
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // Status 2 sets a bad command line apart from a transport that failed to open (1) and from a
  // failed exec (127).
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
