/*
 * Finds the remap rule that applies to a topic, service, node name or namespace, and produces the
 * replacement text. The public entry points narrow the rule type and end in nex_remap_name, which
 * searches the local rules before the global ones through nex_remap_first_match. Topic and service
 * names are compared and replaced in expanded form, for which a temporary substitution map is
 * built, while node names and namespaces are replaced verbatim. Success with a null output means
 * that no rule applied, and a non-null output belongs to the caller, who frees it with the same
 * allocator. Copying and finalising a single rule are handled here too.
 */
#include "nex/remap.h"

#include <cstring>
#include <initializer_list>

#include "corva/error_handling.h"
#include "corva/strdup.h"
#include "nex/expand_topic_name.h"
#include "owned_text.hpp"

using nex_detail::OwnedText;

namespace
{

// Rules with either bit are matched against a name and have their replacement expanded. Rules with
// neither are selected by node name alone.
constexpr int kNameBits = NEX_REMAP_TOPIC_NAME | NEX_REMAP_SERVICE_NAME;

// True also for a record that holds zero rules, so empty arguments still count as given and lead
// to "no match" rather than to an invalid argument.
bool has_rules(const nex_arguments_t * arguments)
{
  return arguments != nullptr && arguments->impl != nullptr;
}

nex_ret_t search(
  const nex_arguments_t * arguments, int type_bitmask, const char * name, const char * node_name,
  const char * node_namespace, const corva_string_map_t * substitutions,
  const corva_allocator_t & allocator, nex_remap_t ** rule)
{
  return nex_remap_first_match(
    arguments->impl->remap_rules, arguments->impl->num_remap_rules, type_bitmask, name, node_name,
    node_namespace, substitutions, allocator, rule);
}

// Frees every text of the record and the record itself.
void free_rule(nex_remap_impl_t * impl)
{
  // The allocator is stored inside the record being freed, so it is copied out first for the last
  // deallocate call.
  const corva_allocator_t allocator = impl->allocator;
  // Null texts are skipped, which lets nex_remap_copy pass in a record that is only partly filled.
  for (char * text : {impl->node_name, impl->match, impl->replacement}) {
    if (text != nullptr) {
      allocator.deallocate(text, allocator.state);
    }
  }
  allocator.deallocate(impl, allocator.state);
}

// A copy of the text, or null for null. False when the copy fails.
bool copy_text(const char * text, const corva_allocator_t & allocator, char ** copy)
{
  *copy = nullptr;
  // A null source is a valid absent field, so it must count as success and not be confused with a
  // failed copy, which also leaves null.
  if (text == nullptr) {
    return true;
  }
  *copy = corva_strdup(text, allocator);
  return *copy != nullptr;
}

// The substitution map of one remap; finalised on every path.
class DefaultSubstitutions
{
public:
  // Starting from a zero-initialised map gives the destructor a defined value to finalise even
  // when init fails or is never called.
  DefaultSubstitutions() : map_(corva_get_zero_initialized_string_map()) {}
  ~DefaultSubstitutions() { (void)corva_string_map_fini(&map_); }
  // Copying is forbidden because two objects would finalise the same map storage.
  DefaultSubstitutions(const DefaultSubstitutions &) = delete;
  DefaultSubstitutions & operator=(const DefaultSubstitutions &) = delete;

