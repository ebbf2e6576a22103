// The example programs themselves, run as an application user runs them,
// against an in-process agent on an ephemeral port handed over through the
// environment (ZAL_AGENT_PORT) or the command line (-p).

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "zal_testing/agent_fixture.hpp"
#include "zal_testing/lifecycle_driver.hpp"
#include "zal_testing/nex_agent_fixture.hpp"
#include "zal_testing/parameter_client.hpp"
#include "zal_testing/program.hpp"
#include "zal_testing/silent_port.hpp"

namespace
{

using zal_testing::Program;
using zal_testing::SilentPort;

// One command of a tool, the status it ends with and all it prints.
struct ToolCase
{
  // The second argument labels the failure messages in run_tool, so each case needs at least two:
  // the node and the command.
  std::vector<std::string> arguments;
  int status;
  // Compared with the program's whole output, not searched for, so one extra line fails the case.
  std::string output;
};

// Each test gets its agent from the base class. The examples run as separate processes and reach
// it only through the port they are given.
class ExamplesTest : public daxwire_agent_testing::AgentTest
{
protected:
  // Gives one entry for a child's environment in the form NAME=value, built from the port the
  // agent has at that moment.
  std::string port_variable() { return "ZAL_AGENT_PORT=" + agent().port_text(); }

