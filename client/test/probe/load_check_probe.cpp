// A program that links nex and uses none of it. When it reaches main() it
// ends with kReachedMain, so a test that runs it learns whether the load-time
// check let it start (and, when not, which status the check chose).
//
// Over the stand-in middleware, a constructor that runs before the check's
// can make the middleware give no identifier ("NEX_PROBE_NO_IDENTIFIER") or
// make every allocation fail ("NEX_PROBE_FAIL_ALLOCATION").

#include <cstdlib>

#ifdef NEX_PROBE_OVER_FAKE
#include "corva/allocator.h"
#include "fake_tela.hpp"

namespace
{

void * fail_allocate(size_t, void *) { return nullptr; }
void fail_deallocate(void *, void *) {}
void * fail_reallocate(void *, size_t, void *) { return nullptr; }
void * fail_zero_allocate(size_t, size_t, void *) { return nullptr; }

// Priority 101 runs before the library's initialiser, which has the default
// priority.
__attribute__((constructor(101))) void prepare()
{
  if (std::getenv("NEX_PROBE_NO_IDENTIFIER") != nullptr) {
    fake_tela::control().identifier = nullptr;
  }
  if (std::getenv("NEX_PROBE_FAIL_ALLOCATION") != nullptr) {
    corva_allocator_t failing;
    failing.allocate = fail_allocate;
    failing.deallocate = fail_deallocate;
    failing.reallocate = fail_reallocate;
    failing.zero_allocate = fail_zero_allocate;
    failing.state = nullptr;
    (void)corva_set_default_allocator(&failing);
  }
}

}  // namespace
#endif

namespace
{

constexpr int kReachedMain = 42;

}  // namespace

int main()
{
  return kReachedMain;
}
