#ifndef NEX__TELA_IMPLEMENTATION_CHECK_H_
#define NEX__TELA_IMPLEMENTATION_CHECK_H_

/* The check that the linked middleware is the one the environment asks for.
 * The library runs it by itself before main() of every program that links it
 * and ends the process with the code as exit status when it is not 0. */

#include "nex/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Reads "TELA_IMPLEMENTATION" and "NEX_ASSERT_TELA_ID_MATCHES" (an empty value
 * counts as unset). 0 when neither is set or the one requested equals the
 * linked middleware's identifier; 102 when it differs; 1 when the two
 * variables differ from each other, cannot be read, or the middleware gives
 * no identifier; 10 when a copy of a value cannot be allocated. */
nex_ret_t nex_tela_implementation_identifier_check(void);

#ifdef __cplusplus
}
#endif

#endif /* NEX__TELA_IMPLEMENTATION_CHECK_H_ */
