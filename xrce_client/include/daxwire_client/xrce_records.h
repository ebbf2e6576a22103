#ifndef DAXWIRE_CLIENT__XRCE_RECORDS_H_
#define DAXWIRE_CLIENT__XRCE_RECORDS_H_

/* The DDS-XRCE protocol records: plain records that hold their members in wire
 * order. Each is moved by the dax_serialize_ / dax_deserialize_ pair named
 * after it (xrce_serialization.h).
 *
 * Shapes shared by every record:
 * - an optional member is a `bool optional_<member>` flag followed by the
 *   member, both always present;
 * - a union is its discriminator followed by one storage shared by all cases
 *   (an anonymous union);
 * - a string member is a `char *`: writers read the NUL-terminated text it
 *   points to, readers write into the buffer it designates, which must hold
 *   DAX_STRING_CAPACITY bytes. A reader refuses (returns false) a string whose
 *   pointer is null; inside a union, a string pointer counts only when the
 *   record's discriminator already named a string case before the read (a zero
 *   record, or one that last held bytes in that storage, refuses the string);
 * - a byte sequence is `size` plus DAX_BYTE_SEQUENCE_CAPACITY inline bytes;
 * - a bounded sequence of records is `size` plus a fixed array of the bound. */

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Read capacity of a string, its terminating NUL included. */
#define DAX_STRING_CAPACITY 512u
/* Capacity of a byte sequence (BinarySequence_t, SampleData). */
#define DAX_BYTE_SEQUENCE_CAPACITY 512u
/* Bounds of the sequences of records. */
#define DAX_STRING_SEQUENCE_MAX 8u
#define DAX_TRANSPORT_LOCATOR_SEQUENCE_MAX 4u
#define DAX_PROPERTY_SEQUENCE_MAX 1u
#define DAX_SAMPLE_SEQUENCE_MAX 8u

/* Object kinds: the low nibble of an object id and the discriminator of
 * ObjectVariant. */
#define DAX_KIND_PARTICIPANT 0x01u
#define DAX_KIND_TOPIC 0x02u
#define DAX_KIND_PUBLISHER 0x03u
#define DAX_KIND_SUBSCRIBER 0x04u
#define DAX_KIND_DATAWRITER 0x05u
#define DAX_KIND_DATAREADER 0x06u
#define DAX_KIND_REQUESTER 0x07u
#define DAX_KIND_REPLIER 0x08u
#define DAX_KIND_AGENT 0x0Du
#define DAX_KIND_CLIENT 0x0Eu

/* ---- Identity records ---------------------------------------------------- */

typedef struct Time_t
{
  int32_t seconds;
  uint32_t nanoseconds;
} Time_t;

typedef struct BinarySequence_t
{
  uint32_t size;
  uint8_t data[DAX_BYTE_SEQUENCE_CAPACITY];
} BinarySequence_t;

typedef struct StringSequence_t
{
  uint32_t size;
  char * data[DAX_STRING_SEQUENCE_MAX];
} StringSequence_t;

typedef struct ClientKey
{
  uint8_t data[4];
} ClientKey;

/* Id and kind packed into 2 bytes (dax_object_id_to_raw). */
typedef struct ObjectId
{
  uint8_t data[2];
} ObjectId;

typedef struct ObjectPrefix
{
  uint8_t data[2];
} ObjectPrefix;

typedef struct XrceCookie
{
  uint8_t data[4];
} XrceCookie;

typedef struct XrceVersion
{
  uint8_t data[2];
} XrceVersion;

typedef struct XrceVendorId
{
  uint8_t data[2];
} XrceVendorId;

/* Most significant byte first. */
typedef struct RequestId
{
  uint8_t data[2];
} RequestId;

typedef struct ResultStatus
{
  uint8_t status;
  uint8_t implementation_status;
} ResultStatus;

typedef struct BaseObjectRequest
{
  RequestId request_id;
  ObjectId object_id;
} BaseObjectRequest;

typedef struct BaseObjectReply
{
  BaseObjectRequest related_request;
  ResultStatus result;
} BaseObjectReply;

typedef struct CreationMode
{
  bool reuse;
  bool replace;
} CreationMode;

typedef struct GuidPrefix_t
{
  uint8_t data[12];
} GuidPrefix_t;

typedef struct EntityId_t
{
  uint8_t entity_key[3];
  uint8_t entity_kind;
} EntityId_t;

typedef struct GUID_t
{
  GuidPrefix_t guid_prefix;
  EntityId_t entity_id;
} GUID_t;

