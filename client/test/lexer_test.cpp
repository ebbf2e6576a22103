/*
 * Checks the lexer one call at a time, without the lookahead buffer. Each call reports the kind
 * and length of the lexeme at the start of the text it is given, and lex_all adds up the lengths
 * to step through the whole string. A table pairs texts with the full sequence expected, and a
 * last test covers null arguments.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "nex/lexer.h"

namespace
{

using Lexemes = std::vector<std::pair<nex_lexeme_t, size_t>>;

// Lexes the whole text, one lexeme after the other, up to and including EOF.
Lexemes lex_all(const std::string & text)
{
  Lexemes out;
  size_t position = 0;
  for (;;) {
    nex_lexeme_t lexeme = -1;
    // An unlikely start value, so the 0 expected at the end must have been written by the lexer.
    size_t length = 999;
    EXPECT_EQ(NEX_RET_OK, nex_lexer_analyze(text.c_str() + position, &lexeme, &length));
    out.emplace_back(lexeme, length);
    // Besides the end, two guards against looping forever: a lexeme of length 0 would never
    // advance, and n characters give at most n lexemes plus the end.
    if (lexeme == NEX_LEXEME_EOF || length == 0 || out.size() > text.size() + 1U) {
      return out;
    }
    position += length;
  }
}

// The expected list includes the closing end lexeme, whose length is 0.
struct LexCase
{
  std::string text;
  Lexemes expected;
};

constexpr nex_lexeme_t TOKEN = NEX_LEXEME_TOKEN;
constexpr nex_lexeme_t NONE = NEX_LEXEME_NONE;
constexpr nex_lexeme_t END = NEX_LEXEME_EOF;
constexpr nex_lexeme_t SLASH = NEX_LEXEME_SLASH;

TEST(Lexer, TableOfTextsAndTheirLexemes)
{
  // Some rows show the less obvious rules. An unfinished URL prefix falls back to a token:
  // "zaltopic:x" gives 8, 1 and 1. A double underscore splits a token, so "a__b" is "a_" and "_b".
  // NONE includes the character that broke the match: "__nodx" has length 6. Digits may continue a
  // token but not begin one, and a two-byte UTF-8 character gives two NONE lexemes, as lexing goes
  // byte by byte.
  const LexCase cases[] = {
    {"", {{END, 0}}},
    {"zaltopic://chatter", {{NEX_LEXEME_URL_TOPIC, 11}, {TOKEN, 7}, {END, 0}}},
    {"zalservice://add", {{NEX_LEXEME_URL_SERVICE, 13}, {TOKEN, 3}, {END, 0}}},
    {"zalt", {{TOKEN, 4}, {END, 0}}},
    {"zaltopic:x", {{TOKEN, 8}, {NEX_LEXEME_COLON, 1}, {TOKEN, 1}, {END, 0}}},
    {"zaltopic:/x", {{TOKEN, 8}, {NEX_LEXEME_COLON, 1}, {SLASH, 1}, {TOKEN, 1}, {END, 0}}},
    {"zalservice:", {{TOKEN, 10}, {NEX_LEXEME_COLON, 1}, {END, 0}}},
    {"zalservice:/", {{TOKEN, 10}, {NEX_LEXEME_COLON, 1}, {SLASH, 1}, {END, 0}}},
    {"zaltopic", {{TOKEN, 8}, {END, 0}}},
    {"zoo", {{TOKEN, 3}, {END, 0}}},
    {"z", {{TOKEN, 1}, {END, 0}}},
    {"~/foo", {{NEX_LEXEME_TILDE_SLASH, 2}, {TOKEN, 3}, {END, 0}}},
    {"~", {{NONE, 1}, {END, 0}}},
    {"~x", {{NONE, 2}, {END, 0}}},
    {"\\3", {{NEX_LEXEME_BACKREF_3, 2}, {END, 0}}},
    {"\\1\\9", {{NEX_LEXEME_BACKREF_1, 2}, {NEX_LEXEME_BACKREF_9, 2}, {END, 0}}},
    {"\\0", {{NONE, 2}, {END, 0}}},
    {"\\", {{NONE, 1}, {END, 0}}},
    {"a__b", {{TOKEN, 2}, {TOKEN, 2}, {END, 0}}},
    {"_", {{TOKEN, 1}, {END, 0}}},
    {"_a1", {{TOKEN, 3}, {END, 0}}},
    {"__node", {{NEX_LEXEME_NODE, 6}, {END, 0}}},
    {"__name", {{NEX_LEXEME_NODE, 6}, {END, 0}}},
    {"__ns:=/r", {{NEX_LEXEME_NS, 4}, {NEX_LEXEME_SEPARATOR, 2}, {SLASH, 1}, {TOKEN, 1},
      {END, 0}}},
    {"__x", {{NONE, 3}, {END, 0}}},
    {"__nodx", {{NONE, 6}, {END, 0}}},
    {"__", {{NONE, 2}, {END, 0}}},
    {"**", {{NEX_LEXEME_WILDCARD_MULTI, 2}, {END, 0}}},
    {"*a", {{NEX_LEXEME_WILDCARD_ONE, 1}, {TOKEN, 1}, {END, 0}}},
    {"***", {{NEX_LEXEME_WILDCARD_MULTI, 2}, {NEX_LEXEME_WILDCARD_ONE, 1}, {END, 0}}},
    {":=", {{NEX_LEXEME_SEPARATOR, 2}, {END, 0}}},
    {":", {{NEX_LEXEME_COLON, 1}, {END, 0}}},
    {"a.b", {{TOKEN, 1}, {NEX_LEXEME_DOT, 1}, {TOKEN, 1}, {END, 0}}},
    {"/a/B_9", {{SLASH, 1}, {TOKEN, 1}, {SLASH, 1}, {TOKEN, 3}, {END, 0}}},
    {"9", {{NONE, 1}, {END, 0}}},
    {"a-b", {{TOKEN, 1}, {NONE, 1}, {TOKEN, 1}, {END, 0}}},
    {"\xc3\xa9", {{NONE, 1}, {NONE, 1}, {END, 0}}},
    {"node:=talker",
      {{TOKEN, 4}, {NEX_LEXEME_SEPARATOR, 2}, {TOKEN, 6}, {END, 0}}},
    {"zaltopic://~/x:=/y", {{NEX_LEXEME_URL_TOPIC, 11}, {NEX_LEXEME_TILDE_SLASH, 2}, {TOKEN, 1},
      {NEX_LEXEME_SEPARATOR, 2}, {SLASH, 1}, {TOKEN, 1}, {END, 0}}},
  };
  for (const LexCase & c : cases) {
    // Names the row in a failure message, since all rows share one EXPECT.
    SCOPED_TRACE("text '" + c.text + "'");
    EXPECT_EQ(c.expected, lex_all(c.text));
  }
}

TEST(Lexer, NullArguments)
{
  nex_lexeme_t lexeme = -1;
  size_t length = 0;
  // Each call nulls a single argument, so every check is tested apart from the others.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lexer_analyze(nullptr, &lexeme, &length));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lexer_analyze("a", nullptr, &length));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lexer_analyze("a", &lexeme, nullptr));
}

}  // namespace
