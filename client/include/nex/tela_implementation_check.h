#ifndef NEX__TELA_IMPLEMENTATION_CHECK_H_
#define NEX__TELA_IMPLEMENTATION_CHECK_H_

/* The check that the linked middleware is the one the environment asks for.
 * The library runs it by itself before main() of every program that links it
 * and ends the process with the code as exit status when it is not
 * NEX_RET_OK. */

#include "nex/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Reads "TELA_IMPLEMENTATION" and "NEX_ASSERT_TELA_ID_MATCHES" (an empty value
 * counts as unset). NEX_RET_OK when neither is set or the one requested
 * equals the linked middleware's identifier; NEX_RET_MISMATCHED_TELA_ID when
 * it differs; NEX_RET_ERROR when the two variables differ from each other or
 * the middleware gives no identifier; NEX_RET_BAD_ALLOC when a copy of a
 * value cannot be allocated. */
nex_ret_t nex_tela_implementation_identifier_check(void);

#ifdef __cplusplus
}
#endif

#endif /* NEX__TELA_IMPLEMENTATION_CHECK_H_ */
