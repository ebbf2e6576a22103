// The check that the linked middleware is the one the environment asks for,
// and the load-time initialiser that runs it before main().
//
// This file is built into its own small archive, nex_load_check, which every
// program that links nex takes in whole (the build wraps it in
// --whole-archive). A constructor in an ordinary archive member would be
// dropped by the linker whenever the program references nothing else in that
// member; taken whole, it is always there.

#include <cstdlib>
#include <cstring>

#include "corva/allocator.h"
#include "corva/error_handling.h"
#include "corva/strdup.h"
#include "environment.hpp"
#include "nex/tela_implementation_check.h"
#include "settings_names.hpp"
#include "tela/tela.h"

namespace
{

// A duplicate of an environment value, freed on every way out.
class ValueCopy
{
public:
  explicit ValueCopy(const corva_allocator_t & allocator) : allocator_(allocator) {}
  ~ValueCopy() { reset(); }
  ValueCopy(const ValueCopy &) = delete;
  ValueCopy & operator=(const ValueCopy &) = delete;

  // Reads `name`; an empty value counts as unset. NEX_RET_OK, or
  // NEX_RET_BAD_ALLOC when the copy fails (NEX_RET_ERROR for a read error).
  nex_ret_t read(const char * name)
  {
    const char * value = nullptr;
    if (!nex_detail::read_env(name, &value)) {
      return NEX_RET_ERROR;
    }
    if (value == nullptr || value[0] == '\0') {
      return NEX_RET_OK;
    }
    // The environment may move its texts when it is read again, so the value
    // is kept as a copy.
    text_ = corva_strdup(value, allocator_);
    return text_ == nullptr ? NEX_RET_BAD_ALLOC : NEX_RET_OK;
  }
  const char * get() const { return text_; }
  void reset()
  {
    if (text_ != nullptr) {
      allocator_.deallocate(text_, allocator_.state);
      text_ = nullptr;
    }
  }

private:
  corva_allocator_t allocator_;
  char * text_ = nullptr;
};

__attribute__((constructor)) void initialize()
{
  const nex_ret_t ret = nex_tela_implementation_identifier_check();
  if (ret != NEX_RET_OK) {
    // Ending here is the point: a program must not run over a middleware
    // other than the one its environment asked for.
    std::exit(static_cast<int>(ret));
  }
}

}  // namespace

extern "C" {

nex_ret_t nex_tela_implementation_identifier_check(void)
{
  const corva_allocator_t allocator = corva_get_default_allocator();
  ValueCopy implementation(allocator);
  nex_ret_t ret = implementation.read(nex_detail::kTelaImplementationEnvVar);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  ValueCopy asserted(allocator);
  ret = asserted.read(nex_detail::kAssertTelaIdMatchesEnvVar);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  if (implementation.get() == nullptr && asserted.get() == nullptr) {
    return NEX_RET_OK;
  }
  const char * requested = implementation.get();
  if (requested != nullptr && asserted.get() != nullptr) {
    if (std::strcmp(requested, asserted.get()) != 0) {
      return NEX_RET_ERROR;
    }
    asserted.reset();
  } else if (requested == nullptr) {
    requested = asserted.get();
  }
  const char * linked = tela_get_implementation_identifier();
  corva_reset_error();
  if (linked == nullptr) {
    return NEX_RET_ERROR;
  }
  return std::strcmp(linked, requested) == 0 ? NEX_RET_OK : NEX_RET_MISMATCHED_TELA_ID;
}

}  // extern "C"
