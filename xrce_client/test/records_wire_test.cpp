// Exact wire bytes of every record family, both directions.

#include <gtest/gtest.h>

#include <cstring>

#include "daxwire_client/xrce_serialization.h"
#include "wire_support.hpp"

namespace
{

using daxwire_test::Bytes;
using daxwire_test::cat;
using daxwire_test::run_table;
using daxwire_test::scratch;
using daxwire_test::wire;

// The records hold plain char pointers for both directions, so literals need the cast when they
// are to be written out. Such a pointer must not serve as a read destination, since storing into a
// literal is undefined; reads get scratch buffers instead.
char * txt(const char * s) {return const_cast<char *>(s);}

// N is deduced from the destination array, so the expected length follows the record's own
// declaration. The function returns void because ASSERT_EQ needs that to leave early, here before
// memcpy could read past a short `src`.
template<size_t N>
void set(uint8_t (& dst)[N], const Bytes & src)
{
  ASSERT_EQ(src.size(), N);
  std::memcpy(dst, src.data(), N);
}

// These three are defined ahead of kClientBytes and kAgentBytes, which are built from them:
// constants at namespace scope in one file are initialised in order of definition.
const Bytes kCookie{0x58, 0x52, 0x43, 0x45};
const Bytes kVersion{0x01, 0x00};
const Bytes kVendor{0x0D, 0xA1};

// Sets the members that kSampleBytes spells out and relies on the rest being zero. The two belong
// together: a change here needs the same change in those bytes, which the sequence, representation
// and payload rows also reuse.
void fill_sample(Sample & s)
{
  s.info.state = 0;
  // The format chooses which detail member goes on the wire; with 1 it is session_time_offset,
  // sent as four bytes after the four-byte format.
  s.info.detail.format = 1;
  s.info.detail.session_time_offset = 9;
  s.data.size = 1;
  s.data.data[0] = 0x11;
}
// state, padding, format 1, offset 9, data count 1, one byte.
const Bytes kSampleBytes{
  0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00,
  0x01, 0x00, 0x00, 0x00, 0x11};

// Counterpart of kPackedBytes: state 2, three bytes of padding, format 4, then the count of the
// delta sequence.
void fill_packed(PackedSamples & p)
{
  p.info.state = 2;
  p.info.detail.format = 4;  // no case: the format alone
  // An empty sequence still sends its count, so the record ends with four zero bytes and is 12
  // bytes long.
  p.sample_delta_seq.size = 0;
}
const Bytes kPackedBytes{0x02, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

TEST(XrceRecordWire, IdentityRecords)
{
  // A row holds a label, the write and read functions, a function that fills the record and the
  // exact bytes. Rows with strings add a last function that points the record at scratch buffers
  // before it is read. In the string sequence "a" has count 2 with its NUL and ends at 10, so two
  // bytes of padding bring the next count to 12. Nothing is padded after the final string.
  run_table({
    wire<Time_t>("Time_t", DAX_PAIR(Time_t),
      [](Time_t & r) {r.seconds = -2; r.nanoseconds = 5;},
      {0xFE, 0xFF, 0xFF, 0xFF, 0x05, 0x00, 0x00, 0x00}),
    wire<BinarySequence_t>("BinarySequence_t", DAX_PAIR(BinarySequence_t),
      [](BinarySequence_t & r) {r.size = 3; r.data[0] = 1; r.data[1] = 2; r.data[2] = 3;},
      {0x03, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03}),
    wire<BinarySequence_t>("empty BinarySequence_t", DAX_PAIR(BinarySequence_t),
      [](BinarySequence_t &) {}, {0x00, 0x00, 0x00, 0x00}),
    wire<StringSequence_t>("StringSequence_t", DAX_PAIR(StringSequence_t),
      [](StringSequence_t & r) {r.size = 2; r.data[0] = txt("a"); r.data[1] = txt("bc");},
      {0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 'a', 0x00, 0x00, 0x00,
        0x03, 0x00, 0x00, 0x00, 'b', 'c', 0x00},
      [](StringSequence_t & r) {r.data[0] = scratch(0); r.data[1] = scratch(1);}),
    wire<ClientKey>("ClientKey", DAX_PAIR(ClientKey),
      [](ClientKey & r) {set(r.data, {0xAA, 0xBB, 0xCC, 0xDD});}, {0xAA, 0xBB, 0xCC, 0xDD}),
    wire<ObjectId>("ObjectId", DAX_PAIR(ObjectId),
      [](ObjectId & r) {set(r.data, {0x01, 0x23});}, {0x01, 0x23}),
    wire<ObjectPrefix>("ObjectPrefix", DAX_PAIR(ObjectPrefix),
      [](ObjectPrefix & r) {set(r.data, {0x45, 0x67});}, {0x45, 0x67}),
    wire<XrceCookie>("XrceCookie", DAX_PAIR(XrceCookie),
      [](XrceCookie & r) {set(r.data, kCookie);}, kCookie),
    wire<XrceVersion>("XrceVersion", DAX_PAIR(XrceVersion),
      [](XrceVersion & r) {set(r.data, kVersion);}, kVersion),
    wire<XrceVendorId>("XrceVendorId", DAX_PAIR(XrceVendorId),
      [](XrceVendorId & r) {set(r.data, kVendor);}, kVendor),
    wire<RequestId>("RequestId", DAX_PAIR(RequestId),
      [](RequestId & r) {set(r.data, {0x00, 0x0A});}, {0x00, 0x0A}),
    wire<ResultStatus>("ResultStatus", DAX_PAIR(ResultStatus),
      [](ResultStatus & r) {r.status = 1; r.implementation_status = 2;}, {0x01, 0x02}),
    wire<BaseObjectRequest>("BaseObjectRequest", DAX_PAIR(BaseObjectRequest),
      [](BaseObjectRequest & r) {
        set(r.request_id.data, {0x00, 0x0A});
        set(r.object_id.data, {0xFF, 0xFD});
      },
      {0x00, 0x0A, 0xFF, 0xFD}),
    wire<BaseObjectReply>("BaseObjectReply", DAX_PAIR(BaseObjectReply),
      [](BaseObjectReply & r) {
        set(r.related_request.request_id.data, {0x00, 0x0A});
        set(r.related_request.object_id.data, {0x00, 0x12});
        // The implementation status is left at zero but is still sent, which makes the result two
        // bytes, 05 00.
        r.result.status = 0x05;
      },
      {0x00, 0x0A, 0x00, 0x12, 0x05, 0x00}),
    wire<CreationMode>("CreationMode", DAX_PAIR(CreationMode),
      [](CreationMode & r) {r.reuse = true;}, {0x01, 0x00}),
    wire<GuidPrefix_t>("GuidPrefix_t", DAX_PAIR(GuidPrefix_t),
      [](GuidPrefix_t & r) {for (uint8_t i = 0; i < 12; ++i) {r.data[i] = i;}},
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}),
    wire<EntityId_t>("EntityId_t", DAX_PAIR(EntityId_t),
      [](EntityId_t & r) {set(r.entity_key, {0x01, 0x02, 0x03}); r.entity_kind = 0xC2;},
      {0x01, 0x02, 0x03, 0xC2}),
    wire<GUID_t>("GUID_t", DAX_PAIR(GUID_t),
      [](GUID_t & r) {r.guid_prefix.data[11] = 0x0B; r.entity_id.entity_kind = 0x04;},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0B, 0, 0, 0, 0x04}),
    wire<SequenceNumber_t>("SequenceNumber_t", DAX_PAIR(SequenceNumber_t),
      [](SequenceNumber_t & r) {r.high = -1; r.low = 7;},
      {0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x00, 0x00, 0x00}),
    // 16 bytes of GUID, then high and low with no padding: 24 bytes.
    wire<SampleIdentity>("SampleIdentity", DAX_PAIR(SampleIdentity),
      [](SampleIdentity & r) {
        // The first and the last byte of the GUID are marked, so a shift of any part of its 16
        // bytes shows up in the comparison.
        r.writer_guid.guid_prefix.data[0] = 0x01;
        r.writer_guid.entity_id.entity_kind = 0x03;
        // `high` goes out before `low`, each as four bytes. The GUID ends at 16, a multiple of 4,
        // so neither needs padding.
        r.sequence_number.high = 1;
        r.sequence_number.low = 2;
      },
      {0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x03,
        0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00}),
    wire<Property>("Property", DAX_PAIR(Property),
      [](Property & r) {r.name = txt("k"); r.value = txt("v");},
      {0x02, 0x00, 0x00, 0x00, 'k', 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 'v', 0x00},
      [](Property & r) {r.name = scratch(0); r.value = scratch(1);}),
    wire<PropertySeq>("PropertySeq", DAX_PAIR(PropertySeq),
      [](PropertySeq & r) {r.size = 1; r.data[0].name = txt("k"); r.data[0].value = txt("v");},
      {0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 'k', 0x00, 0x00, 0x00,
        0x02, 0x00, 0x00, 0x00, 'v', 0x00},
      [](PropertySeq & r) {r.data[0].name = scratch(0); r.data[0].value = scratch(1);}),
  });
}

