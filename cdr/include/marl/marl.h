#ifndef MARL__MARL_H_
#define MARL__MARL_H_

/* Everything of the CDR library: the buffer, single values, arrays,
 * sequences and strings, and the cursor (the inline fitting case of values and arrays). */

#include "marl/array.h"
#include "marl/basic_types.h"
#include "marl/buffer.h"
#include "marl/cursor.h"
#include "marl/sequence.h"

#endif /* MARL__MARL_H_ */
