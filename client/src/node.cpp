/*
 * Creates and tears down nodes, and answers queries about them. Init checks the name and namespace
 * first, then allocates the record and fills it step by step: options, full name, middleware node,
 * graph guard condition. A failure after the record exists goes through fail_node_init, which
 * undoes whatever was built. Fini releases the same parts but leaves the middleware node alone
 * when the context was shut down in the meantime. The accessors return null or 0 for a node
 * without a middleware node.
 */
#include "nex/node.h"

#include <cstring>

#include "corva/error_handling.h"
#include "corva/format_string.h"
#include "corva/repl_str.h"
#include "corva/strdup.h"
#include "node_impl.hpp"
#include "owned_text.hpp"
#include "tela/tela.h"
#include "tela/validate_namespace.h"
#include "tela/validate_node_name.h"

using nex_detail::OwnedText;

namespace
{

// Bound of every name the node formats.
constexpr size_t kNameLimit = 2048u;

bool has_record(const nex_node_t * node)
{
  return node != nullptr && node->impl != nullptr;
}

// Tests only that the pointers are set. It does not look at the context, which nex_node_is_valid
// checks in addition.
bool has_middleware_node(const nex_node_t * node)
{
  return has_record(node) && node->impl->tela_node != nullptr;
}

// Takes the pointer by reference so that the caller's field is cleared with the text and cannot be
// freed twice.
void free_text(char *& text, const corva_allocator_t & allocator)
{
  if (text != nullptr) {
    allocator.deallocate(text, allocator.state);
    text = nullptr;
  }
}

// Frees the graph guard condition wrapper; false when its fini failed.
bool release_graph_guard_condition(nex_node_impl_t * impl, const corva_allocator_t & allocator)
{
  // Nothing to release counts as success; this is the case when init failed before the wrapper was
  // made.
  if (impl->graph_guard_condition == nullptr) {
    return true;
  }
  const bool ok = nex_guard_condition_fini(impl->graph_guard_condition) == NEX_RET_OK;
  // The wrapper's memory goes back even when its fini failed; the failure only shows in the
  // result.
  allocator.deallocate(impl->graph_guard_condition, allocator.state);
  impl->graph_guard_condition = nullptr;
  return ok;
}

// Undoes a node init that failed after the record was made.
nex_ret_t fail_node_init(nex_node_t * node, const corva_allocator_t & allocator)
{
  // Works for a record at any stage of init, because a part not yet made is null and gets skipped.
  // The result is NEX_RET_ERROR whatever the cause, so a failed allocation after this point is not
  // reported as NEX_RET_BAD_ALLOC.
  nex_node_impl_t * impl = node->impl;
  free_text(impl->fq_name, allocator);
  if (impl->tela_node != nullptr) {
    (void)tela_destroy_node(impl->tela_node);
    impl->tela_node = nullptr;
  }
  (void)release_graph_guard_condition(impl, allocator);
  corva_reset_error();
  allocator.deallocate(impl, allocator.state);
  node->impl = nullptr;
  node->context = nullptr;
  return NEX_RET_ERROR;
}

}  // namespace