TEST(XrceRecordWire, TransportLocators)
{
  // The port's width differs by locator: one byte in the small, two in the medium (8888 is 0x22B8,
  // sent B8 22) and four in the large (7400 is 0x1CE8, sent E8 1C 00 00). In a large locator of
  // format 2 the address ends at 17, so three bytes of padding precede the port. For format 3 the
  // read is prepared with the format as well as the pointer, since the reader goes by both.
  run_table({
    wire<TransportLocatorSmall>("small", DAX_PAIR(TransportLocatorSmall),
      [](TransportLocatorSmall & r) {set(r.address, {0x0A, 0x01}); r.locator_port = 9;},
      {0x0A, 0x01, 0x09}),
    wire<TransportLocatorMedium>("medium", DAX_PAIR(TransportLocatorMedium),
      [](TransportLocatorMedium & r) {set(r.address, {0x0A, 0, 0, 1}); r.locator_port = 8888;},
      {0x0A, 0x00, 0x00, 0x01, 0xB8, 0x22}),
    wire<TransportLocatorLarge>("large", DAX_PAIR(TransportLocatorLarge),
      [](TransportLocatorLarge & r) {r.address[15] = 1; r.locator_port = 7400;},
      cat({Bytes(15, 0x00), {0x01, 0xE8, 0x1C, 0x00, 0x00}})),
    wire<TransportLocatorString>("string", DAX_PAIR(TransportLocatorString),
      [](TransportLocatorString & r) {r.value = txt("ab");},
      {0x03, 0x00, 0x00, 0x00, 'a', 'b', 0x00},
      [](TransportLocatorString & r) {r.value = scratch(0);}),
    // Format 1: address, one byte of padding, port: 8 bytes in all.
    wire<TransportLocator>("locator of format 1", DAX_PAIR(TransportLocator),
      [](TransportLocator & r) {
        r.format = 1;
        set(r.medium_locator.address, {0x0A, 0, 0, 1});
        // In the medium record alone the port stands at 4 and needs no padding. The format byte
        // moves it to 5, which is odd, hence the extra zero before B8 22.
        r.medium_locator.locator_port = 8888;
      },
      {0x01, 0x0A, 0x00, 0x00, 0x01, 0x00, 0xB8, 0x22}),
    wire<TransportLocator>("locator of format 2", DAX_PAIR(TransportLocator),
      [](TransportLocator & r) {r.format = 2; r.large_locator.locator_port = 1;},
      cat({{0x02}, Bytes(16, 0x00), {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}})),
    wire<TransportLocator>("locator of format 3", DAX_PAIR(TransportLocator),
      [](TransportLocator & r) {r.format = 3; r.string_locator.value = txt("x");},
      {0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 'x', 0x00},
      [](TransportLocator & r) {r.format = 3; r.string_locator.value = scratch(0);}),
    wire<TransportLocator>("locator without a case", DAX_PAIR(TransportLocator),
      [](TransportLocator & r) {r.format = 7;}, {0x07}),
    wire<TransportLocatorSeq>("locator sequence", DAX_PAIR(TransportLocatorSeq),
      [](TransportLocatorSeq & r) {
        // The count takes four bytes, then the locators follow without gaps, because format, small
        // address and small port are all single bytes or byte groups.
        r.size = 2;
        r.data[0].format = 0;
        set(r.data[0].small_locator.address, {0x0A, 0x01});
        r.data[0].small_locator.locator_port = 9;
        // A format without a case ends after its own byte, so the second locator is just 07 at
        // position 8.
        r.data[1].format = 7;
      },
      {0x02, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x01, 0x09, 0x07}),
  });
}

// Fills a client without properties, matching kClientBytes. The flag and the sequence are not
// touched, so a row that wants properties calls this first and then adds them.
void fill_client(CLIENT_Representation & r)
{
  set(r.xrce_cookie.data, kCookie);
  set(r.xrce_version.data, kVersion);
  set(r.xrce_vendor_id.data, kVendor);
  set(r.client_key.data, {0xAA, 0xBB, 0xCC, 0xDD});
  r.session_id = 0x81;
  // 508 is 0x01FC, sent as FC 01. A value with two different bytes shows the byte order.
  r.mtu = 508;
}
// The zero behind the session id 0x81 is the properties flag at 13. The MTU then falls on 14 and
// needs no padding, provided the record starts at an even position.
const Bytes kClientBytes = cat({kCookie, kVersion, kVendor, {0xAA, 0xBB, 0xCC, 0xDD, 0x81, 0x00,
      0xFC, 0x01}});

// Leaves the properties flag false; kAgentBytes therefore ends with a single zero and has no count
// behind it.
void fill_agent(AGENT_Representation & r)
{
  set(r.xrce_cookie.data, kCookie);
  set(r.xrce_version.data, kVersion);
  set(r.xrce_vendor_id.data, kVendor);
}
const Bytes kAgentBytes = cat({kCookie, kVersion, kVendor, {0x00}});