  // Runs the tool's commands one after another against the test's agent.
  void run_tool(const char * tool, const std::vector<ToolCase> & cases)
  {
    // The cases run in order against the same node, so a later one sees what an earlier one
    // changed, as when a get reads the value just set. A failed ASSERT here leaves run_tool but
    // not the test that called it.
    for (const ToolCase & c : cases) {
      Program program(std::string(EXAMPLE_DIR "/") + tool, c.arguments, {port_variable()});
      ASSERT_TRUE(program.started());
      // finish gives the exit status and comes before the output is compared, so the text is that
      // of a program that has ended.
      EXPECT_EQ(c.status, program.finish()) << c.arguments[1] << ": " << program.output();
      EXPECT_EQ(c.output, program.output()) << c.arguments[1];
    }
  }
};

// Long enough for a loaded machine: the examples' own pace is one second.
constexpr int kTimeoutMs = 20000;

TEST_F(ExamplesTest, ListenerPrintsWhatTheTalkerPublishes)
{
  // With -n 2 the listener ends by itself after two messages, so finish needs no interrupt. It
  // gets the port through the environment and the talker below gets it through -p, which covers
  // both ways.
  Program listener(EXAMPLE_DIR "/listener", {"-n", "2"}, {port_variable()});
  ASSERT_TRUE(listener.started());
  ASSERT_TRUE(listener.wait_for_output("listening on /chatter", kTimeoutMs)) << listener.output();
  // The listener's reader stands once the agent holds it.
  ASSERT_TRUE(daxwire_agent_testing::ScopedAgent::eventually(
    [this] { return agent().objects() >= 4u; }, kTimeoutMs));

  // Started only after the wait above, so that the first message finds a subscription. A listener
  // that missed one of the two would keep waiting for its second.
  Program talker(EXAMPLE_DIR "/talker", {"-p", agent().port_text(), "-n", "2"});
  ASSERT_TRUE(talker.started());
  EXPECT_EQ(0, talker.finish()) << talker.output();
  EXPECT_NE(std::string::npos, talker.output().find("Publishing: 'Hello World: 2'"))
    << talker.output();

  EXPECT_EQ(0, listener.finish()) << listener.output();
  const size_t first = listener.output().find("I heard: [Hello World: 1]\n");
  const size_t second = listener.output().find("I heard: [Hello World: 2]\n");
  EXPECT_NE(std::string::npos, first) << listener.output();
  EXPECT_NE(std::string::npos, second) << listener.output();
  // Both positions are checked against npos first, because npos is the largest size_t and a
  // missing second line would pass this comparison.
  EXPECT_LT(first, second) << listener.output();
}

TEST_F(ExamplesTest, ClientPrintsTheSumTheServerSendsBack)
{
  // One request ends the server, so its clean exit at the end of the test also shows that it
  // counted the client's call.
  Program server(EXAMPLE_DIR "/add_two_ints_server", {"-n", "1"}, {port_variable()});
  ASSERT_TRUE(server.started());
  // The client is started only once the server says it is serving, so its request has somebody to
  // answer it.
  ASSERT_TRUE(server.wait_for_output("serving /add_two_ints", kTimeoutMs)) << server.output();

  Program client(EXAMPLE_DIR "/add_two_ints_client", {"-p", agent().port_text(), "40", "2"});
  ASSERT_TRUE(client.started());
  EXPECT_EQ(0, client.finish()) << client.output();
  EXPECT_NE(std::string::npos, client.output().find("Result of add_two_ints: 40 + 2 = 42"))
    << client.output();
  EXPECT_EQ(0, server.finish()) << server.output();
  EXPECT_NE(std::string::npos, server.output().find("a: 40 b: 2, sending back 42")) << server.output();
}

TEST_F(ExamplesTest, ActionClientPrintsEveryFeedbackAndTheResultOrCancelsHalfWay)
{
  // The server ends after two goals, the one that runs to its end and the one canceled below, so a
  // canceled goal counts as well.
  Program server(EXAMPLE_DIR "/fibonacci_action_server", {"-n", "2"}, {port_variable()});
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(server.wait_for_output("serving /fibonacci", kTimeoutMs)) << server.output();

  Program client(EXAMPLE_DIR "/fibonacci_action_client", {"-p", agent().port_text(), "6"});
  ASSERT_TRUE(client.started());
  EXPECT_EQ(0, client.finish()) << client.output();
  // Order 6 gives the numbers F(0) to F(6). The first feedback already holds three of them and
  // each later one adds one, which makes five feedbacks. Searching for the text as one piece means
  // that a missing, repeated or misplaced line fails the test.
  const std::string all = "Goal accepted\n"
    "Feedback: 0 1 1\n"
    "Feedback: 0 1 1 2\n"
    "Feedback: 0 1 1 2 3\n"
    "Feedback: 0 1 1 2 3 5\n"
    "Feedback: 0 1 1 2 3 5 8\n"
    "Result (succeeded): 0 1 1 2 3 5 8\n";
  EXPECT_NE(std::string::npos, client.output().find(all)) << client.output();

  // The canceling client asks for the same order and gives up after its third feedback of five,
  // the one that ends in 3.
  Program canceling(EXAMPLE_DIR "/fibonacci_action_client",
    {"-p", agent().port_text(), "6", "cancel"});
  ASSERT_TRUE(canceling.started());
  EXPECT_EQ(0, canceling.finish()) << canceling.output();
  const std::string half = "Feedback: 0 1 1 2 3\n"
    "Canceling the goal half way\n"
    "The server is canceling the goal\n";
  EXPECT_NE(std::string::npos, canceling.output().find(half)) << canceling.output();
  // Searched for apart from the lines above, so other output may lie between them and the result.
  // The result keeps the numbers reached before the goal was canceled.
  EXPECT_NE(std::string::npos, canceling.output().find("Result (canceled): 0 1 1 2 3"))
    << canceling.output();
  EXPECT_EQ(0, server.finish()) << server.output();
  EXPECT_NE(std::string::npos, server.output().find("Goal canceled: 0 1 1 2 3")) << server.output();
}

TEST_F(ExamplesTest, ActionClientWithoutAServerSaysSo)
{
  Program client(EXAMPLE_DIR "/fibonacci_action_client", {"-p", agent().port_text()});
  ASSERT_TRUE(client.started());
  // Status 1 stands for a run that failed, unlike the 2 for a malformed command line.
  EXPECT_EQ(1, client.finish()) << client.output();
  EXPECT_NE(std::string::npos, client.output().find("no fibonacci action server answered"))
    << client.output();
}

TEST_F(ExamplesTest, InterruptEndsAnExampleCleanly)
{
  // Without -n the listener has no count to stop at, so only the interrupt ends it.
  Program listener(EXAMPLE_DIR "/listener", {}, {port_variable()});
  ASSERT_TRUE(listener.started());
  // The interrupt must come after start-up, when there is a session to delete.
  ASSERT_TRUE(listener.wait_for_output("listening on /chatter", kTimeoutMs)) << listener.output();
  listener.interrupt();
  // Status 0 means that the program caught the signal and left by its normal path instead of being
  // killed by it.
  EXPECT_EQ(0, listener.finish()) << listener.output();
  // It deleted its session on the way out.
  EXPECT_TRUE(daxwire_agent_testing::ScopedAgent::eventually(
    [this] { return agent().sessions() == 0u; }, kTimeoutMs));
}

TEST_F(ExamplesTest, MalformedCommandLineIsRefusedWithTheUsage)
{
  struct Case
  {
    // The program's path first, then its arguments.
    std::vector<std::string> command;
    std::vector<std::string> environment;
    const char * message;
  };
  // An order of 46 ends with F(46) = 1836311903, which still fits a signed 32-bit number, while
  // F(47) = 2971215073 does not. That is why 47 is the first order refused.
  const std::vector<Case> cases = {
    {{EXAMPLE_DIR "/talker", "-n", "many"}, {}, "talker: -n takes a count, not 'many'"},
    {{EXAMPLE_DIR "/listener", "-x"}, {}, "listener: unknown option -x"},
    {{EXAMPLE_DIR "/listener", "-p"}, {}, "listener: -p needs a value"},
    {{EXAMPLE_DIR "/add_two_ints_client", "1"}, {}, "usage:"},
    {{EXAMPLE_DIR "/add_two_ints_client", "1", "two"}, {}, "'two' is not a 64-bit integer"},
    {{EXAMPLE_DIR "/fibonacci_action_client", "47"}, {}, "'47' is not an order from 1 to 46"},
    {{EXAMPLE_DIR "/fibonacci_action_client", "10", "stop"}, {}, "usage:"},
    // Ports are 1 to 65535: a larger number is not wrapped onto another port.
    {{EXAMPLE_DIR "/talker", "-p", "70000"}, {}, "-p takes a port from 1 to 65535, not '70000'"},
    {{EXAMPLE_DIR "/talker", "-p", "65536"}, {}, "-p takes a port from 1 to 65535, not '65536'"},
    {{EXAMPLE_DIR "/listener", "-p", "0"}, {}, "-p takes a port from 1 to 65535, not '0'"},
    {{EXAMPLE_DIR "/listener", "-p", "-1"}, {}, "-p takes a port from 1 to 65535, not '-1'"},
    {{EXAMPLE_DIR "/add_two_ints_server", "-p", "88x"}, {}, "not '88x'"},
    {{EXAMPLE_DIR "/add_two_ints_server", "-p", "123456"}, {}, "not '123456'"},
    {{EXAMPLE_DIR "/talker", "-a", ""}, {}, "-a takes the agent's address"},
    {{EXAMPLE_DIR "/talker"}, {"ZAL_AGENT_PORT=70000"},
      "talker: ZAL_AGENT_PORT is '70000', not a port from 1 to 65535"},
    {{EXAMPLE_DIR "/parameter_tool", "parameter_server"}, {},
      "parameter_tool: name the node and what to do"},
    {{EXAMPLE_DIR "/parameter_tool", "parameter_server", "set", "gain"}, {}, "usage:"},
    {{EXAMPLE_DIR "/parameter_tool", "parameter_server", "erase"}, {}, "usage:"},
    {{EXAMPLE_DIR "/lifecycle_tool", "lifecycle_talker", "set", "fly"}, {},
      "lifecycle_tool: 'fly' is not a transition: configure, cleanup, activate, deactivate, "
      "shutdown or an id from 0 to 255"},
    {{EXAMPLE_DIR "/lifecycle_tool", "lifecycle_talker", "set", "256"}, {}, "is not a transition"},
    {{EXAMPLE_DIR "/lifecycle_tool", "lifecycle_talker"}, {},
      "lifecycle_tool: name the node and what to do"},
  };
  for (const Case & c : cases) {
    // The first entry is the program and the rest become its arguments, so a row with nothing but
    // a path runs without arguments.
    Program program(
      c.command[0], std::vector<std::string>(c.command.begin() + 1, c.command.end()), c.environment);
    ASSERT_TRUE(program.started());
    // Status 2 is for a command line or environment that cannot be used. The rows pass no working
    // agent port, so the refusal must not depend on reaching an agent.
    EXPECT_EQ(2, program.finish()) << c.command[0] << ": " << program.output();
    EXPECT_NE(std::string::npos, program.output().find(c.message)) << program.output();
    // A bad option or value shows the usage beside what is wrong with it.
    if (c.command.size() > 1 && c.command[1][0] == '-') {
      EXPECT_NE(std::string::npos, program.output().find("usage:")) << program.output();
    }
  }
}

TEST_F(ExamplesTest, HelpListsEveryOptionAndEndsWithStatusZero)
{
  for (const char * example :
    {"talker", "listener", "add_two_ints_server", "add_two_ints_client", "parameter_server",
      "parameter_tool", "lifecycle_node", "lifecycle_tool", "fibonacci_action_server",
      "fibonacci_action_client"})
  {
    for (const char * help : {"-h", "--help"}) {
      // The help option comes after a valid option, and the port it follows is not the agent's.
      // The help must be printed without an attempt to connect.
      Program program(std::string(EXAMPLE_DIR "/") + example, {"-p", "1", help});
      ASSERT_TRUE(program.started());
      EXPECT_EQ(0, program.finish()) << example << " " << help << ": " << program.output();
      // The text for the port must also state its range, the one the refusals of malformed ports
      // quote.
      for (const char * option : {"usage:", "-a ADDRESS", "-p PORT", "1 to 65535", "--help"}) {
        EXPECT_NE(std::string::npos, program.output().find(option))
          << example << " " << help << ": " << program.output();
      }
    }
  }
}

TEST_F(ExamplesTest, FailedStartNamesTheCauseAndEndsWithStatusOne)
{
  // Made before the table because its port number goes into both the commands and the expected
  // messages.
  SilentPort silent;
  ASSERT_TRUE(silent.ok());
  struct Case
  {
    std::vector<std::string> command;
    // A std::string, since two rows join the port to the text at run time.
    std::string cause;
  };
  const std::vector<Case> cases = {
    {{EXAMPLE_DIR "/talker", "-a", "nosuch.invalid"},
      "talker: cannot resolve the agent address 'nosuch.invalid': "},
    {{EXAMPLE_DIR "/listener", "-a", "256.1.1.1"},
      "listener: cannot resolve the agent address '256.1.1.1': "},
    // Told after a few pings, not after the ten attempts to open a session.
    {{EXAMPLE_DIR "/add_two_ints_server", "-p", silent.text()},
      "add_two_ints_server: no agent answers at 127.0.0.1 port " + silent.text()},
    {{EXAMPLE_DIR "/add_two_ints_client", "-a", "localhost", "-p", silent.text()},
      "add_two_ints_client: no agent answers at 127.0.0.1 port " + silent.text()},
  };
  for (const Case & c : cases) {
    Program program(c.command[0], std::vector<std::string>(c.command.begin() + 1, c.command.end()));
    ASSERT_TRUE(program.started());
    // The command line is well formed here, so the status is 1 and not 2.
    EXPECT_EQ(1, program.finish()) << c.command[0] << ": " << program.output();
    EXPECT_NE(std::string::npos, program.output().find(c.cause)) << program.output();
    // The context the start left behind is closed without complaint.
    EXPECT_EQ(std::string::npos, program.output().find("nex_context_fini failed")) << program.output();
  }
}

TEST_F(ExamplesTest, TalkerReportsAFailedPublishAndGoesOn)
{
  // Four messages leave some to be sent after the stall, which the last check of this test depends
  // on.
  Program talker(EXAMPLE_DIR "/talker", {"-n", "4"}, {port_variable()});
  ASSERT_TRUE(talker.started());
  // The first message must be out before the agent falls silent; otherwise the talker would fail
  // in its start-up and not in a publish.
  ASSERT_TRUE(talker.wait_for_output("Publishing: 'Hello World: 1'", kTimeoutMs)) << talker.output();
  // The agent stalls for longer than a publish waits for its confirmation.
  daxwire_agent_faults_t faults;
  // Init gives the other faults their defaults, so silence is the only one this test turns on.
  daxwire_agent_faults_init(&faults);
  faults.silent = true;
  agent().set_faults(faults);
  // The stall lasts until the talker has reported a failure, so at least one publish is known to
  // have fallen into it, however fast the machine is.
  ASSERT_TRUE(talker.wait_for_output("failed", kTimeoutMs)) << talker.output();
  agent().clear_faults();
  EXPECT_EQ(0, talker.finish()) << talker.output();
  EXPECT_NE(std::string::npos,
    talker.output().find("the agent did not confirm it in time; going on")) << talker.output();
  // Reaching message 4 shows that the run went on to its full count after the failure.
  EXPECT_NE(std::string::npos, talker.output().find("Publishing: 'Hello World: 4'"))
    << talker.output();
}

// An agent that a test can kill and start again on the same port, under
// examples that keep running.
class AgentLossTest : public ::testing::Test
{
protected:
  // A fatal failure in SetUp keeps the test body from running, so no test starts against an agent
  // that did not come up.
  void SetUp() override
  {
    ASSERT_TRUE(agent_.ok());
    // Kept apart from the agent because the examples get the port once, on their command line, and
    // the agent must come back on that same port for them to find it.
    port_ = agent_.port_text();
  }