extern "C" {

nex_node_t nex_get_zero_initialized_node(void)
{
  return nex_node_t{nullptr, nullptr};
}

nex_ret_t nex_node_init(
  nex_node_t * node, const char * name, const char * namespace_, nex_context_t * context,
  const nex_node_options_t * options)
{
  if (options == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (node == nullptr || namespace_ == nullptr || name == nullptr ||
      !corva_allocator_is_valid(&options->allocator))
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // The node must start zero-initialized, since a non-null impl is read as an existing node.
  if (node->impl != nullptr) {
    return NEX_RET_ALREADY_INIT;
  }
  if (context == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (!nex_context_is_valid(context)) {
    return NEX_RET_NOT_INIT;
  }
  const corva_allocator_t allocator = options->allocator;

  // Both name checks run before anything is stored in the node, so a rejected name leaves it
  // untouched and ready for another init.
  int validation = TELA_NODE_NAME_VALID;
  tela_ret_t tela_ret = tela_validate_node_name(name, &validation, nullptr);
  if (tela_ret != TELA_RET_OK) {
    corva_reset_error();
    return nex_convert_tela_ret_to_nex_ret(tela_ret);
  }
  if (validation != TELA_NODE_NAME_VALID) {
    return NEX_RET_NODE_INVALID_NAME;
  }

  // An empty namespace means the root, and a missing leading slash is added: "" becomes "/", "ns"
  // becomes "/ns", and "/ns" stays as it is.
  const char * local_namespace = namespace_[0] == '\0' ? "/" : namespace_;
  // Holds the prefixed namespace, when one is made, until init returns.
  OwnedText prefixed(nullptr, allocator);
  if (local_namespace[0] != '/') {
    prefixed.reset(corva_format_string_limit(allocator, kNameLimit, "/%s", local_namespace));
    if (prefixed.empty()) {
      return NEX_RET_BAD_ALLOC;
    }
    local_namespace = prefixed.get();
  }
  validation = TELA_NAMESPACE_VALID;
  tela_ret = tela_validate_namespace(local_namespace, &validation, nullptr);
  if (tela_ret != TELA_RET_OK) {
    corva_reset_error();
    return nex_convert_tela_ret_to_nex_ret(tela_ret);
  }
  if (validation != TELA_NAMESPACE_VALID) {
    return NEX_RET_NODE_INVALID_NAMESPACE;
  }

  void * memory = allocator.allocate(sizeof(nex_node_impl_t), allocator.state);
  if (memory == nullptr) {
    return NEX_RET_BAD_ALLOC;
  }
  node->impl = static_cast<nex_node_impl_t *>(memory);
  nex_node_impl_t * impl = node->impl;
  // The memory comes uninitialized, so the pointers must be null before the first call to
  // fail_node_init, which frees those that are set.
  impl->tela_node = nullptr;
  impl->graph_guard_condition = nullptr;
  impl->logger_name = nullptr;
  impl->fq_name = nullptr;
  impl->options = nex_node_get_default_options();
  // Fini compares this id with the context's current one to learn whether the middleware node
  // still exists.
  impl->context_instance_id = context->instance_id;
  node->context = context;

  if (nex_node_options_copy(options, &impl->options) != NEX_RET_OK) {
    return fail_node_init(node, allocator);
  }
  const size_t namespace_length = std::strlen(local_namespace);
  // Avoids a double slash at the root: "/" and "talker" give "/talker", while "/ns" and "talker"
  // give "/ns/talker". The index cannot underflow, as an empty namespace was replaced by "/"
  // above.
  const bool ends_with_slash = local_namespace[namespace_length - 1u] == '/';
  impl->fq_name = corva_format_string_limit(
    allocator, kNameLimit, ends_with_slash ? "%s%s" : "%s/%s", local_namespace, name);
  if (impl->fq_name == nullptr) {
    return fail_node_init(node, allocator);
  }
  impl->tela_node = tela_create_node(nex_context_get_tela_context(context), name, local_namespace);
  if (impl->tela_node == nullptr) {
    return fail_node_init(node, allocator);
  }
  const tela_guard_condition_t * graph = tela_node_get_graph_guard_condition(impl->tela_node);
  if (graph == nullptr) {
    return fail_node_init(node, allocator);
  }
  memory = allocator.allocate(sizeof(nex_guard_condition_t), allocator.state);
  if (memory == nullptr) {
    return fail_node_init(node, allocator);
  }
  // The wrapper is stored in the record and zeroed before its own init, so that a failure there
  // can be cleaned up through the record.
  impl->graph_guard_condition = static_cast<nex_guard_condition_t *>(memory);
  *impl->graph_guard_condition = nex_get_zero_initialized_guard_condition();
  nex_guard_condition_options_t graph_options = nex_guard_condition_get_default_options();
  graph_options.allocator = allocator;
  if (nex_guard_condition_init_from_tela(impl->graph_guard_condition, graph, context, graph_options) !=
      NEX_RET_OK)
  {
    return fail_node_init(node, allocator);
  }
  return NEX_RET_OK;
}

nex_ret_t nex_node_fini(nex_node_t * node)
{
  if (node == nullptr) {
    return NEX_RET_NODE_INVALID;
  }
  nex_node_impl_t * impl = node->impl;
  // A node that was never initialized, or was already finished, succeeds without any work.
  if (impl == nullptr) {
    return NEX_RET_OK;
  }
  nex_ret_t ret = NEX_RET_OK;
  // Copied because the options live in the record, which is freed below with this same allocator.
  const corva_allocator_t allocator = impl->options.allocator;
  // A shutdown of the context already destroyed the middleware node with
  // everything on it; handing it back again would free a record twice.
  if (impl->tela_node != nullptr && nex_detail::node_middleware_alive(node) &&
      tela_destroy_node(impl->tela_node) != TELA_RET_OK)
  {
    ret = NEX_RET_ERROR;
  }
  impl->tela_node = nullptr;
  // Teardown continues after a failed step, so the record is freed in any case and the error is
  // only returned at the end.
  if (!release_graph_guard_condition(impl, allocator)) {
    ret = NEX_RET_ERROR;
  }
  free_text(impl->logger_name, allocator);
  free_text(impl->fq_name, allocator);
  allocator.deallocate(impl, allocator.state);
  node->impl = nullptr;
  if (ret != NEX_RET_OK) {
    corva_reset_error();
  }
  return ret;
}

bool nex_node_is_valid_except_context(const nex_node_t * node)
{
  return has_middleware_node(node);
}

bool nex_node_is_valid(const nex_node_t * node)
{
  return has_middleware_node(node) && nex_context_is_valid(node->context);
}

const char * nex_node_get_name(const nex_node_t * node)
{
  return has_middleware_node(node) ? node->impl->tela_node->name : nullptr;
}

const char * nex_node_get_namespace(const nex_node_t * node)
{
  return has_middleware_node(node) ? node->impl->tela_node->namespace_ : nullptr;
}

const char * nex_node_get_fully_qualified_name(const nex_node_t * node)
{
  return has_middleware_node(node) ? node->impl->fq_name : nullptr;
}

const nex_node_options_t * nex_node_get_options(const nex_node_t * node)
{
  return has_middleware_node(node) ? &node->impl->options : nullptr;
}

tela_node_t * nex_node_get_tela_handle(const nex_node_t * node)
{
  return has_record(node) ? node->impl->tela_node : nullptr;
}

const nex_guard_condition_t * nex_node_get_graph_guard_condition(const nex_node_t * node)
{
  return has_middleware_node(node) ? node->impl->graph_guard_condition : nullptr;
}

const char * nex_node_get_logger_name(const nex_node_t * node)
{
  return has_middleware_node(node) ? node->impl->logger_name : nullptr;
}

uint32_t nex_node_get_nex_instance_id(const nex_node_t * node)
{
  // 0 stands for no instance here; node_middleware_alive likewise treats an id of 0 as not alive.
  if (!nex_node_is_valid_except_context(node)) {
    return 0u;
  }
  return nex_context_get_instance_id(node->context);
}

nex_ret_t nex_node_get_domain_id(const nex_node_t * node, size_t * domain_id)
{
  // Unlike the plain accessors, this one also needs a valid context, since the domain id is read
  // from it.
  if (!nex_node_is_valid(node)) {
    return NEX_RET_NODE_INVALID;
  }
  if (domain_id == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return nex_context_get_domain_id(node->context, domain_id);
}

char * nex_create_node_logger_name(
  const char * node_name, const char * node_namespace, const corva_allocator_t * allocator)
{
  if (node_name == nullptr || node_namespace == nullptr || !corva_allocator_is_valid(allocator)) {
    return nullptr;
  }
  // A namespace of one character is taken as the root and adds no prefix, so "/" and "talker" give
  // just "talker".
  if (std::strlen(node_namespace) == 1u) {
    return corva_strdup(node_name, *allocator);
  }
  // The leading slash is dropped before the others turn into dots, or the name would start with
  // one: "/a/b" and "talker" give "a.b.talker". The caller owns the result and frees it with the
  // same allocator.
  const char * without_slash = node_namespace[0] == '/' ? node_namespace + 1 : node_namespace;
  OwnedText dotted(corva_repl_str(without_slash, "/", ".", allocator), *allocator);
  if (dotted.empty()) {
    return nullptr;
  }
  return corva_format_string_limit(*allocator, kNameLimit, "%s%s%s", dotted.get(), ".", node_name);
}

}  // extern "C"