TEST(XrceRecordWire, Representations)
{
  // Rows that read a string into a record with a format set that format beforehand, because the
  // reader accepts the pointer only from a record that says it holds a string. Binary rows need no
  // such step, as their bytes are stored in the record itself.
  run_table({
    wire<CLIENT_Representation>("client without properties: 16 bytes",
      DAX_PAIR(CLIENT_Representation), fill_client, kClientBytes),
    // Flag 01, padding to 4, count 1, name and value, padding to 2, MTU.
    wire<CLIENT_Representation>("client with one property", DAX_PAIR(CLIENT_Representation),
      [](CLIENT_Representation & r) {
        fill_client(r);
        // The flag decides whether the sequence is sent at all. When it is false the record goes
        // from the flag straight on to the MTU.
        r.optional_properties = true;
        r.properties.size = 1;
        r.properties.data[0].name = txt("k");
        r.properties.data[0].value = txt("v");
      },
      cat({kCookie, kVersion, kVendor, {0xAA, 0xBB, 0xCC, 0xDD, 0x81, 0x01, 0x00, 0x00,
          0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 'k', 0x00, 0x00, 0x00,
          0x02, 0x00, 0x00, 0x00, 'v', 0x00, 0xFC, 0x01}}),
      [](CLIENT_Representation & r) {
        // Destinations alone are set here. The flag and the size come from the bytes, so they are
        // left at zero and the comparison covers them too.
        r.properties.data[0].name = scratch(0);
        r.properties.data[0].value = scratch(1);
      }),
    wire<AGENT_Representation>("agent without properties", DAX_PAIR(AGENT_Representation),
      fill_agent, kAgentBytes),
    wire<OBJK_Representation3Formats>("three formats: reference",
      DAX_PAIR(OBJK_Representation3Formats),
      [](OBJK_Representation3Formats & r) {r.format = 1; r.object_reference = txt("ab");},
      {0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 'a', 'b', 0x00},
      [](OBJK_Representation3Formats & r) {r.format = 1; r.object_reference = scratch(0);}),
    wire<OBJK_Representation3Formats>("three formats: binary",
      DAX_PAIR(OBJK_Representation3Formats),
      [](OBJK_Representation3Formats & r) {
        r.format = 3;
        // The size is sent as a four-byte count at position 4, after the format and three bytes of
        // padding. The blob follows directly, with no padding of its own.
        r.binary_representation.size = 2;
        r.binary_representation.data[0] = 0xAA;
        r.binary_representation.data[1] = 0xBB;
      },
      {0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0xAA, 0xBB}),
    wire<OBJK_RepresentationRefAndXMLFormats>("reference and XML: XML",
      DAX_PAIR(OBJK_RepresentationRefAndXMLFormats),
      [](OBJK_RepresentationRefAndXMLFormats & r) {
        // The bytes say format 2, yet the read is prepared as format 1 through object_name. Both
        // formats carry a string in the same place, so the destination is carried over from one to
        // the other.
        r.format = 2;
        r.xml_string_representation = txt("<a/>");
      },
      {0x02, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, '<', 'a', '/', '>', 0x00},
      [](OBJK_RepresentationRefAndXMLFormats & r) {r.format = 1; r.object_name = scratch(0);}),
    wire<OBJK_RepresentationBinAndXMLFormats>("binary and XML: binary",
      DAX_PAIR(OBJK_RepresentationBinAndXMLFormats),
      [](OBJK_RepresentationBinAndXMLFormats & r) {
        r.format = 3;
        r.binary_representation.size = 1;
        r.binary_representation.data[0] = 0x07;
      },
      {0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x07}),
    wire<OBJK_TYPE_Representation>("type by reference", DAX_PAIR(OBJK_TYPE_Representation),
      [](OBJK_TYPE_Representation & r) {
        // The representation is nested in `base`, but nesting adds nothing to the wire: the bytes
        // start with the format itself.
        r.base.representation.format = 1;
        r.base.representation.object_name = txt("T");
      },
      {0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 'T', 0x00},
      [](OBJK_TYPE_Representation & r) {
        r.base.representation.format = 1;
        r.base.representation.object_name = scratch(0);
      }),
    // Kind 1, format 3, a 9-byte blob, one byte of padding, domain id 0.
    wire<ObjectVariant>("participant in binary", DAX_PAIR(ObjectVariant),
      [](ObjectVariant & r) {
        r.kind = DAX_KIND_PARTICIPANT;
        r.participant.base.representation.format = 3;
        // A blob of 9 ends at position 17, so the two-byte domain id needs a byte of padding. With
        // 8 bytes it would end at 16 and the padding would go untested.
        r.participant.base.representation.binary_representation.size = 9;
        std::memset(r.participant.base.representation.binary_representation.data, 0x5A, 9);
        r.participant.domain_id = 0;
      },
      cat({{0x01, 0x03, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00}, Bytes(9, 0x5A),
          {0x00, 0x00, 0x00}})),
    wire<ObjectVariant>("topic by reference", DAX_PAIR(ObjectVariant),
      [](ObjectVariant & r) {
        r.kind = DAX_KIND_TOPIC;
        r.topic.base.representation.format = 1;
        // "t" and its NUL end at 10, where the participant id follows. It is a byte group and
        // keeps its order, 00 11.
        r.topic.base.representation.object_reference = txt("t");
        set(r.topic.participant_id.data, {0x00, 0x11});
      },
      {0x02, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 't', 0x00, 0x00, 0x11},
      [](ObjectVariant & r) {
        // Kind, format and pointer together state that the record holds a string destination. A
        // pointer in a record whose kind is still 0 would not be used.
        r.kind = DAX_KIND_TOPIC;
        r.topic.base.representation.format = 1;
        r.topic.base.representation.object_reference = scratch(0);
      }),
    // The parent id follows the string's NUL at once: byte groups take no
    // padding.
    wire<ObjectVariant>("publisher in XML", DAX_PAIR(ObjectVariant),
      [](ObjectVariant & r) {
        r.kind = DAX_KIND_PUBLISHER;
        r.publisher.base.representation.format = 2;
        // Five bytes with the NUL, from 8 to 12, so the id begins at the odd position 13. A
        // two-byte number there would have been padded.
        r.publisher.base.representation.string_representation = txt("<p/>");
        set(r.publisher.participant_id.data, {0x00, 0x11});
      },
      {0x03, 0x02, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, '<', 'p', '/', '>', 0x00, 0x00, 0x11},
      [](ObjectVariant & r) {
        r.kind = DAX_KIND_PUBLISHER;
        r.publisher.base.representation.format = 2;
        r.publisher.base.representation.string_representation = scratch(0);
      }),
    wire<ObjectVariant>("data reader in binary", DAX_PAIR(ObjectVariant),
      [](ObjectVariant & r) {
        r.kind = DAX_KIND_DATAREADER;
        r.data_reader.base.representation.format = 3;
        // One byte of data at 8, then the subscriber id at 9, again without padding.
        r.data_reader.base.representation.binary_representation.size = 1;
        r.data_reader.base.representation.binary_representation.data[0] = 0x05;
        set(r.data_reader.subscriber_id.data, {0x00, 0x14});
      },
      {0x06, 0x03, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x05, 0x00, 0x14}),
    wire<ObjectVariant>("QoS profile by reference", DAX_PAIR(ObjectVariant),
      [](ObjectVariant & r) {
        // This kind carries a representation and nothing after it, so the record ends with the
        // string's NUL. Kinds 9 and 20, at the end of the table, have no body and send the kind
        // byte alone.
        r.kind = 11;
        r.qos_profile.base.representation.format = 1;
        r.qos_profile.base.representation.object_name = txt("q");
      },
      {0x0B, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 'q', 0x00},
      [](ObjectVariant & r) {
        r.kind = 11;
        r.qos_profile.base.representation.format = 1;
        r.qos_profile.base.representation.object_name = scratch(0);
      }),
    wire<ObjectVariant>("agent", DAX_PAIR(ObjectVariant),
      [](ObjectVariant & r) {r.kind = DAX_KIND_AGENT; fill_agent(r.agent);},
      cat({{0x0D}, kAgentBytes})),
    // From position 1 the MTU needs one byte of padding.
    wire<ObjectVariant>("client", DAX_PAIR(ObjectVariant),
      [](ObjectVariant & r) {r.kind = DAX_KIND_CLIENT; fill_client(r.client);},
      cat({{0x0E}, kCookie, kVersion, kVendor, {0xAA, 0xBB, 0xCC, 0xDD, 0x81, 0x00, 0x00,
          0xFC, 0x01}})),
    wire<ObjectVariant>("kind 9 carries nothing", DAX_PAIR(ObjectVariant),
      [](ObjectVariant & r) {r.kind = 9;}, {0x09}),
    wire<ObjectVariant>("kind 20 carries nothing", DAX_PAIR(ObjectVariant),
      [](ObjectVariant & r) {r.kind = 20;}, {0x14}),
  });
}