  // Gone without a word, as a killed agent is: its socket closes.
  void kill_agent() { agent_.kill(); }
  // False when the agent could not be started again; the test asserts on it before expecting any
  // example to recover.
  bool restart_agent() { return agent_.restart(); }

  daxwire_agent_testing::RestartableAgent agent_;
  std::string port_;
};

TEST_F(AgentLossTest, ListenerHearsTheTalkerAgainAfterTheAgentRestarts)
{
  Program listener(EXAMPLE_DIR "/listener", {"-p", port_});
  ASSERT_TRUE(listener.wait_for_output("listening on /chatter", kTimeoutMs)) << listener.output();
  Program talker(EXAMPLE_DIR "/talker", {"-p", port_});
  // A message heard by the listener proves that both programs have working sessions before the
  // agent is killed.
  ASSERT_TRUE(listener.wait_for_output("I heard: [Hello World:", kTimeoutMs)) << listener.output();

  kill_agent();
  // Both notice, say so and wait for the agent.
  for (Program * program : {&listener, &talker}) {
    // Each program is waited for by itself, as the two may notice the loss at different times.
    EXPECT_TRUE(program->wait_for_output("to answer again", kTimeoutMs)) << program->output();
    EXPECT_NE(std::string::npos,
      program->output().find("127.0.0.1 port " + port_ + " stopped answering")) << program->output();
  }
  // Marks where the old output ends. The wait after the restart searches from here, so a message
  // heard before the agent died cannot satisfy it.
  const size_t heard_before = listener.output().size();

  ASSERT_TRUE(restart_agent());
  // New sessions, a new subscription and publisher: the messages flow again.
  EXPECT_TRUE(talker.wait_for_output("answers again; started a new session", kTimeoutMs))
    << talker.output();
  EXPECT_TRUE(listener.wait_for_output("I heard: [Hello World:", kTimeoutMs, heard_before))
    << listener.output();

  // Both are interrupted before either is waited for, so they shut down side by side.
  listener.interrupt();
  talker.interrupt();
  EXPECT_EQ(0, listener.finish()) << listener.output();
  EXPECT_EQ(0, talker.finish()) << talker.output();
}

TEST_F(AgentLossTest, InterruptWithTheAgentGoneEndsWithoutWaitingOutTheTimeOuts)
{
  Program listener(EXAMPLE_DIR "/listener", {"-p", port_});
  Program talker(EXAMPLE_DIR "/talker", {"-p", port_});
  // Both programs must be past their start-up, so that there are entities and a session to take
  // down when the interrupt arrives.
  ASSERT_TRUE(listener.wait_for_output("listening on /chatter", kTimeoutMs)) << listener.output();
  ASSERT_TRUE(talker.wait_for_output("Publishing: 'Hello World: 1'", kTimeoutMs))
    << talker.output();

  kill_agent();
  // The steady clock does not jump when the system time is changed. It is read before the first
  // interrupt, so the figure covers both shutdowns.
  const auto interrupted = std::chrono::steady_clock::now();
  // The interrupt follows the kill at once, so the examples may not yet have noticed that the
  // agent is gone.
  listener.interrupt();
  talker.interrupt();
  EXPECT_EQ(0, listener.finish()) << listener.output();
  EXPECT_EQ(0, talker.finish()) << talker.output();
  // Waiting out each deletion's and the session's time-outs took 14 s; the
  // bound is loose for a loaded machine, the usual figure is below a second.
  EXPECT_LT(std::chrono::steady_clock::now() - interrupted, std::chrono::seconds(6));
  // Nothing was reported as failed on the way out.
  EXPECT_EQ(std::string::npos, listener.output().find("failed")) << listener.output();
  // A narrower search than the listener's, because a publish caught by the loss may itself be
  // reported as failed; what must not fail is the clean-up.
  EXPECT_EQ(std::string::npos, talker.output().find("_fini failed")) << talker.output();
}

TEST_F(AgentLossTest, ExamplesWaitingForTheAgentEndOnInterrupt)
{
  Program server(EXAMPLE_DIR "/add_two_ints_server", {"-p", port_});
  ASSERT_TRUE(server.wait_for_output("serving /add_two_ints", kTimeoutMs)) << server.output();
  kill_agent();
  // Waiting for this line puts the server into its wait for the agent, so the interrupt has to end
  // that wait, unlike in the test before.
  ASSERT_TRUE(server.wait_for_output("to answer again", kTimeoutMs)) << server.output();
  server.interrupt();
  EXPECT_EQ(0, server.finish()) << server.output();
}

// The parameter tool against the parameter server example, as a user runs
// both by hand.
TEST_F(ExamplesTest, ParameterToolListsGetsAndSetsTheServersParameters)
{
  Program server(EXAMPLE_DIR "/parameter_server", {}, {port_variable()});
  ASSERT_TRUE(server.wait_for_output("serving /parameter_server", kTimeoutMs)) << server.output();
  // The node may be named with or without its leading slash. Asking for a name that is not set
  // still ends with status 0, while a refused set ends with 1. A value of the wrong type is turned
  // down in the tool's own words, other refusals in the server's.
  run_tool("parameter_tool", {
    {{"parameter_server", "list"}, 0, "enabled\ncount\ngain\n"},
    {{"/parameter_server", "get", "count", "gain", "enabled", "speed"}, 0,
      "count = 10 (integer)\ngain = 1.5 (double)\nenabled = true (bool)\nspeed is not set\n"},
    // The value is read as the parameter's own type.
    {{"parameter_server", "set", "gain", "3"}, 0, "gain set to 3 (double)\n"},
    {{"parameter_server", "set", "count", "42"}, 0, "count set to 42 (integer)\n"},
    {{"parameter_server", "get", "gain", "count"}, 0,
      "gain = 3 (double)\ncount = 42 (integer)\n"},
    {{"parameter_server", "set", "count", "4.5"}, 1,
      "parameter_tool: count is an integer parameter; '4.5' is not an integer\n"},
    {{"parameter_server", "set", "enabled", "no"}, 1,
      "parameter_tool: enabled is a bool parameter; 'no' is not true or false\n"},
    // The server's own refusals, in its words.
    {{"parameter_server", "set", "enabled", "false"}, 1,
      "parameter_tool: /parameter_server refused to set enabled: Read only parameter\n"},
    {{"parameter_server", "set", "speed", "2"}, 1,
      "parameter_tool: /parameter_server refused to set speed: Parameter not found\n"},
  });
  // The server prints on its own schedule, so its line is waited for even though the tool has
  // already ended.
  ASSERT_TRUE(server.wait_for_output("Parameter count changed: 10 -> 42", kTimeoutMs))
    << server.output();
  // No wait is needed here: gain was set before count, and the line for count has already been
  // seen.
  EXPECT_NE(std::string::npos, server.output().find("Parameter gain changed: 1.5 -> 3\n"))
    << server.output();
  server.interrupt();
  EXPECT_EQ(0, server.finish()) << server.output();
}

TEST_F(ExamplesTest, ToolsWithoutTheirNodeSaySoAndEndWithStatusOne)
{
  // Both tools are started before either is waited for, so their waits of 3 s overlap.
  Program parameters(EXAMPLE_DIR "/parameter_tool", {"nobody", "list"}, {port_variable()});
  Program lifecycle(EXAMPLE_DIR "/lifecycle_tool", {"nobody", "get"}, {port_variable()});
  EXPECT_EQ(1, parameters.finish()) << parameters.output();
  EXPECT_EQ("parameter_tool: no answer from /nobody/list_parameters within 3 s: is its node "
    "running?\n", parameters.output());
  EXPECT_EQ(1, lifecycle.finish()) << lifecycle.output();
  EXPECT_EQ("lifecycle_tool: no answer from /nobody/get_state within 3 s: is its node "
    "running?\n", lifecycle.output());
}

// The lifecycle tool moves the lifecycle node example through its states, as
// a user does by hand.
TEST_F(ExamplesTest, LifecycleToolMovesTheNodeThroughItsStates)
{
  Program node(EXAMPLE_DIR "/lifecycle_node", {}, {port_variable()});
  ASSERT_TRUE(node.wait_for_output("serving /lifecycle_talker/change_state", kTimeoutMs))
    << node.output();
  // A transition's number is not the number of the state it leads to: configure is 1 and ends in
  // state 2. The refused activate leaves the node unconfigured, so the configure after it
  // succeeds. One row gives the transition by number, which the tool takes as well as a name.
  run_tool("lifecycle_tool", {
    {{"lifecycle_talker", "get"}, 0, "/lifecycle_talker is unconfigured (1)\n"},
    {{"lifecycle_talker", "set", "activate"}, 1,
      "lifecycle_tool: /lifecycle_talker refused the transition activate (3) from "
      "unconfigured (1)\n"},
    {{"lifecycle_talker", "set", "configure"}, 0,
      "/lifecycle_talker: configure (1) done, now inactive (2)\n"},
    {{"/lifecycle_talker", "set", "3"}, 0,
      "/lifecycle_talker: activate (3) done, now active (3)\n"},
    {{"lifecycle_talker", "set", "deactivate"}, 0,
      "/lifecycle_talker: deactivate (4) done, now inactive (2)\n"},
    {{"lifecycle_talker", "set", "cleanup"}, 0,
      "/lifecycle_talker: cleanup (2) done, now unconfigured (1)\n"},
    // From unconfigured the shutdown is transition 5; the example then ends.
    {{"lifecycle_talker", "set", "shutdown"}, 0, "/lifecycle_talker: shutdown (5) done\n"},
  });
  // No interrupt is sent: the shutdown in the last case ends the node by itself.
  EXPECT_EQ(0, node.finish()) << node.output();
  const std::string & printed = node.output();
  EXPECT_LT(printed.find("on_configure:"), printed.find("on_activate:")) << printed;
  EXPECT_LT(printed.find("on_deactivate:"), printed.find("on_cleanup:")) << printed;
  EXPECT_NE(std::string::npos, printed.find("lifecycle_talker is finalized")) << printed;
}

// The parameter server example, driven from a node of the test's own through
// its five services while a subscription on /parameter_events watches.
class ParameterServerExampleTest : public zal_testing::NexAgentTest
{
protected:
  void SetUp() override
  {
    // start makes its own fatal checks, which would leave only start itself; this wrapper turns
    // such a failure into one that stops SetUp too.
    ASSERT_NO_FATAL_FAILURE(start("parameter_driver"));
    // Room for six handles: the clients of the five services and the subscription to the events.
    ASSERT_EQ(NEX_RET_OK, nexa_executor_init(&executor_, &context_, 6u, &allocator_));
    ASSERT_NO_FATAL_FAILURE(client_.init(&node_, "/parameter_server"));
    ASSERT_EQ(NEX_RET_OK, client_.add_to(&executor_));
  }

