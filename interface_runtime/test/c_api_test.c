/* Compiled as C: proves that the runtime's public headers are valid C and
 * usable from a C application. */
#include <stdio.h>
#include <string.h>

#include "zalidl_runtime/primitives_sequence.h"
#include "zalidl_runtime/string.h"
#include "zalidl_runtime/type_support.h"
#include "zalidl_runtime/u16string.h"

/* Answers only for its own identifier, through the single-implementation function, and needs no
   data for that. */
static const zalidl_message_type_support_t g_daxwire_handle = {
  "zalidl_typesupport_daxwire_c", NULL, get_message_typesupport_handle_function};

static const zalidl_message_type_support_t * get_daxwire_handle(void)
{
  return &g_daxwire_handle;
}

int main(void)
{
  zalidl_runtime_c__String s;
  /* Init comes first because s starts with indeterminate fields. Assign then grows the 1-byte
     block to 6: five characters and the terminator. */
  if (!zalidl_runtime_c__String__init(&s) || !zalidl_runtime_c__String__assign(&s, "hello")) {
    fprintf(stderr, "string init or assign failed\n");
    return 1;
  }
  if (s.size != 5 || strcmp(s.data, "hello") != 0) {
    return 1;
  }
  zalidl_runtime_c__String__fini(&s);

  /* The closing 0 is what ends the text for assign, so the size is 2, not 3. */
  static const uint16_t units[] = {0x68, 0x69, 0};
  zalidl_runtime_c__U16String w;
  if (!zalidl_runtime_c__U16String__init(&w) || !zalidl_runtime_c__U16String__assign(&w, units) ||
      w.size != 2)
  {
    return 1;
  }
  zalidl_runtime_c__U16String__fini(&w);

  zalidl_runtime_c__String__Sequence * names = zalidl_runtime_c__String__Sequence__create(2);
  /* Create has already initialised both strings, so element 1 can be assigned directly; element 0
     stays empty. */
  if (names == NULL || !zalidl_runtime_c__String__assign(&names->data[1], "b")) {
    return 1;
  }
  zalidl_runtime_c__String__Sequence__destroy(names);

  zalidl_runtime_c__bool__Sequence flags;
  zalidl_runtime_c__float__Sequence a;
  /* The target of a copy must start as a valid record, since copy looks at its capacity; here it
     grows from 0 to 3. */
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

  /* A dispatching handle as generated C code builds it. */
  static const char * const ids[] = {"zalidl_typesupport_daxwire_c"};
  /* Dispatch does not read the symbol names; it matches ids and calls the getter at the same
     index. */
  static const char * const symbols[] = {"get_daxwire_handle"};
  static const zalidl_type_support_map_getter_t getters[] = {
    (zalidl_type_support_map_getter_t)get_daxwire_handle};
  static const zalidl_type_support_map_t map = {1, "c_api", ids, symbols, getters};
  /* The identifier is filled in afterwards because C does not accept a variable's value as a
     constant in a static initialiser, and dispatch needs that exact pointer. */
  zalidl_message_type_support_t dispatching = {
    NULL, &map, zalidl_typesupport_c__get_message_typesupport_handle_function};
  dispatching.typesupport_identifier = zalidl_typesupport_c__typesupport_identifier;
  /* The first request matches entry 0 and returns the handle from its getter. The second names an
     identifier absent from the map and gets NULL. */
  if (get_message_typesupport_handle(&dispatching, "zalidl_typesupport_daxwire_c") !=
        &g_daxwire_handle ||
      get_message_typesupport_handle(&dispatching, zalidl_typesupport_introspection_c__identifier) !=
        NULL)
  {
    fprintf(stderr, "dispatch failed\n");
    return 1;
  }
  return 0;
}