TEST(XrceRecordWire, BinaryEntityDescriptions)
{
  // An optional member is sent as a one-byte flag, followed by the value only if the flag is set.
  // Padding comes after the flag and belongs to the value, so absent members stand as bare zero
  // bytes side by side: the bare publisher is 00 00. A present but empty QoS sends its own two
  // zero flags.
  run_table({
    wire<OBJK_DomainParticipant_Binary>("participant", DAX_PAIR(OBJK_DomainParticipant_Binary),
      [](OBJK_DomainParticipant_Binary & r) {
        // Flag and pointer must be set together, as the flag alone decides whether the string is
        // sent. It stands at 1, so two bytes of padding lead to the string count at 4.
        r.optional_qos_profile_reference = true;
        r.qos_profile_reference = txt("p");
      },
      {0x00, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 'p', 0x00},
      [](OBJK_DomainParticipant_Binary & r) {r.qos_profile_reference = scratch(0);}),
    wire<OBJK_Topic_Binary>("topic", DAX_PAIR(OBJK_Topic_Binary),
      [](OBJK_Topic_Binary & r) {
        r.topic_name = txt("t");
        // The name ends at 6, where a zero flag stands for a member that is absent. This flag
        // follows at 7, so the count of "T" falls on 8 without padding.
        r.optional_type_identifier = true;
        r.type_identifier = txt("T");
      },
      {0x02, 0x00, 0x00, 0x00, 't', 0x00, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 'T', 0x00},
      [](OBJK_Topic_Binary & r) {r.topic_name = scratch(0); r.type_identifier = scratch(1);}),
    wire<OBJK_Publisher_Binary>("bare publisher", DAX_PAIR(OBJK_Publisher_Binary),
      [](OBJK_Publisher_Binary &) {}, {0x00, 0x00}),
    wire<OBJK_Publisher_Binary>("publisher with name and QoS", DAX_PAIR(OBJK_Publisher_Binary),
      [](OBJK_Publisher_Binary & r) {
        r.optional_publisher_name = true;
        r.publisher_name = txt("p");
        // QoS has a flag of its own at 10, and the flags inside it start right behind, at 11.
        // Setting the inner flags without this one would send none of them.
        r.optional_qos = true;
        r.qos.optional_partitions = true;
        // Two counts in a row: the number of partitions at 12, then the length of the first one at
        // 16.
        r.qos.partitions.size = 1;
        r.qos.partitions.data[0] = txt("a");
        // This flag stands at 22, after the partition's NUL, so one byte of padding is needed
        // before the size at 24.
        r.qos.optional_group_data = true;
        r.qos.group_data.size = 2;
        r.qos.group_data.data[0] = 1;
        r.qos.group_data.data[1] = 2;
      },
      {0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 'p', 0x00, 0x01, 0x01,
        0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 'a', 0x00, 0x01, 0x00,
        0x02, 0x00, 0x00, 0x00, 0x01, 0x02},
      [](OBJK_Publisher_Binary & r) {
        // Name and partition are both alive after the read and need separate buffers. The group
        // data has none, because its bytes are kept in the record.
        r.publisher_name = scratch(0);
        r.qos.partitions.data[0] = scratch(1);
      }),
    wire<OBJK_Subscriber_Binary>("subscriber with empty QoS", DAX_PAIR(OBJK_Subscriber_Binary),
      [](OBJK_Subscriber_Binary & r) {r.optional_qos = true;}, {0x00, 0x01, 0x00, 0x00}),
    wire<OBJK_Endpoint_QosBinary>("endpoint QoS with flags only",
      DAX_PAIR(OBJK_Endpoint_QosBinary),
      [](OBJK_Endpoint_QosBinary & r) {r.qos_flags = 0x0B;},
      {0x0B, 0x00, 0x00, 0x00, 0x00, 0x00}),
    wire<OBJK_DataWriter_Binary>("data writer with depth", DAX_PAIR(OBJK_DataWriter_Binary),
      [](OBJK_DataWriter_Binary & r) {
        set(r.topic_id.data, {0x00, 0x12});
        // The flag stands at 2 behind the topic id. One byte of padding follows, since the QoS
        // begins with two-byte flags at position 4.
        r.optional_qos = true;
        r.qos.base.qos_flags = 0x0B;
        r.qos.base.optional_history_depth = true;
        // Sent as two bytes at 8, after the depth flag at 6 and one byte of padding. The four
        // zeros that end the record are the flags of absent members: three of the base QoS and one
        // of the data writer's own.
        r.qos.base.history_depth = 10;
      },
      {0x00, 0x12, 0x01, 0x00, 0x0B, 0x00, 0x01, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00}),
    wire<OBJK_DataWriter_Binary_Qos>("data writer QoS with ownership strength",
      DAX_PAIR(OBJK_DataWriter_Binary_Qos),
      [](OBJK_DataWriter_Binary_Qos & r) {
        r.optional_ownership_strength = true;
        // An eight-byte value. Two bytes of QoS flags, four zero flags and its own flag take 7
        // bytes, so one byte of padding puts it at 8.
        r.ownership_strength = 3;
      },
      {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
        0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}),
    wire<OBJK_DataReader_Binary>("data reader with every member", DAX_PAIR(OBJK_DataReader_Binary),
      [](OBJK_DataReader_Binary & r) {
        set(r.topic_id.data, {0x00, 0x12});
        r.optional_qos = true;
        r.qos.base.qos_flags = 0x01;
        r.qos.base.optional_deadline_msec = true;
        // 1000 is 0x03E8, sent as four bytes E8 03 00 00 at 8. The depth flag at 6 is zero and the
        // deadline flag at 7 is set, so no padding is needed.
        r.qos.base.deadline_msec = 1000;
        r.qos.optional_timebasedfilter_msec = true;
        // Eight bytes at 16: the flag stands at 14, after the two zero flags that close the base
        // QoS, and one byte of padding follows it.
        r.qos.timebasedfilter_msec = 5;
        r.qos.optional_contentbased_filter = true;
        // The filter's flag stands at 24 and its count at 28, with three bytes of padding between
        // them, the longest gap before a four-byte count.
        r.qos.contentbased_filter = txt("x");
      },
      {0x00, 0x12, 0x01, 0x00, 0x01, 0x00, 0x00, 0x01, 0xE8, 0x03, 0x00, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 'x', 0x00},
      [](OBJK_DataReader_Binary & r) {r.qos.contentbased_filter = scratch(0);}),
    wire<OBJK_Requester_Binary>("requester", DAX_PAIR(OBJK_Requester_Binary),
      [](OBJK_Requester_Binary & r) {
        r.service_name = txt("s");
        r.request_type = txt("q");
        r.reply_type = txt("r");
        // The three required strings have no flags. The third ends at 22, so this flag stands
        // there, and one byte of padding puts the topic name's count at 24.
        r.optional_request_topic_name = true;
        r.request_topic_name = txt("a");
        r.optional_reply_topic_name = true;
        r.reply_topic_name = txt("b");
      },
      {0x02, 0x00, 0x00, 0x00, 's', 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 'q', 0x00,
        0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 'r', 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00,
        'a', 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 'b', 0x00},
      [](OBJK_Requester_Binary & r) {
        // Five strings are held at once, so each gets a buffer of its own. Two members sharing one
        // would both show whichever text was read last.
        r.service_name = scratch(0);
        r.request_type = scratch(1);
        r.reply_type = scratch(2);
        r.request_topic_name = scratch(3);
        r.reply_topic_name = scratch(4);
      }),
    wire<OBJK_Replier_Binary>("replier without topic names", DAX_PAIR(OBJK_Replier_Binary),
      [](OBJK_Replier_Binary & r) {
        r.service_name = txt("s");
        r.request_type = txt("q");
        // Two zero flags close the record after this string, one for each topic name, and no
        // destination is needed for either when reading.
        r.reply_type = txt("r");
      },
      {0x02, 0x00, 0x00, 0x00, 's', 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 'q', 0x00,
        0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 'r', 0x00, 0x00, 0x00},
      [](OBJK_Replier_Binary & r) {
        r.service_name = scratch(0);
        r.request_type = scratch(1);
        r.reply_type = scratch(2);
      }),
  });
}

