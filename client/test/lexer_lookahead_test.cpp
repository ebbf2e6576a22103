/*
 * Exercises the lexer buffer that looks up to two lexemes ahead. A peek fills the buffer without
 * consuming, accept hands out the front lexeme and moves the text on, and expect does both after
 * checking the kind. The tests therefore follow a fixed order: start, peek or peek2, then no more
 * accepts than there are lexemes cached. The fixture finalizes the buffer after each test and
 * checks that nothing stays allocated.
 */
#include <gtest/gtest.h>

#include <string>

#include "nex/lexer_lookahead.h"
#include "zal_testing/counting_allocator.hpp"

namespace
{

// Holds one buffer and the allocator it draws from. buffer_ must start zeroed, because init
// refuses a buffer that already has an impl.
class LexerLookahead : public ::testing::Test
{
protected:
  // A failed ASSERT leaves only this helper, not the calling test, which would then go on with an
  // uninitialized buffer.
  void start(const char * text)
  {
    ASSERT_EQ(NEX_RET_OK, nex_lexer_lookahead2_init(&buffer_, text, counting_.allocator()));
  }
  // Fini refuses a zeroed buffer, so it runs only when impl is set. The leak check comes after it,
  // as the buffer's own memory counts as live until then.
  void TearDown() override
  {
    if (buffer_.impl != nullptr) {
      EXPECT_EQ(NEX_RET_OK, nex_lexer_lookahead2_fini(&buffer_));
    }
    EXPECT_EQ(0, counting_.live);
  }
  // Accepts the next lexeme and returns its text.
  std::string accept()
  {
    const char * text = nullptr;
    size_t length = 0;
    EXPECT_EQ(NEX_RET_OK, nex_lexer_lookahead2_accept(&buffer_, &text, &length));
    // The length is needed because the lexeme is a slice of a longer text. A null text becomes
    // "(null)", so a refused accept shows up as a mismatch instead of building a string from a
    // null pointer.
    return text == nullptr ? std::string("(null)") : std::string(text, length);
  }

