/*
 * Splits a text into lexemes on demand, letting a parser see up to two ahead before it consumes
 * one. Peeking fills the slots from nex_lexer_analyze and reuses what they already hold, so
 * repeated peeks do not lex again while a lexeme waits. Accepting moves text_idx past the first
 * slot and shifts the second into its place. A lexeme has to be peeked before it can be accepted;
 * expect does both in one call. Failures come back as return codes.
 */
#include "nex/lexer_lookahead.h"

struct nex_lexer_lookahead2_impl_s
{
  const char * text;
  // Index of the next unconsumed character.
  size_t text_idx;
  // Up to two peeked lexemes: [start, end) in the text and their types. A slot
  // holds a lexeme only while its end lies past text_idx.
  size_t start[2];
  size_t end[2];
  nex_lexeme_t type[2];
  corva_allocator_t allocator;
};

namespace
{

// Lexes at text_idx into the first slot unless a lexeme waits there.
nex_ret_t peek_first(nex_lexer_lookahead2_impl_t * impl)
{
  // An end at or before text_idx marks the slot as empty. That holds right after init, when both
  // are 0, and after an accept that had no second lexeme to shift in.
  if (impl->text_idx >= impl->end[0]) {
    size_t length = 0;
    const nex_ret_t ret =
      nex_lexer_analyze(impl->text + impl->text_idx, &impl->type[0], &length);
    if (ret != NEX_RET_OK) {
      return ret;
    }
    // The length is relative to text_idx, while the slot keeps positions in the whole text: at
    // text_idx 4 a lexeme of length 3 is stored as [4, 7).
    impl->start[0] = impl->text_idx;
    impl->end[0] = impl->text_idx + length;
  }
  return NEX_RET_OK;
}

}  // namespace

