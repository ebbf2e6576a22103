#ifndef CORVA__SPLIT_H_
#define CORVA__SPLIT_H_

#include "corva/allocator.h"
#include "corva/string_array.h"
#include "corva/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Cuts the text at every delimiter; empty pieces are dropped, so leading,
 * trailing and doubled delimiters give nothing. A null or empty text gives the
 * zero array. CORVA_RET_INVALID_ARGUMENT for a null output, or an invalid
 * allocator with a non-empty text; CORVA_RET_ERROR when memory runs out (the
 * output is then finalised). */
corva_ret_t corva_split(
  const char * str, char delimiter, corva_allocator_t allocator,
  corva_string_array_t * string_array);

/* Cuts the text in two at its last delimiter, ignoring one delimiter at the
 * very start and one at the very end. Without such a delimiter the result is
 * one text: everything after an ignored leading delimiter. A null or empty
 * text gives the zero array. CORVA_RET_INVALID_ARGUMENT for a null output, or
 * an invalid allocator with a non-empty text; CORVA_RET_BAD_ALLOC when memory
 * runs out (the output is then finalised). */
corva_ret_t corva_split_last(
  const char * str, char delimiter, corva_allocator_t allocator,
  corva_string_array_t * string_array);

#ifdef __cplusplus
}
#endif

#endif /* CORVA__SPLIT_H_ */
