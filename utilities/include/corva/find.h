#ifndef CORVA__FIND_H_
#define CORVA__FIND_H_

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Returned by the find functions when the character does not occur. */
#define CORVA_FIND_NOT_FOUND SIZE_MAX

/* Index of the first occurrence in the text; not found for a null text. */
size_t corva_find(const char * str, char delimiter);

/* Index of the first occurrence among the first n bytes (NULs included). */
size_t corva_findn(const char * str, char delimiter, size_t n);

/* Index of the last occurrence in the text. */
size_t corva_find_last(const char * str, char delimiter);

/* Index of the last occurrence among the first n characters; never looks past
 * the text's terminator. Not found for a null text or n = 0. */
size_t corva_find_lastn(const char * str, char delimiter, size_t n);

#ifdef __cplusplus
}
#endif

#endif /* CORVA__FIND_H_ */
