// Topic and enclave names, remap-rule lexing and name expansion fed arbitrary text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "corva/string_map.h"
#include "nex/expand_topic_name.h"
#include "nex/lexer_lookahead.h"
#include "nex/validate_enclave_name.h"
#include "nex/validate_topic_name.h"

// Puts one input through the topic and enclave name validators, the lexer, the two-token lookahead
// and topic name expansion, in that order. The validators get all the raw bytes with a size, while
// the later stages get the text as a C string. An unexpected return code or an inconsistent result
// aborts, which the fuzzer records as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t * data, size_t size)
{
  // Holds exactly size bytes and no terminator, so a validator that searches for a NUL leaves the
  // heap block, where a memory checker notices.
  std::vector<char> exact(data, data + size);
  int result = -1;
  size_t index = 0;
  const char * p = size == 0 ? reinterpret_cast<const char *>(1) : exact.data();
  if (size == 0) { p = "x"; }
  if (nex_validate_topic_name_with_size(p, size, &result, &index) != NEX_RET_OK) abort();
  // A non-zero result is a rejection, and its index must point into the name. An empty name has no
  // such position and is exempt.
  if (result != 0 && size > 0 && index >= size) abort();
  if (nex_validate_enclave_name_with_size(p, size, &result, &index) != NEX_RET_OK) abort();

  std::string text(reinterpret_cast<const char *>(data), size);
  text = text.c_str();  // up to the first NUL
  size_t pos = 0;
  for (;;) {
    nex_lexeme_t lexeme; size_t length;
    if (nex_lexer_analyze(text.c_str() + pos, &lexeme, &length) != NEX_RET_OK) abort();
    if (lexeme == NEX_LEXEME_EOF) { if (pos != text.size()) abort(); break; }
    // A zero length would keep pos in place and loop forever.
    if (length == 0 || pos + length > text.size()) abort();
    pos += length;
  }
  corva_allocator_t a = corva_get_default_allocator();
  nex_lexer_lookahead2_t la = nex_get_zero_initialized_lexer_lookahead2();
  nex_lexer_lookahead2_init(&la, text.c_str(), a);
  for (int i = 0; i < 1000; ++i) {
    nex_lexeme_t t1, t2; const char * lt; size_t ll;
    if (nex_lexer_lookahead2_peek2(&la, &t1, &t2) != NEX_RET_OK) abort();
    if (nex_lexer_lookahead2_accept(&la, &lt, &ll) != NEX_RET_OK) abort();
    if (t1 == NEX_LEXEME_EOF) break;
  }
  nex_lexer_lookahead2_fini(&la);

  corva_string_map_t map = corva_get_zero_initialized_string_map();
  corva_string_map_init(&map, 0, a);
  corva_string_map_set(&map, "a", "{a}");
  // This value names its own key, so an expansion that rescanned its output would never finish.
  corva_string_map_set(&map, "b", "/x/{b}{a}");
  corva_string_map_set(&map, "", "empty");
  char * out = nullptr;
  nex_ret_t ret = nex_expand_topic_name(text.c_str(), "node", "/ns", &map, a, &out);
  if (ret == NEX_RET_OK) {
    // Success must give an absolute name, and failure must leave out null, since only the success
    // path frees it.
    if (out == nullptr || out[0] != '/') abort();
    a.deallocate(out, a.state);
  } else if (out != nullptr) abort();
  corva_string_map_fini(&map);
  return 0;
}
