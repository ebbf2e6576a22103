#ifndef CORVA__FAULT_INJECTION_H_
#define CORVA__FAULT_INJECTION_H_

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A process-wide countdown for tests that inject failures. A negative count
 * (the initial -1) injects nothing. The clock reads of corva/time.h consult
 * it: with the count at n, the read after n others fails. */
void corva_fault_injection_set_count(int_least64_t count);
int_least64_t corva_fault_injection_get_count(void);

/* Always true in this configuration. */
bool corva_fault_injection_is_test_complete(void);

/* Decrements a non-negative counter and returns the value before the
 * decrement (or the negative value found). A caller fails when it gets 0. */
int_least64_t _corva_fault_injection_maybe_fail(void);

#ifdef __cplusplus
}
#endif

#endif /* CORVA__FAULT_INJECTION_H_ */
