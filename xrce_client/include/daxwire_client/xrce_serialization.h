/*
 * Turns DDS-XRCE protocol records into CDR bytes and back, with one writer and one reader for each
 * record type, and offers macro lists naming the same types for generic code. A caller prepares a
 * marl buffer, fills a record or provides storage for one, calls the function matching its type
 * and checks the result before going on. Consecutive calls share the buffer, so its position
 * decides the padding of the next record and its error flag carries a failure forward. The
 * functions have C linkage, so C code can call them although the field walks behind them, as for
 * the activity records, are C++ templates.
 */
#ifndef DAXWIRE_CLIENT__XRCE_SERIALIZATION_H_
#define DAXWIRE_CLIENT__XRCE_SERIALIZATION_H_

/* Writers and readers of the DDS-XRCE protocol records (xrce_records.h).
 *
 * Every operation takes the CDR buffer and a pointer to the record and returns
 * true exactly when the buffer's error flag is clear afterwards. Members move
 * in wire order, aligned on their size counted from the buffer's stream
 * position, in the buffer's byte order. Writers fill alignment padding with
 * zeros. A null record, a null string, a received string of more than
 * DAX_STRING_CAPACITY bytes (its NUL included), a byte sequence over
 * DAX_BYTE_SEQUENCE_CAPACITY or a sequence count over its bound sets the error
 * flag; a reader then stops without writing past any destination, and the
 * record is left partly filled (a refused count stands in its `size`).
 * A received string always ends with a NUL in its destination.
 * A union discriminator without a case is no failure: nothing follows it. */

#include <stdbool.h>

#include <marl/buffer.h>

