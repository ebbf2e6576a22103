// The reply texts of the set service. Low-memory mode sizes its one reason
// buffer for the longest of them, so they are kept where both can see them.

#ifndef NEXA_PARAMETER__SET_REPLIES_HPP_
#define NEXA_PARAMETER__SET_REPLIES_HPP_

#include <stddef.h>

#include <algorithm>

namespace nexa_parameter_detail
{

constexpr char kReadOnly[] = "Read only parameter";
constexpr char kTypeMismatch[] = "Type mismatch";
constexpr char kRejected[] = "Rejected by server";
constexpr char kTypeNotSupported[] = "Type not supported";
constexpr char kSetError[] = "Set parameter error";
constexpr char kNotFound[] = "Parameter not found";
constexpr char kServerFull[] = "Parameter server is full";
constexpr char kNewRejected[] = "New parameter rejected";
constexpr char kNewAdded[] = "New parameter added";
constexpr char kAddFailed[] = "Add parameter failed";

// Bytes of the longest reply text with its NUL.
constexpr size_t kLongestReplySize = std::max({sizeof(kReadOnly), sizeof(kTypeMismatch),
    sizeof(kRejected), sizeof(kTypeNotSupported), sizeof(kSetError), sizeof(kNotFound),
    sizeof(kServerFull), sizeof(kNewRejected), sizeof(kNewAdded), sizeof(kAddFailed)});

}  // namespace nexa_parameter_detail

#endif  // NEXA_PARAMETER__SET_REPLIES_HPP_