TEST(XrceRecordWire, ActivityAndReadSpecification)
{
  // Kind 7 has no activity and sends its byte alone. The data reader's number is signed and two
  // bytes wide, so -2 becomes FE FF; behind a kind byte it needs one byte of padding. An agent's
  // activity without locators still sends a count of 0.
  run_table({
    wire<AGENT_ActivityInfo>("agent activity", DAX_PAIR(AGENT_ActivityInfo),
      [](AGENT_ActivityInfo & r) {
        // Two bytes wide, so two bytes of padding follow before the locator count at 4. The one
        // locator then starts at 8 and has the same eight bytes as when it stands alone.
        r.availability = 1;
        r.address_seq.size = 1;
        r.address_seq.data[0].format = 1;
        set(r.address_seq.data[0].medium_locator.address, {0x0A, 0, 0, 1});
        r.address_seq.data[0].medium_locator.locator_port = 8888;
      },
      {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
        0x01, 0x0A, 0x00, 0x00, 0x01, 0x00, 0xB8, 0x22}),
    wire<DATAREADER_ActivityInfo>("data reader activity", DAX_PAIR(DATAREADER_ActivityInfo),
      [](DATAREADER_ActivityInfo & r) {r.highest_acked_num = -2;}, {0xFE, 0xFF}),
    wire<DATAWRITER_ActivityInfo>("data writer activity", DAX_PAIR(DATAWRITER_ActivityInfo),
      [](DATAWRITER_ActivityInfo & r) {r.stream_seq_num = 3; r.sample_seq_num = 9;},
      {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00}),
    wire<ActivityInfoVariant>("activity kind 7 carries nothing", DAX_PAIR(ActivityInfoVariant),
      [](ActivityInfoVariant & r) {r.kind = 7;}, {0x07}),
    wire<ActivityInfoVariant>("data reader activity variant", DAX_PAIR(ActivityInfoVariant),
      [](ActivityInfoVariant & r) {r.kind = 6; r.data_reader.highest_acked_num = 5;},
      {0x06, 0x00, 0x05, 0x00}),
    wire<ActivityInfoVariant>("agent activity variant", DAX_PAIR(ActivityInfoVariant),
      [](ActivityInfoVariant & r) {r.kind = 13; r.agent.availability = 1;},
      {0x0D, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}),
    wire<ObjectInfo>("object info with activity only", DAX_PAIR(ObjectInfo),
      [](ObjectInfo & r) {
        // The flag of the absent configuration comes first, as 00, then this one as 01. The kind
        // follows at 2, with one byte of padding behind it.
        r.optional_activity = true;
        r.activity.kind = 5;
        // Two bytes at 4. The sample number is eight bytes wide and must start at a multiple of 8,
        // so two bytes of padding lie between them.
        r.activity.data_writer.stream_seq_num = 1;
        r.activity.data_writer.sample_seq_num = 2;
      },
      {0x00, 0x01, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00}),
    wire<DataDeliveryControl>("delivery control", DAX_PAIR(DataDeliveryControl),
      [](DataDeliveryControl & r) {
        // Four members of two bytes each, sent in this order. Four different values would show two
        // of them swapped.
        r.max_samples = 1;
        r.max_elapsed_time = 2;
        r.max_bytes_per_second = 3;
        r.min_pace_period = 4;
      },
      {0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00}),
    wire<ReadSpecification>("read specification with delivery control",
      DAX_PAIR(ReadSpecification),
      [](ReadSpecification & r) {
        r.preferred_stream_id = 0x81;
        // The filter flag at 2 is zero, so this flag comes right behind it at 3 and the control
        // block starts at 4. When a filter is present, as in the next row, the flag moves to after
        // the string, at 10.
        r.optional_delivery_ctrl = true;
        r.delivery_ctrl.max_samples = 1;
        // The two members between are left at zero and still sent: the control block is 8 bytes
        // whatever it holds.
        r.delivery_ctrl.min_pace_period = 4;
      },
      {0x81, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00}),
    wire<ReadSpecification>("read specification with a filter", DAX_PAIR(ReadSpecification),
      [](ReadSpecification & r) {
        r.preferred_stream_id = 0x81;
        r.optional_content_filter_expression = true;
        r.content_filter_expression = txt("f");
      },
      {0x81, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 'f', 0x00, 0x00},
      [](ReadSpecification & r) {r.content_filter_expression = scratch(0);}),
  });
}

