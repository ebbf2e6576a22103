// The executable's command line: help, and every option or value it refuses
// named in what it says.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zal_testing/program.hpp"

namespace
{

using zal_testing::Program;

// Runs the agent's executable as a child process and judges it by its exit status and its output.
// The tests tell three outcomes apart: help ends with 0, a refused command line ends with 2 and
// shows the usage, and an accepted one ends with 0 or 1 without it. This timeout bounds the wait
// for the line that reports a served port.
constexpr int kTimeoutMs = 20000;

TEST(AgentCommandLineTest, HelpListsEveryOptionOnStandardOutputAndEndsWithStatusZero)
{
  // Help wins wherever it stands, even after a port that would be refused by itself.
  const std::vector<std::vector<std::string>> commands = {
    {"--help"}, {"-h"}, {"udp", "--help"}, {"serial", "--port", "70000", "-h"}};
  for (const std::vector<std::string> & command : commands) {
    Program agent(DAXWIRE_AGENT_EXECUTABLE, command);
    ASSERT_TRUE(agent.started());
    EXPECT_EQ(0, agent.finish()) << command[0] << ": " << agent.output();
    for (const char * option : {"usage:", "udp|tcp", "serial", "--address ADDRESS", "--port PORT",
        "0 to 65535", "--dev PATH", "--serial-address N", "--client-input-history N",
        "--client-output-history N", "--verbose", "--help"})
    {
      EXPECT_NE(std::string::npos, agent.output().find(option)) << agent.output();
    }
  }
}

// Each case must end with status 2, its own message and the usage text.
TEST(AgentCommandLineTest, RefusedValueOrOptionIsNamedBesideTheUsage)
{
  struct Case
  {
    std::vector<std::string> command;
    const char * message;
  };
  // Messages are matched as parts of the output, so some cases leave out the program's name.
  // 65536, 256 and 0 lie just outside their ranges, while ' 88' and '88x' catch number parsing
  // that skips leading blanks or stops at the first non-digit.
  const std::vector<Case> cases = {
    {{}, "daxwire_agent: name the transport: udp, tcp or serial"},
    {{"carrier-pigeon"}, "daxwire_agent: unknown transport 'carrier-pigeon': udp, tcp or serial"},
    {{"--port", "9999"}, "the transport comes first: udp, tcp or serial, then '--port'"},
    {{"udp", "--port", "70000"}, "daxwire_agent: --port takes a port from 0 to 65535, not '70000'"},
    {{"udp", "--port", "65536"}, "--port takes a port from 0 to 65535, not '65536'"},
    {{"tcp", "--port", "abc"}, "--port takes a port from 0 to 65535, not 'abc'"},
    {{"udp", "--port", "-1"}, "--port takes a port from 0 to 65535, not '-1'"},
    {{"udp", "--port", " 88"}, "--port takes a port from 0 to 65535, not ' 88'"},
    {{"udp", "--port", "88x"}, "--port takes a port from 0 to 65535, not '88x'"},
    {{"udp", "--port"}, "daxwire_agent: --port needs a value"},
    {{"udp", "--address", ""}, "--address takes a value, not an empty text"},
    {{"serial", "--serial-address", "256"},
      "--serial-address takes a number from 0 to 255, not '256'"},
    {{"udp", "--client-input-history", "0"},
      "--client-input-history takes a number from 1 to 65535, not '0'"},
    {{"tcp", "--client-output-history", "65536"},
      "--client-output-history takes a number from 1 to 65535, not '65536'"},
    {{"udp", "--verbosity"}, "daxwire_agent: unknown option '--verbosity'"},
    {{"udp", "8888"}, "daxwire_agent: unknown option '8888'"},
  };
  for (const Case & c : cases) {
    Program agent(DAXWIRE_AGENT_EXECUTABLE, c.command);
    ASSERT_TRUE(agent.started());
    EXPECT_EQ(2, agent.finish()) << agent.output();
    EXPECT_NE(std::string::npos, agent.output().find(c.message)) << agent.output();
    EXPECT_NE(std::string::npos, agent.output().find("usage: daxwire_agent")) << agent.output();
    // It refused before opening anything.
    EXPECT_EQ(std::string::npos, agent.output().find("cannot open")) << agent.output();
  }
}

TEST(AgentCommandLineTest, HighestPortIsTaken)
{
  // Port 65535 itself is a port: the agent serves it (or says why it cannot).
  Program agent(DAXWIRE_AGENT_EXECUTABLE, {"udp", "--port", "65535"});
  ASSERT_TRUE(agent.started());
  // The port may be in use on the test machine, so a failure to open it counts as well: it shows
  // that the value passed the range check.
  const bool served = agent.wait_for_output("daxwire_agent: udp 127.0.0.1:65535\n", kTimeoutMs) ||
    agent.output().find("cannot open the udp transport") != std::string::npos;
  EXPECT_TRUE(served) << agent.output();
  // A serving agent runs until it is interrupted, so finish comes after this.
  agent.interrupt();
  const int status = agent.finish();
  // Either 0 or 1 will do, depending on whether the port could be opened, but 2 would mean the
  // command line was refused.
  EXPECT_TRUE(status == 0 || status == 1) << agent.output();
  EXPECT_EQ(std::string::npos, agent.output().find("usage:")) << agent.output();
}

}  // namespace
