/* Compiled as C: proves that the public headers of pixo_utilities are valid C
 * and usable from a C application. */
#include <stdalign.h>
#include <stdio.h>
#include <string.h>

#include "pixo_utilities/memory.h"
#include "pixo_utilities/string_utilities.h"
#include "pixo_utilities/type_info.h"
#include "zalidl_test_interfaces/msg/leaf.h"
#include "zalidl_test_interfaces/msg/leaf__type_support_introspection.h"

/* Runs the checks in sequence and returns 1 at the first mismatch. The order matters: the
   configuration gains its rule halfway, and a later check relies on the static buffer having been
   used up. */
int main(void)
{
  const zalidl_message_type_support_t * leaf_type =
    zalidl_typesupport_introspection_c__get_message_type_support_handle__zalidl_test_interfaces__msg__Leaf();
  pixo_utilities_memory_rule_t rule = {"name", 8};
  pixo_utilities_memory_conf_t conf;
  memset(&conf, 0, sizeof(conf));

  /* Zero fields in conf select the defaults. Only the string member needs extra memory, so both
     sizes equal the default string capacity of 20. */
  if (pixo_utilities_get_dynamic_size(leaf_type, conf) != 20 ||
      pixo_utilities_get_static_size(leaf_type, conf) != 20)
  {
    fprintf(stderr, "unexpected sizes\n");
    return 1;
  }

  zalidl_test_interfaces__msg__Leaf leaf;
  if (!pixo_utilities_create_message_memory(leaf_type, &leaf, conf) || leaf.name.capacity != 20) {
    fprintf(stderr, "heap create failed\n");
    return 1;
  }
  /* The null pointer shows that destroying also resets the string, and leaf is used again below. */
  if (!pixo_utilities_destroy_message_memory(leaf_type, &leaf, conf) || leaf.name.data != NULL) {
    fprintf(stderr, "destroy failed\n");
    return 1;
  }

  /* From here on the rule replaces the default capacity of 20 for "name" with 8, which exactly
     fills the buffer below. */
  conf.rules = &rule;
  conf.n_rules = 1;
  alignas(16) uint8_t buffer[8];
  if (!pixo_utilities_create_static_message_memory(leaf_type, &leaf, buffer, sizeof(buffer), conf) ||
      leaf.name.data != (char *)buffer || leaf.name.capacity != 8)
  {
    fprintf(stderr, "static create failed\n");
    return 1;
  }

  /* The walk functions under the operations, called directly. */
  const zalidl_typesupport_introspection_c__MessageMembers * members =
    zalidl_typesupport_introspection_c__message_members_of(leaf_type);
  /* The path holds each name followed by a dot, so "name." gives 5. */
  if (get_longest_member_name(members) != 5) {
    return 1;
  }
  /* The walk never reallocates the path buffer, so it must be large enough beforehand: this call
     reserves 5 characters plus the terminator. */
  zalidl_runtime_c__String path = pixo_string_utilities_init_with_size(5);
  /* Measuring works without a message, hence the NULL; the 8 comes from the rule still set in
     conf. */
  if (handle_message_memory(members, NULL, PIXO_UTILITIES_OPERATION_DYNAMIC_SIZE, conf, path) != 8) {
    fprintf(stderr, "walk gave an unexpected size\n");
    return 1;
  }
  pixo_string_utilities_destroy(&path);
  zalidl_runtime_c__String empty_path = {NULL, 0, 0};
  pixo_utilities_memory_conf_t no_rules;
  memset(&no_rules, 0, sizeof(no_rules));
  /* Three strings of bound 4, each with its terminator. */
  if (handle_string_sequence_memory(NULL, 3, PIXO_UTILITIES_OPERATION_DYNAMIC_SIZE, 4, no_rules,
        empty_path) != 15)
  {
    return 1;
  }
  /* The buffer above is used up: nothing more can be carved from it. */
  if (get_static_memory(4) != NULL) {
    return 1;
  }

  zalidl_runtime_c__String listing = pixo_string_utilities_init("");
  zalidl_runtime_c__String indentation = pixo_string_utilities_init("");
  /* Starting at depth 1 leaves out the heading, yet the lines still get one tab because the
     indentation starts empty. */
  print_type_info(members, &listing, 1, &indentation);
  if (strcmp(listing.data, "\t - name [string] <- This should be inited\n\t - tag [uint8]\n") != 0) {
    fprintf(stderr, "unexpected listing: %s\n", listing.data);
    return 1;
  }
  pixo_string_utilities_destroy(&listing);
  pixo_string_utilities_destroy(&indentation);

  zalidl_runtime_c__String text = pixo_utilities_type_info(leaf_type);
  /* Only part of the heading is compared, since it also carries the type's size in bytes, which
     depends on the platform. */
  if (strstr(pixo_string_utilities_get_c_str(text), "Introspection for zalidl_test_interfaces__msg/Leaf") == NULL) {
    fprintf(stderr, "unexpected type text: %s\n", text.data);
    return 1;
  }
  pixo_string_utilities_destroy(&text);

  zalidl_runtime_c__String s = pixo_string_utilities_init("ab");
  s = pixo_string_utilities_append(s, "cd");
  s = pixo_string_utilities_remove_tail_chars(s, 1);
  /* The text goes from "ab" to "abcd" to "abc" and is then set from its own buffer, which must
     leave it unchanged. Length 3 fits the capacity of 5, so nothing is reallocated here. */
  s = pixo_string_utilities_set(s, pixo_string_utilities_get_c_str(s));
  if (strcmp(s.data, "abc") != 0) {
    return 1;
  }
  pixo_string_utilities_destroy(&s);
  return 0;
}
