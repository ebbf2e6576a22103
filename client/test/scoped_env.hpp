#ifndef NEX__TEST__SCOPED_ENV_HPP_
#define NEX__TEST__SCOPED_ENV_HPP_

// Sets or removes environment variables for one scope and restores them.

#include <string>
#include <utility>
#include <vector>

#include "corva/env.h"

namespace nex_test
{

class ScopedEnv
{
public:
  ScopedEnv() = default;
  ~ScopedEnv()
  {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      corva_set_env(it->first.c_str(), it->second.first ? it->second.second.c_str() : nullptr);
    }
  }
  ScopedEnv(const ScopedEnv &) = delete;
  ScopedEnv & operator=(const ScopedEnv &) = delete;

  // A null value removes the variable.
  void set(const char * name, const char * value)
  {
    const char * old = nullptr;
    corva_get_env(name, &old);
    // corva_get_env cannot tell unset from empty; an empty old value is
    // restored as unset, which every reader here treats alike.
    const bool had = old != nullptr && old[0] != '\0';
    saved_.emplace_back(name, std::make_pair(had, std::string(had ? old : "")));
    corva_set_env(name, value);
  }

private:
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;
};

}  // namespace nex_test

#endif  // NEX__TEST__SCOPED_ENV_HPP_
