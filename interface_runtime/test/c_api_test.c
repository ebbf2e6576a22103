/* Compiled as C: proves that the runtime's public headers are valid C and
 * usable from a C application. */
#include <stdio.h>
#include <string.h>

#include "zalidl_runtime/primitives_sequence.h"
#include "zalidl_runtime/string.h"
#include "zalidl_runtime/u16string.h"

int main(void)
{
  zalidl_runtime_c__String s;
  if (!zalidl_runtime_c__String__init(&s) || !zalidl_runtime_c__String__assign(&s, "hello")) {
    fprintf(stderr, "string init or assign failed\n");
    return 1;
  }
  if (s.size != 5 || strcmp(s.data, "hello") != 0) {
    return 1;
  }
  zalidl_runtime_c__String__fini(&s);

  static const uint16_t units[] = {0x68, 0x69, 0};
  zalidl_runtime_c__U16String w;
  if (!zalidl_runtime_c__U16String__init(&w) || !zalidl_runtime_c__U16String__assign(&w, units) ||
      w.size != 2)
  {
    return 1;
  }
  zalidl_runtime_c__U16String__fini(&w);

  zalidl_runtime_c__String__Sequence * names = zalidl_runtime_c__String__Sequence__create(2);
  if (names == NULL || !zalidl_runtime_c__String__assign(&names->data[1], "b")) {
    return 1;
  }
  zalidl_runtime_c__String__Sequence__destroy(names);

  zalidl_runtime_c__bool__Sequence flags;
  zalidl_runtime_c__float__Sequence a;
  zalidl_runtime_c__float__Sequence b = {NULL, 0, 0};
  if (!zalidl_runtime_c__bool__Sequence__init(&flags, 2) ||
      !zalidl_runtime_c__float__Sequence__init(&a, 3))
  {
    return 1;
  }
  flags.data[0] = true;
  a.data[0] = 1.0f;
  a.data[1] = -0.0f;
  a.data[2] = 2.5f;
  if (!zalidl_runtime_c__float__Sequence__copy(&a, &b) ||
      !zalidl_runtime_c__float__Sequence__are_equal(&a, &b) || b.capacity != 3)
  {
    return 1;
  }
  zalidl_runtime_c__bool__Sequence__fini(&flags);
  zalidl_runtime_c__float__Sequence__fini(&a);
  zalidl_runtime_c__float__Sequence__fini(&b);
  return 0;
}
