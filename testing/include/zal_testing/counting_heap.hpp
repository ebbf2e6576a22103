#ifndef ZAL_TESTING__COUNTING_HEAP_HPP_
#define ZAL_TESTING__COUNTING_HEAP_HPP_

// Counts the calls of the C heap functions (every C++ allocation also ends
// in them) that the calling thread makes while it runs a piece of code, for
// the proofs that a path never touches the heap. A program that uses it
// links zal_testing_counting_heap, which replaces malloc, calloc, realloc,
// free and the aligned allocators; a sanitizer's own replacements exclude it,
// so such programs are built only without sanitizers. Other threads (an
// in-process agent, say) allocate as they like and are not counted.

namespace zal_testing
{

void start_counting_heap_calls();
// The calls counted on this thread since the start.
long stop_counting_heap_calls();

template<typename Run>
long heap_calls_during(const Run & run)
{
  start_counting_heap_calls();
  run();
  return stop_counting_heap_calls();
}

}  // namespace zal_testing

#endif  // ZAL_TESTING__COUNTING_HEAP_HPP_
