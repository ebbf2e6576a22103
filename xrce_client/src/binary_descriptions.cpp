// Binary entity descriptions: the content of a binary object representation.

#include "record_io.hpp"

namespace daxwire_client_detail
{

// Walks the members of each binary description in one fixed order, and since every call goes
// through `io`, the order of calls is the order of the encoding. A member handed to `optional`
// travels with its own flag, while those given to `string`, `value` or `record` are unconditional.
// Records that share a layout delegate to a helper template, so a change there alters both.
// Reordering calls changes the byte layout that the peer must agree on.
template<typename Io>
void fields(Io & io, Ref<Io, OBJK_DomainParticipant_Binary> r)
{
  io.optional(r.optional_domain_reference, r.domain_reference);
  io.optional(r.optional_qos_profile_reference, r.qos_profile_reference);
}

template<typename Io>
void fields(Io & io, Ref<Io, OBJK_Topic_Binary> r)
{
  io.string(r.topic_name);
  io.optional(r.optional_type_reference, r.type_reference);
  io.optional(r.optional_type_identifier, r.type_identifier);
}

// Publishers and subscribers carry the same group QoS.
template<typename Io, typename R>
void group_qos_fields(Io & io, R & r)
{
  // Both flags are independent, so a record may carry partitions without group data, or the
  // reverse.
  io.optional(r.optional_partitions, r.partitions);
  io.optional(r.optional_group_data, r.group_data);
}

template<typename Io>
void fields(Io & io, Ref<Io, OBJK_Publisher_Binary_Qos> r) {group_qos_fields(io, r);}
template<typename Io>
void fields(Io & io, Ref<Io, OBJK_Subscriber_Binary_Qos> r) {group_qos_fields(io, r);}

template<typename Io>
void fields(Io & io, Ref<Io, OBJK_Publisher_Binary> r)
{
  io.optional(r.optional_publisher_name, r.publisher_name);
  io.optional(r.optional_qos, r.qos);
}

template<typename Io>
void fields(Io & io, Ref<Io, OBJK_Subscriber_Binary> r)
{
  io.optional(r.optional_subscriber_name, r.subscriber_name);
  io.optional(r.optional_qos, r.qos);
}

template<typename Io>
void fields(Io & io, Ref<Io, OBJK_Endpoint_QosBinary> r)
{
  // The flag word is present even when every optional member after it is off.
  io.value(r.qos_flags);
  io.optional(r.optional_history_depth, r.history_depth);
  io.optional(r.optional_deadline_msec, r.deadline_msec);
  io.optional(r.optional_lifespan_msec, r.lifespan_msec);
  io.optional(r.optional_user_data, r.user_data);
}

template<typename Io>
void fields(Io & io, Ref<Io, OBJK_DataWriter_Binary_Qos> r)
{
  // The shared endpoint QoS comes first, and the writer's own member follows it.
  io.record(r.base);
  io.optional(r.optional_ownership_strength, r.ownership_strength);
}

template<typename Io>
void fields(Io & io, Ref<Io, OBJK_DataReader_Binary_Qos> r)
{
  io.record(r.base);
  io.optional(r.optional_timebasedfilter_msec, r.timebasedfilter_msec);
  io.optional(r.optional_contentbased_filter, r.contentbased_filter);
}

// Writers and readers name their topic, then carry their own QoS.
template<typename Io, typename R>
void endpoint_fields(Io & io, R & r)
{
  // The topic id is nested as raw bytes and is present whether or not QoS follows.
  io.record(r.topic_id);
  io.optional(r.optional_qos, r.qos);
}

template<typename Io>
void fields(Io & io, Ref<Io, OBJK_DataWriter_Binary> r) {endpoint_fields(io, r);}
template<typename Io>
void fields(Io & io, Ref<Io, OBJK_DataReader_Binary> r) {endpoint_fields(io, r);}

// Requesters and repliers are described alike.
template<typename Io, typename R>
void service_fields(Io & io, R & r)
{
  io.string(r.service_name);
  io.string(r.request_type);
  io.string(r.reply_type);
  io.optional(r.optional_request_topic_name, r.request_topic_name);
  io.optional(r.optional_reply_topic_name, r.reply_topic_name);
}

template<typename Io>
void fields(Io & io, Ref<Io, OBJK_Requester_Binary> r) {service_fields(io, r);}
template<typename Io>
void fields(Io & io, Ref<Io, OBJK_Replier_Binary> r) {service_fields(io, r);}

}  // namespace daxwire_client_detail

// Expanded at global scope, after the `fields` overloads it relies on have been declared.
DAX_XRCE_BINARY_RECORDS(DAX_DEFINE_RECORD_PAIRS)
