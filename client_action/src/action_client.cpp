/*
 * Keeps the client side of an action as one record of three service clients (goal, cancel, result)
 * and two subscriptions (feedback, status), reached through the handle's impl pointer. Init
 * allocates the record, creates the entities one after another and undoes the whole record when a
 * step fails, so impl is null both before init and after a failed one. Sending, taking and asking
 * for a server pass check_client before they touch the record. The sends and takes then share
 * three helpers, which get the entity to use as a pointer to member.
 */
#include "nex_action/action_client.h"

#include <initializer_list>

#include "action_client_impl.hpp"
#include "codes.hpp"
#include "corva/error_handling.h"
#include "corva/strdup.h"
#include "default_qos.hpp"
#include "entity_name.hpp"
#include "nex/graph.h"
#include "nex_action/names.h"

namespace
{

using nex_action_detail::check_client;
using nex_action_detail::EntityName;

// The options start as the defaults, not as zero bytes, so until init copies the caller's options
// the record names the default allocator. That need not be the one the record was allocated with.
nex_action_client_impl_t _nex_action_get_zero_initialized_client_impl()
{
  nex_action_client_impl_t impl;
  impl.goal_client = nex_get_zero_initialized_client();
  impl.cancel_client = nex_get_zero_initialized_client();
  impl.result_client = nex_get_zero_initialized_client();
  impl.feedback_subscription = nex_get_zero_initialized_subscription();
  impl.status_subscription = nex_get_zero_initialized_subscription();
  impl.options = nex_action_client_get_default_options();
  impl.action_name = nullptr;
  impl.wait_set_goal_client_index = 0u;
  impl.wait_set_cancel_client_index = 0u;
  impl.wait_set_result_client_index = 0u;
  impl.wait_set_feedback_subscription_index = 0u;
  impl.wait_set_status_subscription_index = 0u;
  return impl;
}

// A name that cannot be formed ends init; the name function's own codes
// (an empty name among them) are not passed on, only running out of memory.
nex_ret_t name_failure(const EntityName & name)
{
  corva_reset_error();
  return nex_action_detail::client_name_code(name.ret());
}

// Forms the service name from the action name and creates one service client under it. With the
// action name "/dock" and the goal name function, the client is created for
// "/dock/_action/send_goal". On failure nothing is undone here; the caller of build_client does
// that for the whole record.
nex_ret_t create_client(
  nex_client_t * client, const nex_node_t * node,
  const zalidl_service_type_support_t * type_support, nex_action_detail::EntityNameFunction form,
  const char * action_name, const tela_qos_profile_t & qos, const corva_allocator_t & allocator)
{
  // Must outlive nex_client_init, which reads the text.
  const EntityName name(form, action_name, allocator);
  if (name.ret() != NEX_RET_OK) {
    return name_failure(name);
  }
  nex_client_options_t options;
  options.qos = qos;
  options.allocator = allocator;
  const nex_ret_t ret = nex_client_init(client, node, type_support, name.text(), &options);
  if (ret != NEX_RET_OK) {
    return nex_action_detail::creation_code(ret, NEX_RET_SERVICE_NAME_INVALID);
  }
  return NEX_RET_OK;
}

// The topic counterpart of create_client. An invalid name is a topic name error here, hence the
// other code handed to creation_code.
nex_ret_t create_subscription(
  nex_subscription_t * subscription, const nex_node_t * node,
  const zalidl_message_type_support_t * type_support, nex_action_detail::EntityNameFunction form,
  const char * action_name, const tela_qos_profile_t & qos, const corva_allocator_t & allocator)
{
  const EntityName name(form, action_name, allocator);
  if (name.ret() != NEX_RET_OK) {
    return name_failure(name);
  }
  // Starting from the defaults keeps whatever the subscription options hold besides the QoS and
  // the allocator.
  nex_subscription_options_t options = nex_subscription_get_default_options();
  options.qos = qos;
  options.allocator = allocator;
  const nex_ret_t ret =
    nex_subscription_init(subscription, node, type_support, name.text(), &options);
  if (ret != NEX_RET_OK) {
    return nex_action_detail::creation_code(ret, NEX_RET_TOPIC_NAME_INVALID);
  }
  return NEX_RET_OK;
}

// Init's steps after the record exists; whatever fails, the caller undoes
// all of it.
nex_ret_t build_client(
  nex_action_client_impl_t * impl, const nex_node_t * node,
  const zalidl_action_type_support_t * type_support, const char * action_name)
{
  const nex_action_client_options_t & options = impl->options;
  const corva_allocator_t & allocator = options.allocator;
  // The first failure skips the remaining steps and its code is returned. If the result client
  // fails, for instance, the goal and cancel clients exist while both subscriptions are still
  // zero, a mix that _nex_action_client_fini_impl has to cope with.
  nex_ret_t ret = create_client(
    &impl->goal_client, node, type_support->goal_service_type_support,
    &nex_action_get_goal_service_name, action_name, options.goal_service_qos, allocator);
  if (ret == NEX_RET_OK) {
    ret = create_client(
      &impl->cancel_client, node, type_support->cancel_service_type_support,
      &nex_action_get_cancel_service_name, action_name, options.cancel_service_qos, allocator);
  }
  if (ret == NEX_RET_OK) {
    ret = create_client(
      &impl->result_client, node, type_support->result_service_type_support,
      &nex_action_get_result_service_name, action_name, options.result_service_qos, allocator);
  }
  if (ret == NEX_RET_OK) {
    ret = create_subscription(
      &impl->feedback_subscription, node, type_support->feedback_message_type_support,
      &nex_action_get_feedback_topic_name, action_name, options.feedback_topic_qos, allocator);
  }
  if (ret == NEX_RET_OK) {
    ret = create_subscription(
      &impl->status_subscription, node, type_support->status_message_type_support,
      &nex_action_get_status_topic_name, action_name, options.status_topic_qos, allocator);
  }
  return ret;
}

// Finalises whatever entities exist (zero ones are accepted) and frees the
// record with `allocator`; the handle ends zero. NEX_RET_ERROR when an
// entity's fini failed.
nex_ret_t _nex_action_client_fini_impl(
  nex_action_client_t * action_client, nex_node_t * node, const corva_allocator_t & allocator)
{
  // The allocator comes as a parameter because the one in impl->options is not yet the caller's
  // when copying the action name fails.
  nex_action_client_impl_t * impl = action_client->impl;
  if (impl == nullptr) {
    return NEX_RET_OK;
  }
  // The fini call stands left of "|| failed" so that it runs even after an earlier failure.
  // Swapping the operands would let the short circuit skip the rest: a failing goal client would
  // leave the other four entities unfinalised.
  bool failed = nex_client_fini(&impl->goal_client, node) != NEX_RET_OK;
  failed = nex_client_fini(&impl->cancel_client, node) != NEX_RET_OK || failed;
  failed = nex_client_fini(&impl->result_client, node) != NEX_RET_OK || failed;
  failed = nex_subscription_fini(&impl->feedback_subscription, node) != NEX_RET_OK || failed;
  failed = nex_subscription_fini(&impl->status_subscription, node) != NEX_RET_OK || failed;
  allocator.deallocate(impl->action_name, allocator.state);
  // When called from nex_action_client_fini, `allocator` refers into this very record. The
  // function pointer and the state are read before the call is made, but nothing may use
  // `allocator` after it.
  allocator.deallocate(impl, allocator.state);
  // Done even when an entity's fini failed, so a failed fini cannot be repeated: the record is
  // already gone.
  action_client->impl = nullptr;
  return failed ? NEX_RET_ERROR : NEX_RET_OK;
}

// The pointer to member lets the public functions name an entity without dereferencing the handle,
// which may still be null at that point. It is applied to impl only once check_client has passed.
nex_ret_t send_request(
  const nex_action_client_t * action_client, nex_client_t nex_action_client_impl_t::*client,
  const void * request, int64_t * sequence_number)
{
  const nex_ret_t ret = check_client(action_client);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  if (sequence_number == nullptr || request == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // Whatever code the send fails with, the caller gets NEX_RET_ERROR.
  return nex_send_request(&(action_client->impl->*client), request, sequence_number) == NEX_RET_OK ?
         NEX_RET_OK : NEX_RET_ERROR;
}

// Checks in the same order as send_request: an invalid client is reported before a null output.
nex_ret_t take_response(
  const nex_action_client_t * action_client, nex_client_t nex_action_client_impl_t::*client,
  tela_request_id_t * response_header, void * response)
{
  const nex_ret_t ret = check_client(action_client);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  if (response == nullptr || response_header == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // Service clients and subscriptions have separate take failure codes. take_code gets the one
  // that fits the entity, along with the action client's code used for both kinds.
  return nex_action_detail::take_code(
    nex_take_response(&(action_client->impl->*client), response_header, response),
    NEX_RET_CLIENT_TAKE_FAILED, NEX_RET_ACTION_CLIENT_TAKE_FAILED);
}

nex_ret_t take_message(
  const nex_action_client_t * action_client,
  nex_subscription_t nex_action_client_impl_t::*subscription, void * message)
{
  const nex_ret_t ret = check_client(action_client);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  if (message == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // Filled by the take and then dropped; callers receive the message alone.
  tela_message_info_t info{};
  return nex_action_detail::take_code(
    nex_take(&(action_client->impl->*subscription), message, &info, nullptr),
    NEX_RET_SUBSCRIPTION_TAKE_FAILED, NEX_RET_ACTION_CLIENT_TAKE_FAILED);
}

}  // namespace

namespace nex_action_detail
{

// One entity that is not valid makes the whole client invalid, even for a call that would use
// another one.
nex_ret_t check_client(const nex_action_client_t * action_client)
{
  if (action_client == nullptr || action_client->impl == nullptr) {
    return NEX_RET_ACTION_CLIENT_INVALID;
  }
  const nex_action_client_impl_t * impl = action_client->impl;
  if (!nex_client_is_valid(&impl->goal_client) || !nex_client_is_valid(&impl->cancel_client) ||
      !nex_client_is_valid(&impl->result_client) ||
      !nex_subscription_is_valid(&impl->feedback_subscription) ||
      !nex_subscription_is_valid(&impl->status_subscription))
  {
    // Clears the error text left by the validity calls, so that the returned code is the only
    // report.
    corva_reset_error();
    return NEX_RET_ACTION_CLIENT_INVALID;
  }
  return NEX_RET_OK;
}

}  // namespace nex_action_detail

extern "C" {

nex_action_client_t nex_action_get_zero_initialized_client(void)
{
  return nex_action_client_t{nullptr};
}

// The status topic has a QoS of its own; the other four entities share the same default.
nex_action_client_options_t nex_action_client_get_default_options(void)
{
  nex_action_client_options_t options;
  options.goal_service_qos = nex_action_detail::default_entity_qos();
  options.result_service_qos = nex_action_detail::default_entity_qos();
  options.cancel_service_qos = nex_action_detail::default_entity_qos();
  options.feedback_topic_qos = nex_action_detail::default_entity_qos();
  options.status_topic_qos = nex_action_detail::default_status_qos();
  options.allocator = corva_get_default_allocator();
  return options;
}

// The arguments are checked before anything is allocated, so these failures leave the handle as it
// was. NEX_RET_ALREADY_INIT in particular keeps the existing client working.
nex_ret_t nex_action_client_init(
  nex_action_client_t * action_client, nex_node_t * node,
  const zalidl_action_type_support_t * type_support, const char * action_name,
  const nex_action_client_options_t * options)
{
  if (action_client == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (!nex_node_is_valid(node)) {
    return NEX_RET_NODE_INVALID;
  }
  if (options == nullptr || action_name == nullptr || type_support == nullptr ||
      !corva_allocator_is_valid(&options->allocator))
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (action_client->impl != nullptr) {
    return NEX_RET_ALREADY_INIT;
  }
  // A copy of its own, because the failure path below still needs the allocator while the record
  // is being freed.
  const corva_allocator_t allocator = options->allocator;
  auto * impl = static_cast<nex_action_client_impl_t *>(
    allocator.allocate(sizeof(nex_action_client_impl_t), allocator.state));
  if (impl == nullptr) {
    return NEX_RET_BAD_ALLOC;
  }
  // The handle gets the record at once because the undo finds it there. The record must be filled
  // before the first step that can fail, since the undo finalises all five entities and frees the
  // name.
  action_client->impl = impl;
  *impl = _nex_action_get_zero_initialized_client_impl();

  nex_ret_t ret = NEX_RET_OK;
  impl->action_name = corva_strdup(action_name, allocator);
  if (impl->action_name == nullptr) {
    ret = NEX_RET_BAD_ALLOC;
  } else {
    // build_client takes the QoS settings and the allocator from the record, so the options must
    // be copied first.
    impl->options = *options;
    ret = build_client(impl, node, type_support, action_name);
  }
  // The undo runs only after a failure. The caller then sees the code of the failed step, unless
  // the undo fails too, which turns it into NEX_RET_ERROR.
  if (ret != NEX_RET_OK && _nex_action_client_fini_impl(action_client, node, allocator) != NEX_RET_OK) {
    return NEX_RET_ERROR;
  }
  return ret;
}

nex_ret_t nex_action_client_fini(nex_action_client_t * action_client, nex_node_t * node)
{
  // A zero handle is an error here, so a second fini gives NEX_RET_ACTION_CLIENT_INVALID and not
  // NEX_RET_OK.
  const nex_ret_t ret = check_client(action_client);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  // Weaker than the node check in init: the context is left out, so a client can still be
  // finalised once the context is no longer valid.
  if (!nex_node_is_valid_except_context(node)) {
    return NEX_RET_NODE_INVALID;
  }
  return _nex_action_client_fini_impl(action_client, node, action_client->impl->options.allocator);
}

// The request is an untyped pointer, so the compiler cannot check it: it must point to the request
// type of the goal service in the type support given to init. The same holds for the other
// messages passed below.
nex_ret_t nex_action_send_goal_request(
  const nex_action_client_t * action_client, const void * goal_request, int64_t * sequence_number)
{
  return send_request(
    action_client, &nex_action_client_impl_t::goal_client, goal_request, sequence_number);
}

nex_ret_t nex_action_take_goal_response(
  const nex_action_client_t * action_client, tela_request_id_t * response_header,
  void * goal_response)
{
  return take_response(
    action_client, &nex_action_client_impl_t::goal_client, response_header, goal_response);
}

nex_ret_t nex_action_send_cancel_request(
  const nex_action_client_t * action_client, const void * cancel_request,
  int64_t * sequence_number)
{
  return send_request(
    action_client, &nex_action_client_impl_t::cancel_client, cancel_request, sequence_number);
}

nex_ret_t nex_action_take_cancel_response(
  const nex_action_client_t * action_client, tela_request_id_t * response_header,
  void * cancel_response)
{
  return take_response(
    action_client, &nex_action_client_impl_t::cancel_client, response_header, cancel_response);
}

nex_ret_t nex_action_send_result_request(
  const nex_action_client_t * action_client, const void * result_request,
  int64_t * sequence_number)
{
  return send_request(
    action_client, &nex_action_client_impl_t::result_client, result_request, sequence_number);
}

nex_ret_t nex_action_take_result_response(
  const nex_action_client_t * action_client, tela_request_id_t * response_header,
  void * result_response)
{
  return take_response(
    action_client, &nex_action_client_impl_t::result_client, response_header, result_response);
}

nex_ret_t nex_action_take_feedback(
  const nex_action_client_t * action_client, void * feedback_message)
{
  return take_message(
    action_client, &nex_action_client_impl_t::feedback_subscription, feedback_message);
}

nex_ret_t nex_action_take_status(const nex_action_client_t * action_client, void * status_message)
{
  return take_message(
    action_client, &nex_action_client_impl_t::status_subscription, status_message);
}

// Gives the record's own copy of the name as passed to init, without the "/_action/" endings. The
// text belongs to the client and is gone after fini; an invalid client gives null.
const char * nex_action_client_get_action_name(const nex_action_client_t * action_client)
{
  return check_client(action_client) == NEX_RET_OK ? action_client->impl->action_name : nullptr;
}

// Points into the record, so it must not be used after fini.
const nex_action_client_options_t * nex_action_client_get_options(
  const nex_action_client_t * action_client)
{
  return check_client(action_client) == NEX_RET_OK ? &action_client->impl->options : nullptr;
}

bool nex_action_client_is_valid(const nex_action_client_t * action_client)
{
  return check_client(action_client) == NEX_RET_OK;
}

nex_ret_t nex_action_server_is_available(
  const nex_node_t * node, const nex_action_client_t * action_client, bool * is_available)
{
  if (!nex_node_is_valid(node)) {
    return NEX_RET_NODE_INVALID;
  }
  nex_ret_t ret = check_client(action_client);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  if (is_available == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // Starts as true and can only fall to false. It is written before the queries run, so after a
  // failed query it holds a partial answer and means nothing; callers must look at the return code
  // first.
  const nex_action_client_impl_t * impl = action_client->impl;
  *is_available = true;
  // The loop does not stop at the first missing server, so a query error further on is still
  // reported. If goal and result answer but cancel does not, the output stays false from the
  // second round on.
  for (const nex_client_t * client : {&impl->goal_client, &impl->cancel_client, &impl->result_client}) {
    bool answered = false;
    ret = nex_service_server_is_available(node, client, &answered);
    if (ret != NEX_RET_OK) {
      return ret;
    }
    *is_available = *is_available && answered;
  }
  // A topic has no server to ask for, so at least one publisher counts as present. With one
  // feedback publisher and no status publisher the action server is not available.
  for (const nex_subscription_t * subscription :
    {&impl->feedback_subscription, &impl->status_subscription})
  {
    size_t publishers = 0u;
    ret = nex_subscription_get_publisher_count(subscription, &publishers);
    if (ret != NEX_RET_OK) {
      return ret;
    }
    *is_available = *is_available && publishers != 0u;
  }
  return NEX_RET_OK;
}

}  // extern "C"