  // The executor goes first because it refers to the client's handles, and the client goes before
  // stop because its fini still needs the node.
  void TearDown() override
  {
    EXPECT_EQ(NEX_RET_OK, nexa_executor_fini(&executor_));
    client_.fini(&node_);
    stop();
  }

  // Sends one parameter in one request and returns the server's verdict on it. The reference
  // points into the client's shared records, so it must be read before the next set call
  // overwrites it.
  const nex_interfaces__msg__SetParametersResult & set(
    const char * name, uint8_t type, double value)
  {
    nex_interfaces__msg__ParameterValue v{};
    // All three value fields are filled from the one number and the type says which of them
    // counts. With 42.0 and the integer type the server reads 42; with 0.0 and the bool type it
    // reads false.
    v.type = type;
    v.double_value = value;
    v.integer_value = static_cast<int64_t>(value);
    v.bool_value = value != 0.0;
    // EXPECT and not ASSERT, because an ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(client_.set_parameter(0u, name, v));
    EXPECT_TRUE(client_.call(zal_testing::ParameterClient::kSet, &executor_)) << name;
    return client_.records.set_response.results.data[0];
  }

  corva_allocator_t allocator_ = corva_get_default_allocator();
  // TearDown runs even when SetUp stopped early, so the executor needs a defined value from the
  // beginning.
  nexa_executor_t executor_ = nexa_executor_get_zero_initialized_executor();
  zal_testing::ParameterClient client_;
};

TEST_F(ParameterServerExampleTest, SecondNodeListsGetsSetsAndDescribesAndSeesEachChange)
{
  using zal_testing::ParameterClient;
  Program server(EXAMPLE_DIR "/parameter_server", {"-p", agent().port_text()});
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(server.wait_for_output("serving /parameter_server", kTimeoutMs)) << server.output();
  // This test has failed now and then on a loaded machine for a cause not
  // yet seen: what both sides went through is said with each failure.
  const auto what_happened = [this, &server] {
      // Streamed text is evaluated only when its check fails, so this describes the state at the
      // moment of the failure.
      std::string text = "events seen: " + std::to_string(client_.events_seen) + " (";
      // events_seen goes on counting when the array of announcements is full, so the loop stops at
      // whichever is smaller.
      for (long i = 0; i < client_.events_seen && i < ParameterClient::kAnnouncements; ++i) {
        text += std::string(i > 0 ? ", " : "") + client_.announced[i].kind + ":" +
          client_.announced[i].name;
      }
      // The return value is ignored since this only adds detail to a failure message; should the
      // call fail, the count stays as it was set here.
      uint32_t failed_takes = 0u;
      (void)nexa_executor_get_dropped_count(&executor_, &client_.events, &failed_takes);
      return text + "), failed takes of events: " + std::to_string(failed_takes) +
             "\nthe server said:\n" + server.output();
    };
  // Requests are filled in and responses read through this one set of records, so a later call of
  // the same service replaces the answer before it.
  nexa_parameter_server_t & r = client_.records;

  ASSERT_TRUE(client_.call(ParameterClient::kList, &executor_)) << what_happened();
  // The count is asserted first, because the lines below index three names.
  ASSERT_EQ(3u, r.list_response.result.names.size);
  EXPECT_STREQ("enabled", r.list_response.result.names.data[0].data);
  EXPECT_STREQ("count", r.list_response.result.names.data[1].data);
  EXPECT_STREQ("gain", r.list_response.result.names.data[2].data);

  // The values come back in the order of the names asked for, which is what ties each index below
  // to a parameter.
  ASSERT_TRUE(client_.names(r.get_request.names, {"enabled", "count", "gain"}));
  ASSERT_TRUE(client_.call(ParameterClient::kGet, &executor_)) << what_happened();
  ASSERT_EQ(3u, r.get_response.values.size);
  EXPECT_TRUE(r.get_response.values.data[0].bool_value);
  EXPECT_EQ(10, r.get_response.values.data[1].integer_value);
  // An exact comparison is right here because 1.5 has an exact binary form.
  EXPECT_EQ(1.5, r.get_response.values.data[2].double_value);

  // Asked for in another order than the list gave, so descriptor 0 must be gain: the answer
  // follows the request and not the server's own order.
  ASSERT_TRUE(client_.names(r.describe_request.names, {"gain", "enabled"}));
  ASSERT_TRUE(client_.call(ParameterClient::kDescribe, &executor_)) << what_happened();
  ASSERT_EQ(2u, r.describe_response.descriptors.size);
  const nex_interfaces__msg__ParameterDescriptor & gain = r.describe_response.descriptors.data[0];
  EXPECT_EQ(NEXA_PARAMETER_DOUBLE, gain.type);
  EXPECT_STREQ("output amplification", gain.description.data);
  ASSERT_EQ(1u, gain.floating_point_range.size);
  EXPECT_EQ(10.0, gain.floating_point_range.data[0].range_end);
  EXPECT_TRUE(r.describe_response.descriptors.data[1].read_only);

  // 3.0 could be turned into an integer without loss, yet it is refused: the server compares types
  // and does not convert.
  EXPECT_STREQ("Type mismatch", set("count", NEXA_PARAMETER_DOUBLE, 3.0).reason.data)
    << what_happened();
  EXPECT_STREQ("Read only parameter", set("enabled", NEXA_PARAMETER_BOOL, 0.0).reason.data)
    << what_happened();
  EXPECT_STREQ("Parameter not found", set("speed", NEXA_PARAMETER_DOUBLE, 1.0).reason.data)
    << what_happened();
  // These two accepted changes, gain and then count, are the ones the checks on announcements and
  // on the server's output look for, in that order.
  EXPECT_TRUE(set("gain", NEXA_PARAMETER_DOUBLE, 2.5).successful) << what_happened();
  EXPECT_TRUE(set("count", NEXA_PARAMETER_INT, 42.0).successful) << what_happened();

  // Each change is announced once, in order, after those of the server's
  // own declarations; the refused ones are not.
  ASSERT_TRUE(client_.spin_until(&executor_, [this] {
      // At least two events are required so that the index seen - 2 below cannot be negative. The
      // size is checked before the first element is read, and 42 tells the change of count from
      // its declaration with 10.
      return client_.events_seen >= 2 && client_.event.changed_parameters.size == 1u &&
             client_.event.changed_parameters.data[0].value.integer_value == 42;
    })) << what_happened();
  EXPECT_STREQ("parameter_server", client_.event.node.data);
  const long seen = client_.events_seen;
  // Announcements are kept only up to this number, so the last two can be indexed only while the
  // count stays within it.
  ASSERT_LE(seen, ParameterClient::kAnnouncements);
  // Counted back from the end, because the number of declarations that were announced first may
  // vary with when the subscription was matched.
  const ParameterClient::Announcement & gain_change = client_.announced[seen - 2];
  EXPECT_EQ('c', gain_change.kind) << what_happened();
  EXPECT_STREQ("gain", gain_change.name) << what_happened();
  EXPECT_EQ(2.5, gain_change.value.double_value);
  EXPECT_STREQ("count", client_.announced[seen - 1].name) << what_happened();
  // One more call runs the executor again and gives a surplus announcement the chance to arrive.
  // The count compared after it must not have moved.
  ASSERT_TRUE(client_.names(r.get_request.names, {"gain"}));
  ASSERT_TRUE(client_.call(ParameterClient::kGet, &executor_)) << what_happened();
  EXPECT_EQ(2.5, r.get_response.values.data[0].double_value) << what_happened();
  EXPECT_EQ(seen, client_.events_seen) << what_happened();

  ASSERT_TRUE(server.wait_for_output("Parameter count changed: 10 -> 42", kTimeoutMs))
    << what_happened();
  server.interrupt();
  EXPECT_EQ(0, server.finish()) << what_happened();
  const std::string & printed = server.output();
  const size_t gain_line = printed.find("Parameter gain changed: 1.5 -> 2.5\n");
  EXPECT_NE(std::string::npos, gain_line) << printed;
  // The server must print the changes in the order in which they were made.
  EXPECT_LT(gain_line, printed.find("Parameter count changed: 10 -> 42\n")) << printed;
  EXPECT_EQ(std::string::npos, printed.find("enabled changed")) << printed;
}

// The managed node driven from a node of this process, as any peer would.
class LifecycleExampleTest : public zal_testing::NexAgentTest
{
protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(start("lifecycle_driver")); }
  // The driver is stopped first, as it was started on the node that stop takes down.
  void TearDown() override
  {
    driver_.stop();
    stop();
  }

