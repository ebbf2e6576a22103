#ifndef NEX__LEXER_LOOKAHEAD_H_
#define NEX__LEXER_LOOKAHEAD_H_

/* A lexer over one text with a lookahead of two lexemes, for reading the
 * remapping rule syntax. */

#include <stddef.h>

#include "corva/allocator.h"
#include "nex/lexer.h"
#include "nex/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct nex_lexer_lookahead2_impl_s nex_lexer_lookahead2_impl_t;

/* Owned by the caller; zero value: impl null. */
typedef struct nex_lexer_lookahead2_s
{
  nex_lexer_lookahead2_impl_t * impl;
} nex_lexer_lookahead2_t;

nex_lexer_lookahead2_t nex_get_zero_initialized_lexer_lookahead2(void);

/* Starts reading `text`, which must outlive the buffer (it is not copied).
 * NEX_RET_INVALID_ARGUMENT for a null buffer or text, an invalid allocator or
 * a buffer that already has an implementation; NEX_RET_BAD_ALLOC when the
 * record cannot be allocated. */
nex_ret_t nex_lexer_lookahead2_init(
  nex_lexer_lookahead2_t * buffer, const char * text, corva_allocator_t allocator);

/* Frees the record. NEX_RET_INVALID_ARGUMENT for a null buffer, one without
 * implementation, or an invalid allocator in the record. */
nex_ret_t nex_lexer_lookahead2_fini(nex_lexer_lookahead2_t * buffer);

/* The next lexeme, without consuming it. NEX_RET_INVALID_ARGUMENT for a null
 * argument or a buffer without implementation; the lexer's code when it
 * fails. */
nex_ret_t nex_lexer_lookahead2_peek(nex_lexer_lookahead2_t * buffer, nex_lexeme_t * next_type);

/* The next two lexemes, without consuming them. After NONE or EOF the second
 * is reported equal to the first and nothing further is lexed.
 * NEX_RET_INVALID_ARGUMENT for a null buffer, implementation or output (a null
 * second output only after the first is filled); the lexer's code when it
 * fails. */
nex_ret_t nex_lexer_lookahead2_peek2(
  nex_lexer_lookahead2_t * buffer, nex_lexeme_t * next_type1, nex_lexeme_t * next_type2);

/* Consumes the peeked lexeme and reports where it starts in the text and its
 * length (both outputs given, or neither). At the end of the text it reports
 * the end with length 0 and consumes nothing. NEX_RET_INVALID_ARGUMENT for a
 * null buffer or implementation or exactly one null output; NEX_RET_ERROR when
 * nothing was peeked. */
nex_ret_t nex_lexer_lookahead2_accept(
  nex_lexer_lookahead2_t * buffer, const char ** lexeme_text, size_t * lexeme_text_length);

/* Accepts the next lexeme when it is `type`; otherwise NEX_RET_WRONG_LEXEME and
 * nothing is consumed. Other codes as for peek and accept. */
nex_ret_t nex_lexer_lookahead2_expect(
  nex_lexer_lookahead2_t * buffer,
  nex_lexeme_t type,
  const char ** lexeme_text,
  size_t * lexeme_text_length);

/* The text not yet consumed; null for a null buffer or one without
 * implementation. */
const char * nex_lexer_lookahead2_get_text(const nex_lexer_lookahead2_t * buffer);

#ifdef __cplusplus
}
#endif

#endif /* NEX__LEXER_LOOKAHEAD_H_ */