TEST(XrceRecordWire, Samples)
{
  // The detail format takes four bytes, unlike the one-byte format of a representation. A
  // representation of a sample puts its format at 0 and the sample's state at 1, inside what would
  // have been padding. From position 4 on, the bytes are those of the sample alone, which is why
  // the expected value reuses kSampleBytes and kPackedBytes from their fifth byte. In the data
  // sequence the first element ends at 9, so three bytes of padding come before the second count.
  run_table({
    wire<SeqNumberAndTimestamp>("sequence number and time stamp",
      DAX_PAIR(SeqNumberAndTimestamp),
      [](SeqNumberAndTimestamp & r) {r.sequence_number = 5; r.session_time = 6;},
      {0x05, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00}),
    wire<SampleInfoDetail>("detail format 0", DAX_PAIR(SampleInfoDetail),
      [](SampleInfoDetail & r) {r.format = 0; r.sequence_number = 7;},
      {0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00}),
    wire<SampleInfoDetail>("detail format 3 is the format alone", DAX_PAIR(SampleInfoDetail),
      [](SampleInfoDetail & r) {r.format = 3;}, {0x03, 0x00, 0x00, 0x00}),
    wire<SampleInfo>("info with format 2", DAX_PAIR(SampleInfo),
      [](SampleInfo & r) {
        r.state = 1;
        // Format 2 carries both a sequence number and a time, where format 0 has the number alone
        // and format 3 nothing. The one-byte state is padded to 4 before it.
        r.detail.format = 2;
        r.detail.seqnum_n_timestamp.sequence_number = 5;
        r.detail.seqnum_n_timestamp.session_time = 6;
      },
      {0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00,
        0x06, 0x00, 0x00, 0x00}),
    wire<SampleInfoDelta>("info delta", DAX_PAIR(SampleInfoDelta),
      [](SampleInfoDelta & r) {r.state = 1; r.seq_number_delta = 2; r.timestamp_delta = 0x0304;},
      {0x01, 0x02, 0x04, 0x03}),
    wire<SampleData>("data", DAX_PAIR(SampleData),
      [](SampleData & r) {r.size = 2; r.data[0] = 0xAB; r.data[1] = 0xCD;},
      {0x02, 0x00, 0x00, 0x00, 0xAB, 0xCD}),
    wire<SampleDataSeq>("data sequence", DAX_PAIR(SampleDataSeq),
      [](SampleDataSeq & r) {r.size = 2; r.data[0].size = 1; r.data[0].data[0] = 0xAA;},
      {0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xAA, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00}),
    wire<Sample>("sample", DAX_PAIR(Sample), fill_sample, kSampleBytes),
    wire<SampleSeq>("sample sequence", DAX_PAIR(SampleSeq),
      [](SampleSeq & r) {r.size = 1; fill_sample(r.data[0]);},
      cat({{0x01, 0x00, 0x00, 0x00}, kSampleBytes})),
    wire<SampleDelta>("sample delta", DAX_PAIR(SampleDelta),
      [](SampleDelta & r) {
        // The delta header packs into four bytes: state, number delta and a two-byte time that
        // falls on 2. The data count at 4 therefore needs no padding.
        r.info_delta.state = 1;
        r.info_delta.seq_number_delta = 1;
        r.info_delta.timestamp_delta = 2;
        r.data.size = 1;
        r.data.data[0] = 0x22;
      },
      {0x01, 0x01, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x22}),
    wire<SampleDeltaSequence>("sample delta sequence", DAX_PAIR(SampleDeltaSequence),
      [](SampleDeltaSequence & r) {r.size = 1; r.data[0].data.size = 1; r.data[0].data.data[0] = 1;},
      {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01}),
    wire<PackedSamples>("packed samples", DAX_PAIR(PackedSamples), fill_packed, kPackedBytes),
    wire<SamplePackedSeq>("packed sample sequence", DAX_PAIR(SamplePackedSeq),
      [](SamplePackedSeq & r) {r.size = 1; fill_packed(r.data[0]);},
      cat({{0x01, 0x00, 0x00, 0x00}, kPackedBytes})),
    wire<DataRepresentation>("representation format 4 is the byte alone",
      DAX_PAIR(DataRepresentation), [](DataRepresentation & r) {r.format = 4;}, {0x04}),
    wire<DataRepresentation>("representation of data", DAX_PAIR(DataRepresentation),
      [](DataRepresentation & r) {r.format = 0; r.data.size = 1; r.data.data[0] = 0x33;},
      {0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x33}),
    wire<DataRepresentation>("representation of a sample", DAX_PAIR(DataRepresentation),
      [](DataRepresentation & r) {r.format = 2; fill_sample(r.sample);},
      cat({{0x02, 0x00, 0x00, 0x00}, Bytes(kSampleBytes.begin() + 4, kSampleBytes.end())})),
    wire<DataRepresentation>("representation of a data sequence", DAX_PAIR(DataRepresentation),
      [](DataRepresentation & r) {r.format = 8; r.data_seq.size = 1;},
      {0x08, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}),
    wire<DataRepresentation>("representation of a sample sequence", DAX_PAIR(DataRepresentation),
      [](DataRepresentation & r) {r.format = 10;},
      {0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}),
    wire<DataRepresentation>("representation of packed samples", DAX_PAIR(DataRepresentation),
      [](DataRepresentation & r) {r.format = 14; fill_packed(r.packed_samples);},
      cat({{0x0E, 0x02, 0x00, 0x00}, Bytes(kPackedBytes.begin() + 4, kPackedBytes.end())})),
  });
}

