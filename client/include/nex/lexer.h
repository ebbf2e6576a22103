#ifndef NEX__LEXER_H_
#define NEX__LEXER_H_

/* The lexer of the remapping rule syntax in command-line arguments. */

#include <stddef.h>
#include <stdint.h>

#include "nex/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t nex_lexeme_t;
enum
{
  /* No lexeme recognised. */
  NEX_LEXEME_NONE = 0,
  /* End of the text. */
  NEX_LEXEME_EOF = 1,
  /* "~/" */
  NEX_LEXEME_TILDE_SLASH = 2,
  /* "zalservice://" */
  NEX_LEXEME_URL_SERVICE = 3,
  /* "zaltopic://" */
  NEX_LEXEME_URL_TOPIC = 4,
  /* ":" */
  NEX_LEXEME_COLON = 5,
  /* "__node" or "__name" */
  NEX_LEXEME_NODE = 6,
  /* "__ns" */
  NEX_LEXEME_NS = 7,
  /* ":=" */
  NEX_LEXEME_SEPARATOR = 8,
  /* A backslash followed by the digit 1 to 9. */
  NEX_LEXEME_BACKREF_1 = 9,
  NEX_LEXEME_BACKREF_2 = 10,
  NEX_LEXEME_BACKREF_3 = 11,
  NEX_LEXEME_BACKREF_4 = 12,
  NEX_LEXEME_BACKREF_5 = 13,
  NEX_LEXEME_BACKREF_6 = 14,
  NEX_LEXEME_BACKREF_7 = 15,
  NEX_LEXEME_BACKREF_8 = 16,
  NEX_LEXEME_BACKREF_9 = 17,
  /* A name token of letters, digits and underscores. */
  NEX_LEXEME_TOKEN = 18,
  /* "/" */
  NEX_LEXEME_SLASH = 19,
  /* "*" */
  NEX_LEXEME_WILDCARD_ONE = 20,
  /* "**" */
  NEX_LEXEME_WILDCARD_MULTI = 21,
  /* "." */
  NEX_LEXEME_DOT = 22
};

/* The first lexeme of the zero-terminated text and the number of characters
 * it covers (0 for NEX_LEXEME_EOF at the end of the text). Nothing past the
 * text's terminator is read. Returns NEX_RET_INVALID_ARGUMENT for a null
 * argument, NEX_RET_ERROR when the state machine fails (it cannot with its
 * built-in tables). */
nex_ret_t nex_lexer_analyze(const char * text, nex_lexeme_t * lexeme, size_t * length);

#ifdef __cplusplus
}
#endif

#endif /* NEX__LEXER_H_ */
