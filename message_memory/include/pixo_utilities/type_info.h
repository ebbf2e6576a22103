#ifndef PIXO_UTILITIES__TYPE_INFO_H_
#define PIXO_UTILITIES__TYPE_INFO_H_

/* A readable text of a message type's layout, from its introspection type
 * support, for an application's diagnostics: a header line with the type's
 * namespace, name, member count and record size, then one line per member
 * with its kind, nested types listed beneath their member one tab deeper.
 * Strings and unbounded sequences, whose memory an application must prepare
 * (see pixo_utilities/memory.h), end in " <- This should be inited". */

#include "zalidl_runtime/string.h"
#include "zalidl_runtime/type_support.h"
#include "zalidl_typesupport_introspection_c/message_introspection.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The whole text in a new string; the caller frees it with
 * pixo_string_utilities_destroy. An empty text when the type support is NULL
 * or has no introspection form. A member whose type id is unknown, or whose
 * nested type has no introspection form, gets no line. Lines are cut to 499
 * characters; a failed allocation leaves lines out. */
zalidl_runtime_c__String pixo_utilities_type_info(const zalidl_message_type_support_t * type_support);

/* Appends the lines of one record and of its nested records to *output:
 * depth 0 for the top record (which alone gets the header line).
 * *indentation holds the tabs of the enclosing level (empty at depth 0); it
 * gets one more tab while this level is listed and is as it was afterwards.
 * Nothing for a NULL argument. */
void print_type_info(
  const zalidl_typesupport_introspection_c__MessageMembers * members,
  zalidl_runtime_c__String * output, unsigned depth, zalidl_runtime_c__String * indentation);

#ifdef __cplusplus
}
#endif

#endif /* PIXO_UTILITIES__TYPE_INFO_H_ */