TEST(XrceRecordWire, SubmessagePayloads)
{
  // The four bytes that `base` below produces; rows put them in front of their expected bytes.
  // Four is a multiple of the largest alignment in a sample, so kSampleBytes and kPackedBytes can
  // follow unchanged.
  const Bytes request{0x00, 0x0D, 0x00, 0x15};
  // Passed by reference into the rows' fill functions. It is a local of this test and outlives
  // them, since run_table finishes before the test returns.
  auto base = [](BaseObjectRequest & b) {
      set(b.request_id.data, {0x00, 0x0D});
      set(b.object_id.data, {0x00, 0x15});
    };
  // The rows for plain WRITE_DATA and DATA expect the request alone: their payload records do not
  // include the user's data, so the caller has to handle those bytes apart from the record.
  run_table({
    wire<CREATE_CLIENT_Payload>("CREATE_CLIENT", DAX_PAIR(CREATE_CLIENT_Payload),
      [](CREATE_CLIENT_Payload & r) {fill_client(r.client_representation);}, kClientBytes),
    // Request record, kind 03, format 02, two bytes of padding, the string,
    // then the participant id right after the NUL.
    wire<CREATE_Payload>("CREATE of a publisher in XML", DAX_PAIR(CREATE_Payload),
      [](CREATE_Payload & r) {
        set(r.base.request_id.data, {0x00, 0x0A});
        set(r.base.object_id.data, {0x00, 0x13});
        // The variant follows the request at 4, so its format lands on 5 and two bytes of padding
        // remain before the string count at 8. Alone, the same variant has its format at 1 and the
        // same two bytes of padding.
        r.object_representation.kind = DAX_KIND_PUBLISHER;
        r.object_representation.publisher.base.representation.format = 2;
        r.object_representation.publisher.base.representation.string_representation = txt("<p/>");
        set(r.object_representation.publisher.participant_id.data, {0x00, 0x11});
      },
      {0x00, 0x0A, 0x00, 0x13, 0x03, 0x02, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00,
        '<', 'p', '/', '>', 0x00, 0x00, 0x11},
      [](CREATE_Payload & r) {
        // As with the variant alone, kind and format are set before the pointer can count as a
        // destination, here one level deeper in the payload.
        r.object_representation.kind = DAX_KIND_PUBLISHER;
        r.object_representation.publisher.base.representation.format = 2;
        r.object_representation.publisher.base.representation.string_representation = scratch(0);
      }),
    wire<GET_INFO_Payload>("GET_INFO", DAX_PAIR(GET_INFO_Payload),
      [](GET_INFO_Payload & r) {
        set(r.base.request_id.data, {0x00, 0x0A});
        set(r.base.object_id.data, {0xFF, 0xFD});
        // Four bytes at 8 would follow a longer header; here the request ends at 4, so the mask
        // comes at once as 02 00 00 00.
        r.info_mask = 2;
      },
      {0x00, 0x0A, 0xFF, 0xFD, 0x02, 0x00, 0x00, 0x00}),
    wire<DELETE_Payload>("DELETE", DAX_PAIR(DELETE_Payload),
      [&](DELETE_Payload & r) {base(r.base);}, request),
    wire<STATUS_AGENT_Payload>("STATUS_AGENT without properties: 11 bytes",
      DAX_PAIR(STATUS_AGENT_Payload),
      [](STATUS_AGENT_Payload & r) {r.result.status = 0x01; fill_agent(r.agent_info);},
      cat({{0x01, 0x00}, kAgentBytes})),
    wire<STATUS_Payload>("STATUS: 6 bytes", DAX_PAIR(STATUS_Payload),
      [&](STATUS_Payload & r) {base(r.base.related_request); r.base.result.status = 0x80;},
      cat({request, {0x80, 0x00}})),
    wire<INFO_Payload>("INFO without object information", DAX_PAIR(INFO_Payload),
      [&](INFO_Payload & r) {base(r.base.related_request);},
      cat({request, {0x00, 0x00, 0x00, 0x00}})),
    wire<INFO_Payload>("INFO of an agent with its locators", DAX_PAIR(INFO_Payload),
      [&](INFO_Payload & r) {
        base(r.base.related_request);
        // Its flag stands at 6, behind the request and the two result bytes, and the kind at 7.
        // The agent's 9 bytes then run from 8 to 16.
        r.object_info.optional_config = true;
        r.object_info.config.kind = DAX_KIND_AGENT;
        fill_agent(r.object_info.config.agent);
        // The activity flag falls on 17 and the kind on 18, so one byte of padding precedes the
        // availability at 20. This is where an error in the length of the configuration would
        // first show.
        r.object_info.optional_activity = true;
        r.object_info.activity.kind = DAX_KIND_AGENT;
        r.object_info.activity.agent.availability = 1;
        r.object_info.activity.agent.address_seq.size = 1;
        // Element 0 of an array inside the record, so the settings below land in the payload
        // itself; the size was set to 1 so that it is sent.
        TransportLocator & l = r.object_info.activity.agent.address_seq.data[0];
        l.format = 1;
        set(l.medium_locator.address, {0x0A, 0, 0, 1});
        l.medium_locator.locator_port = 8888;
      },
      cat({request, {0x00, 0x00, 0x01, 0x0D}, kAgentBytes,
          {0x01, 0x0D, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
            0x01, 0x0A, 0x00, 0x00, 0x01, 0x00, 0xB8, 0x22}})),
    wire<READ_DATA_Payload>("READ_DATA without delivery control", DAX_PAIR(READ_DATA_Payload),
      [&](READ_DATA_Payload & r) {base(r.base); r.read_specification.preferred_stream_id = 0x80;},
      cat({request, {0x80, 0x00, 0x00, 0x00}})),
    wire<READ_DATA_Payload>("READ_DATA with delivery control", DAX_PAIR(READ_DATA_Payload),
      [&](READ_DATA_Payload & r) {
        base(r.base);
        r.read_specification.preferred_stream_id = 0x80;
        // The control block is left at zero but still takes 8 bytes once the flag is set, against
        // a single zero flag in the row before.
        r.read_specification.optional_delivery_ctrl = true;
      },
      cat({request, {0x80, 0x00, 0x00, 0x01}, Bytes(8, 0x00)})),
    wire<WRITE_DATA_Payload_Data>("WRITE_DATA data", DAX_PAIR(WRITE_DATA_Payload_Data),
      [&](WRITE_DATA_Payload_Data & r) {base(r.base);}, request),
    wire<WRITE_DATA_Payload_Sample>("WRITE_DATA sample", DAX_PAIR(WRITE_DATA_Payload_Sample),
      [&](WRITE_DATA_Payload_Sample & r) {base(r.base); fill_sample(r.sample);},
      cat({request, kSampleBytes})),
    wire<WRITE_DATA_Payload_DataSeq>("WRITE_DATA data sequence",
      DAX_PAIR(WRITE_DATA_Payload_DataSeq),
      [&](WRITE_DATA_Payload_DataSeq & r) {
        base(r.base);
        // Two counts follow the request: the number of elements at 4 and the size of the first at
        // 8, with its one byte at 12.
        r.data_seq.size = 1;
        r.data_seq.data[0].size = 1;
        r.data_seq.data[0].data[0] = 0xAA;
      },
      cat({request, {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xAA}})),
    wire<WRITE_DATA_Payload_SampleSeq>("WRITE_DATA sample sequence",
      DAX_PAIR(WRITE_DATA_Payload_SampleSeq),
      [&](WRITE_DATA_Payload_SampleSeq & r) {base(r.base); r.sample_seq.size = 1;
        // The sample starts at 8, after the request and the count, a multiple of 4, so its inner
        // padding is the same as in kSampleBytes.
        fill_sample(r.sample_seq.data[0]);},
      cat({request, {0x01, 0x00, 0x00, 0x00}, kSampleBytes})),
    wire<WRITE_DATA_Payload_PackedSamples>("WRITE_DATA packed samples",
      DAX_PAIR(WRITE_DATA_Payload_PackedSamples),
      [&](WRITE_DATA_Payload_PackedSamples & r) {base(r.base); fill_packed(r.packed_samples);},
      cat({request, kPackedBytes})),
    wire<DATA_Payload_Data>("DATA data", DAX_PAIR(DATA_Payload_Data),
      [&](DATA_Payload_Data & r) {base(r.base);}, request),
    wire<DATA_Payload_Sample>("DATA sample", DAX_PAIR(DATA_Payload_Sample),
      [&](DATA_Payload_Sample & r) {base(r.base); fill_sample(r.sample);},
      cat({request, kSampleBytes})),
    wire<DATA_Payload_DataSeq>("DATA empty data sequence", DAX_PAIR(DATA_Payload_DataSeq),
      [&](DATA_Payload_DataSeq & r) {base(r.base);},
      cat({request, {0x00, 0x00, 0x00, 0x00}})),
    wire<DATA_Payload_SampleSeq>("DATA sample sequence", DAX_PAIR(DATA_Payload_SampleSeq),
      [&](DATA_Payload_SampleSeq & r) {base(r.base); r.sample_seq.size = 1;
        fill_sample(r.sample_seq.data[0]);},
      cat({request, {0x01, 0x00, 0x00, 0x00}, kSampleBytes})),
    wire<DATA_Payload_PackedSamples>("DATA packed samples", DAX_PAIR(DATA_Payload_PackedSamples),
      [&](DATA_Payload_PackedSamples & r) {base(r.base); fill_packed(r.packed_samples);},
      cat({request, kPackedBytes})),
    wire<ACKNACK_Payload>("ACKNACK", DAX_PAIR(ACKNACK_Payload),
      [](ACKNACK_Payload & r) {
        // A two-byte number, so 07 00. The bitmap behind it is a byte group and keeps the order
        // given, 00 05.
        r.first_unacked_seq_num = 7;
        set(r.nack_bitmap, {0x00, 0x05});
        r.stream_id = 0x80;
      },
      {0x07, 0x00, 0x00, 0x05, 0x80}),
    wire<HEARTBEAT_Payload>("HEARTBEAT", DAX_PAIR(HEARTBEAT_Payload),
      [](HEARTBEAT_Payload & r) {
        // Two numbers of two bytes and the one-byte stream id make 5 bytes; the record is not
        // padded at its end.
        r.first_unacked_seq_nr = 3;
        r.last_unacked_seq_nr = 9;
        r.stream_id = 0x81;
      },
      {0x03, 0x00, 0x09, 0x00, 0x81}),
    wire<TIMESTAMP_Payload>("TIMESTAMP", DAX_PAIR(TIMESTAMP_Payload),
      [](TIMESTAMP_Payload & r) {r.transmit_timestamp = {10, 5};},
      {0x0A, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00}),
    wire<TIMESTAMP_REPLY_Payload>("TIMESTAMP_REPLY: transmit, receive, originate",
      DAX_PAIR(TIMESTAMP_REPLY_Payload),
      [](TIMESTAMP_REPLY_Payload & r) {
        // Six different values, so that swapping two of the time stamps, or seconds with
        // nanoseconds, changes the bytes.
        r.transmit_timestamp = {1, 2};
        r.receive_timestamp = {3, 4};
        r.originate_timestamp = {5, 6};
      },
      {0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
        0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00}),
  });
}

