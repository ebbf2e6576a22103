#ifndef ZAL_TESTING__PROGRAM_HPP_
#define ZAL_TESTING__PROGRAM_HPP_

// A program of the build run as a child process, as a user runs it, with its
// standard output and error in one pipe that the test reads.
//
//   zal_testing::Program talker(EXAMPLE_DIR "/talker", {"-n", "2"}, {"ZAL_AGENT_PORT=1234"});
//   ASSERT_TRUE(talker.wait_for_output("Publishing", 20000)) << talker.output();
//   talker.interrupt();
//   EXPECT_EQ(0, talker.finish()) << talker.output();
//
// A program still running when its record goes is killed.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char ** environ;

namespace zal_testing
{

class Program
{
public:
  // Starts `path` with `args` and the test's environment, to which
  // `extra_environment` ("NAME=value" each) is added in front.
  Program(const std::string & path, const std::vector<std::string> & args,
    const std::vector<std::string> & extra_environment = {})
  {
    int out[2];
    if (pipe(out) != 0) {
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> texts{path};
    texts.insert(texts.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string & text : texts) {
      argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> environment = extra_environment;
    for (char ** e = environ; *e != nullptr; ++e) {
      environment.emplace_back(*e);
    }
    std::vector<char *> envp;
    for (std::string & entry : environment) {
      envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
      pid_ = 0;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    output_fd_ = out[0];
  }

  ~Program()
  {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      (void)finish();
    }
    if (output_fd_ >= 0) {
      close(output_fd_);
    }
  }

  Program(const Program &) = delete;
  Program & operator=(const Program &) = delete;

  bool started() const { return pid_ > 0; }

  // Reads output until `text` appeared at or after offset `from` or
  // `timeout_ms` passed.
  bool wait_for_output(const std::string & text, int timeout_ms, size_t from = 0u)
  {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      read_available();
      if (output_.find(text, from) != std::string::npos) {
        return true;
      }
      if (std::chrono::steady_clock::now() >= end) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // Waits for the exit and returns the exit status (-1 when killed by a
  // signal). The output is read to its end first: a child that writes more
  // than the pipe holds would otherwise never end.
  int finish()
  {
    if (pid_ <= 0) {
      return -1;
    }
    read_all();
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) {
      return -1;
    }
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void interrupt() const
  {
    if (pid_ > 0) {
      kill(pid_, SIGINT);
    }
  }

  const std::string & output()
  {
    read_available();
    return output_;
  }

private:
  void read_available()
  {
    char chunk[512];
    pollfd fd{output_fd_, POLLIN, 0};
    while (output_fd_ >= 0 && poll(&fd, 1, 0) == 1) {
      const ssize_t n = read(output_fd_, chunk, sizeof(chunk));
      if (n <= 0) {
        break;
      }
      output_.append(chunk, static_cast<size_t>(n));
    }
  }

  // Everything up to the end of the pipe, which comes when the child ends.
  void read_all()
  {
    char chunk[512];
    ssize_t n = 0;
    while (output_fd_ >= 0 && (n = read(output_fd_, chunk, sizeof(chunk))) > 0) {
      output_.append(chunk, static_cast<size_t>(n));
    }
  }

  pid_t pid_ = 0;
  int output_fd_ = -1;
  std::string output_;
};

}  // namespace zal_testing

#endif  // ZAL_TESTING__PROGRAM_HPP_
