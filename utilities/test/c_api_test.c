/* Compiled as C: proves that corva's public headers are valid C and usable
 * from a C application. */
#include <stdio.h>
#include <stdlib.h>

#include "corva/allocator.h"
#include "corva/error_handling.h"
#include "corva/fault_injection.h"
#include "corva/types.h"

int main(void)
{
  corva_allocator_t allocator = corva_get_default_allocator();
  if (!corva_allocator_is_valid(&allocator)) {
    fprintf(stderr, "default allocator is not valid\n");
    return 1;
  }
  void * block = allocator.allocate(8, allocator.state);
  block = corva_reallocf(block, 32, &allocator);
  if (block == NULL) {
    return 1;
  }
  allocator.deallocate(block, allocator.state);

  corva_reset_error();
  if (corva_error_is_set() || corva_fault_injection_get_count() != -1) {
    return 1;
  }
  return CORVA_RET_OK;
}
