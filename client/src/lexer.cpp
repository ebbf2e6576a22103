#include "nex/lexer.h"

#include <cstdint>

namespace
{

// The lexer is a table-driven state machine. Inner states are 0 to 31; a
// target of 32 or more is a terminal state whose lexeme g_terminals gives.
constexpr uint8_t kFirstTerminal = 32;
constexpr size_t kTransitionsPerState = 12;
constexpr size_t kInnerStates = 32;

struct Transition
{
  uint8_t target;  // 0 ends the state's list
  char first;
  char last;
};

// What happens when no transition matches: the else-target, and how the
// position moves: 0 consumes the character (never the terminator), 1 leaves
// it, 2 and 3 give back one and two characters already consumed.
struct State
{
  uint8_t else_target;
  uint8_t else_movement;
  Transition transitions[kTransitionsPerState];
};

// Terminal states, by name.
constexpr uint8_t T_TILDE_SLASH = 32;
constexpr uint8_t T_URL_SERVICE = 33;
constexpr uint8_t T_URL_TOPIC = 34;
constexpr uint8_t T_COLON = 35;
constexpr uint8_t T_NODE = 36;
constexpr uint8_t T_NS = 37;
constexpr uint8_t T_SEPARATOR = 38;
constexpr uint8_t T_BR1 = 39;
constexpr uint8_t T_TOKEN = 48;
constexpr uint8_t T_FORWARD_SLASH = 49;
constexpr uint8_t T_WILD_ONE = 50;
constexpr uint8_t T_WILD_MULTI = 51;
constexpr uint8_t T_NONE = 53;
constexpr uint8_t T_DOT = 54;

constexpr State g_states[kInnerStates] = {
  // 0: start
  {T_NONE, 0, {
      {T_FORWARD_SLASH, '/', '/'}, {T_DOT, '.', '.'}, {1, '\\', '\\'}, {2, '~', '~'},
      {3, '_', '_'}, {9, 'a', 'y'}, {9, 'A', 'Z'}, {11, 'z', 'z'}, {30, '*', '*'},
      {31, ':', ':'}}},
  // 1: after a backslash
  {T_NONE, 0, {
      {T_BR1 + 0, '1', '1'}, {T_BR1 + 1, '2', '2'}, {T_BR1 + 2, '3', '3'},
      {T_BR1 + 3, '4', '4'}, {T_BR1 + 4, '5', '5'}, {T_BR1 + 5, '6', '6'},
      {T_BR1 + 6, '7', '7'}, {T_BR1 + 7, '8', '8'}, {T_BR1 + 8, '9', '9'}}},
  // 2: after '~'
  {T_NONE, 0, {{T_TILDE_SLASH, '/', '/'}}},
  // 3: after '_'
  {10, 1, {{4, '_', '_'}}},
  // 4: after "__"
  {T_NONE, 0, {{5, 'n', 'n'}}},
  // 5: after "__n"
  {T_NONE, 0, {{T_NS, 's', 's'}, {6, 'o', 'o'}, {7, 'a', 'a'}}},
  // 6: after "__no"
  {T_NONE, 0, {{8, 'd', 'd'}}},
  // 7: after "__na"
  {T_NONE, 0, {{8, 'm', 'm'}}},
  // 8: after "__nod" or "__nam"
  {T_NONE, 0, {{T_NODE, 'e', 'e'}}},
  // 9: inside a token
  {T_TOKEN, 1, {{9, 'a', 'z'}, {9, 'A', 'Z'}, {9, '0', '9'}, {10, '_', '_'}}},
  // 10: after an underscore inside a token
  {T_TOKEN, 1, {{9, 'a', 'z'}, {9, 'A', 'Z'}, {9, '0', '9'}}},
  // 11 to 20: "zaltopic://"; a token whenever the prefix breaks off
  {9, 1, {{12, 'a', 'a'}}},
  {9, 1, {{13, 'l', 'l'}}},
  {9, 1, {{14, 't', 't'}, {21, 's', 's'}}},
  {9, 1, {{15, 'o', 'o'}}},
  {9, 1, {{16, 'p', 'p'}}},
  {9, 1, {{17, 'i', 'i'}}},
  {9, 1, {{18, 'c', 'c'}}},
  {9, 1, {{19, ':', ':'}}},
  // 19 and 20: the ':' and the first '/' are given back to the token
  {9, 2, {{20, '/', '/'}}},
  {9, 3, {{T_URL_TOPIC, '/', '/'}}},
  // 21 to 29: "zalservice://"
  {9, 1, {{22, 'e', 'e'}}},
  {9, 1, {{23, 'r', 'r'}}},
  {9, 1, {{24, 'v', 'v'}}},
  {9, 1, {{25, 'i', 'i'}}},
  {9, 1, {{26, 'c', 'c'}}},
  {9, 1, {{27, 'e', 'e'}}},
  {9, 1, {{28, ':', ':'}}},
  {9, 2, {{29, '/', '/'}}},
  {9, 3, {{T_URL_SERVICE, '/', '/'}}},
  // 30: after '*'
  {T_WILD_ONE, 1, {{T_WILD_MULTI, '*', '*'}}},
  // 31: after ':'
  {T_COLON, 1, {{T_SEPARATOR, '=', '='}}},
};

// The lexeme of terminal state 32 + i; states past the named ones give NONE
// and no state leads there.
constexpr size_t kTerminals = 54;
constexpr nex_lexeme_t g_terminals[kTerminals] = {
  NEX_LEXEME_TILDE_SLASH, NEX_LEXEME_URL_SERVICE, NEX_LEXEME_URL_TOPIC, NEX_LEXEME_COLON,
  NEX_LEXEME_NODE, NEX_LEXEME_NS, NEX_LEXEME_SEPARATOR,
  NEX_LEXEME_BACKREF_1, NEX_LEXEME_BACKREF_2, NEX_LEXEME_BACKREF_3, NEX_LEXEME_BACKREF_4,
  NEX_LEXEME_BACKREF_5, NEX_LEXEME_BACKREF_6, NEX_LEXEME_BACKREF_7, NEX_LEXEME_BACKREF_8,
  NEX_LEXEME_BACKREF_9,
  NEX_LEXEME_TOKEN, NEX_LEXEME_SLASH, NEX_LEXEME_WILDCARD_ONE, NEX_LEXEME_WILDCARD_MULTI,
  NEX_LEXEME_EOF, NEX_LEXEME_NONE, NEX_LEXEME_DOT,
  // 55 to 85: unused.
};

static_assert(kFirstTerminal == kInnerStates, "inner states are exactly those below 32");
static_assert(g_terminals[T_TOKEN - kFirstTerminal] == NEX_LEXEME_TOKEN, "terminal table order");
static_assert(g_terminals[T_DOT - kFirstTerminal] == NEX_LEXEME_DOT, "terminal table order");
static_assert(g_terminals[52 - kFirstTerminal] == NEX_LEXEME_EOF, "terminal table order");
static_assert(g_terminals[T_NONE - kFirstTerminal] == NEX_LEXEME_NONE, "terminal table order");
static_assert(g_terminals[T_BR1 + 8 - kFirstTerminal] == NEX_LEXEME_BACKREF_9, "terminal order");

// Every state's transitions hold targets that are inner states or terminals
// of the table, and no transition range includes the terminator: a match
// always consumes a real character.
constexpr bool tables_are_closed()
{
  for (const State & s : g_states) {
    if (s.else_target >= kFirstTerminal + kTerminals || s.else_movement > 3) {
      return false;
    }
    for (const Transition & t : s.transitions) {
      if (t.target >= kFirstTerminal + kTerminals || (t.target != 0 && t.first == '\0')) {
        return false;
      }
    }
  }
  return true;
}
static_assert(tables_are_closed(), "lexer tables stay inside themselves");

}  // namespace