typedef struct SequenceNumber_t
{
  int32_t high;
  uint32_t low;
} SequenceNumber_t;

typedef struct SampleIdentity
{
  GUID_t writer_guid;
  SequenceNumber_t sequence_number;
} SampleIdentity;

typedef struct Property
{
  char * name;
  char * value;
} Property;

typedef struct PropertySeq
{
  uint32_t size;
  Property data[DAX_PROPERTY_SEQUENCE_MAX];
} PropertySeq;

/* ---- Transport locators -------------------------------------------------- */

typedef struct TransportLocatorSmall
{
  uint8_t address[2];
  uint8_t locator_port;
} TransportLocatorSmall;

typedef struct TransportLocatorMedium
{
  uint8_t address[4];
  uint16_t locator_port;
} TransportLocatorMedium;

typedef struct TransportLocatorLarge
{
  uint8_t address[16];
  uint32_t locator_port;
} TransportLocatorLarge;

typedef struct TransportLocatorString
{
  char * value;
} TransportLocatorString;

/* format: 0 small, 1 medium, 2 large, 3 string; any other value has no case. */
typedef struct TransportLocator
{
  uint8_t format;
  union
  {
    TransportLocatorSmall small_locator;
    TransportLocatorMedium medium_locator;
    TransportLocatorLarge large_locator;
    TransportLocatorString string_locator;
  };
} TransportLocator;

typedef struct TransportLocatorSeq
{
  uint32_t size;
  TransportLocator data[DAX_TRANSPORT_LOCATOR_SEQUENCE_MAX];
} TransportLocatorSeq;

/* ---- Client and agent representations ------------------------------------ */

typedef struct CLIENT_Representation
{
  XrceCookie xrce_cookie;
  XrceVersion xrce_version;
  XrceVendorId xrce_vendor_id;
  ClientKey client_key;
  uint8_t session_id;
  bool optional_properties;
  PropertySeq properties;
  uint16_t mtu;
} CLIENT_Representation;

/* The reader skips the agent's properties without keeping them:
 * `optional_properties` tells whether the agent sent some and
 * `properties.size` is left 0. */
typedef struct AGENT_Representation
{
  XrceCookie xrce_cookie;
  XrceVersion xrce_version;
  XrceVendorId xrce_vendor_id;
  bool optional_properties;
  PropertySeq properties;
} AGENT_Representation;

/* ---- Object representations ---------------------------------------------- */

/* format: 1 object_reference, 2 xml_string_representation, 3 binary. */
typedef struct OBJK_Representation3Formats
{
  uint8_t format;
  union
  {
    char * object_reference;
    char * xml_string_representation;
    BinarySequence_t binary_representation;
  };
} OBJK_Representation3Formats;

/* format: 1 object_name, 2 xml_string_representation. */
typedef struct OBJK_RepresentationRefAndXMLFormats
{
  uint8_t format;
  union
  {
    char * object_name;
    char * xml_string_representation;
  };
} OBJK_RepresentationRefAndXMLFormats;

/* format: 2 string_representation, 3 binary_representation. */
typedef struct OBJK_RepresentationBinAndXMLFormats
{
  uint8_t format;
  union
  {
    char * string_representation;
    BinarySequence_t binary_representation;
  };
} OBJK_RepresentationBinAndXMLFormats;

typedef struct OBJK_Representation3_Base
{
  OBJK_Representation3Formats representation;
} OBJK_Representation3_Base;

typedef struct OBJK_RepresentationRefAndXML_Base
{
  OBJK_RepresentationRefAndXMLFormats representation;
} OBJK_RepresentationRefAndXML_Base;

typedef struct OBJK_RepresentationBinAndXML_Base
{
  OBJK_RepresentationBinAndXMLFormats representation;
} OBJK_RepresentationBinAndXML_Base;

typedef struct OBJK_QOSPROFILE_Representation
{
  OBJK_RepresentationRefAndXML_Base base;
} OBJK_QOSPROFILE_Representation;

typedef struct OBJK_TYPE_Representation
{
  OBJK_RepresentationRefAndXML_Base base;
} OBJK_TYPE_Representation;

typedef struct OBJK_DOMAIN_Representation
{
  OBJK_RepresentationRefAndXML_Base base;
} OBJK_DOMAIN_Representation;

typedef struct OBJK_APPLICATION_Representation
{
  OBJK_RepresentationRefAndXML_Base base;
} OBJK_APPLICATION_Representation;