  bool init(const corva_allocator_t & allocator)
  {
    // The map must be initialised before the defaults are added, and the short-circuit skips the
    // second call when the first fails.
    return corva_string_map_init(&map_, 0, allocator) == CORVA_RET_OK &&
           nex_get_default_topic_name_substitutions(&map_) == NEX_RET_OK;
  }
  // Finalises early so that a failure can be reported, which the destructor cannot do.
  bool finish() { return corva_string_map_fini(&map_) == CORVA_RET_OK; }
  const corva_string_map_t * get() const { return &map_; }

private:
  corva_string_map_t map_;
};

// Wraps nex_remap_name for topics and services by supplying the default substitutions. Its output
// stays null unless the whole sequence succeeds, including the release of the map.
nex_ret_t remap_name_with_default_substitutions(
  const nex_arguments_t * local_arguments, const nex_arguments_t * global_arguments,
  int type_bit, const char * name, const char * node_name, const char * node_namespace,
  const corva_allocator_t & allocator, char ** output_name)
{
  if (name == nullptr || !corva_allocator_is_valid(&allocator) || output_name == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  *output_name = nullptr;
  DefaultSubstitutions substitutions;
  if (!substitutions.init(allocator)) {
    corva_reset_error();
    return NEX_RET_ERROR;
  }
  char * remapped = nullptr;
  const nex_ret_t ret = nex_remap_name(
    local_arguments, global_arguments, type_bit, name, node_name, node_namespace,
    substitutions.get(), allocator, &remapped);
  // Ownership is taken before the result is examined, so each return below frees the text unless
  // it is released. When no rule applied it holds null, and the caller receives success with null.
  OwnedText owned(remapped, allocator);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  if (!substitutions.finish()) {
    // The remapped name goes with the map: a failure hands out nothing.
    corva_reset_error();
    return NEX_RET_ERROR;
  }
  *output_name = owned.release();
  return NEX_RET_OK;
}

}  // namespace

extern "C" {

nex_remap_t nex_get_zero_initialized_remap(void)
{
  nex_remap_t remap;
  remap.impl = nullptr;
  return remap;
}

// The earliest fitting rule wins, so array order is priority. No match is reported as success with
// a null *output_rule, and the result points into the caller's array instead of to a copy.
nex_ret_t nex_remap_first_match(
  nex_remap_t * remap_rules,
  int num_rules,
  int type_bitmask,
  const char * name,
  const char * node_name,
  const char * node_namespace,
  const corva_string_map_t * substitutions,
  corva_allocator_t allocator,
  nex_remap_t ** output_rule)
{
  // A null array is accepted with a count of zero, since the loop then never reads it. node_name
  // is required because rules may be compared with it.
  if (output_rule == nullptr || node_name == nullptr ||
    (remap_rules == nullptr && num_rules > 0))
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  *output_rule = nullptr;
  for (int i = 0; i < num_rules; ++i) {
    nex_remap_t * rule = &remap_rules[i];
    const nex_remap_impl_t * impl = rule->impl;
    // Empty slots and rules of other types are passed over. The mask is tested by overlap, so a
    // rule carrying several type bits is found through any of them.
    if (impl == nullptr || (impl->type & type_bitmask) == 0) {
      continue;
    }
    // A rule without a node name applies to every node; otherwise the names must be equal,
    // including case.
    if (impl->node_name != nullptr && std::strcmp(impl->node_name, node_name) != 0) {
      continue;
    }
    if ((impl->type & kNameBits) == 0) {
      // A node-name or namespace rule for this node matches as it stands.
      *output_rule = rule;
      return NEX_RET_OK;
    }
    char * expanded = nullptr;
    // The match text is expanded for this node first, and the comparison is then plain text
    // equality. The name passed in therefore has to be fully expanded already.
    const nex_ret_t ret = nex_expand_topic_name(
      impl->match, node_name, node_namespace, substitutions, allocator, &expanded);
    if (ret != NEX_RET_OK) {
      corva_reset_error();
      // These codes concern the node or memory rather than this one rule, so the search stops
      // instead of trying the next rule.
      if (ret == NEX_RET_NODE_INVALID_NAME || ret == NEX_RET_NODE_INVALID_NAMESPACE ||
        ret == NEX_RET_BAD_ALLOC)
      {
        return ret;
      }
      // A rule that cannot be expanded for this node does not apply to it.
      continue;
    }
    // A null name matches no topic or service rule. The result is saved before the expanded text
    // is freed, so no iteration leaves text behind.
    const bool matches = name != nullptr && std::strcmp(expanded, name) == 0;
    allocator.deallocate(expanded, allocator.state);
    if (matches) {
      *output_rule = rule;
      return NEX_RET_OK;
    }
  }
  return NEX_RET_OK;
}

nex_ret_t nex_remap_name(
  const nex_arguments_t * local_arguments,
  const nex_arguments_t * global_arguments,
  int type_bitmask,
  const char * name,
  const char * node_name,
  const char * node_namespace,
  const corva_string_map_t * substitutions,
  corva_allocator_t allocator,
  char ** output_name)
{
  if (node_name == nullptr || output_name == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  *output_name = nullptr;
  const bool local = has_rules(local_arguments);
  const bool global = has_rules(global_arguments);
  // At least one rule record must be given; otherwise the call is an error rather than a search
  // without a match.
  if (!local && !global) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  nex_remap_t * rule = nullptr;
  if (local) {
    const nex_ret_t ret = search(
      local_arguments, type_bitmask, name, node_name, node_namespace, substitutions, allocator,
      &rule);
    if (ret != NEX_RET_OK) {
      return ret;
    }
  }
  // Global rules are consulted only when no local rule matched, so a local rule wins even if a
  // global one fits as well.
  if (rule == nullptr && global) {
    const nex_ret_t ret = search(
      global_arguments, type_bitmask, name, node_name, node_namespace, substitutions, allocator,
      &rule);
    if (ret != NEX_RET_OK) {
      return ret;
    }
  }
  // Success with a null output tells the caller to keep the original name.
  if (rule == nullptr) {
    return NEX_RET_OK;
  }
  // A topic or service replacement may be written relative to the node, so it is expanded like the
  // match text. Other replacements are copied unchanged below.
  if ((rule->impl->type & kNameBits) != 0) {
    char * expanded = nullptr;
    const nex_ret_t ret = nex_expand_topic_name(
      rule->impl->replacement, node_name, node_namespace, substitutions, allocator, &expanded);
    if (ret != NEX_RET_OK) {
      return ret;
    }
    if (expanded == nullptr) {
      return NEX_RET_ERROR;
    }
    *output_name = expanded;
    return NEX_RET_OK;
  }
  if (!corva_allocator_is_valid(&allocator) || rule->impl->replacement == nullptr) {
    return NEX_RET_ERROR;
  }
  *output_name = corva_strdup(rule->impl->replacement, allocator);
  return *output_name == nullptr ? NEX_RET_ERROR : NEX_RET_OK;
}

nex_ret_t nex_remap_topic_name(
  const nex_arguments_t * local_arguments,
  const nex_arguments_t * global_arguments,
  const char * topic_name,
  const char * node_name,
  const char * node_namespace,
  corva_allocator_t allocator,
  char ** output_name)
{
  return remap_name_with_default_substitutions(
    local_arguments, global_arguments, NEX_REMAP_TOPIC_NAME, topic_name, node_name,
    node_namespace, allocator, output_name);
}

nex_ret_t nex_remap_service_name(
  const nex_arguments_t * local_arguments,
  const nex_arguments_t * global_arguments,
  const char * service_name,
  const char * node_name,
  const char * node_namespace,
  corva_allocator_t allocator,
  char ** output_name)
{
  return remap_name_with_default_substitutions(
    local_arguments, global_arguments, NEX_REMAP_SERVICE_NAME, service_name, node_name,
    node_namespace, allocator, output_name);
}

nex_ret_t nex_remap_node_name(
  const nex_arguments_t * local_arguments,
  const nex_arguments_t * global_arguments,
  const char * node_name,
  corva_allocator_t allocator,
  char ** output_name)
{
  if (node_name == nullptr || !corva_allocator_is_valid(&allocator) || output_name == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // The null name, namespace and substitutions are used only for matching and expanding topic or
  // service rules, which rules without those bits skip.
  return nex_remap_name(
    local_arguments, global_arguments, NEX_REMAP_NODE_NAME, nullptr, node_name, nullptr, nullptr,
    allocator, output_name);
}

nex_ret_t nex_remap_node_namespace(
  const nex_arguments_t * local_arguments,
  const nex_arguments_t * global_arguments,
  const char * node_name,
  corva_allocator_t allocator,
  char ** output_namespace)
{
  if (node_name == nullptr || !corva_allocator_is_valid(&allocator) ||
    output_namespace == nullptr)
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return nex_remap_name(
    local_arguments, global_arguments, NEX_REMAP_NAMESPACE, nullptr, node_name, nullptr, nullptr,
    allocator, output_namespace);
}

// Deep-copies a rule with the source's allocator. rule_out must be zero-initialised, since
// overwriting a filled one would lose its record.
nex_ret_t nex_remap_copy(const nex_remap_t * rule, nex_remap_t * rule_out)
{
  if (rule == nullptr || rule_out == nullptr || rule->impl == nullptr ||
    rule_out->impl != nullptr || !corva_allocator_is_valid(&rule->impl->allocator))
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  const nex_remap_impl_t * source = rule->impl;
  const corva_allocator_t allocator = source->allocator;
  auto * copy = static_cast<nex_remap_impl_t *>(
    allocator.allocate(sizeof(nex_remap_impl_t), allocator.state));
  if (copy == nullptr) {
    return NEX_RET_BAD_ALLOC;
  }
  copy->type = source->type;
  copy->allocator = allocator;
  // The texts are nulled before any copying, so that free_rule sees either null or an owned text
  // if a later copy fails.
  copy->node_name = nullptr;
  copy->match = nullptr;
  copy->replacement = nullptr;
  if (!copy_text(source->node_name, allocator, &copy->node_name) ||
    !copy_text(source->match, allocator, &copy->match) ||
    !copy_text(source->replacement, allocator, &copy->replacement))
  {
    free_rule(copy);
    return NEX_RET_BAD_ALLOC;
  }
  // Published only once the copy is complete, so a failure leaves rule_out empty.
  rule_out->impl = copy;
  return NEX_RET_OK;
}

nex_ret_t nex_remap_fini(nex_remap_t * remap)
{
  if (remap == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (remap->impl == nullptr) {
    return NEX_RET_ERROR;
  }
  if (!corva_allocator_is_valid(&remap->impl->allocator)) {
    // Freeing through a broken allocator would crash; the rule stays as it is.
    return NEX_RET_INVALID_ARGUMENT;
  }
  free_rule(remap->impl);
  // Clearing the pointer makes a second call return an error instead of freeing the record twice.
  remap->impl = nullptr;
  return NEX_RET_OK;
}

}  // extern "C"
