// The time-out of a wait as the session takes it.
#ifndef TELA_DAXWIRE__SRC__WAIT_HPP_
#define TELA_DAXWIRE__SRC__WAIT_HPP_

#include <cstdint>

#include "tela/time.h"

namespace tela_daxwire_detail
{

// Null and the infinite duration wait without limit (-1); any other time-out
// becomes whole milliseconds, rounded down and capped at the int32 range.
int32_t wait_timeout_ms(const tela_time_t * wait_timeout);

}  // namespace tela_daxwire_detail

#endif  // TELA_DAXWIRE__SRC__WAIT_HPP_