typedef struct OBJK_PARTICIPANT_Representation
{
  OBJK_Representation3_Base base;
  int16_t domain_id;
} OBJK_PARTICIPANT_Representation;

typedef struct OBJK_TOPIC_Representation
{
  OBJK_Representation3_Base base;
  ObjectId participant_id;
} OBJK_TOPIC_Representation;

typedef struct OBJK_REQUESTER_Representation
{
  OBJK_Representation3_Base base;
  ObjectId participant_id;
} OBJK_REQUESTER_Representation;

typedef struct OBJK_REPLIER_Representation
{
  OBJK_Representation3_Base base;
  ObjectId participant_id;
} OBJK_REPLIER_Representation;

typedef struct OBJK_PUBLISHER_Representation
{
  OBJK_RepresentationBinAndXML_Base base;
  ObjectId participant_id;
} OBJK_PUBLISHER_Representation;

typedef struct OBJK_SUBSCRIBER_Representation
{
  OBJK_RepresentationBinAndXML_Base base;
  ObjectId participant_id;
} OBJK_SUBSCRIBER_Representation;

typedef struct DATAWRITER_Representation
{
  OBJK_Representation3_Base base;
  ObjectId publisher_id;
} DATAWRITER_Representation;

typedef struct DATAREADER_Representation
{
  OBJK_Representation3_Base base;
  ObjectId subscriber_id;
} DATAREADER_Representation;

/* kind: the object kinds 1 to 8 and 10 to 14 have a case (10 type,
 * 11 qos_profile, 12 application); 0, 9 and 15 to 255 carry nothing. */
typedef struct ObjectVariant
{
  uint8_t kind;
  union
  {
    OBJK_PARTICIPANT_Representation participant;
    OBJK_TOPIC_Representation topic;
    OBJK_PUBLISHER_Representation publisher;
    OBJK_SUBSCRIBER_Representation subscriber;
    DATAWRITER_Representation data_writer;
    DATAREADER_Representation data_reader;
    OBJK_REQUESTER_Representation requester;
    OBJK_REPLIER_Representation replier;
    OBJK_TYPE_Representation type;
    OBJK_QOSPROFILE_Representation qos_profile;
    OBJK_APPLICATION_Representation application;
    AGENT_Representation agent;
    CLIENT_Representation client;
  };
} ObjectVariant;

/* ---- Binary entity descriptions ------------------------------------------ */

typedef struct OBJK_DomainParticipant_Binary
{
  bool optional_domain_reference;
  char * domain_reference;
  bool optional_qos_profile_reference;
  char * qos_profile_reference;
} OBJK_DomainParticipant_Binary;

typedef struct OBJK_Topic_Binary
{
  char * topic_name;
  bool optional_type_reference;
  char * type_reference;
  bool optional_type_identifier;
  char * type_identifier;
} OBJK_Topic_Binary;

typedef struct OBJK_Publisher_Binary_Qos
{
  bool optional_partitions;
  StringSequence_t partitions;
  bool optional_group_data;
  BinarySequence_t group_data;
} OBJK_Publisher_Binary_Qos;

typedef struct OBJK_Publisher_Binary
{
  bool optional_publisher_name;
  char * publisher_name;
  bool optional_qos;
  OBJK_Publisher_Binary_Qos qos;
} OBJK_Publisher_Binary;

typedef struct OBJK_Subscriber_Binary_Qos
{
  bool optional_partitions;
  StringSequence_t partitions;
  bool optional_group_data;
  BinarySequence_t group_data;
} OBJK_Subscriber_Binary_Qos;

typedef struct OBJK_Subscriber_Binary
{
  bool optional_subscriber_name;
  char * subscriber_name;
  bool optional_qos;
  OBJK_Subscriber_Binary_Qos qos;
} OBJK_Subscriber_Binary;

typedef struct OBJK_Endpoint_QosBinary
{
  uint16_t qos_flags;
  bool optional_history_depth;
  uint16_t history_depth;
  bool optional_deadline_msec;
  uint32_t deadline_msec;
  bool optional_lifespan_msec;
  uint32_t lifespan_msec;
  bool optional_user_data;
  BinarySequence_t user_data;
} OBJK_Endpoint_QosBinary;

typedef struct OBJK_DataWriter_Binary_Qos
{
  OBJK_Endpoint_QosBinary base;
  bool optional_ownership_strength;
  uint64_t ownership_strength;
} OBJK_DataWriter_Binary_Qos;

