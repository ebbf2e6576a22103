/*
 * Answers questions about the node graph (topics, services, node names, endpoint counts, server
 * availability) by checking the arguments and then asking the tela layer through the node's
 * handle. The exported functions are mostly thin: shared helpers in the unnamed namespace do the
 * checks and take the tela call as a function pointer, so the publisher and subscriber variants
 * share one path. Codes from tela calls pass through `converted` before they reach the caller. The
 * wait functions count once, then sleep on the node's graph guard condition and count again after
 * each wake. Outputs that receive lists must come in zeroed, and the caller keeps what they hold
 * afterwards.
 */
#include "nex/graph.h"

#include "corva/error_handling.h"
#include "corva/time.h"
#include "corva/time_arithmetic.h"
#include "nex/wait_set.h"
#include "tela/tela.h"
#include "tela/validate_namespace.h"
#include "tela/validate_node_name.h"

namespace
{

nex_ret_t check_node(const nex_node_t * node)
{
  // The validity test comes first, so the options are read only from a node that passed it. Both
  // failures give the same code, and callers cannot tell them apart.
  if (!nex_node_is_valid(node) || nex_node_get_options(node) == nullptr) {
    return NEX_RET_NODE_INVALID;
  }
  return NEX_RET_OK;
}

bool allocator_usable(const corva_allocator_t * allocator)
{
  // The null test must stay first, because callers dereference the pointer to copy the allocator
  // once this returns true.
  return allocator != nullptr && corva_allocator_is_valid(allocator);
}

nex_ret_t converted(tela_ret_t ret)
{
  return nex_convert_tela_ret_to_nex_ret(ret);
}

// The checks of the names-and-types queries: the node, the allocator and the
// output, which must be zero.
nex_ret_t check_names_and_types_query(
  const nex_node_t * node, const corva_allocator_t * allocator, tela_names_and_types_t * out)
{
  // The node is judged before the other arguments, so a call with both a bad node and a null
  // output reports NEX_RET_NODE_INVALID.
  const nex_ret_t ret = check_node(node);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  if (!allocator_usable(allocator) || out == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // An output that already holds something is refused here rather than overwritten, since filling
  // it would lose the only pointer to its old contents.
  return converted(tela_names_and_types_check_zero(out));
}

// The checks of the by-node queries, which name another node. Its namespace
// and name are validated here, so a malformed one never reaches the
// middleware; `*effective_namespace` receives the namespace to ask for.
nex_ret_t check_by_node_query(
  const nex_node_t * node, const corva_allocator_t * allocator, const char * node_name,
  const char * node_namespace, tela_names_and_types_t * out, const char ** effective_namespace)
{
  // The order decides which code wins: node, then pointers, then the zero check, then namespace,
  // then name. A call with a bad namespace and a bad name reports the namespace.
  nex_ret_t ret = check_node(node);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  if (!allocator_usable(allocator) || node_name == nullptr || node_namespace == nullptr ||
      out == nullptr)
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  ret = converted(tela_names_and_types_check_zero(out));
  if (ret != NEX_RET_OK) {
    return ret;
  }
  // An empty namespace stands for the root: "" becomes "/", while "/a" is kept as given. The
  // result points at a literal or at the caller's own string, so nothing has to be freed, but it
  // must not outlive the caller's string.
  const char * ns = node_namespace[0] == '\0' ? "/" : node_namespace;
  int validation_result = 0;
  // Two answers come back. The return code tells whether the validation could run at all, and
  // `validation_result` holds its verdict, so both must be tested before the namespace is used.
  tela_ret_t tela_ret = tela_validate_namespace(ns, &validation_result, nullptr);
  if (tela_ret != TELA_RET_OK) {
    return converted(tela_ret);
  }
  if (validation_result != TELA_NAMESPACE_VALID) {
    return NEX_RET_NODE_INVALID_NAMESPACE;
  }
  // The name gets no default as the namespace does: an empty name goes to the validator as it is.
  // The output namespace is written only after both verdicts are good.
  tela_ret = tela_validate_node_name(node_name, &validation_result, nullptr);
  if (tela_ret != TELA_RET_OK) {
    return converted(tela_ret);
  }
  if (validation_result != TELA_NODE_NAME_VALID) {
    return NEX_RET_NODE_INVALID_NAME;
  }
  *effective_namespace = ns;
  return NEX_RET_OK;
}

// A by-node query after its checks, asked for the namespace the checks chose.
// `flags` stand between that namespace and the output: the topic queries take
// their no-demangle flag there, the service queries nothing.
template<typename Query, typename... Flags>
nex_ret_t names_and_types_by_node(
  const nex_node_t * node, corva_allocator_t * allocator, const char * node_name,
  const char * node_namespace, tela_names_and_types_t * out, Query query, Flags... flags)
{
  // Stays null when the checks fail, and the early return keeps that null from reaching the query.
  const char * ns = nullptr;
  const nex_ret_t ret = check_by_node_query(node, allocator, node_name, node_namespace, out, &ns);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  // The query takes a pointer to a mutable allocator. Handing it a local copy keeps changes to the
  // struct away from the caller, though the copy still shares the caller's `state` pointer.
  corva_allocator_t copy = *allocator;
  // The pack expands in place: a topic query receives (..., node_name, ns, no_demangle, out) and a
  // service query (..., node_name, ns, out). A flag added to one family therefore needs no change
  // here, as long as it sits between the namespace and the output.
  return converted(query(nex_node_get_tela_handle(node), &copy, node_name, ns, flags..., out));
}

bool string_array_is_zero(const corva_string_array_t * array)
{
  // A null pointer counts as not zero, so callers can reject null and filled arrays with this one
  // test.
  return array != nullptr && array->size == 0u && array->data == nullptr;
}

using PublishersInfoQuery = tela_ret_t (*)(
  const tela_node_t *, corva_allocator_t *, const char *, bool, tela_topic_endpoint_info_array_t *);

// Shared by the publisher and subscription queries, whose signatures are the same. Unlike the
// names-and-types helpers, it passes the caller's allocator itself to the query, not a copy.
nex_ret_t endpoints_info_by_topic(
  const nex_node_t * node, corva_allocator_t * allocator, const char * topic_name, bool no_mangle,
  tela_topic_endpoint_info_array_t * info, PublishersInfoQuery query)
{
  nex_ret_t ret = check_node(node);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  if (!allocator_usable(allocator) || topic_name == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  ret = converted(tela_topic_endpoint_info_array_check_zero(info));
  if (ret != NEX_RET_OK) {
    return ret;
  }
  // The code is kept in a local because the error state is reset before the code is converted and
  // returned.
  const tela_ret_t tela_ret =
    query(nex_node_get_tela_handle(node), allocator, topic_name, no_mangle, info);
  if (tela_ret != TELA_RET_OK) {
    // Only the code reports the failure.
    corva_reset_error();
  }
  return converted(tela_ret);
}

using CountQuery = tela_ret_t (*)(const tela_node_t *, const char *, size_t *);

// `*count` is written by the query alone. When one of the checks here fails, the caller's value
// stays as it was.
nex_ret_t count_entities(
  const nex_node_t * node, const char * topic_name, size_t * count, CountQuery query)
{
  const nex_ret_t ret = check_node(node);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  if (topic_name == nullptr || count == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return converted(query(nex_node_get_tela_handle(node), topic_name, count));
}

// The time since `start` on the system clock. False when the clock cannot be
// read.
bool elapsed_since(corva_time_point_value_t start, int64_t * elapsed)
{
  corva_time_point_value_t now = 0;
  // False is the whole report of a clock failure, so the error state is cleared and `*elapsed` is
  // left untouched.
  if (corva_system_time_now(&now) != CORVA_RET_OK) {
    corva_reset_error();
    return false;
  }
  *elapsed = corva_system_time_diff(corva_system_time_t{now}, corva_system_time_t{start});
  return true;
}

// The body of the loop that waits on the node's graph guard condition until
// the count reaches `expected` or the time runs out. Ends with success set
// and NEX_RET_OK, or with the code that ended the loop.
nex_ret_t wait_loop(
  const nex_node_t * node, nex_wait_set_t * wait_set, const char * topic_name, size_t expected,
  int64_t timeout, corva_time_point_value_t start, CountQuery query, bool * success)
{
  // The first wait gets the whole time-out. A negative `timeout` is never recomputed below, so
  // each wait then receives the same negative value and the loop has no deadline of its own.
  int64_t remaining = timeout;
  for (;;) {
    nex_ret_t ret = nex_wait(wait_set, remaining);
    // A time-out of the wait does not end the loop yet. The entities are counted once more, so one
    // that appeared at the last moment still gives success.
    if (ret != NEX_RET_OK && ret != NEX_RET_TIMEOUT) {
      return ret;
    }
    // The wait may have lasted long, so the node is checked again before its handle is used.
    ret = check_node(node);
    if (ret != NEX_RET_OK) {
      return ret;
    }
    size_t count = 0u;
    const tela_ret_t tela_ret = query(nex_node_get_tela_handle(node), topic_name, &count);
    if (tela_ret != TELA_RET_OK) {
      return converted(tela_ret);
    }
    // `expected` is a minimum: with 2 expected, a count of 3 is a success too.
    if (count >= expected) {
      *success = true;
      return NEX_RET_OK;
    }
    // With a timeout of 100, a wake at 30 leaves 70 and a later wake at 80 leaves 20, because the
    // elapsed time is taken from the original timeout and not from the previous remainder. A wake
    // at 100 or later ends the loop.
    if (timeout >= 0) {
      int64_t elapsed = 0;
      if (!elapsed_since(start, &elapsed)) {
        return NEX_RET_ERROR;
      }
      // However often the graph guard condition wakes the wait, the time-out
      // counts from the start.
      remaining = corva_duration_sub(timeout, elapsed);
      // Returning at zero or below keeps a finite wait from handing nex_wait a negative time.
      if (remaining <= 0) {
        return NEX_RET_TIMEOUT;
      }
    }
    // The wait set was made with room for one guard condition, so it is emptied before the same
    // one is added again for the next round. The first round relies on wait_for_entities having
    // added it.
    ret = nex_wait_set_clear(wait_set);
    if (ret != NEX_RET_OK) {
      return ret;
    }
    ret = nex_wait_set_add_guard_condition(
      wait_set, nex_node_get_graph_guard_condition(node), nullptr);
    if (ret != NEX_RET_OK) {
      return ret;
    }
  }
}

nex_ret_t wait_for_entities(
  const nex_node_t * node, corva_allocator_t * allocator, const char * topic_name, size_t expected,
  int64_t timeout, bool * success, CountQuery query)
{
  if (!nex_node_is_valid(node)) {
    return NEX_RET_NODE_INVALID;
  }
  // `*success` becomes false right after this check, so every later return leaves it defined. The
  // two argument failures above that point leave it untouched.
  if (!allocator_usable(allocator) || topic_name == nullptr || success == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  *success = false;

  // Counting before any wait set exists makes the met case cheap: if enough entities are there
  // already, nothing is allocated or waited for. An `expected` of 0 therefore succeeds at once,
  // whatever the timeout.
  size_t count = 0u;
  const tela_ret_t tela_ret = query(nex_node_get_tela_handle(node), topic_name, &count);
  if (tela_ret != TELA_RET_OK) {
    return converted(tela_ret);
  }
  if (count >= expected) {
    *success = true;
    return NEX_RET_OK;
  }

  nex_wait_set_t wait_set = nex_get_zero_initialized_wait_set();
  nex_ret_t ret = nex_wait_set_init(&wait_set, 0u, 1u, 0u, 0u, 0u, 0u, node->context, *allocator);
  // This is the last early return. Once the wait set is initialised, failures are stored in `ret`
  // and control runs on to the fini at the end, so a new step added below must not return
  // directly.
  if (ret != NEX_RET_OK) {
    return ret;
  }
  const nex_guard_condition_t * graph_guard_condition = nex_node_get_graph_guard_condition(node);
  corva_time_point_value_t start = 0;
  if (graph_guard_condition == nullptr) {
    ret = NEX_RET_ERROR;
  } else {
    ret = nex_wait_set_add_guard_condition(&wait_set, graph_guard_condition, nullptr);
  }
  // The clock is read after the wait set is ready, so the setup does not use up the caller's time.
  // When an earlier step failed, the test of `ret` skips the reading.
  if (ret == NEX_RET_OK && corva_system_time_now(&start) != CORVA_RET_OK) {
    corva_reset_error();
    ret = NEX_RET_ERROR;
  }
  if (ret == NEX_RET_OK) {
    ret = wait_loop(node, &wait_set, topic_name, expected, timeout, start, query, success);
  }
  // The first failure is what the caller learns: what ended the wait (a
  // time-out included) before a failing fini of the wait set, and that fini's
  // code when the wait itself succeeded, rather than a success.
  const nex_ret_t fini_ret = nex_wait_set_fini(&wait_set);
  // wait_loop sets `*success` before the fini runs, so when only the fini fails the caller gets
  // its failure code together with `*success` true.
  return ret != NEX_RET_OK ? ret : fini_ret;
}

}  // namespace

extern "C" {

nex_ret_t nex_get_topic_names_and_types(
  const nex_node_t * node, corva_allocator_t * allocator, bool no_demangle,
  tela_names_and_types_t * topic_names_and_types)
{
  const nex_ret_t ret = check_names_and_types_query(node, allocator, topic_names_and_types);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  // The middleware works on a copy here for the same reason as in names_and_types_by_node.
  corva_allocator_t copy = *allocator;
  return converted(tela_get_topic_names_and_types(
    nex_node_get_tela_handle(node), &copy, no_demangle, topic_names_and_types));
}

nex_ret_t nex_get_service_names_and_types(
  const nex_node_t * node, corva_allocator_t * allocator,
  tela_names_and_types_t * service_names_and_types)
{
  const nex_ret_t ret = check_names_and_types_query(node, allocator, service_names_and_types);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  corva_allocator_t copy = *allocator;
  return converted(tela_get_service_names_and_types(
    nex_node_get_tela_handle(node), &copy, service_names_and_types));
}

nex_ret_t nex_get_publisher_names_and_types_by_node(
  const nex_node_t * node, corva_allocator_t * allocator, bool no_demangle, const char * node_name,
  const char * node_namespace, tela_names_and_types_t * topic_names_and_types)
{
  // `no_demangle` is the third argument of this function but goes last here, since the helper
  // forwards trailing arguments as the flags of the query.
  return names_and_types_by_node(
    node, allocator, node_name, node_namespace, topic_names_and_types,
    &tela_get_publisher_names_and_types_by_node, no_demangle);
}

nex_ret_t nex_get_subscriber_names_and_types_by_node(
  const nex_node_t * node, corva_allocator_t * allocator, bool no_demangle, const char * node_name,
  const char * node_namespace, tela_names_and_types_t * topic_names_and_types)
{
  return names_and_types_by_node(
    node, allocator, node_name, node_namespace, topic_names_and_types,
    &tela_get_subscriber_names_and_types_by_node, no_demangle);
}

nex_ret_t nex_get_service_names_and_types_by_node(
  const nex_node_t * node, corva_allocator_t * allocator, const char * node_name,
  const char * node_namespace, tela_names_and_types_t * service_names_and_types)
{
  // With no trailing argument the flag pack is empty, which matches the shorter signature of the
  // service and client queries.
  return names_and_types_by_node(
    node, allocator, node_name, node_namespace, service_names_and_types,
    &tela_get_service_names_and_types_by_node);
}

nex_ret_t nex_get_client_names_and_types_by_node(
  const nex_node_t * node, corva_allocator_t * allocator, const char * node_name,
  const char * node_namespace, tela_names_and_types_t * service_names_and_types)
{
  return names_and_types_by_node(
    node, allocator, node_name, node_namespace, service_names_and_types,
    &tela_get_client_names_and_types_by_node);
}

nex_ret_t nex_names_and_types_init(
  tela_names_and_types_t * names_and_types, size_t size, corva_allocator_t * allocator)
{
  if (names_and_types == nullptr || !allocator_usable(allocator)) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // The caller's own allocator pointer is passed on, and the output is not tested for being zero
  // on this path.
  return converted(tela_names_and_types_init(names_and_types, size, allocator));
}

nex_ret_t nex_names_and_types_fini(tela_names_and_types_t * names_and_types)
{
  if (names_and_types == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return converted(tela_names_and_types_fini(names_and_types));
}

nex_ret_t nex_get_node_names(
  const nex_node_t * node, corva_allocator_t allocator, corva_string_array_t * node_names,
  corva_string_array_t * node_namespaces)
{
  (void)allocator;
  nex_ret_t ret = check_node(node);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  // Both arrays are tested before the query, so a refused call leaves them as they were.
  if (!string_array_is_zero(node_names) || !string_array_is_zero(node_namespaces)) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  ret = converted(tela_get_node_names(nex_node_get_tela_handle(node), node_names, node_namespaces));
  if (ret != NEX_RET_OK) {
    return ret;
  }
  // A null or empty entry spoils the whole answer. The arrays stay filled on this and the later
  // failures, so the caller must release them even when the code is not NEX_RET_OK.
  for (size_t i = 0u; i < node_names->size; ++i) {
    const char * name = node_names->data[i];
    if (name == nullptr || name[0] == '\0') {
      return NEX_RET_NODE_INVALID_NAME;
    }
  }
  // A namespace list of another length than the names leaves nodes without a
  // namespace.
  if (node_namespaces->size != node_names->size) {
    return NEX_RET_NODE_INVALID_NAMESPACE;
  }
  for (size_t i = 0u; i < node_namespaces->size; ++i) {
    // Only null is refused. An empty namespace passes, unlike an empty name above.
    if (node_namespaces->data[i] == nullptr) {
      return NEX_RET_NODE_INVALID_NAMESPACE;
    }
  }
  return NEX_RET_OK;
}

nex_ret_t nex_get_node_names_with_enclaves(
  const nex_node_t * node, corva_allocator_t allocator, corva_string_array_t * node_names,
  corva_string_array_t * node_namespaces, corva_string_array_t * enclaves)
{
  (void)allocator;
  const nex_ret_t ret = check_node(node);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  if (!string_array_is_zero(node_names) || !string_array_is_zero(node_namespaces) ||
      !string_array_is_zero(enclaves))
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // The lists go back as the middleware filled them: the per-entry and length checks of
  // nex_get_node_names are not made here.
  return converted(tela_get_node_names_with_enclaves(
    nex_node_get_tela_handle(node), node_names, node_namespaces, enclaves));
}

nex_ret_t nex_count_publishers(const nex_node_t * node, const char * topic_name, size_t * count)
{
  return count_entities(node, topic_name, count, &tela_count_publishers);
}

nex_ret_t nex_count_subscribers(const nex_node_t * node, const char * topic_name, size_t * count)
{
  return count_entities(node, topic_name, count, &tela_count_subscribers);
}

nex_ret_t nex_get_publishers_info_by_topic(
  const nex_node_t * node, corva_allocator_t * allocator, const char * topic_name, bool no_mangle,
  tela_topic_endpoint_info_array_t * publishers_info)
{
  return endpoints_info_by_topic(
    node, allocator, topic_name, no_mangle, publishers_info, &tela_get_publishers_info_by_topic);
}

nex_ret_t nex_get_subscriptions_info_by_topic(
  const nex_node_t * node, corva_allocator_t * allocator, const char * topic_name, bool no_mangle,
  tela_topic_endpoint_info_array_t * subscriptions_info)
{
  return endpoints_info_by_topic(
    node, allocator, topic_name, no_mangle, subscriptions_info,
    &tela_get_subscriptions_info_by_topic);
}

nex_ret_t nex_service_server_is_available(
  const nex_node_t * node, const nex_client_t * client, bool * is_available)
{
  const nex_ret_t ret = check_node(node);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  if (client == nullptr || is_available == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // The middleware dereferences the client it is given.
  const tela_client_t * tela_client = nex_client_get_tela_handle(client);
  // A null client is a bad argument, but a client without a middleware handle is reported as
  // NEX_RET_CLIENT_INVALID.
  if (tela_client == nullptr) {
    return NEX_RET_CLIENT_INVALID;
  }
  return converted(
    tela_service_server_is_available(nex_node_get_tela_handle(node), tela_client, is_available));
}

nex_ret_t nex_wait_for_publishers(
  const nex_node_t * node, corva_allocator_t * allocator, const char * topic_name,
  const size_t count, int64_t timeout, bool * success)
{
  // `count` is the least number of publishers to wait for, and a negative `timeout` sets no
  // deadline.
  return wait_for_entities(node, allocator, topic_name, count, timeout, success, &tela_count_publishers);
}

nex_ret_t nex_wait_for_subscribers(
  const nex_node_t * node, corva_allocator_t * allocator, const char * topic_name,
  const size_t count, int64_t timeout, bool * success)
{
  return wait_for_entities(
    node, allocator, topic_name, count, timeout, success, &tela_count_subscribers);
}

}  // extern "C"