extern "C" {

nex_ret_t nex_lexer_analyze(const char * text, nex_lexeme_t * lexeme, size_t * length)
{
  if (text == nullptr || lexeme == nullptr || length == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  *length = 0;
  if (text[0] == '\0') {
    *lexeme = NEX_LEXEME_EOF;
    return NEX_RET_OK;
  }
  size_t consumed = 0;
  size_t state = 0;
  // Each else-chain of the table ends in a terminal and every transition
  // consumes, so the loop ends within the text plus a few steps.
  while (state < kFirstTerminal) {
    const char c = text[consumed];
    const State & s = g_states[state];
    size_t next = 0;
    for (const Transition & t : s.transitions) {
      if (t.target == 0) {
        break;
      }
      // Characters compare as signed bytes.
      const signed char sc = static_cast<signed char>(c);
      if (sc >= static_cast<signed char>(t.first) && sc <= static_cast<signed char>(t.last)) {
        next = t.target;
        break;
      }
    }
    if (next != 0) {
      if (c != '\0') {
        ++consumed;
      }
      state = next;
      continue;
    }
    switch (s.else_movement) {
      case 0:
        if (c != '\0') {
          ++consumed;
        }
        break;
      case 1:
        break;
      default: {
          const size_t give_back = static_cast<size_t>(s.else_movement) - 1U;
          if (give_back > consumed) {
            return NEX_RET_ERROR;
          }
          consumed -= give_back;
          break;
        }
    }
    state = s.else_target;
  }
  if (state - kFirstTerminal >= kTerminals) {
    return NEX_RET_ERROR;
  }
  *lexeme = g_terminals[state - kFirstTerminal];
  *length = consumed;
  return NEX_RET_OK;
}

}  // extern "C"