  zal_testing::LifecycleDriver driver_;
};

TEST_F(LifecycleExampleTest, PeerDrivesTheNodeThroughItsServicesAndSeesEveryTransition)
{
  using zal_testing::LifecycleState;
  Program example(EXAMPLE_DIR "/lifecycle_node", {"-p", agent().port_text()});
  ASSERT_TRUE(example.started());
  ASSERT_TRUE(example.wait_for_output("serving /lifecycle_talker/change_state", kTimeoutMs))
    << example.output();
  // The driver must be listening before the first transition, since the test expects the complete
  // list of events from the start.
  ASSERT_TRUE(driver_.start(&node_, &context_, "/lifecycle_talker"));

  // The four states a node rests in are numbered from 1, and those it passes through during a
  // transition from 10.
  const LifecycleState unconfigured{1u, "unconfigured"}, inactive{2u, "inactive"},
    active{3u, "active"}, finalized{4u, "finalized"}, configuring{10u, "configuring"},
    cleaningup{11u, "cleaningup"}, shuttingdown{12u, "shuttingdown"},
    activating{13u, "activating"}, deactivating{14u, "deactivating"};
  // An empty optional would mean that no answer came, so a missing reply is told apart from a
  // wrong state.
  EXPECT_EQ(std::optional<LifecycleState>(unconfigured), driver_.get_state());
  EXPECT_EQ(std::optional<std::vector<LifecycleState>>({{0u, "unknown"}, unconfigured, inactive,
    active, finalized, configuring, cleaningup, shuttingdown, activating, deactivating,
    {15u, "errorprocessing"}}), driver_.get_available_states());

  // The arguments are transition ids, not state ids: 1 configures, 3 activates, 4 deactivates, 2
  // cleans up, and 5 shuts down from unconfigured.
  EXPECT_EQ(std::optional<bool>(true), driver_.change_state(1u));
  EXPECT_EQ(std::optional<bool>(true), driver_.change_state(3u));
  EXPECT_EQ(std::optional<LifecycleState>(active), driver_.get_state());
  // The node stays active until it has published once; deactivated sooner, it might leave no
  // message for the order checks below.
  ASSERT_TRUE(example.wait_for_output("Publishing: 'Lifecycle Hello: 1'", kTimeoutMs))
    << example.output();
  EXPECT_EQ(std::optional<bool>(true), driver_.change_state(4u));
  EXPECT_EQ(std::optional<bool>(true), driver_.change_state(2u));
  EXPECT_EQ(std::optional<LifecycleState>(unconfigured), driver_.get_state());
  // The service answers and the answer is no, so the optional holds false instead of being empty.
  // The refusal adds no event to the list below.
  EXPECT_EQ(std::optional<bool>(false), driver_.change_state(3u)) << "not configured";
  // A shutdown ends the example, which finalises its node on the way out.
  EXPECT_EQ(std::optional<bool>(true), driver_.change_state(5u));
  EXPECT_EQ(0, example.finish()) << example.output();

  // Five accepted transitions give two events each, one into the passing state and one out of it,
  // which makes 10.
  ASSERT_TRUE(driver_.wait_for_events(10u)) << driver_.events().size() << " events";
  // Each event starts in the state where the one before ended, so a lost or swapped event breaks
  // the chain.
  EXPECT_EQ((std::vector<zal_testing::LifecycleEvent>{{unconfigured, configuring},
    {configuring, inactive}, {inactive, activating}, {activating, active},
    {active, deactivating}, {deactivating, inactive}, {inactive, cleaningup},
    {cleaningup, unconfigured}, {unconfigured, shuttingdown}, {shuttingdown, finalized}}),
    driver_.events());

  // The callbacks said what they did, and the publisher sent only while the
  // node was active.
  const std::string & output = example.output();
  const size_t configured = output.find("on_configure: made the publisher");
  const size_t activated = output.find("on_activate:");
  const size_t first = output.find("Publishing:");
  const size_t deactivated = output.find("on_deactivate:");
  const size_t cleaned = output.find("on_cleanup: removed the publisher");
  const size_t shut = output.find("on_shutdown:");
  // npos is the largest size_t, so once this last position is known to be real, the chain of
  // comparisons below also proves that every earlier text was found.
  ASSERT_NE(std::string::npos, shut) << output;
  EXPECT_LT(configured, activated) << output;
  EXPECT_LT(activated, first) << output;
  EXPECT_LT(first, deactivated) << output;
  EXPECT_LT(deactivated, cleaned) << output;
  EXPECT_LT(cleaned, shut) << output;
  // The search starts at the deactivation, so a message printed at any time after it would be
  // found.
  EXPECT_EQ(std::string::npos, output.find("Publishing:", deactivated)) << output;
  EXPECT_NE(std::string::npos, output.find("lifecycle_talker is finalized")) << output;
}

}  // namespace
