#include "nex/types.h"

#include <type_traits>

static_assert(std::is_same<nex_ret_t, int32_t>::value, "nex_ret_t is a signed 32-bit integer");

extern "C" {

nex_ret_t nex_convert_tela_ret_to_nex_ret(tela_ret_t tela_ret)
{
  switch (tela_ret) {
    // Codes with the same meaning on both sides keep their value.
    case TELA_RET_OK:
      return NEX_RET_OK;
    case TELA_RET_UNSUPPORTED:
      return NEX_RET_UNSUPPORTED;
    case TELA_RET_BAD_ALLOC:
      return NEX_RET_BAD_ALLOC;
    case TELA_RET_INVALID_ARGUMENT:
      return NEX_RET_INVALID_ARGUMENT;
    case TELA_RET_NODE_NAME_NON_EXISTENT:
      return NEX_RET_NODE_NAME_NON_EXISTENT;
    default:
      // A middleware time-out is not a wait time-out of the client library.
      return NEX_RET_ERROR;
  }
}

}  // extern "C"