  zal_testing::CountingAllocator counting_;
  nex_lexer_lookahead2_t buffer_ = nex_get_zero_initialized_lexer_lookahead2();
};

TEST_F(LexerLookahead, PeekAcceptWalksARule)
{
  start("zaltopic://foo:=/bar");
  nex_lexeme_t first = -1;
  nex_lexeme_t second = -1;
  ASSERT_EQ(NEX_RET_OK, nex_lexer_lookahead2_peek2(&buffer_, &first, &second));
  EXPECT_EQ(NEX_LEXEME_URL_TOPIC, first);
  EXPECT_EQ(NEX_LEXEME_TOKEN, second);
  // Peeking does not consume.
  ASSERT_EQ(NEX_RET_OK, nex_lexer_lookahead2_peek(&buffer_, &first));
  EXPECT_EQ(NEX_LEXEME_URL_TOPIC, first);
  EXPECT_EQ("zaltopic://", accept());
  // The second lexeme moved to the front.
  ASSERT_EQ(NEX_RET_OK, nex_lexer_lookahead2_peek(&buffer_, &first));
  EXPECT_EQ(NEX_LEXEME_TOKEN, first);
  EXPECT_EQ("foo", accept());
  EXPECT_STREQ(":=/bar", nex_lexer_lookahead2_get_text(&buffer_));
  const char * text = nullptr;
  size_t length = 0;
  // Nothing is cached at this point, so expect has to peek by itself.
  ASSERT_EQ(NEX_RET_OK,
    nex_lexer_lookahead2_expect(&buffer_, NEX_LEXEME_SEPARATOR, &text, &length));
  EXPECT_EQ(":=", std::string(text, length));
  // Text and length may both be null when only the kind matters; passing just one of them is
  // refused, as ArgumentChecks shows for accept.
  ASSERT_EQ(NEX_RET_OK, nex_lexer_lookahead2_expect(&buffer_, NEX_LEXEME_SLASH, nullptr, nullptr));
  ASSERT_EQ(NEX_RET_OK, nex_lexer_lookahead2_peek2(&buffer_, &first, &second));
  EXPECT_EQ(NEX_LEXEME_TOKEN, first);
  EXPECT_EQ(NEX_LEXEME_EOF, second);
  EXPECT_EQ("bar", accept());
  ASSERT_EQ(NEX_RET_OK, nex_lexer_lookahead2_peek(&buffer_, &first));
  EXPECT_EQ(NEX_LEXEME_EOF, first);
  // The end is reported, never consumed.
  ASSERT_EQ(NEX_RET_OK, nex_lexer_lookahead2_accept(&buffer_, &text, &length));
  EXPECT_EQ(0u, length);
  EXPECT_STREQ("", text);
  // Accepting the end once does not use it up: expect finds it again.
  ASSERT_EQ(NEX_RET_OK, nex_lexer_lookahead2_expect(&buffer_, NEX_LEXEME_EOF, &text, &length));
  EXPECT_EQ(0u, length);
}

TEST_F(LexerLookahead, Peek2AfterNoneOrEofReportsItTwice)
{
  // "~" is only valid before "/", so "~x" is one NONE lexeme of two characters. Peek2 does not
  // look past it, and gives NONE for second rather than the slash that follows.
  start("~x/a");
  nex_lexeme_t first = -1;
  nex_lexeme_t second = -1;
  ASSERT_EQ(NEX_RET_OK, nex_lexer_lookahead2_peek2(&buffer_, &first, &second));
  EXPECT_EQ(NEX_LEXEME_NONE, first);
  EXPECT_EQ(NEX_LEXEME_NONE, second);
  EXPECT_EQ("~x", accept());
  // A single accept drops the repeated NONE too, so lexing resumes at "/a".
  ASSERT_EQ(NEX_RET_OK, nex_lexer_lookahead2_peek2(&buffer_, &first, &second));
  EXPECT_EQ(NEX_LEXEME_SLASH, first);
  EXPECT_EQ(NEX_LEXEME_TOKEN, second);
}

TEST_F(LexerLookahead, Peek2OnEmptyTextReportsEofTwice)
{
  // Empty text is valid input and is at its end from the start; only a null text is refused.
  start("");
  nex_lexeme_t first = -1;
  nex_lexeme_t second = -1;
  ASSERT_EQ(NEX_RET_OK, nex_lexer_lookahead2_peek2(&buffer_, &first, &second));
  EXPECT_EQ(NEX_LEXEME_EOF, first);
  EXPECT_EQ(NEX_LEXEME_EOF, second);
}

TEST_F(LexerLookahead, ExpectWithTheWrongLexemeConsumesNothing)
{
  start("/a");
  const char * text = nullptr;
  size_t length = 0;
  // The slash found while checking is not lost: the peek below still reports it and the text has
  // not moved.
  EXPECT_EQ(NEX_RET_WRONG_LEXEME,
    nex_lexer_lookahead2_expect(&buffer_, NEX_LEXEME_TOKEN, &text, &length));
  nex_lexeme_t first = -1;
  ASSERT_EQ(NEX_RET_OK, nex_lexer_lookahead2_peek(&buffer_, &first));
  EXPECT_EQ(NEX_LEXEME_SLASH, first);
  EXPECT_STREQ("/a", nex_lexer_lookahead2_get_text(&buffer_));
}

TEST_F(LexerLookahead, AcceptBeforePeekIsAnError)
{
  start("a");
  // Accept never lexes on its own, so without a peek it has nothing to hand out.
  EXPECT_EQ(NEX_RET_ERROR, nex_lexer_lookahead2_accept(&buffer_, nullptr, nullptr));
  nex_lexeme_t first = -1;
  ASSERT_EQ(NEX_RET_OK, nex_lexer_lookahead2_peek(&buffer_, &first));
  EXPECT_EQ(NEX_RET_OK, nex_lexer_lookahead2_accept(&buffer_, nullptr, nullptr));
  // Accepting again without a new peek: the consumed lexeme is gone.
  EXPECT_EQ(NEX_RET_ERROR, nex_lexer_lookahead2_accept(&buffer_, nullptr, nullptr));
}

TEST_F(LexerLookahead, AcceptAfterPeek2DoesNotReuseAStaleSecondLexeme)
{
  start("a/b");
  nex_lexeme_t first = -1;
  nex_lexeme_t second = -1;
  ASSERT_EQ(NEX_RET_OK, nex_lexer_lookahead2_peek2(&buffer_, &first, &second));
  EXPECT_EQ("a", accept());
  EXPECT_EQ("/", accept());  // the second lexeme was cached
  // Nothing is cached now: a third accept without a peek is refused.
  EXPECT_EQ(NEX_RET_ERROR, nex_lexer_lookahead2_accept(&buffer_, nullptr, nullptr));
  // The refused accept left the position at "b", and a fresh peek carries on from there.
  ASSERT_EQ(NEX_RET_OK, nex_lexer_lookahead2_peek(&buffer_, &first));
  EXPECT_EQ(NEX_LEXEME_TOKEN, first);
  EXPECT_EQ("b", accept());
}

TEST_F(LexerLookahead, ArgumentChecks)
{
  const corva_allocator_t a = counting_.allocator();
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lexer_lookahead2_init(nullptr, "a", a));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lexer_lookahead2_init(&buffer_, nullptr, a));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_lexer_lookahead2_init(&buffer_, "a", corva_get_zero_initialized_allocator()));
  // Makes the first allocation in init fail; impl must stay null so that the buffer can be
  // initialized later.
  counting_.fail_after(0);
  EXPECT_EQ(NEX_RET_BAD_ALLOC, nex_lexer_lookahead2_init(&buffer_, "a", a));
  EXPECT_EQ(nullptr, buffer_.impl);
  // Turns the failure off before start(), whose init has to allocate.
  counting_.fail_at = -1;
  start("a");
  // A second init counts as an invalid argument here, unlike for guard conditions, which have
  // NEX_RET_ALREADY_INIT.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lexer_lookahead2_init(&buffer_, "a", a));

  nex_lexeme_t first = -1;
  nex_lexeme_t second = -1;
  const char * text = nullptr;
  size_t length = 0;
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lexer_lookahead2_peek(nullptr, &first));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lexer_lookahead2_peek(&buffer_, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lexer_lookahead2_peek2(&buffer_, nullptr, &second));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lexer_lookahead2_peek2(&buffer_, &first, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lexer_lookahead2_accept(&buffer_, &text, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lexer_lookahead2_accept(&buffer_, nullptr, &length));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lexer_lookahead2_accept(nullptr, nullptr, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_lexer_lookahead2_expect(nullptr, NEX_LEXEME_TOKEN, nullptr, nullptr));
  EXPECT_EQ(nullptr, nex_lexer_lookahead2_get_text(nullptr));

  // A zeroed buffer is refused just like a null one, even by fini, whereas fini of a zeroed guard
  // condition succeeds.
  nex_lexer_lookahead2_t zero = nex_get_zero_initialized_lexer_lookahead2();
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lexer_lookahead2_peek(&zero, &first));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lexer_lookahead2_accept(&zero, nullptr, nullptr));
  EXPECT_EQ(nullptr, nex_lexer_lookahead2_get_text(&zero));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lexer_lookahead2_fini(&zero));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lexer_lookahead2_fini(nullptr));
}

}  // namespace
