/*
 * Builds and tears down an action server's record and carries its requests, responses and messages
 * through three services and two publishers. Init allocates the record, puts it in an empty state,
 * then creates the entities in order; fini releases what the record holds and doubles as init's
 * cleanup after a failure. Takes, sends and publishes go through shared helpers that test the
 * server first and pick the entity by a member pointer. The goal handles and the expire timer live
 * in the same record, which is why fini releases them too.
 */
#include "nex_action/action_server.h"

#include "action_server_impl.hpp"
#include "codes.hpp"
#include "corva/error_handling.h"
#include "corva/strdup.h"
#include "default_qos.hpp"
#include "entity_name.hpp"
#include "nex_action/names.h"

namespace
{

using nex_action_detail::EntityName;

// In nanoseconds: 900 seconds, or 15 minutes. The LL makes the product 64-bit; in 32-bit int, 900
// * 1000 * 1000 is 900,000,000 and still fits, but the last factor would overflow.
constexpr int64_t kDefaultResultTimeout = 900LL * 1000 * 1000 * 1000;

// Derives the service's name from the action name by way of `form`, then initialises the service
// with it. A failure to build the name goes through server_name_code and a failure to create the
// service through creation_code, so neither raw code is returned directly.
nex_ret_t create_service(
  nex_service_t * service, const nex_node_t * node,
  const zalidl_service_type_support_t * type_support, nex_action_detail::EntityNameFunction form,
  const char * action_name, const tela_qos_profile_t & qos, const corva_allocator_t & allocator)
{
  const EntityName name(form, action_name, allocator);
  if (name.ret() != NEX_RET_OK) {
    return nex_action_detail::server_name_code(name.ret());
  }
  nex_service_options_t options;
  options.qos = qos;
  options.allocator = allocator;
  const nex_ret_t ret = nex_service_init(service, node, type_support, name.text(), &options);
  if (ret != NEX_RET_OK) {
    return nex_action_detail::creation_code(ret, NEX_RET_SERVICE_NAME_INVALID);
  }
  return NEX_RET_OK;
}

nex_ret_t create_publisher(
  nex_publisher_t * publisher, const nex_node_t * node,
  const zalidl_message_type_support_t * type_support, nex_action_detail::EntityNameFunction form,
  const char * action_name, const tela_qos_profile_t & qos, const corva_allocator_t & allocator)
{
  const EntityName name(form, action_name, allocator);
  if (name.ret() != NEX_RET_OK) {
    return nex_action_detail::server_name_code(name.ret());
  }
  nex_publisher_options_t options;
  options.qos = qos;
  options.allocator = allocator;
  options.tela_publisher_options = tela_publisher_options_t{};
  const nex_ret_t ret = nex_publisher_init(publisher, node, type_support, name.text(), &options);
  if (ret != NEX_RET_OK) {
    return nex_action_detail::creation_code(ret, NEX_RET_TOPIC_NAME_INVALID);
  }
  return NEX_RET_OK;
}

// Init's steps after the record exists; whatever fails, the caller undoes
// all of it with the server's fini.
nex_ret_t build_server(
  nex_action_server_impl_t * impl, nex_node_t * node, nex_clock_t * clock,
  const zalidl_action_type_support_t * type_support, const char * action_name)
{
  const nex_action_server_options_t & options = impl->options;
  const corva_allocator_t & allocator = options.allocator;
  // From here on `ret` gates the steps: after the first failure the remaining entities are skipped
  // and keep the zero-initialised state that init gave them, which is what fini then meets.
  nex_ret_t ret = create_service(
    &impl->goal_service, node, type_support->goal_service_type_support,
    &nex_action_get_goal_service_name, action_name, options.goal_service_qos, allocator);
  if (ret == NEX_RET_OK) {
    ret = create_service(
      &impl->cancel_service, node, type_support->cancel_service_type_support,
      &nex_action_get_cancel_service_name, action_name, options.cancel_service_qos, allocator);
  }
  if (ret == NEX_RET_OK) {
    ret = create_service(
      &impl->result_service, node, type_support->result_service_type_support,
      &nex_action_get_result_service_name, action_name, options.result_service_qos, allocator);
  }
  if (ret == NEX_RET_OK) {
    ret = create_publisher(
      &impl->feedback_publisher, node, type_support->feedback_message_type_support,
      &nex_action_get_feedback_topic_name, action_name, options.feedback_topic_qos, allocator);
  }
  if (ret == NEX_RET_OK) {
    ret = create_publisher(
      &impl->status_publisher, node, type_support->status_message_type_support,
      &nex_action_get_status_topic_name, action_name, options.status_topic_qos, allocator);
  }
  if (ret != NEX_RET_OK) {
    return ret;
  }
  // The clock is borrowed, not owned: fini does not release it, so it must outlive the server.
  impl->clock = clock;
  // The result timeout is just the first period; the goal code sets a new one when a finished goal
  // has to expire.
  ret = nex_timer_init(
    &impl->expire_timer, clock, node->context, options.result_timeout, nullptr, allocator);
  if (ret == NEX_RET_OK) {
    // Armed only once a goal has finished.
    ret = nex_timer_cancel(&impl->expire_timer);
  }
  if (ret != NEX_RET_OK) {
    return ret;
  }
  // The server keeps its own copy of the name, so the caller's string may go away after init. A
  // failed copy fails the whole build, although the entities all exist by then.
  impl->action_name = corva_strdup(action_name, allocator);
  return impl->action_name == nullptr ? NEX_RET_BAD_ALLOC : NEX_RET_OK;
}

// The services get the same test in both modes; `with_context` changes only the publishers' test.
// The expire timer and the clock are not looked at.
bool entities_valid(const nex_action_server_impl_t * impl, bool with_context)
{
  if (!nex_service_is_valid(&impl->goal_service) || !nex_service_is_valid(&impl->cancel_service) ||
      !nex_service_is_valid(&impl->result_service))
  {
    return false;
  }
  if (with_context) {
    return nex_publisher_is_valid(&impl->feedback_publisher) &&
           nex_publisher_is_valid(&impl->status_publisher);
  }
  return nex_publisher_is_valid_except_context(&impl->feedback_publisher) &&
         nex_publisher_is_valid_except_context(&impl->status_publisher);
}

// A take from one of the server's services, after the full test.
nex_ret_t take_request(
  const nex_action_server_t * action_server, nex_service_t nex_action_server_impl_t::*service,
  tela_request_id_t * request_header, void * request)
{
  const nex_ret_t ret = nex_action_detail::check_server(action_server);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  if (request == nullptr || request_header == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return nex_action_detail::take_code(
    nex_take_request(&(action_server->impl->*service), request_header, request),
    NEX_RET_SERVICE_TAKE_FAILED, NEX_RET_ACTION_SERVER_TAKE_FAILED);
}

nex_ret_t send_response(
  const nex_action_server_t * action_server, nex_service_t nex_action_server_impl_t::*service,
  tela_request_id_t * response_header, void * response)
{
  const nex_ret_t ret = nex_action_detail::check_server(action_server);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  if (response == nullptr || response_header == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return nex_action_detail::send_response_code(
    nex_send_response(&(action_server->impl->*service), response_header, response));
}

// Any failure of nex_publish becomes NEX_RET_ERROR, so a caller cannot tell the causes apart by
// the code.
nex_ret_t publish(
  const nex_action_server_t * action_server, nex_publisher_t nex_action_server_impl_t::*publisher,
  const void * message)
{
  const nex_ret_t ret = nex_action_detail::check_server(action_server);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  if (message == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return nex_publish(&(action_server->impl->*publisher), message, nullptr) == NEX_RET_OK ?
         NEX_RET_OK : NEX_RET_ERROR;
}

}  // namespace

namespace nex_action_detail
{

// The full test that the takes, sends, publishes and getters run first. The null tests lead
// because entities_valid dereferences the record. When an entity fails, the error state is cleared
// and the caller is left with the return code alone; the null case returns before an entity test
// has run.
nex_ret_t check_server(const nex_action_server_t * action_server)
{
  if (action_server == nullptr || action_server->impl == nullptr) {
    return NEX_RET_ACTION_SERVER_INVALID;
  }
  if (!entities_valid(action_server->impl, true)) {
    corva_reset_error();
    return NEX_RET_ACTION_SERVER_INVALID;
  }
  return NEX_RET_OK;
}

nex_ret_t check_server_except_context(const nex_action_server_t * action_server)
{
  if (action_server == nullptr || action_server->impl == nullptr ||
      !entities_valid(action_server->impl, false))
  {
    return NEX_RET_ACTION_SERVER_INVALID;
  }
  return NEX_RET_OK;
}

}  // namespace nex_action_detail

extern "C" {

nex_action_server_t nex_action_get_zero_initialized_server(void)
{
  return nex_action_server_t{nullptr};
}

nex_action_server_options_t nex_action_server_get_default_options(void)
{
  nex_action_server_options_t options;
  options.goal_service_qos = nex_action_detail::default_entity_qos();
  options.cancel_service_qos = nex_action_detail::default_entity_qos();
  options.result_service_qos = nex_action_detail::default_entity_qos();
  options.feedback_topic_qos = nex_action_detail::default_entity_qos();
  options.status_topic_qos = nex_action_detail::default_status_qos();
  options.allocator = corva_get_default_allocator();
  options.result_timeout = kDefaultResultTimeout;
  return options;
}

// Checks its arguments in a fixed order, so with several bad ones the first decides the code: an
// invalid node, for instance, is reported before a null action name. The node has to be passed to
// fini again.
nex_ret_t nex_action_server_init(
  nex_action_server_t * action_server, nex_node_t * node, nex_clock_t * clock,
  const zalidl_action_type_support_t * type_support, const char * action_name,
  const nex_action_server_options_t * options)
{
  if (action_server == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (!nex_node_is_valid(node)) {
    return NEX_RET_NODE_INVALID;
  }
  if (options == nullptr || action_name == nullptr || type_support == nullptr ||
      !nex_clock_valid(clock) || !corva_allocator_is_valid(&options->allocator))
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // A live server is turned away here, before its record pointer could be overwritten and the old
  // record leaked.
  if (action_server->impl != nullptr) {
    return NEX_RET_ALREADY_INIT;
  }
  const corva_allocator_t allocator = options->allocator;
  auto * impl = static_cast<nex_action_server_impl_t *>(
    allocator.allocate(sizeof(nex_action_server_impl_t), allocator.state));
  if (impl == nullptr) {
    return NEX_RET_BAD_ALLOC;
  }
  // Attached before the build can fail, because fini finds the record through the server. The
  // memory from allocate has no defined content, so the members fini reads must be put in an empty
  // state before build_server runs: a null name, no goals, zero-initialised entities.
  action_server->impl = impl;
  impl->goal_service = nex_get_zero_initialized_service();
  impl->cancel_service = nex_get_zero_initialized_service();
  impl->result_service = nex_get_zero_initialized_service();
  impl->feedback_publisher = nex_get_zero_initialized_publisher();
  impl->status_publisher = nex_get_zero_initialized_publisher();
  impl->expire_timer = nex_get_zero_initialized_timer();
  impl->action_name = nullptr;
  impl->options = *options;
  impl->goal_handles = nullptr;
  impl->num_goal_handles = 0u;
  impl->clock = nullptr;
  impl->wait_set_goal_service_index = 0u;
  impl->wait_set_cancel_service_index = 0u;
  impl->wait_set_result_service_index = 0u;
  impl->wait_set_expire_timer_index = 0u;

  // build_server's code is the one returned; fini's own result is dropped, so the caller learns
  // the original cause. After a failure action_server->impl is null again and init can be retried.
  const nex_ret_t ret = build_server(impl, node, clock, type_support, action_name);
  if (ret != NEX_RET_OK) {
    (void)nex_action_server_fini(action_server, node);
  }
  return ret;
}

// Releases the entities first, then the name, the goals and the record. A server that was never
// initialised, or was already finalised, has a null record and gives NEX_RET_OK. The node is
// tested without its context, so a server can still be taken down after its context has become
// invalid.
nex_ret_t nex_action_server_fini(nex_action_server_t * action_server, nex_node_t * node)
{
  if (action_server == nullptr) {
    return NEX_RET_ACTION_SERVER_INVALID;
  }
  if (!nex_node_is_valid_except_context(node)) {
    return NEX_RET_NODE_INVALID;
  }
  nex_action_server_impl_t * impl = action_server->impl;
  if (impl == nullptr) {
    return NEX_RET_OK;
  }
  bool failed = nex_service_fini(&impl->goal_service, node) != NEX_RET_OK;
  // The fini call stands to the left of ||. Written as `failed || ...`, an earlier failure would
  // short-circuit it and leave this entity unreleased. The same holds for the lines below.
  failed = nex_service_fini(&impl->cancel_service, node) != NEX_RET_OK || failed;
  failed = nex_service_fini(&impl->result_service, node) != NEX_RET_OK || failed;
  failed = nex_publisher_fini(&impl->feedback_publisher, node) != NEX_RET_OK || failed;
  failed = nex_publisher_fini(&impl->status_publisher, node) != NEX_RET_OK || failed;
  failed = nex_timer_fini(&impl->expire_timer) != NEX_RET_OK || failed;

  // Copied out because the options live in the record, which is itself freed below.
  const corva_allocator_t allocator = impl->options.allocator;
  allocator.deallocate(impl->action_name, allocator.state);
  // The handles are owned by the server, so pointers that nex_action_accept_new_goal or
  // nex_action_server_get_goal_handles gave out dangle after this.
  for (size_t i = 0u; i < impl->num_goal_handles; ++i) {
    (void)nex_action_goal_handle_fini(impl->goal_handles[i]);
    allocator.deallocate(impl->goal_handles[i], allocator.state);
  }
  allocator.deallocate(impl->goal_handles, allocator.state);
  allocator.deallocate(impl, allocator.state);
  action_server->impl = nullptr;
  // The record is gone in either case; NEX_RET_ERROR just tells that an entity's fini failed, and
  // the call cannot be repeated for it.
  return failed ? NEX_RET_ERROR : NEX_RET_OK;
}

nex_ret_t nex_action_take_goal_request(
  const nex_action_server_t * action_server, tela_request_id_t * request_header,
  void * goal_request)
{
  return take_request(
    action_server, &nex_action_server_impl_t::goal_service, request_header, goal_request);
}

nex_ret_t nex_action_send_goal_response(
  const nex_action_server_t * action_server, tela_request_id_t * response_header,
  void * goal_response)
{
  return send_response(
    action_server, &nex_action_server_impl_t::goal_service, response_header, goal_response);
}

nex_ret_t nex_action_take_cancel_request(
  const nex_action_server_t * action_server, tela_request_id_t * request_header,
  void * cancel_request)
{
  return take_request(
    action_server, &nex_action_server_impl_t::cancel_service, request_header, cancel_request);
}

nex_ret_t nex_action_send_cancel_response(
  const nex_action_server_t * action_server, tela_request_id_t * response_header,
  void * cancel_response)
{
  return send_response(
    action_server, &nex_action_server_impl_t::cancel_service, response_header, cancel_response);
}

nex_ret_t nex_action_take_result_request(
  const nex_action_server_t * action_server, tela_request_id_t * request_header,
  void * result_request)
{
  return take_request(
    action_server, &nex_action_server_impl_t::result_service, request_header, result_request);
}

nex_ret_t nex_action_send_result_response(
  const nex_action_server_t * action_server, tela_request_id_t * response_header,
  void * result_response)
{
  return send_response(
    action_server, &nex_action_server_impl_t::result_service, response_header, result_response);
}

nex_ret_t nex_action_publish_feedback(
  const nex_action_server_t * action_server, void * feedback_message)
{
  return publish(action_server, &nex_action_server_impl_t::feedback_publisher, feedback_message);
}

nex_ret_t nex_action_publish_status(
  const nex_action_server_t * action_server, const void * status_message)
{
  return publish(action_server, &nex_action_server_impl_t::status_publisher, status_message);
}

// The string belongs to the server and is freed by fini. Null means that the server did not pass
// the test.
const char * nex_action_server_get_action_name(const nex_action_server_t * action_server)
{
  return nex_action_detail::check_server(action_server) == NEX_RET_OK ?
         action_server->impl->action_name : nullptr;
}

const nex_action_server_options_t * nex_action_server_get_options(
  const nex_action_server_t * action_server)
{
  return nex_action_detail::check_server(action_server) == NEX_RET_OK ?
         &action_server->impl->options : nullptr;
}

bool nex_action_server_is_valid(const nex_action_server_t * action_server)
{
  return nex_action_detail::check_server(action_server) == NEX_RET_OK;
}

bool nex_action_server_is_valid_except_context(const nex_action_server_t * action_server)
{
  return nex_action_detail::check_server_except_context(action_server) == NEX_RET_OK;
}

}  // extern "C"
