#ifndef MARL__MARL_H_
#define MARL__MARL_H_

/* Everything of the CDR library: the buffer, single values, arrays,
 * sequences and strings. */

#include "marl/array.h"
#include "marl/basic_types.h"
#include "marl/buffer.h"
#include "marl/sequence.h"

#endif /* MARL__MARL_H_ */
