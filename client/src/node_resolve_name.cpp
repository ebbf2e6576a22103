/*
 * Turns a topic or service name given relative to a node into a full, validated name. The default
 * substitutions are loaded into a map, the name is expanded with the node's own name and
 * namespace, and the result is checked against the middleware's rules. The output is written only
 * after every step has succeeded, and the caller then owns the text and frees it with the
 * allocator passed in.
 */
#include <cstddef>

#include "corva/error_handling.h"
#include "corva/string_map.h"
#include "nex/expand_topic_name.h"
#include "nex/node.h"
#include "node_impl.hpp"
#include "owned_text.hpp"
#include "tela/validate_full_topic_name.h"

using nex_detail::OwnedText;

namespace
{

// The substitution map lives for one resolution; its fini runs on every path.
class SubstitutionMap
{
public:
  SubstitutionMap() : map_(corva_get_zero_initialized_string_map()) {}
  // After a successful resolution the map has already been finished explicitly, so this is a
  // second call whose result is ignored.
  ~SubstitutionMap() { (void)finish(); }
  SubstitutionMap(const SubstitutionMap &) = delete;
  SubstitutionMap & operator=(const SubstitutionMap &) = delete;

  corva_ret_t init(const corva_allocator_t & allocator)
  {
    return corva_string_map_init(&map_, 0, allocator);
  }
  const corva_string_map_t * get() const { return &map_; }
  corva_string_map_t * get() { return &map_; }
  corva_ret_t finish() { return corva_string_map_fini(&map_); }

private:
  corva_string_map_t map_;
};

}  // namespace

extern "C" {

nex_ret_t nex_node_resolve_name(
  const nex_node_t * node,
  const char * input_name,
  corva_allocator_t allocator,
  bool is_service,
  char ** output_name)
{
  if (node == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // The node's name and namespace are read from the middleware node, so expansion is impossible
  // without it.
  if (node->impl == nullptr || node->impl->tela_node == nullptr) {
    return NEX_RET_ERROR;
  }
  if (output_name == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  const tela_node_t * tela_node = node->impl->tela_node;

  SubstitutionMap substitutions;
  const corva_ret_t map_ret = substitutions.init(allocator);
  if (map_ret != CORVA_RET_OK) {
    corva_reset_error();
    return map_ret == CORVA_RET_BAD_ALLOC ? NEX_RET_BAD_ALLOC : NEX_RET_ERROR;
  }
  nex_ret_t ret = nex_get_default_topic_name_substitutions(substitutions.get());
  if (ret != NEX_RET_OK) {
    return ret;
  }

  char * expanded_text = nullptr;
  ret = nex_expand_topic_name(
    input_name, tela_node->name, tela_node->namespace_, substitutions.get(), allocator,
    &expanded_text);
  if (ret != NEX_RET_OK) {
    // Expansion reports a bad name as a topic error, so for a service it is translated to the
    // matching service code.
    if (ret == NEX_RET_TOPIC_NAME_INVALID && is_service) {
      return NEX_RET_SERVICE_NAME_INVALID;
    }
    return ret;
  }
  // From here the expanded text has an owner, and the error returns below free it.
  OwnedText expanded(expanded_text, allocator);

  int result = TELA_TOPIC_VALID;
  if (tela_validate_full_topic_name(expanded.get(), &result, nullptr) != TELA_RET_OK) {
    corva_reset_error();
    return NEX_RET_ERROR;
  }
  if (result != TELA_TOPIC_VALID) {
    return is_service ? NEX_RET_SERVICE_NAME_INVALID : NEX_RET_TOPIC_NAME_INVALID;
  }
  // Finished here and not left to the destructor, which could not report a failure. It comes
  // before the release, so on failure the text is still freed and the output stays unwritten.
  if (substitutions.finish() != CORVA_RET_OK) {
    corva_reset_error();
    return NEX_RET_ERROR;
  }
  *output_name = expanded.release();
  return NEX_RET_OK;
}

}  // extern "C"
