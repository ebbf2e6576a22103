// One-call initialisers of nodes, publishers, clients, services and timers.

#include "nexa/entities.h"

#include "corva/error_handling.h"
#include "tela/qos_profiles.h"

namespace
{

// Clears the error state behind a failed client-library call, so that the
// application finds no pending message after a convenience call.
nex_ret_t passed_on(nex_ret_t ret)
{
  // Only a failure touches the error state: after NEX_RET_OK a message that was pending before the
  // call stays. The code itself goes back unchanged either way.
  if (ret != NEX_RET_OK) {
    corva_reset_error();
  }
  return ret;
}

// The best-effort client keeps the depth of the services' default profile.
tela_qos_profile_t best_effort_client_qos()
{
  // This is a copy by value, so the change of reliability below does not reach the shared profile
  // that nexa_client_init_default uses.
  tela_qos_profile_t qos = tela_qos_profile_services_default;
  qos.reliability = TELA_QOS_POLICY_RELIABILITY_BEST_EFFORT;
  return qos;
}

// Common path of the three public publisher initialisers, which differ only in the profile they
// hand in. The record must not hold a live publisher, since it is overwritten without being
// finalised first.
nex_ret_t init_publisher(
  nex_publisher_t * publisher, const nex_node_t * node,
  const zalidl_message_type_support_t * type_support, const char * topic_name,
  const tela_qos_profile_t * qos)
{
  // All pointers are checked before the first write, so a refused call leaves the caller's record
  // as it was. It also returns without going through passed_on, so the error state is not cleared.
  if (type_support == nullptr || topic_name == nullptr || node == nullptr ||
    publisher == nullptr || qos == nullptr)
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  *publisher = nex_get_zero_initialized_publisher();
  // Starting from the library's defaults means that only the QoS is replaced and every other
  // option keeps its default.
  nex_publisher_options_t options = nex_publisher_get_default_options();
  // The profile is copied into the local options, so this function reads the caller's object only
  // here.
  options.qos = *qos;
  return passed_on(nex_publisher_init(publisher, node, type_support, topic_name, &options));
}

// Client counterpart of init_publisher, with the same order: check, zero the record, set the
// options, initialise. After a failed initialisation the record no longer holds its earlier
// contents, because it was zeroed before the call.
nex_ret_t init_client(
  nex_client_t * client, const nex_node_t * node,
  const zalidl_service_type_support_t * type_support, const char * service_name,
  const tela_qos_profile_t * qos)
{
  if (type_support == nullptr || service_name == nullptr || node == nullptr ||
    client == nullptr || qos == nullptr)
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  *client = nex_get_zero_initialized_client();
  nex_client_options_t options = nex_client_get_default_options();
  options.qos = *qos;
  return passed_on(nex_client_init(client, node, type_support, service_name, &options));
}

}  // namespace

extern "C" {

nex_ret_t nexa_node_init_default(
  nex_node_t * node, const char * name, const char * namespace_, nexa_support_t * support)
{
  // An empty namespace string passes this check and is left to nex_node_init to judge; only a null
  // pointer is refused here.
  if (namespace_ == nullptr || support == nullptr || name == nullptr || node == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  *node = nex_get_zero_initialized_node();
  const nex_node_options_t options = nex_node_get_default_options();
  // The node is given the address of the context inside the support record, not a copy of it, so
  // the support record has to be initialised before this call.
  return passed_on(nex_node_init(node, name, namespace_, &support->context, &options));
}

nex_ret_t nexa_node_init_with_options(
  nex_node_t * node, const char * name, const char * namespace_, nexa_support_t * support,
  const nex_node_options_t * node_options)
{
  if (namespace_ == nullptr || support == nullptr || name == nullptr || node == nullptr ||
    node_options == nullptr)
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  *node = nex_get_zero_initialized_node();
  // The caller's options go straight through by pointer; no default is merged into them, so they
  // must be complete.
  return passed_on(nex_node_init(node, name, namespace_, &support->context, node_options));
}

nex_ret_t nexa_publisher_init_default(
  nex_publisher_t * publisher, const nex_node_t * node,
  const zalidl_message_type_support_t * type_support, const char * topic_name)
{
  return init_publisher(publisher, node, type_support, topic_name, &tela_qos_profile_default);
}

nex_ret_t nexa_publisher_init_best_effort(
  nex_publisher_t * publisher, const nex_node_t * node,
  const zalidl_message_type_support_t * type_support, const char * topic_name)
{
  // The whole sensor-data profile applies, with its depth and other settings. The best-effort
  // client differs: it changes just the reliability of its default profile.
  return init_publisher(publisher, node, type_support, topic_name, &tela_qos_profile_sensor_data);
}

nex_ret_t nexa_publisher_init(
  nex_publisher_t * publisher, const nex_node_t * node,
  const zalidl_message_type_support_t * type_support, const char * topic_name,
  const tela_qos_profile_t * qos_profile)
{
  // A null profile is not replaced by a default: init_publisher refuses it with
  // NEX_RET_INVALID_ARGUMENT.
  return init_publisher(publisher, node, type_support, topic_name, qos_profile);
}

nex_ret_t nexa_client_init_default(
  nex_client_t * client, const nex_node_t * node,
  const zalidl_service_type_support_t * type_support, const char * service_name)
{
  return init_client(client, node, type_support, service_name, &tela_qos_profile_services_default);
}

nex_ret_t nexa_client_init_best_effort(
  nex_client_t * client, const nex_node_t * node,
  const zalidl_service_type_support_t * type_support, const char * service_name)
{
  // A local is enough here, because init_client copies the profile into its own options before it
  // returns.
  const tela_qos_profile_t qos = best_effort_client_qos();
  return init_client(client, node, type_support, service_name, &qos);
}

nex_ret_t nexa_client_init(
  nex_client_t * client, const nex_node_t * node,
  const zalidl_service_type_support_t * type_support, const char * service_name,
  const tela_qos_profile_t * qos_profile)
{
  return init_client(client, node, type_support, service_name, qos_profile);
}

nex_ret_t nexa_service_init(
  nex_service_t * service, const nex_node_t * node,
  const zalidl_service_type_support_t * type_support, const char * service_name,
  const tela_qos_profile_t * qos_profile)
{
  // The checks run before the record is zeroed, as in init_client, so a null argument changes
  // nothing.
  if (type_support == nullptr || service_name == nullptr || qos_profile == nullptr ||
    node == nullptr || service == nullptr)
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  *service = nex_get_zero_initialized_service();
  nex_service_options_t options = nex_service_get_default_options();
  options.qos = *qos_profile;
  return passed_on(nex_service_init(service, node, type_support, service_name, &options));
}

// The period and the callback are passed on unchecked, so a null callback or an odd period is for
// nex_timer_init to accept or refuse.
nex_ret_t nexa_timer_init_default(
  nex_timer_t * timer, nexa_support_t * support, int64_t period, nex_timer_callback_t callback)
{
  // A support record that was never initialised has no allocator to copy.
  if (support == nullptr || timer == nullptr || support->allocator == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  *timer = nex_get_zero_initialized_timer();
  // The clock and the context are handed over by address inside the support record, while the
  // allocator is dereferenced and passed by value; hence the null check on its pointer above.
  return passed_on(nex_timer_init(
      timer, &support->clock, &support->context, period, callback, *support->allocator));
}

}  // extern "C"