typedef struct OBJK_DataReader_Binary_Qos
{
  OBJK_Endpoint_QosBinary base;
  bool optional_timebasedfilter_msec;
  uint64_t timebasedfilter_msec;
  bool optional_contentbased_filter;
  char * contentbased_filter;
} OBJK_DataReader_Binary_Qos;

typedef struct OBJK_DataWriter_Binary
{
  ObjectId topic_id;
  bool optional_qos;
  OBJK_DataWriter_Binary_Qos qos;
} OBJK_DataWriter_Binary;

typedef struct OBJK_DataReader_Binary
{
  ObjectId topic_id;
  bool optional_qos;
  OBJK_DataReader_Binary_Qos qos;
} OBJK_DataReader_Binary;

typedef struct OBJK_Requester_Binary
{
  char * service_name;
  char * request_type;
  char * reply_type;
  bool optional_request_topic_name;
  char * request_topic_name;
  bool optional_reply_topic_name;
  char * reply_topic_name;
} OBJK_Requester_Binary;

typedef struct OBJK_Replier_Binary
{
  char * service_name;
  char * request_type;
  char * reply_type;
  bool optional_request_topic_name;
  char * request_topic_name;
  bool optional_reply_topic_name;
  char * reply_topic_name;
} OBJK_Replier_Binary;

/* ---- Activity and information -------------------------------------------- */

typedef struct AGENT_ActivityInfo
{
  int16_t availability;
  TransportLocatorSeq address_seq;
} AGENT_ActivityInfo;

typedef struct DATAREADER_ActivityInfo
{
  int16_t highest_acked_num;
} DATAREADER_ActivityInfo;

typedef struct DATAWRITER_ActivityInfo
{
  int16_t stream_seq_num;
  uint64_t sample_seq_num;
} DATAWRITER_ActivityInfo;

/* kind: 5 data_writer, 6 data_reader, 13 agent; any other kind has no case. */
typedef struct ActivityInfoVariant
{
  uint8_t kind;
  union
  {
    DATAWRITER_ActivityInfo data_writer;
    DATAREADER_ActivityInfo data_reader;
    AGENT_ActivityInfo agent;
  };
} ActivityInfoVariant;

typedef struct ObjectInfo
{
  bool optional_config;
  ObjectVariant config;
  bool optional_activity;
  ActivityInfoVariant activity;
} ObjectInfo;

/* ---- Read specification -------------------------------------------------- */

typedef struct DataDeliveryControl
{
  uint16_t max_samples;
  uint16_t max_elapsed_time;
  uint16_t max_bytes_per_second;
  uint16_t min_pace_period;
} DataDeliveryControl;

typedef struct ReadSpecification
{
  uint8_t preferred_stream_id;
  uint8_t data_format;
  bool optional_content_filter_expression;
  char * content_filter_expression;
  bool optional_delivery_ctrl;
  DataDeliveryControl delivery_ctrl;
} ReadSpecification;

/* ---- Samples ------------------------------------------------------------- */

typedef struct SeqNumberAndTimestamp
{
  uint32_t sequence_number;
  uint32_t session_time;
} SeqNumberAndTimestamp;

/* format (4 bytes on the wire): 0 sequence_number, 1 session_time_offset,
 * 2 seqnum_n_timestamp; any other value has no case. */
typedef struct SampleInfoDetail
{
  uint32_t format;
  union
  {
    uint32_t sequence_number;
    uint32_t session_time_offset;
    SeqNumberAndTimestamp seqnum_n_timestamp;
  };
} SampleInfoDetail;

typedef struct SampleInfo
{
  uint8_t state;
  SampleInfoDetail detail;
} SampleInfo;

typedef struct SampleInfoDelta
{
  uint8_t state;
  uint8_t seq_number_delta;
  uint16_t timestamp_delta;
} SampleInfoDelta;

typedef struct SampleData
{
  uint32_t size;
  uint8_t data[DAX_BYTE_SEQUENCE_CAPACITY];
} SampleData;

typedef struct SampleDataSeq
{
  uint32_t size;
  SampleData data[DAX_SAMPLE_SEQUENCE_MAX];
} SampleDataSeq;

typedef struct Sample
{
  SampleInfo info;
  SampleData data;
} Sample;

typedef struct SampleSeq
{
  uint32_t size;
  Sample data[DAX_SAMPLE_SEQUENCE_MAX];
} SampleSeq;

typedef struct SampleDelta
{
  SampleInfoDelta info_delta;
  SampleData data;
} SampleDelta;

