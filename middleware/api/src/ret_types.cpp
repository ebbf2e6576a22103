/*
 * Maps corva return codes to tela ones; a code without its own case becomes TELA_RET_ERROR.
 */
#include "tela/ret_types.h"

extern "C" tela_ret_t tela_convert_corva_ret_to_tela_ret(corva_ret_t corva_ret)
{
  switch (corva_ret) {
    case CORVA_RET_OK:
      return TELA_RET_OK;
    case CORVA_RET_BAD_ALLOC:
      return TELA_RET_BAD_ALLOC;
    case CORVA_RET_INVALID_ARGUMENT:
      return TELA_RET_INVALID_ARGUMENT;
    default:
      return TELA_RET_ERROR;
  }
}
