#ifndef TELA__SANITY_CHECKS_H_
#define TELA__SANITY_CHECKS_H_

#include "corva/string_array.h"
#include "tela/ret_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* TELA_RET_OK for a zero string array; TELA_RET_ERROR when the array is null
 * or its size or data is set. */
tela_ret_t tela_check_zero_tela_string_array(corva_string_array_t * array);

#ifdef __cplusplus
}
#endif

#endif /* TELA__SANITY_CHECKS_H_ */