#include "daxwire_client/xrce_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The records of each family, in declaration order, for code that treats
 * them all alike (X is called with each record's name). */
#define DAX_XRCE_IDENTITY_RECORDS(X) \
  X(Time_t) \
  X(BinarySequence_t) \
  X(StringSequence_t) \
  X(ClientKey) \
  X(ObjectId) \
  X(ObjectPrefix) \
  X(XrceCookie) \
  X(XrceVersion) \
  X(XrceVendorId) \
  X(RequestId) \
  X(ResultStatus) \
  X(BaseObjectRequest) \
  X(BaseObjectReply) \
  X(CreationMode) \
  X(GuidPrefix_t) \
  X(EntityId_t) \
  X(GUID_t) \
  X(SequenceNumber_t) \
  X(SampleIdentity) \
  X(Property) \
  X(PropertySeq)

/* The entries follow one another without commas or semicolons, so X has to supply whatever
   separator its expansion needs. With X(T) defined as "+1", the expression "0
   DAX_XRCE_LOCATOR_RECORDS(X)" becomes 0+1+1+1+1+1+1, which is 6; an X that declares something has
   to end in its own semicolon. */
#define DAX_XRCE_LOCATOR_RECORDS(X) \
  X(TransportLocatorSmall) \
  X(TransportLocatorMedium) \
  X(TransportLocatorLarge) \
  X(TransportLocatorString) \
  X(TransportLocator) \
  X(TransportLocatorSeq)

/* Each name reaches X as a bare token that is also a type name, so X can both paste it and use it
   as a type. For ObjectVariant, "dax_serialize_##T" gives dax_serialize_ObjectVariant while
   "sizeof(T)" still measures the record. An entry therefore has to match the suffix of its two
   functions letter for letter, including the mixed upper and lower case of these names. */
#define DAX_XRCE_REPRESENTATION_RECORDS(X) \
  X(CLIENT_Representation) \
  X(AGENT_Representation) \
  X(OBJK_Representation3Formats) \
  X(OBJK_RepresentationRefAndXMLFormats) \
  X(OBJK_RepresentationBinAndXMLFormats) \
  X(OBJK_Representation3_Base) \
  X(OBJK_RepresentationRefAndXML_Base) \
  X(OBJK_RepresentationBinAndXML_Base) \
  X(OBJK_QOSPROFILE_Representation) \
  X(OBJK_TYPE_Representation) \
  X(OBJK_DOMAIN_Representation) \
  X(OBJK_APPLICATION_Representation) \
  X(OBJK_PARTICIPANT_Representation) \
  X(OBJK_TOPIC_Representation) \
  X(OBJK_REQUESTER_Representation) \
  X(OBJK_REPLIER_Representation) \
  X(OBJK_PUBLISHER_Representation) \
  X(OBJK_SUBSCRIBER_Representation) \
  X(DATAWRITER_Representation) \
  X(DATAREADER_Representation) \
  X(ObjectVariant)

/* The prototypes further down are written out by hand and are not expanded from these lists, so
   the two have to be kept in step. A new record needs its entry here and its writer and reader
   prototypes below. A name that is only in the list makes pasted calls refer to undeclared
   functions, and a prototype without an entry is passed over by code that walks the list. */
#define DAX_XRCE_BINARY_RECORDS(X) \
  X(OBJK_DomainParticipant_Binary) \
  X(OBJK_Topic_Binary) \
  X(OBJK_Publisher_Binary_Qos) \
  X(OBJK_Publisher_Binary) \
  X(OBJK_Subscriber_Binary_Qos) \
  X(OBJK_Subscriber_Binary) \
  X(OBJK_Endpoint_QosBinary) \
  X(OBJK_DataWriter_Binary_Qos) \
  X(OBJK_DataReader_Binary_Qos) \
  X(OBJK_DataWriter_Binary) \
  X(OBJK_DataReader_Binary) \
  X(OBJK_Requester_Binary) \
  X(OBJK_Replier_Binary)

/* This list also drives the definitions: activity_records.cpp expands it with
   DAX_DEFINE_RECORD_PAIRS after its `fields` templates. Each name here is thus matched by one
   `fields` overload that fixes the wire order for reading and writing alike. Adding a name calls
   for such an overload, and reordering the entries changes no bytes on the wire, since the layout
   comes from the calls inside `fields`. */
#define DAX_XRCE_ACTIVITY_RECORDS(X) \
  X(AGENT_ActivityInfo) \
  X(DATAREADER_ActivityInfo) \
  X(DATAWRITER_ActivityInfo) \
  X(ActivityInfoVariant) \
  X(ObjectInfo) \
  X(DataDeliveryControl) \
  X(ReadSpecification)

/* A name belongs in one family list and appears there once. Where a list is expanded into function
   definitions, a repeated name would define the same C function twice, which does not compile;
   where it is expanded into a table, the record would be handled twice. */
#define DAX_XRCE_SAMPLE_RECORDS(X) \
  X(SeqNumberAndTimestamp) \
  X(SampleInfoDetail) \
  X(SampleInfo) \
  X(SampleInfoDelta) \
  X(SampleData) \
  X(SampleDataSeq) \
  X(Sample) \
  X(SampleSeq) \
  X(SampleDelta) \
  X(SampleDeltaSequence) \
  X(PackedSamples) \
  X(SamplePackedSeq) \
  X(DataRepresentation)

/* The data-carrying messages have one entry for each of their five forms, from Data to
   PackedSamples, because each form is a separate C type with its own functions. Code that walks
   this list therefore meets WRITE_DATA five times and DATA five times, and cannot take the number
   of entries as the number of message kinds. */
#define DAX_XRCE_PAYLOAD_RECORDS(X) \
  X(CREATE_CLIENT_Payload) \
  X(CREATE_Payload) \
  X(GET_INFO_Payload) \
  X(DELETE_Payload) \
  X(STATUS_AGENT_Payload) \
  X(STATUS_Payload) \
  X(INFO_Payload) \
  X(READ_DATA_Payload) \
  X(WRITE_DATA_Payload_Data) \
  X(WRITE_DATA_Payload_Sample) \
  X(WRITE_DATA_Payload_DataSeq) \
  X(WRITE_DATA_Payload_SampleSeq) \
  X(WRITE_DATA_Payload_PackedSamples) \
  X(DATA_Payload_Data) \
  X(DATA_Payload_Sample) \
  X(DATA_Payload_DataSeq) \
  X(DATA_Payload_SampleSeq) \
  X(DATA_Payload_PackedSamples) \
  X(ACKNACK_Payload) \
  X(HEARTBEAT_Payload) \
  X(TIMESTAMP_Payload) \
  X(TIMESTAMP_REPLY_Payload)

/* Expands to the seven families in turn, 21 + 6 + 21 + 13 + 7 + 13 + 22 = 103 records, which
   corresponds to 206 functions below. A new family has to be added here too, or generic code skips
   it. X cannot itself use this macro: the preprocessor does not expand a macro again inside its
   own expansion, so the nested name would be left in the text as it stands. */
#define DAX_FOR_EACH_XRCE_RECORD(X) \
  DAX_XRCE_IDENTITY_RECORDS(X) \
  DAX_XRCE_LOCATOR_RECORDS(X) \
  DAX_XRCE_REPRESENTATION_RECORDS(X) \
  DAX_XRCE_BINARY_RECORDS(X) \
  DAX_XRCE_ACTIVITY_RECORDS(X) \
  DAX_XRCE_SAMPLE_RECORDS(X) \
  DAX_XRCE_PAYLOAD_RECORDS(X)

/* Identity records */
MARL_WARN_UNUSED bool dax_serialize_Time_t(marl_buffer_t * buffer, const Time_t * record);
/* The result reports the state of the buffer's flag, not the outcome of this call alone, so a flag
   still set from an earlier operation also gives false. That allows several reads in a row with
   one check at the end, provided no value is used before that check. The byte order is taken from
   the buffer, so it has to be set to the sender's order before the first multi-byte member is
   read. */
MARL_WARN_UNUSED bool dax_deserialize_Time_t(marl_buffer_t * buffer, Time_t * record);
/* The capacity limit holds for writing as well as reading, unlike the string limit, which concerns
   received strings. A sequence of exactly DAX_BYTE_SEQUENCE_CAPACITY bytes passes, and one byte
   more sets the error flag, so check the length before filling the record. */
MARL_WARN_UNUSED bool dax_serialize_BinarySequence_t(marl_buffer_t * buffer, const BinarySequence_t * record);
MARL_WARN_UNUSED bool dax_deserialize_BinarySequence_t(marl_buffer_t * buffer, BinarySequence_t * record);
MARL_WARN_UNUSED bool dax_serialize_StringSequence_t(marl_buffer_t * buffer, const StringSequence_t * record);
/* After a false result, `size` must not be used as a loop bound. If the bound were 8 and the wire
   said 9, the refused 9 would be left in `size` while no ninth element exists, and a loop up to
   `size` would run past the array. */
MARL_WARN_UNUSED bool dax_deserialize_StringSequence_t(marl_buffer_t * buffer, StringSequence_t * record);
MARL_WARN_UNUSED bool dax_serialize_ClientKey(marl_buffer_t * buffer, const ClientKey * record);
MARL_WARN_UNUSED bool dax_deserialize_ClientKey(marl_buffer_t * buffer, ClientKey * record);
MARL_WARN_UNUSED bool dax_serialize_ObjectId(marl_buffer_t * buffer, const ObjectId * record);
MARL_WARN_UNUSED bool dax_deserialize_ObjectId(marl_buffer_t * buffer, ObjectId * record);
MARL_WARN_UNUSED bool dax_serialize_ObjectPrefix(marl_buffer_t * buffer, const ObjectPrefix * record);
MARL_WARN_UNUSED bool dax_deserialize_ObjectPrefix(marl_buffer_t * buffer, ObjectPrefix * record);
MARL_WARN_UNUSED bool dax_serialize_XrceCookie(marl_buffer_t * buffer, const XrceCookie * record);
MARL_WARN_UNUSED bool dax_deserialize_XrceCookie(marl_buffer_t * buffer, XrceCookie * record);
MARL_WARN_UNUSED bool dax_serialize_XrceVersion(marl_buffer_t * buffer, const XrceVersion * record);
MARL_WARN_UNUSED bool dax_deserialize_XrceVersion(marl_buffer_t * buffer, XrceVersion * record);
MARL_WARN_UNUSED bool dax_serialize_XrceVendorId(marl_buffer_t * buffer, const XrceVendorId * record);
MARL_WARN_UNUSED bool dax_deserialize_XrceVendorId(marl_buffer_t * buffer, XrceVendorId * record);
MARL_WARN_UNUSED bool dax_serialize_RequestId(marl_buffer_t * buffer, const RequestId * record);
MARL_WARN_UNUSED bool dax_deserialize_RequestId(marl_buffer_t * buffer, RequestId * record);
MARL_WARN_UNUSED bool dax_serialize_ResultStatus(marl_buffer_t * buffer, const ResultStatus * record);
MARL_WARN_UNUSED bool dax_deserialize_ResultStatus(marl_buffer_t * buffer, ResultStatus * record);
/* The number of bytes a record takes depends on where it starts, because padding is counted from
   the stream and not from the start of the record. A four-byte member reached at position 5 is
   preceded by three zero bytes and sits at 8; reached at position 8, it needs none. Encoded
   lengths therefore cannot be computed once per type and reused at another position. */
MARL_WARN_UNUSED bool dax_serialize_BaseObjectRequest(marl_buffer_t * buffer, const BaseObjectRequest * record);
MARL_WARN_UNUSED bool dax_deserialize_BaseObjectRequest(marl_buffer_t * buffer, BaseObjectRequest * record);
MARL_WARN_UNUSED bool dax_serialize_BaseObjectReply(marl_buffer_t * buffer, const BaseObjectReply * record);
MARL_WARN_UNUSED bool dax_deserialize_BaseObjectReply(marl_buffer_t * buffer, BaseObjectReply * record);
MARL_WARN_UNUSED bool dax_serialize_CreationMode(marl_buffer_t * buffer, const CreationMode * record);
MARL_WARN_UNUSED bool dax_deserialize_CreationMode(marl_buffer_t * buffer, CreationMode * record);
MARL_WARN_UNUSED bool dax_serialize_GuidPrefix_t(marl_buffer_t * buffer, const GuidPrefix_t * record);
MARL_WARN_UNUSED bool dax_deserialize_GuidPrefix_t(marl_buffer_t * buffer, GuidPrefix_t * record);
MARL_WARN_UNUSED bool dax_serialize_EntityId_t(marl_buffer_t * buffer, const EntityId_t * record);
MARL_WARN_UNUSED bool dax_deserialize_EntityId_t(marl_buffer_t * buffer, EntityId_t * record);
MARL_WARN_UNUSED bool dax_serialize_GUID_t(marl_buffer_t * buffer, const GUID_t * record);
MARL_WARN_UNUSED bool dax_deserialize_GUID_t(marl_buffer_t * buffer, GUID_t * record);
MARL_WARN_UNUSED bool dax_serialize_SequenceNumber_t(marl_buffer_t * buffer, const SequenceNumber_t * record);
MARL_WARN_UNUSED bool dax_deserialize_SequenceNumber_t(marl_buffer_t * buffer, SequenceNumber_t * record);
MARL_WARN_UNUSED bool dax_serialize_SampleIdentity(marl_buffer_t * buffer, const SampleIdentity * record);
MARL_WARN_UNUSED bool dax_deserialize_SampleIdentity(marl_buffer_t * buffer, SampleIdentity * record);
MARL_WARN_UNUSED bool dax_serialize_Property(marl_buffer_t * buffer, const Property * record);
/* The string limit counts the closing NUL, so the longest text accepted is DAX_STRING_CAPACITY - 1
   characters. Were the capacity 16, a text of 15 characters would fill 16 bytes and pass, while
   one of 16 characters would need 17 and be refused. A sender whose text is to be read back by
   this reader has to keep to the same limit. */
MARL_WARN_UNUSED bool dax_deserialize_Property(marl_buffer_t * buffer, Property * record);
MARL_WARN_UNUSED bool dax_serialize_PropertySeq(marl_buffer_t * buffer, const PropertySeq * record);
MARL_WARN_UNUSED bool dax_deserialize_PropertySeq(marl_buffer_t * buffer, PropertySeq * record);

/* Transport locators */
MARL_WARN_UNUSED bool dax_serialize_TransportLocatorSmall(marl_buffer_t * buffer, const TransportLocatorSmall * record);
MARL_WARN_UNUSED bool dax_deserialize_TransportLocatorSmall(marl_buffer_t * buffer, TransportLocatorSmall * record);
MARL_WARN_UNUSED bool dax_serialize_TransportLocatorMedium(marl_buffer_t * buffer, const TransportLocatorMedium * record);
MARL_WARN_UNUSED bool dax_deserialize_TransportLocatorMedium(marl_buffer_t * buffer, TransportLocatorMedium * record);
MARL_WARN_UNUSED bool dax_serialize_TransportLocatorLarge(marl_buffer_t * buffer, const TransportLocatorLarge * record);
MARL_WARN_UNUSED bool dax_deserialize_TransportLocatorLarge(marl_buffer_t * buffer, TransportLocatorLarge * record);
MARL_WARN_UNUSED bool dax_serialize_TransportLocatorString(marl_buffer_t * buffer, const TransportLocatorString * record);
/* Locator strings are reached through pointers kept in the record, so what the storage held before
   the call matters. Hand in a record whose pointer is in a known state, not uninitialized memory. */
MARL_WARN_UNUSED bool dax_deserialize_TransportLocatorString(marl_buffer_t * buffer, TransportLocatorString * record);
MARL_WARN_UNUSED bool dax_serialize_TransportLocator(marl_buffer_t * buffer, const TransportLocator * record);
/* The `format` byte selects which kind of locator follows. A format without a case ends the record
   after the discriminator and still returns true, so look at `format` before using any union
   member. The activity reader relies on this field as well: it stores 0xFF in `format` to mark a
   locator as empty. */
MARL_WARN_UNUSED bool dax_deserialize_TransportLocator(marl_buffer_t * buffer, TransportLocator * record);
MARL_WARN_UNUSED bool dax_serialize_TransportLocatorSeq(marl_buffer_t * buffer, const TransportLocatorSeq * record);
/* After success the first `size` entries are the received ones. Entries beyond that count belong
   to no received locator and may still show what the storage held before. */
MARL_WARN_UNUSED bool dax_deserialize_TransportLocatorSeq(marl_buffer_t * buffer, TransportLocatorSeq * record);

/* Client and agent representations, object representations and the object variant */
MARL_WARN_UNUSED bool dax_serialize_CLIENT_Representation(marl_buffer_t * buffer, const CLIENT_Representation * record);
MARL_WARN_UNUSED bool dax_deserialize_CLIENT_Representation(marl_buffer_t * buffer, CLIENT_Representation * record);
MARL_WARN_UNUSED bool dax_serialize_AGENT_Representation(marl_buffer_t * buffer, const AGENT_Representation * record);
MARL_WARN_UNUSED bool dax_deserialize_AGENT_Representation(marl_buffer_t * buffer, AGENT_Representation * record);
MARL_WARN_UNUSED bool dax_serialize_OBJK_Representation3Formats(marl_buffer_t * buffer, const OBJK_Representation3Formats * record);
MARL_WARN_UNUSED bool dax_deserialize_OBJK_Representation3Formats(marl_buffer_t * buffer, OBJK_Representation3Formats * record);
MARL_WARN_UNUSED bool dax_serialize_OBJK_RepresentationRefAndXMLFormats(marl_buffer_t * buffer, const OBJK_RepresentationRefAndXMLFormats * record);
MARL_WARN_UNUSED bool dax_deserialize_OBJK_RepresentationRefAndXMLFormats(marl_buffer_t * buffer, OBJK_RepresentationRefAndXMLFormats * record);
MARL_WARN_UNUSED bool dax_serialize_OBJK_RepresentationBinAndXMLFormats(marl_buffer_t * buffer, const OBJK_RepresentationBinAndXMLFormats * record);
MARL_WARN_UNUSED bool dax_deserialize_OBJK_RepresentationBinAndXMLFormats(marl_buffer_t * buffer, OBJK_RepresentationBinAndXMLFormats * record);
MARL_WARN_UNUSED bool dax_serialize_OBJK_Representation3_Base(marl_buffer_t * buffer, const OBJK_Representation3_Base * record);
MARL_WARN_UNUSED bool dax_deserialize_OBJK_Representation3_Base(marl_buffer_t * buffer, OBJK_Representation3_Base * record);
MARL_WARN_UNUSED bool dax_serialize_OBJK_RepresentationRefAndXML_Base(marl_buffer_t * buffer, const OBJK_RepresentationRefAndXML_Base * record);
MARL_WARN_UNUSED bool dax_deserialize_OBJK_RepresentationRefAndXML_Base(marl_buffer_t * buffer, OBJK_RepresentationRefAndXML_Base * record);
MARL_WARN_UNUSED bool dax_serialize_OBJK_RepresentationBinAndXML_Base(marl_buffer_t * buffer, const OBJK_RepresentationBinAndXML_Base * record);
MARL_WARN_UNUSED bool dax_deserialize_OBJK_RepresentationBinAndXML_Base(marl_buffer_t * buffer, OBJK_RepresentationBinAndXML_Base * record);
MARL_WARN_UNUSED bool dax_serialize_OBJK_QOSPROFILE_Representation(marl_buffer_t * buffer, const OBJK_QOSPROFILE_Representation * record);
MARL_WARN_UNUSED bool dax_deserialize_OBJK_QOSPROFILE_Representation(marl_buffer_t * buffer, OBJK_QOSPROFILE_Representation * record);
MARL_WARN_UNUSED bool dax_serialize_OBJK_TYPE_Representation(marl_buffer_t * buffer, const OBJK_TYPE_Representation * record);
MARL_WARN_UNUSED bool dax_deserialize_OBJK_TYPE_Representation(marl_buffer_t * buffer, OBJK_TYPE_Representation * record);
MARL_WARN_UNUSED bool dax_serialize_OBJK_DOMAIN_Representation(marl_buffer_t * buffer, const OBJK_DOMAIN_Representation * record);
MARL_WARN_UNUSED bool dax_deserialize_OBJK_DOMAIN_Representation(marl_buffer_t * buffer, OBJK_DOMAIN_Representation * record);
MARL_WARN_UNUSED bool dax_serialize_OBJK_APPLICATION_Representation(marl_buffer_t * buffer, const OBJK_APPLICATION_Representation * record);
MARL_WARN_UNUSED bool dax_deserialize_OBJK_APPLICATION_Representation(marl_buffer_t * buffer, OBJK_APPLICATION_Representation * record);
MARL_WARN_UNUSED bool dax_serialize_OBJK_PARTICIPANT_Representation(marl_buffer_t * buffer, const OBJK_PARTICIPANT_Representation * record);
MARL_WARN_UNUSED bool dax_deserialize_OBJK_PARTICIPANT_Representation(marl_buffer_t * buffer, OBJK_PARTICIPANT_Representation * record);
MARL_WARN_UNUSED bool dax_serialize_OBJK_TOPIC_Representation(marl_buffer_t * buffer, const OBJK_TOPIC_Representation * record);
MARL_WARN_UNUSED bool dax_deserialize_OBJK_TOPIC_Representation(marl_buffer_t * buffer, OBJK_TOPIC_Representation * record);
MARL_WARN_UNUSED bool dax_serialize_OBJK_REQUESTER_Representation(marl_buffer_t * buffer, const OBJK_REQUESTER_Representation * record);
MARL_WARN_UNUSED bool dax_deserialize_OBJK_REQUESTER_Representation(marl_buffer_t * buffer, OBJK_REQUESTER_Representation * record);
MARL_WARN_UNUSED bool dax_serialize_OBJK_REPLIER_Representation(marl_buffer_t * buffer, const OBJK_REPLIER_Representation * record);
MARL_WARN_UNUSED bool dax_deserialize_OBJK_REPLIER_Representation(marl_buffer_t * buffer, OBJK_REPLIER_Representation * record);
MARL_WARN_UNUSED bool dax_serialize_OBJK_PUBLISHER_Representation(marl_buffer_t * buffer, const OBJK_PUBLISHER_Representation * record);
MARL_WARN_UNUSED bool dax_deserialize_OBJK_PUBLISHER_Representation(marl_buffer_t * buffer, OBJK_PUBLISHER_Representation * record);
MARL_WARN_UNUSED bool dax_serialize_OBJK_SUBSCRIBER_Representation(marl_buffer_t * buffer, const OBJK_SUBSCRIBER_Representation * record);
MARL_WARN_UNUSED bool dax_deserialize_OBJK_SUBSCRIBER_Representation(marl_buffer_t * buffer, OBJK_SUBSCRIBER_Representation * record);
MARL_WARN_UNUSED bool dax_serialize_DATAWRITER_Representation(marl_buffer_t * buffer, const DATAWRITER_Representation * record);
MARL_WARN_UNUSED bool dax_deserialize_DATAWRITER_Representation(marl_buffer_t * buffer, DATAWRITER_Representation * record);
MARL_WARN_UNUSED bool dax_serialize_DATAREADER_Representation(marl_buffer_t * buffer, const DATAREADER_Representation * record);
MARL_WARN_UNUSED bool dax_deserialize_DATAREADER_Representation(marl_buffer_t * buffer, DATAREADER_Representation * record);
/* An unknown discriminator is written without its body and reported as success, so a mistyped kind
   is not caught here. A caller that needs a body on the wire has to check the kind before the
   call. */
MARL_WARN_UNUSED bool dax_serialize_ObjectVariant(marl_buffer_t * buffer, const ObjectVariant * record);
/* True does not prove that a known object kind arrived. With a discriminator that has no case,
   nothing after it is read and the union members hold no received value, so callers need a default
   branch of their own. */
MARL_WARN_UNUSED bool dax_deserialize_ObjectVariant(marl_buffer_t * buffer, ObjectVariant * record);

/* Binary entity descriptions */
MARL_WARN_UNUSED bool dax_serialize_OBJK_DomainParticipant_Binary(marl_buffer_t * buffer, const OBJK_DomainParticipant_Binary * record);
/* When these bytes are produced in one buffer and carried elsewhere as an opaque byte sequence,
   they have to be decoded from a position with the same alignment as the one they were written at.
   A byte at position 0 followed by a four-byte member puts that member at 4; if the decoder
   started the same bytes at position 1, it would look for the member at 4 of its own count, three
   bytes into the data instead of four. */
MARL_WARN_UNUSED bool dax_deserialize_OBJK_DomainParticipant_Binary(marl_buffer_t * buffer, OBJK_DomainParticipant_Binary * record);
MARL_WARN_UNUSED bool dax_serialize_OBJK_Topic_Binary(marl_buffer_t * buffer, const OBJK_Topic_Binary * record);
MARL_WARN_UNUSED bool dax_deserialize_OBJK_Topic_Binary(marl_buffer_t * buffer, OBJK_Topic_Binary * record);
MARL_WARN_UNUSED bool dax_serialize_OBJK_Publisher_Binary_Qos(marl_buffer_t * buffer, const OBJK_Publisher_Binary_Qos * record);
MARL_WARN_UNUSED bool dax_deserialize_OBJK_Publisher_Binary_Qos(marl_buffer_t * buffer, OBJK_Publisher_Binary_Qos * record);
MARL_WARN_UNUSED bool dax_serialize_OBJK_Publisher_Binary(marl_buffer_t * buffer, const OBJK_Publisher_Binary * record);
MARL_WARN_UNUSED bool dax_deserialize_OBJK_Publisher_Binary(marl_buffer_t * buffer, OBJK_Publisher_Binary * record);
MARL_WARN_UNUSED bool dax_serialize_OBJK_Subscriber_Binary_Qos(marl_buffer_t * buffer, const OBJK_Subscriber_Binary_Qos * record);
MARL_WARN_UNUSED bool dax_deserialize_OBJK_Subscriber_Binary_Qos(marl_buffer_t * buffer, OBJK_Subscriber_Binary_Qos * record);
MARL_WARN_UNUSED bool dax_serialize_OBJK_Subscriber_Binary(marl_buffer_t * buffer, const OBJK_Subscriber_Binary * record);
MARL_WARN_UNUSED bool dax_deserialize_OBJK_Subscriber_Binary(marl_buffer_t * buffer, OBJK_Subscriber_Binary * record);
MARL_WARN_UNUSED bool dax_serialize_OBJK_Endpoint_QosBinary(marl_buffer_t * buffer, const OBJK_Endpoint_QosBinary * record);
MARL_WARN_UNUSED bool dax_deserialize_OBJK_Endpoint_QosBinary(marl_buffer_t * buffer, OBJK_Endpoint_QosBinary * record);
MARL_WARN_UNUSED bool dax_serialize_OBJK_DataWriter_Binary_Qos(marl_buffer_t * buffer, const OBJK_DataWriter_Binary_Qos * record);
MARL_WARN_UNUSED bool dax_deserialize_OBJK_DataWriter_Binary_Qos(marl_buffer_t * buffer, OBJK_DataWriter_Binary_Qos * record);
MARL_WARN_UNUSED bool dax_serialize_OBJK_DataReader_Binary_Qos(marl_buffer_t * buffer, const OBJK_DataReader_Binary_Qos * record);
MARL_WARN_UNUSED bool dax_deserialize_OBJK_DataReader_Binary_Qos(marl_buffer_t * buffer, OBJK_DataReader_Binary_Qos * record);
MARL_WARN_UNUSED bool dax_serialize_OBJK_DataWriter_Binary(marl_buffer_t * buffer, const OBJK_DataWriter_Binary * record);
MARL_WARN_UNUSED bool dax_deserialize_OBJK_DataWriter_Binary(marl_buffer_t * buffer, OBJK_DataWriter_Binary * record);
MARL_WARN_UNUSED bool dax_serialize_OBJK_DataReader_Binary(marl_buffer_t * buffer, const OBJK_DataReader_Binary * record);
MARL_WARN_UNUSED bool dax_deserialize_OBJK_DataReader_Binary(marl_buffer_t * buffer, OBJK_DataReader_Binary * record);
MARL_WARN_UNUSED bool dax_serialize_OBJK_Requester_Binary(marl_buffer_t * buffer, const OBJK_Requester_Binary * record);
MARL_WARN_UNUSED bool dax_deserialize_OBJK_Requester_Binary(marl_buffer_t * buffer, OBJK_Requester_Binary * record);
MARL_WARN_UNUSED bool dax_serialize_OBJK_Replier_Binary(marl_buffer_t * buffer, const OBJK_Replier_Binary * record);
MARL_WARN_UNUSED bool dax_deserialize_OBJK_Replier_Binary(marl_buffer_t * buffer, OBJK_Replier_Binary * record);

/* Activity, information and read specification */
MARL_WARN_UNUSED bool dax_serialize_AGENT_ActivityInfo(marl_buffer_t * buffer, const AGENT_ActivityInfo * record);
/* Reads `availability` and then the address sequence into the locators as the caller left them.
   Marking leftover locators as empty is done by the ActivityInfoVariant reader before it descends
   into this record, so a direct call needs locators whose `format` and pointers are already in a
   known state. */
MARL_WARN_UNUSED bool dax_deserialize_AGENT_ActivityInfo(marl_buffer_t * buffer, AGENT_ActivityInfo * record);
/* The record is the single value `highest_acked_num`, with no kind in front of it. A receiver can
   tell it from the other activity records only when it is written through ActivityInfoVariant,
   which puts the kind first. */
MARL_WARN_UNUSED bool dax_serialize_DATAREADER_ActivityInfo(marl_buffer_t * buffer, const DATAREADER_ActivityInfo * record);
MARL_WARN_UNUSED bool dax_deserialize_DATAREADER_ActivityInfo(marl_buffer_t * buffer, DATAREADER_ActivityInfo * record);
MARL_WARN_UNUSED bool dax_serialize_DATAWRITER_ActivityInfo(marl_buffer_t * buffer, const DATAWRITER_ActivityInfo * record);
/* Takes `stream_seq_num` before `sample_seq_num`. The reader and the writer share one field walk,
   so swapping the two there would keep local round trips working while breaking the exchange with
   every peer that uses the existing order. */
MARL_WARN_UNUSED bool dax_deserialize_DATAWRITER_ActivityInfo(marl_buffer_t * buffer, DATAWRITER_ActivityInfo * record);
/* Writes the kind byte, then the one member that the kind selects; the other members are not
   looked at. If the kind byte cannot be written, the function stops before the body. A kind other
   than data writer, data reader or agent puts out that single byte and still succeeds. */
MARL_WARN_UNUSED bool dax_serialize_ActivityInfoVariant(marl_buffer_t * buffer, const ActivityInfoVariant * record);
/* `kind` is an input here as well as an output: its old value is saved before the received one
   overwrites it. When an agent arrives in storage that held another kind, every locator in the
   array, not just the received count, first gets format 0xFF, because the bytes there belonged to
   another union member. If the old kind was already DAX_KIND_AGENT, the locators are kept as they
   are. Fresh storage therefore needs its `kind` set to something else before the first read. A
   failed kind read returns at once, so no body is chosen from a stale value. */
MARL_WARN_UNUSED bool dax_deserialize_ActivityInfoVariant(marl_buffer_t * buffer, ActivityInfoVariant * record);
/* Each of the two parts is governed by its own flag, so an object may be sent with its
   configuration, its activity, both or neither. The flags have to be set deliberately before
   writing: filling `config` while leaving `optional_config` false does not send it. */
MARL_WARN_UNUSED bool dax_serialize_ObjectInfo(marl_buffer_t * buffer, const ObjectInfo * record);
/* The configuration comes before the activity, so a failure in the first leaves the second unread.
   Check `optional_config` and `optional_activity` before using the members they govern, since an
   absent part delivers no value. The rule that `activity.kind` must be set before reading applies
   through this record too. */
MARL_WARN_UNUSED bool dax_deserialize_ObjectInfo(marl_buffer_t * buffer, ObjectInfo * record);
/* The four limits go out in a fixed order without flags, so each needs a value even when the
   caller cares about one of them. To leave the whole group out, clear `optional_delivery_ctrl` in
   the enclosing ReadSpecification. */
MARL_WARN_UNUSED bool dax_serialize_DataDeliveryControl(marl_buffer_t * buffer, const DataDeliveryControl * record);
/* The limits are stored as received; no range or mutual consistency is checked. Code that divides
   by `max_bytes_per_second` or waits for `min_pace_period` has to handle zero itself. */
MARL_WARN_UNUSED bool dax_deserialize_DataDeliveryControl(marl_buffer_t * buffer, DataDeliveryControl * record);
MARL_WARN_UNUSED bool dax_serialize_ReadSpecification(marl_buffer_t * buffer, const ReadSpecification * record);
/* Reads the stream id and the data format unconditionally, then the optional filter expression and
   the optional delivery control. `data_format` is not compared with any list of known formats, so
   the caller has to reject one it cannot serve. A failure in the filter expression stops the walk,
   which leaves `optional_delivery_ctrl` at its earlier value; do not consult it after a false
   result. */
MARL_WARN_UNUSED bool dax_deserialize_ReadSpecification(marl_buffer_t * buffer, ReadSpecification * record);

/* Samples */
MARL_WARN_UNUSED bool dax_serialize_SeqNumberAndTimestamp(marl_buffer_t * buffer, const SeqNumberAndTimestamp * record);
MARL_WARN_UNUSED bool dax_deserialize_SeqNumberAndTimestamp(marl_buffer_t * buffer, SeqNumberAndTimestamp * record);
MARL_WARN_UNUSED bool dax_serialize_SampleInfoDetail(marl_buffer_t * buffer, const SampleInfoDetail * record);
MARL_WARN_UNUSED bool dax_deserialize_SampleInfoDetail(marl_buffer_t * buffer, SampleInfoDetail * record);
MARL_WARN_UNUSED bool dax_serialize_SampleInfo(marl_buffer_t * buffer, const SampleInfo * record);
MARL_WARN_UNUSED bool dax_deserialize_SampleInfo(marl_buffer_t * buffer, SampleInfo * record);
MARL_WARN_UNUSED bool dax_serialize_SampleInfoDelta(marl_buffer_t * buffer, const SampleInfoDelta * record);
MARL_WARN_UNUSED bool dax_deserialize_SampleInfoDelta(marl_buffer_t * buffer, SampleInfoDelta * record);
MARL_WARN_UNUSED bool dax_serialize_SampleData(marl_buffer_t * buffer, const SampleData * record);
MARL_WARN_UNUSED bool dax_deserialize_SampleData(marl_buffer_t * buffer, SampleData * record);
MARL_WARN_UNUSED bool dax_serialize_SampleDataSeq(marl_buffer_t * buffer, const SampleDataSeq * record);
MARL_WARN_UNUSED bool dax_deserialize_SampleDataSeq(marl_buffer_t * buffer, SampleDataSeq * record);
MARL_WARN_UNUSED bool dax_serialize_Sample(marl_buffer_t * buffer, const Sample * record);
MARL_WARN_UNUSED bool dax_deserialize_Sample(marl_buffer_t * buffer, Sample * record);
MARL_WARN_UNUSED bool dax_serialize_SampleSeq(marl_buffer_t * buffer, const SampleSeq * record);
/* An accepted count does not mean that all elements arrived. If the count is 3 and the data runs
   out in the second sample, `size` already says 3 while only the first sample is complete. Use the
   elements only after a true result. */
MARL_WARN_UNUSED bool dax_deserialize_SampleSeq(marl_buffer_t * buffer, SampleSeq * record);
MARL_WARN_UNUSED bool dax_serialize_SampleDelta(marl_buffer_t * buffer, const SampleDelta * record);
MARL_WARN_UNUSED bool dax_deserialize_SampleDelta(marl_buffer_t * buffer, SampleDelta * record);
MARL_WARN_UNUSED bool dax_serialize_SampleDeltaSequence(marl_buffer_t * buffer, const SampleDeltaSequence * record);
MARL_WARN_UNUSED bool dax_deserialize_SampleDeltaSequence(marl_buffer_t * buffer, SampleDeltaSequence * record);
MARL_WARN_UNUSED bool dax_serialize_PackedSamples(marl_buffer_t * buffer, const PackedSamples * record);
MARL_WARN_UNUSED bool dax_deserialize_PackedSamples(marl_buffer_t * buffer, PackedSamples * record);
MARL_WARN_UNUSED bool dax_serialize_SamplePackedSeq(marl_buffer_t * buffer, const SamplePackedSeq * record);
MARL_WARN_UNUSED bool dax_deserialize_SamplePackedSeq(marl_buffer_t * buffer, SamplePackedSeq * record);
MARL_WARN_UNUSED bool dax_serialize_DataRepresentation(marl_buffer_t * buffer, const DataRepresentation * record);
MARL_WARN_UNUSED bool dax_deserialize_DataRepresentation(marl_buffer_t * buffer, DataRepresentation * record);

/* Submessage payloads */
MARL_WARN_UNUSED bool dax_serialize_CREATE_CLIENT_Payload(marl_buffer_t * buffer, const CREATE_CLIENT_Payload * record);
MARL_WARN_UNUSED bool dax_deserialize_CREATE_CLIENT_Payload(marl_buffer_t * buffer, CREATE_CLIENT_Payload * record);
MARL_WARN_UNUSED bool dax_serialize_CREATE_Payload(marl_buffer_t * buffer, const CREATE_Payload * record);
MARL_WARN_UNUSED bool dax_deserialize_CREATE_Payload(marl_buffer_t * buffer, CREATE_Payload * record);
MARL_WARN_UNUSED bool dax_serialize_GET_INFO_Payload(marl_buffer_t * buffer, const GET_INFO_Payload * record);
MARL_WARN_UNUSED bool dax_deserialize_GET_INFO_Payload(marl_buffer_t * buffer, GET_INFO_Payload * record);
MARL_WARN_UNUSED bool dax_serialize_DELETE_Payload(marl_buffer_t * buffer, const DELETE_Payload * record);
MARL_WARN_UNUSED bool dax_deserialize_DELETE_Payload(marl_buffer_t * buffer, DELETE_Payload * record);
MARL_WARN_UNUSED bool dax_serialize_STATUS_AGENT_Payload(marl_buffer_t * buffer, const STATUS_AGENT_Payload * record);
MARL_WARN_UNUSED bool dax_deserialize_STATUS_AGENT_Payload(marl_buffer_t * buffer, STATUS_AGENT_Payload * record);
MARL_WARN_UNUSED bool dax_serialize_STATUS_Payload(marl_buffer_t * buffer, const STATUS_Payload * record);
MARL_WARN_UNUSED bool dax_deserialize_STATUS_Payload(marl_buffer_t * buffer, STATUS_Payload * record);
MARL_WARN_UNUSED bool dax_serialize_INFO_Payload(marl_buffer_t * buffer, const INFO_Payload * record);
/* The activity records travel inside INFO, so the storage rule of the ActivityInfoVariant reader
   reaches up to here: before the first read into a fresh record, its activity kind must not claim
   to be an agent. Reusing a record from an earlier successful read needs no such step, as its kind
   then describes what it holds. */
MARL_WARN_UNUSED bool dax_deserialize_INFO_Payload(marl_buffer_t * buffer, INFO_Payload * record);
MARL_WARN_UNUSED bool dax_serialize_READ_DATA_Payload(marl_buffer_t * buffer, const READ_DATA_Payload * record);
MARL_WARN_UNUSED bool dax_deserialize_READ_DATA_Payload(marl_buffer_t * buffer, READ_DATA_Payload * record);
MARL_WARN_UNUSED bool dax_serialize_WRITE_DATA_Payload_Data(marl_buffer_t * buffer, const WRITE_DATA_Payload_Data * record);
/* The caller has to know which of the five forms is on the wire before calling, since each form
   has its own function and record type. Picking the wrong one is not reliably reported: the bytes
   may happen to decode without setting the error flag. */
MARL_WARN_UNUSED bool dax_deserialize_WRITE_DATA_Payload_Data(marl_buffer_t * buffer, WRITE_DATA_Payload_Data * record);
MARL_WARN_UNUSED bool dax_serialize_WRITE_DATA_Payload_Sample(marl_buffer_t * buffer, const WRITE_DATA_Payload_Sample * record);
MARL_WARN_UNUSED bool dax_deserialize_WRITE_DATA_Payload_Sample(marl_buffer_t * buffer, WRITE_DATA_Payload_Sample * record);
MARL_WARN_UNUSED bool dax_serialize_WRITE_DATA_Payload_DataSeq(marl_buffer_t * buffer, const WRITE_DATA_Payload_DataSeq * record);
MARL_WARN_UNUSED bool dax_deserialize_WRITE_DATA_Payload_DataSeq(marl_buffer_t * buffer, WRITE_DATA_Payload_DataSeq * record);
MARL_WARN_UNUSED bool dax_serialize_WRITE_DATA_Payload_SampleSeq(marl_buffer_t * buffer, const WRITE_DATA_Payload_SampleSeq * record);
MARL_WARN_UNUSED bool dax_deserialize_WRITE_DATA_Payload_SampleSeq(marl_buffer_t * buffer, WRITE_DATA_Payload_SampleSeq * record);
MARL_WARN_UNUSED bool dax_serialize_WRITE_DATA_Payload_PackedSamples(marl_buffer_t * buffer, const WRITE_DATA_Payload_PackedSamples * record);
MARL_WARN_UNUSED bool dax_deserialize_WRITE_DATA_Payload_PackedSamples(marl_buffer_t * buffer, WRITE_DATA_Payload_PackedSamples * record);
MARL_WARN_UNUSED bool dax_serialize_DATA_Payload_Data(marl_buffer_t * buffer, const DATA_Payload_Data * record);
/* The forms of DATA mirror those of WRITE_DATA but are distinct types, so a reader for one
   direction is not interchangeable with that of the other, even where the names end alike. */
MARL_WARN_UNUSED bool dax_deserialize_DATA_Payload_Data(marl_buffer_t * buffer, DATA_Payload_Data * record);
MARL_WARN_UNUSED bool dax_serialize_DATA_Payload_Sample(marl_buffer_t * buffer, const DATA_Payload_Sample * record);
MARL_WARN_UNUSED bool dax_deserialize_DATA_Payload_Sample(marl_buffer_t * buffer, DATA_Payload_Sample * record);
MARL_WARN_UNUSED bool dax_serialize_DATA_Payload_DataSeq(marl_buffer_t * buffer, const DATA_Payload_DataSeq * record);
MARL_WARN_UNUSED bool dax_deserialize_DATA_Payload_DataSeq(marl_buffer_t * buffer, DATA_Payload_DataSeq * record);
MARL_WARN_UNUSED bool dax_serialize_DATA_Payload_SampleSeq(marl_buffer_t * buffer, const DATA_Payload_SampleSeq * record);
MARL_WARN_UNUSED bool dax_deserialize_DATA_Payload_SampleSeq(marl_buffer_t * buffer, DATA_Payload_SampleSeq * record);
MARL_WARN_UNUSED bool dax_serialize_DATA_Payload_PackedSamples(marl_buffer_t * buffer, const DATA_Payload_PackedSamples * record);
MARL_WARN_UNUSED bool dax_deserialize_DATA_Payload_PackedSamples(marl_buffer_t * buffer, DATA_Payload_PackedSamples * record);
MARL_WARN_UNUSED bool dax_serialize_ACKNACK_Payload(marl_buffer_t * buffer, const ACKNACK_Payload * record);
MARL_WARN_UNUSED bool dax_deserialize_ACKNACK_Payload(marl_buffer_t * buffer, ACKNACK_Payload * record);
MARL_WARN_UNUSED bool dax_serialize_HEARTBEAT_Payload(marl_buffer_t * buffer, const HEARTBEAT_Payload * record);
MARL_WARN_UNUSED bool dax_deserialize_HEARTBEAT_Payload(marl_buffer_t * buffer, HEARTBEAT_Payload * record);
MARL_WARN_UNUSED bool dax_serialize_TIMESTAMP_Payload(marl_buffer_t * buffer, const TIMESTAMP_Payload * record);
MARL_WARN_UNUSED bool dax_deserialize_TIMESTAMP_Payload(marl_buffer_t * buffer, TIMESTAMP_Payload * record);
MARL_WARN_UNUSED bool dax_serialize_TIMESTAMP_REPLY_Payload(marl_buffer_t * buffer, const TIMESTAMP_REPLY_Payload * record);
/* A true result says that the record was read without an error, not that the buffer is used up.
   Bytes after the record stay unread, and a caller that expects an exact length has to compare the
   buffer's position itself. */
MARL_WARN_UNUSED bool dax_deserialize_TIMESTAMP_REPLY_Payload(marl_buffer_t * buffer, TIMESTAMP_REPLY_Payload * record);
#ifdef __cplusplus
}
#endif

#endif /* DAXWIRE_CLIENT__XRCE_SERIALIZATION_H_ */
