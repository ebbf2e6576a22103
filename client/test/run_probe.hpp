#ifndef NEX__TEST__RUN_PROBE_HPP_
#define NEX__TEST__RUN_PROBE_HPP_

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char ** environ;

namespace nex_test
{

// What a probe program exits with when it reached main().
constexpr int kReachedMain = 42;

// Runs a probe program that links nex with `variables` added to this
// process's environment (minus the check's own variables) and returns its
// exit status, or -1 when it did not exit normally.
inline int run_probe(const char * program, const std::vector<std::string> & variables)
{
  std::vector<std::string> texts;
  for (char ** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    if (entry.rfind("TELA_IMPLEMENTATION=", 0) != 0 &&
        entry.rfind("NEX_ASSERT_TELA_ID_MATCHES=", 0) != 0)
    {
      texts.push_back(entry);
    }
  }
  texts.insert(texts.end(), variables.begin(), variables.end());
  std::vector<char *> envp;
  for (std::string & t : texts) {
    envp.push_back(&t[0]);
  }
  envp.push_back(nullptr);
  char * argv[] = {const_cast<char *>(program), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program, nullptr, nullptr, argv, envp.data()) != 0) {
    return -2;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}

}  // namespace nex_test

#endif  // NEX__TEST__RUN_PROBE_HPP_
