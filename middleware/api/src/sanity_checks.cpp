/*
 * Checks that a string array is empty; null also gives TELA_RET_ERROR.
 */
#include "tela/sanity_checks.h"

extern "C" tela_ret_t tela_check_zero_tela_string_array(corva_string_array_t * array)
{
  if (array == nullptr || array->size != 0 || array->data != nullptr) {
    return TELA_RET_ERROR;
  }
  return TELA_RET_OK;
}