typedef struct SampleDeltaSequence
{
  uint32_t size;
  SampleDelta data[DAX_SAMPLE_SEQUENCE_MAX];
} SampleDeltaSequence;

typedef struct PackedSamples
{
  SampleInfo info;
  SampleDeltaSequence sample_delta_seq;
} PackedSamples;

typedef struct SamplePackedSeq
{
  uint32_t size;
  PackedSamples data[DAX_SAMPLE_SEQUENCE_MAX];
} SamplePackedSeq;

/* format: 0 data, 2 sample, 8 data_seq, 10 sample_seq, 14 packed_samples;
 * any other value has no case. */
typedef struct DataRepresentation
{
  uint8_t format;
  union
  {
    SampleData data;
    Sample sample;
    SampleDataSeq data_seq;
    SampleSeq sample_seq;
    PackedSamples packed_samples;
  };
} DataRepresentation;

/* ---- Submessage payloads ------------------------------------------------- */

typedef struct CREATE_CLIENT_Payload
{
  CLIENT_Representation client_representation;
} CREATE_CLIENT_Payload;

typedef struct CREATE_Payload
{
  BaseObjectRequest base;
  ObjectVariant object_representation;
} CREATE_Payload;

typedef struct GET_INFO_Payload
{
  BaseObjectRequest base;
  uint32_t info_mask;
} GET_INFO_Payload;

typedef struct DELETE_Payload
{
  BaseObjectRequest base;
} DELETE_Payload;

typedef struct STATUS_AGENT_Payload
{
  ResultStatus result;
  AGENT_Representation agent_info;
} STATUS_AGENT_Payload;

typedef struct STATUS_Payload
{
  BaseObjectReply base;
} STATUS_Payload;

typedef struct INFO_Payload
{
  BaseObjectReply base;
  ObjectInfo object_info;
} INFO_Payload;

typedef struct READ_DATA_Payload
{
  BaseObjectRequest base;
  ReadSpecification read_specification;
} READ_DATA_Payload;

/* The sample's bytes follow the request record unframed; the caller writes
 * and reads them. */
typedef struct WRITE_DATA_Payload_Data
{
  BaseObjectRequest base;
} WRITE_DATA_Payload_Data;

typedef struct WRITE_DATA_Payload_Sample
{
  BaseObjectRequest base;
  Sample sample;
} WRITE_DATA_Payload_Sample;

typedef struct WRITE_DATA_Payload_DataSeq
{
  BaseObjectRequest base;
  SampleDataSeq data_seq;
} WRITE_DATA_Payload_DataSeq;

typedef struct WRITE_DATA_Payload_SampleSeq
{
  BaseObjectRequest base;
  SampleSeq sample_seq;
} WRITE_DATA_Payload_SampleSeq;

typedef struct WRITE_DATA_Payload_PackedSamples
{
  BaseObjectRequest base;
  PackedSamples packed_samples;
} WRITE_DATA_Payload_PackedSamples;

typedef struct DATA_Payload_Data
{
  BaseObjectRequest base;
} DATA_Payload_Data;

typedef struct DATA_Payload_Sample
{
  BaseObjectRequest base;
  Sample sample;
} DATA_Payload_Sample;

typedef struct DATA_Payload_DataSeq
{
  BaseObjectRequest base;
  SampleDataSeq data_seq;
} DATA_Payload_DataSeq;

typedef struct DATA_Payload_SampleSeq
{
  BaseObjectRequest base;
  SampleSeq sample_seq;
} DATA_Payload_SampleSeq;

typedef struct DATA_Payload_PackedSamples
{
  BaseObjectRequest base;
  PackedSamples packed_samples;
} DATA_Payload_PackedSamples;

typedef struct ACKNACK_Payload
{
  uint16_t first_unacked_seq_num;
  uint8_t nack_bitmap[2];
  uint8_t stream_id;
} ACKNACK_Payload;

typedef struct HEARTBEAT_Payload
{
  uint16_t first_unacked_seq_nr;
  uint16_t last_unacked_seq_nr;
  uint8_t stream_id;
} HEARTBEAT_Payload;

typedef struct TIMESTAMP_Payload
{
  Time_t transmit_timestamp;
} TIMESTAMP_Payload;

typedef struct TIMESTAMP_REPLY_Payload
{
  Time_t transmit_timestamp;
  Time_t receive_timestamp;
  Time_t originate_timestamp;
} TIMESTAMP_REPLY_Payload;

#ifdef __cplusplus
}
#endif

#endif /* DAXWIRE_CLIENT__XRCE_RECORDS_H_ */