TEST(XrceRecordWire, BigEndianBufferReversesNumbersButNotByteGroups)
{
  // The values go by the order of declaration: first number, last number, stream id. In big-endian
  // order 3 becomes 00 03, while the single byte 0x81 looks the same in both orders.
  HEARTBEAT_Payload heartbeat{3, 9, 0x81};
  EXPECT_EQ(
    daxwire_test::write_record(dax_serialize_HEARTBEAT_Payload, heartbeat, MARL_BIG_ENDIANNESS)
    .bytes, (Bytes{0x00, 0x03, 0x00, 0x09, 0x81}));

  GET_INFO_Payload info{};
  info.base.request_id = {{0x00, 0x0A}};
  info.base.object_id = {{0xFF, 0xFD}};
  info.info_mask = 2;
  // The ids read the same as in the little-endian row for GET_INFO; the mask alone is turned
  // round, from 02 00 00 00 to 00 00 00 02.
  const Bytes big{0x00, 0x0A, 0xFF, 0xFD, 0x00, 0x00, 0x00, 0x02};
  EXPECT_EQ(daxwire_test::write_record(dax_serialize_GET_INFO_Payload, info, MARL_BIG_ENDIANNESS)
    .bytes, big);
  // Reading needs the byte order passed in as well, because nothing in the bytes tells it. Taken
  // as little-endian the mask would come out as 0x02000000.
  GET_INFO_Payload back{};
  ASSERT_TRUE(
    daxwire_test::read_record(
      dax_deserialize_GET_INFO_Payload, big, back, nullptr,
      MARL_BIG_ENDIANNESS));
  EXPECT_EQ(back.info_mask, 2u);
  EXPECT_EQ(back.base.request_id.data[1], 0x0A);
}

// Alignment counts from the buffer's origin, not from the block's address.
TEST(XrceRecordWire, AlignmentCountsFromTheBufferOrigin)
{
  // The 0xCC fill shows that the padding byte is actually written as zero and not just stepped
  // over.
  Bytes memory(16, 0xCC);
  marl_buffer_t mb;
  // The block's first byte counts as position 3. A four-byte value therefore needs one byte of
  // padding to reach 4, even though it is placed at the start of the block.
  marl_init_buffer_origin(&mb, memory.data(), memory.size(), 3);
  const Time_t time{1, 2};
  ASSERT_TRUE(dax_serialize_Time_t(&mb, &time));
  // Position 3: one byte of padding, then the two values.
  EXPECT_EQ(Bytes(memory.begin(), memory.begin() + 9),
    (Bytes{0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00}));
}

}  // namespace

namespace
{

// Two blocks chained by the full-buffer callback, the second continuing the
// stream position: a record moved across them must be the same bytes as in
// one block.
struct TwoBlocks
{
  daxwire_test::Bytes second;
  // Set once the second block has been handed out, so that a further request for room can be told
  // from the first.
  bool used = false;
};

// Called when the current block is used up. It returns false after supplying a new block, so that
// the operation goes on, and true when there is none left, which makes it fail.
bool next_block(marl_buffer_t * mb, void * args)
{
  auto * blocks = static_cast<TwoBlocks *>(args);
  if (blocks->used) {
    return true;
  }
  blocks->used = true;
  // The offset reached so far becomes the origin of the new block, so padding is still counted
  // from the start of the record. Starting again at 0 would misplace the padding after most
  // splits. The byte order is carried over too.
  marl_init_buffer_origin_offset_endian(
    mb, blocks->second.data(), blocks->second.size(), mb->offset, 0, mb->endianness);
  return false;
}

TEST(XrceRecordWire, RecordsRunOnAcrossChainedBlocks)
{
  // A client with one property has byte groups, single bytes, strings, padding and numbers of two
  // and four bytes, so the splits below cut through all of these.
  CLIENT_Representation client{};
  fill_client(client);
  client.optional_properties = true;
  client.properties.size = 1;
  client.properties.data[0].name = txt("k");
  client.properties.data[0].value = txt("v");
  // Written in one block, as the reference for the split results.
  const Bytes whole = daxwire_test::write_record(dax_serialize_CLIENT_Representation, client).bytes;
  // 14 bytes up to the flag, 2 of padding, 4 of count, 8 for the name with its padding, 6 for the
  // value and 2 for the MTU.
  ASSERT_EQ(whole.size(), 36u);

  // Both ends are included: at 0 the first block is empty and the callback is needed for the very
  // first byte, at 36 the whole record fits into the first block. A split of 35 cuts the MTU in
  // two.
  for (size_t split = 0; split <= whole.size(); ++split) {
    SCOPED_TRACE(split);
    Bytes first(split, 0xCC);
    // The two blocks together hold exactly 36 bytes. A single byte of padding too many would ask
    // for a third block, and the callback would refuse it.
    TwoBlocks blocks{Bytes(whole.size() - split, 0xCC)};
    marl_buffer_t mb;
    marl_init_buffer(&mb, first.data(), first.size());
    marl_set_on_full_buffer_callback(&mb, next_block, &blocks);
    ASSERT_TRUE(dax_serialize_CLIENT_Representation(&mb, &client));
    // Comparing the joined blocks also covers the 0xCC fill: a byte that was skipped would still
    // show it.
    EXPECT_EQ(cat({first, blocks.second}), whole);

    CLIENT_Representation back{};
    back.properties.data[0].name = scratch(0);
    back.properties.data[0].value = scratch(1);
    // The writing pass may have spent the second block. Without this reset the callback would
    // return true at the end of the first block and the read would fail.
    blocks.used = false;
    // The buffer may now be pointing into the second block, so it is set back to the first, at
    // position 0, before the same bytes are read.
    marl_init_buffer(&mb, first.data(), first.size());
    marl_set_on_full_buffer_callback(&mb, next_block, &blocks);
    ASSERT_TRUE(dax_deserialize_CLIENT_Representation(&mb, &back));
    // The MTU is the last member, so it comes out right only if the strings and padding before it
    // were followed correctly across the split.
    EXPECT_EQ(back.mtu, 508u);
    EXPECT_STREQ(scratch(1), "v");
  }
}

}  // namespace
