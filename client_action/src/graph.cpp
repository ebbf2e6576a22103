#include "nex_action/graph.h"

#include <cstring>

#include "corva/strdup.h"
#include "corva/string_array.h"
#include "nex/graph.h"

namespace
{

constexpr char kTopicSuffix[] = "/_action/feedback";
constexpr size_t kTopicSuffixLength = sizeof(kTopicSuffix) - 1u;
constexpr char kTypeSuffix[] = "_FeedbackMessage";
constexpr size_t kTypeSuffixLength = sizeof(kTypeSuffix) - 1u;

static_assert(kTopicSuffixLength == 17u && kTypeSuffixLength == 16u, "the suffixes of the wire");

// The length of `text` without `suffix` when the first occurrence of the
// suffix ends the text; 0 and false otherwise. A text holding the suffix
// twice does not qualify, since only its first occurrence counts.
bool strip_suffix(const char * text, const char * suffix, size_t suffix_length, size_t * length)
{
  const char * found = std::strstr(text, suffix);
  if (found == nullptr || std::strlen(found) != suffix_length) {
    return false;
  }
  *length = static_cast<size_t>(found - text);
  return true;
}

bool is_action_topic(const char * name)
{
  size_t length = 0u;
  return name != nullptr && strip_suffix(name, kTopicSuffix, kTopicSuffixLength, &length);
}

// The topic's type names, which come from outside the device: a missing list
// is an empty one.
const corva_string_array_t * types_of(const tela_names_and_types_t & topics, size_t index)
{
  if (topics.types == nullptr || topics.types[index].data == nullptr) {
    return nullptr;
  }
  return &topics.types[index];
}

// Copies one feedback topic's types into `out`, each without the feedback
// message suffix when that ends it; null type names are left out.
corva_ret_t copy_types(
  const corva_string_array_t * types, corva_allocator_t * allocator, corva_string_array_t * out)
{
  size_t count = 0u;
  for (size_t i = 0u; types != nullptr && i < types->size; ++i) {
    count += types->data[i] != nullptr ? 1u : 0u;
  }
  const corva_ret_t ret = corva_string_array_init(out, count, allocator);
  if (ret != CORVA_RET_OK) {
    return ret;
  }
  size_t j = 0u;
  for (size_t i = 0u; types != nullptr && i < types->size; ++i) {
    const char * type = types->data[i];
    if (type == nullptr) {
      continue;
    }
    size_t length = std::strlen(type);
    (void)strip_suffix(type, kTypeSuffix, kTypeSuffixLength, &length);
    out->data[j] = corva_strndup(type, length, *allocator);
    if (out->data[j] == nullptr) {
      return CORVA_RET_BAD_ALLOC;
    }
    ++j;
  }
  return CORVA_RET_OK;
}

// Turns the topics into the actions they stand for. With no action the
// output is left as it was.
nex_ret_t _filter_action_names(
  const tela_names_and_types_t * topic_names_and_types, corva_allocator_t * allocator,
  tela_names_and_types_t * action_names_and_types)
{
  const tela_names_and_types_t & topics = *topic_names_and_types;
  size_t count = 0u;
  for (size_t i = 0u; topics.names.data != nullptr && i < topics.names.size; ++i) {
    count += is_action_topic(topics.names.data[i]) ? 1u : 0u;
  }
  if (count == 0u) {
    return NEX_RET_OK;
  }
  nex_ret_t ret = nex_names_and_types_init(action_names_and_types, count, allocator);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  size_t j = 0u;
  bool copied = true;
  for (size_t i = 0u; copied && i < topics.names.size; ++i) {
    const char * name = topics.names.data[i];
    if (!is_action_topic(name)) {
      continue;
    }
    const size_t length = std::strlen(name) - kTopicSuffixLength;
    action_names_and_types->names.data[j] = corva_strndup(name, length, *allocator);
    copied = action_names_and_types->names.data[j] != nullptr &&
             copy_types(types_of(topics, i), allocator, &action_names_and_types->types[j]) ==
             CORVA_RET_OK;
    ++j;
  }
  if (!copied) {
    (void)nex_names_and_types_fini(action_names_and_types);
    return NEX_RET_BAD_ALLOC;
  }
  return NEX_RET_OK;
}

// Each query: the client library's topics into a record of its own, the
// filter into the caller's output, then the own record released.
template<typename Query>
nex_ret_t query_actions(
  corva_allocator_t * allocator, tela_names_and_types_t * action_names_and_types, Query query)
{
  if (action_names_and_types == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  tela_names_and_types_t topics = tela_get_zero_initialized_names_and_types();
  nex_ret_t ret = query(&topics);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  ret = _filter_action_names(&topics, allocator, action_names_and_types);
  const nex_ret_t fini_ret = nex_names_and_types_fini(&topics);
  if (fini_ret != NEX_RET_OK) {
    (void)nex_names_and_types_fini(action_names_and_types);
    return fini_ret;
  }
  return ret;
}

}  // namespace

extern "C" {

nex_ret_t nex_action_get_names_and_types(
  const nex_node_t * node, corva_allocator_t * allocator,
  tela_names_and_types_t * action_names_and_types)
{
  return query_actions(allocator, action_names_and_types, [&](tela_names_and_types_t * topics) {
    return nex_get_topic_names_and_types(node, allocator, false, topics);
  });
}

nex_ret_t nex_action_get_server_names_and_types_by_node(
  const nex_node_t * node, corva_allocator_t * allocator, const char * node_name,
  const char * node_namespace, tela_names_and_types_t * action_names_and_types)
{
  return query_actions(allocator, action_names_and_types, [&](tela_names_and_types_t * topics) {
    return nex_get_publisher_names_and_types_by_node(
      node, allocator, false, node_name, node_namespace, topics);
  });
}

nex_ret_t nex_action_get_client_names_and_types_by_node(
  const nex_node_t * node, corva_allocator_t * allocator, const char * node_name,
  const char * node_namespace, tela_names_and_types_t * action_names_and_types)
{
  return query_actions(allocator, action_names_and_types, [&](tela_names_and_types_t * topics) {
    return nex_get_subscriber_names_and_types_by_node(
      node, allocator, false, node_name, node_namespace, topics);
  });
}

}  // extern "C"