extern "C" {

nex_lexer_lookahead2_t nex_get_zero_initialized_lexer_lookahead2(void)
{
  nex_lexer_lookahead2_t buffer;
  buffer.impl = nullptr;
  return buffer;
}

nex_ret_t nex_lexer_lookahead2_init(
  nex_lexer_lookahead2_t * buffer, const char * text, corva_allocator_t allocator)
{
  // The buffer must be zero-initialized first, as a non-null impl is taken for a live buffer and
  // rejected.
  if (!corva_allocator_is_valid(&allocator) || buffer == nullptr || text == nullptr ||
    buffer->impl != nullptr)
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  auto * impl = static_cast<nex_lexer_lookahead2_impl_t *>(
    allocator.allocate(sizeof(nex_lexer_lookahead2_impl_t), allocator.state));
  if (impl == nullptr) {
    return NEX_RET_BAD_ALLOC;
  }
  // Only the pointer is kept, so the caller's text must outlive the buffer.
  impl->text = text;
  impl->text_idx = 0;
  for (size_t i = 0; i < 2; ++i) {
    impl->start[i] = 0;
    impl->end[i] = 0;
    impl->type[i] = NEX_LEXEME_NONE;
  }
  impl->allocator = allocator;
  buffer->impl = impl;
  return NEX_RET_OK;
}

nex_ret_t nex_lexer_lookahead2_fini(nex_lexer_lookahead2_t * buffer)
{
  if (buffer == nullptr || buffer->impl == nullptr ||
    !corva_allocator_is_valid(&buffer->impl->allocator))
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // The allocator is copied out because its stored copy lies inside the block being freed.
  const corva_allocator_t allocator = buffer->impl->allocator;
  allocator.deallocate(buffer->impl, allocator.state);
  buffer->impl = nullptr;
  return NEX_RET_OK;
}

nex_ret_t nex_lexer_lookahead2_peek(nex_lexer_lookahead2_t * buffer, nex_lexeme_t * next_type)
{
  if (buffer == nullptr || next_type == nullptr || buffer->impl == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  const nex_ret_t ret = peek_first(buffer->impl);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  *next_type = buffer->impl->type[0];
  return NEX_RET_OK;
}

nex_ret_t nex_lexer_lookahead2_peek2(
  nex_lexer_lookahead2_t * buffer, nex_lexeme_t * next_type1, nex_lexeme_t * next_type2)
{
  if (buffer == nullptr || buffer->impl == nullptr || next_type1 == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  nex_ret_t ret = nex_lexer_lookahead2_peek(buffer, next_type1);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  if (next_type2 == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  nex_lexer_lookahead2_impl_t * impl = buffer->impl;
  if (*next_type1 == NEX_LEXEME_NONE || *next_type1 == NEX_LEXEME_EOF) {
    // Nothing sensible follows an unknown character or the end of the text.
    *next_type2 = *next_type1;
    return NEX_RET_OK;
  }
  // The second lexeme starts where the first ends. With the first at [0, 3) and a following length
  // of 1, this slot becomes [3, 4), while text_idx stays 0.
  if (impl->text_idx >= impl->end[1]) {
    size_t length = 0;
    ret = nex_lexer_analyze(impl->text + impl->end[0], &impl->type[1], &length);
    if (ret != NEX_RET_OK) {
      return ret;
    }
    impl->start[1] = impl->end[0];
    impl->end[1] = impl->end[0] + length;
  }
  *next_type2 = impl->type[1];
  return NEX_RET_OK;
}

nex_ret_t nex_lexer_lookahead2_accept(
  nex_lexer_lookahead2_t * buffer, const char ** lexeme_text, size_t * lexeme_text_length)
{
  // The two outputs are given together or both left null, which consumes the lexeme without
  // reporting its text.
  if (buffer == nullptr || buffer->impl == nullptr ||
    (lexeme_text == nullptr) != (lexeme_text_length == nullptr))
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  nex_lexer_lookahead2_impl_t * impl = buffer->impl;
  // This test comes before the one for an empty slot, because an end-of-text lexeme of length 0
  // would look empty there.
  if (impl->type[0] == NEX_LEXEME_EOF) {
    // The end of the text is never consumed: every later accept sees it too.
    if (lexeme_text != nullptr) {
      *lexeme_text = impl->text + impl->text_idx;
      *lexeme_text_length = 0;
    }
    return NEX_RET_OK;
  }
  // Nothing has been peeked since the last accept, so there is no lexeme to consume.
  if (impl->text_idx >= impl->end[0]) {
    return NEX_RET_ERROR;
  }
  if (lexeme_text != nullptr) {
    *lexeme_text = impl->text + impl->start[0];
    *lexeme_text_length = impl->end[0] - impl->start[0];
  }
  // With slots [0, 3) and [3, 4), text_idx becomes 3 and the first slot [3, 4), which the next
  // peek returns without lexing.
  impl->text_idx = impl->end[0];
  impl->start[0] = impl->start[1];
  impl->end[0] = impl->end[1];
  impl->type[0] = impl->type[1];
  // The second slot is empty now; a stale type there must not be shifted in
  // again by the next accept.
  impl->start[1] = impl->text_idx;
  impl->end[1] = impl->text_idx;
  impl->type[1] = NEX_LEXEME_NONE;
  return NEX_RET_OK;
}

nex_ret_t nex_lexer_lookahead2_expect(
  nex_lexer_lookahead2_t * buffer,
  nex_lexeme_t type,
  const char ** lexeme_text,
  size_t * lexeme_text_length)
{
  if (buffer == nullptr || buffer->impl == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  nex_lexeme_t next = NEX_LEXEME_NONE;
  const nex_ret_t ret = nex_lexer_lookahead2_peek(buffer, &next);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  // A mismatch consumes nothing, so the caller can still try another type on the same lexeme.
  if (next != type) {
    return NEX_RET_WRONG_LEXEME;
  }
  return nex_lexer_lookahead2_accept(buffer, lexeme_text, lexeme_text_length);
}

const char * nex_lexer_lookahead2_get_text(const nex_lexer_lookahead2_t * buffer)
{
  if (buffer == nullptr || buffer->impl == nullptr) {
    return nullptr;
  }
  return buffer->impl->text + buffer->impl->text_idx;
}

}  // extern "C"
