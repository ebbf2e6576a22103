#ifndef ZALIDL_RUNTIME__SRC__FATAL_HPP_
#define ZALIDL_RUNTIME__SRC__FATAL_HPP_

namespace zalidl_runtime_detail
{

// Texts written when fini is handed a string record that breaks its invariants.
// Such a record cannot be released safely (freeing it could free foreign memory
// or leak), so the process ends instead of carrying on with corrupt state.
inline constexpr const char kCapacityZeroForData[] =
  "Unexpected condition: string capacity was zero for allocated data! Exiting.\n";
inline constexpr const char kSizeNonZeroWithoutData[] =
  "Unexpected condition: string size was non-zero for deallocated data! Exiting.\n";
inline constexpr const char kCapacityNonZeroWithoutData[] =
  "Unexpected behavior: string capacity was non-zero for deallocated data! Exiting.\n";

// Writes the text to standard error and ends the process with status -1.
[[noreturn]] void fatal_string_condition(const char * text);

}  // namespace zalidl_runtime_detail

#endif  // ZALIDL_RUNTIME__SRC__FATAL_HPP_
