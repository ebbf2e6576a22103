#include "nex/expand_topic_name.h"

#include <cstdint>
#include <cstring>

#include "corva/format_string.h"
#include "corva/strdup.h"
#include "nex/validate_topic_name.h"
#include "owned_text.hpp"
#include "tela/validate_namespace.h"
#include "tela/validate_node_name.h"

using nex_detail::OwnedText;

namespace
{

// Expanded names are built with the bounded formatter: a name cut short could
// address another entity, so a longer result is a failure, not a truncation.
constexpr size_t kMaxExpandedNameSize = 2048;

bool is_root_namespace(const char * node_namespace)
{
  return std::strcmp(node_namespace, "/") == 0;
}

bool key_is(const char * key, size_t key_length, const char * word)
{
  return std::strlen(word) == key_length && std::memcmp(key, word, key_length) == 0;
}

// The value of the substitution key[0..key_length), or null when it has none.
const char * substitution_value(
  const char * key, size_t key_length, const char * node_name, const char * node_namespace,
  const corva_string_map_t * substitutions)
{
  if (key_is(key, key_length, "node")) {
    return node_name;
  }
  if (key_is(key, key_length, "ns") || key_is(key, key_length, "namespace")) {
    return node_namespace;
  }
  return corva_string_map_getn(substitutions, key, key_length);
}

// Replaces every "{key}" of `text` in one left-to-right pass. Inserted values
// are never searched again, so a value holding braces or its own key cannot
// make the expansion loop or grow without end. The first pass measures and
// looks every key up, the second writes.
nex_ret_t substitute(
  const char * text, const char * node_name, const char * node_namespace,
  const corva_string_map_t * substitutions, const corva_allocator_t & allocator, char ** output)
{
  char * out = nullptr;
  size_t size = 0;
  for (int pass = 0; pass < 2; ++pass) {
    size_t used = 0;
    const char * p = text;
    while (*p != '\0') {
      const char * close = (*p == '{') ? std::strchr(p, '}') : nullptr;
      const char * piece = p;
      size_t piece_length = 1;
      if (close != nullptr) {
        // Validation lets no brace nest, so the first '}' closes this '{'.
        const char * value = substitution_value(
          p + 1, static_cast<size_t>(close - p - 1), node_name, node_namespace, substitutions);
        if (value == nullptr) {
          return NEX_RET_UNKNOWN_SUBSTITUTION;
        }
        piece = value;
        piece_length = std::strlen(value);
        p = close + 1;
      } else {
        ++p;
      }
      if (pass == 0) {
        if (piece_length > SIZE_MAX - 1U - used) {
          return NEX_RET_BAD_ALLOC;
        }
      } else {
        std::memcpy(out + used, piece, piece_length);
      }
      used += piece_length;
    }
    if (pass == 0) {
      size = used + 1U;
      out = static_cast<char *>(allocator.allocate(size, allocator.state));
      if (out == nullptr) {
        return NEX_RET_BAD_ALLOC;
      }
    } else {
      out[used] = '\0';
    }
  }
  *output = out;
  return NEX_RET_OK;
}

}  // namespace

extern "C" {

nex_ret_t nex_expand_topic_name(
  const char * input_topic_name,
  const char * node_name,
  const char * node_namespace,
  const corva_string_map_t * substitutions,
  corva_allocator_t allocator,
  char ** output_topic_name)
{
  if (substitutions == nullptr || output_topic_name == nullptr || node_namespace == nullptr ||
    node_name == nullptr || input_topic_name == nullptr ||
    !corva_allocator_is_valid(&allocator))
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // From here on every failure leaves a null output.
  *output_topic_name = nullptr;

  int result = NEX_TOPIC_NAME_VALID;
  nex_ret_t ret = nex_validate_topic_name(input_topic_name, &result, nullptr);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  if (result != NEX_TOPIC_NAME_VALID) {
    return NEX_RET_TOPIC_NAME_INVALID;
  }
  tela_ret_t tela_ret = tela_validate_node_name(node_name, &result, nullptr);
  if (tela_ret != TELA_RET_OK) {
    return nex_convert_tela_ret_to_nex_ret(tela_ret);
  }
  if (result != TELA_NODE_NAME_VALID) {
    return NEX_RET_NODE_INVALID_NAME;
  }
  tela_ret = tela_validate_namespace(node_namespace, &result, nullptr);
  if (tela_ret != TELA_RET_OK) {
    return nex_convert_tela_ret_to_nex_ret(tela_ret);
  }
  if (result != TELA_NAMESPACE_VALID) {
    return NEX_RET_NODE_INVALID_NAMESPACE;
  }

  const bool has_substitution = std::strchr(input_topic_name, '{') != nullptr;
  if (input_topic_name[0] == '/' && !has_substitution) {
    *output_topic_name = corva_strdup(input_topic_name, allocator);
    return *output_topic_name == nullptr ? NEX_RET_BAD_ALLOC : NEX_RET_OK;
  }

  // `owned` holds the current text once it is no longer the caller's input.
  OwnedText owned(nullptr, allocator);
  const char * text = input_topic_name;
  const bool root = is_root_namespace(node_namespace);

  if (text[0] == '~') {
    owned.reset(
      root ?
      corva_format_string_limit(
        allocator, kMaxExpandedNameSize, "%s%s%s", node_namespace, node_name, text + 1) :
      corva_format_string_limit(
        allocator, kMaxExpandedNameSize, "%s/%s%s", node_namespace, node_name, text + 1));
    if (owned.empty()) {
      return NEX_RET_BAD_ALLOC;
    }
    text = owned.get();
  }

  if (has_substitution) {
    char * substituted = nullptr;
    ret = substitute(text, node_name, node_namespace, substitutions, allocator, &substituted);
    if (ret != NEX_RET_OK) {
      return ret;
    }
    owned.reset(substituted);
    text = owned.get();
  }

  if (text[0] != '/') {
    char * absolute = root ?
      corva_format_string_limit(allocator, kMaxExpandedNameSize, "%s%s", node_namespace, text) :
      corva_format_string_limit(allocator, kMaxExpandedNameSize, "%s/%s", node_namespace, text);
    if (absolute == nullptr) {
      return NEX_RET_BAD_ALLOC;
    }
    owned.reset(absolute);
    text = owned.get();
  }

  *output_topic_name = owned.release();
  return NEX_RET_OK;
}

nex_ret_t nex_get_default_topic_name_substitutions(corva_string_map_t * string_map)
{
  if (string_map == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // No substitution has a default value; "{node}", "{ns}" and "{namespace}"
  // are built into the expansion.
  return NEX_RET_OK;
}

}  // extern "C"
