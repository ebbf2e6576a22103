// The C heap functions, each counted on the calling thread and handed on to
// the C library's own.

#include "zal_testing/counting_heap.hpp"

#include <cstddef>

extern "C" {
void * __libc_malloc(size_t size);
void * __libc_calloc(size_t count, size_t size);
void * __libc_realloc(void * pointer, size_t size);
void * __libc_memalign(size_t alignment, size_t size);
void __libc_free(void * pointer);
}

namespace
{

// Both are per thread, so a test's count leaves out what other threads allocate or free in the
// meantime.
thread_local bool t_counting = false;
thread_local long t_heap_calls = 0;

void count()
{
  if (t_counting) {
    ++t_heap_calls;
  }
}

}  // namespace

namespace zal_testing
{

// Zeroes the count before switching it on; a second start without a stop discards what was counted
// so far.
void start_counting_heap_calls()
{
  t_heap_calls = 0;
  t_counting = true;
}

long stop_counting_heap_calls()
{
  t_counting = false;
  return t_heap_calls;
}

}  // namespace zal_testing

extern "C" {

void * malloc(size_t size)
{
  count();
  return __libc_malloc(size);
}

void * calloc(size_t count_, size_t size)
{
  count();
  return __libc_calloc(count_, size);
}

void * realloc(void * pointer, size_t size)
{
  count();
  return __libc_realloc(pointer, size);
}

void free(void * pointer)
{
  // free(nullptr) releases nothing and stays out of the count: a malloc, a free of its block and a
  // free(nullptr) count as 2.
  if (pointer != nullptr) {
    count();
  }
  __libc_free(pointer);
}

void * aligned_alloc(size_t alignment, size_t size)
{
  count();
  return __libc_memalign(alignment, size);
}

void * memalign(size_t alignment, size_t size)
{
  count();
  return __libc_memalign(alignment, size);
}

int posix_memalign(void ** pointer, size_t alignment, size_t size)
{
  count();
  *pointer = __libc_memalign(alignment, size);
  // Success and failure are told by the return value, 0 or non-zero, unlike the other allocators
  // here, whose callers look for null.
  return *pointer != nullptr ? 0 : 12;
}

}  // extern "C"
