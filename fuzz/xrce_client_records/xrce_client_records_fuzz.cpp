// Fuzz target: the XRCE record readers and the message and submessage header
// readers over arbitrary bytes.
//
// Input: byte 0 picks a record reader (or, past the last one, a whole message
// walked submessage by submessage); byte 1 holds options (bit 0 byte order,
// bit 1 give string members destinations, bits 2..7 where the input is split
// into two chained blocks); the rest is the wire data.
//
// Each record is read twice into the same record, so the second read meets
// storage that the first one filled from the input (stale union contents).
// After a successful read the record is written, read back and written again:
// both writes must agree.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <marl/marl.h>

#include "daxwire_client/xrce_protocol.h"
#include "daxwire_client/xrce_serialization.h"

namespace
{

// Destinations for received strings.
struct Strings
{
  // The slots are handed out in a ring and used is never reset, so buffers[31] is followed by
  // buffers[0]. The 33rd call returns the slot of the first, and a string still kept there is
  // overwritten by the next read into it. Slots are not cleared, so old text stays until then.
  char buffers[32][DAX_STRING_CAPACITY];
  size_t used = 0;
  char * next()
  {
    return buffers[used++ % 32];
  }
};
Strings g_strings;

// Reads one submessage's record. Whether it was read whole does not matter
// here: the target looks for reads past their input, and goes on with the
// next submessage either way.
template<typename Record>
void read_record(bool (*read)(marl_buffer_t *, Record *), marl_buffer_t * payload, Record * record)
{
  if (!read(payload, record)) {
    return;
  }
}

// Points the string members of a record at destinations; records without
// strings need nothing.
template<typename R>
void prepare(R &) {}

// An exact overload wins over the empty template above. Declaration order matters: a prepare call
// on a member binds to the overloads declared so far, so an inner record's overload must come
// before those of the records that hold it, and all must come before fuzz_record. Otherwise the
// empty template is chosen without any error, and the strings get no destination.
void prepare(StringSequence_t & r)
{
  for (char *& s : r.data) {
    s = g_strings.next();
  }
}
void prepare(Property & r)
{
  r.name = g_strings.next();
  r.value = g_strings.next();
}
void prepare(PropertySeq & r) {prepare(r.data[0]);}
void prepare(TransportLocatorString & r) {r.value = g_strings.next();}
void prepare(TransportLocator & r)
{
  // The format is set along with the member that belongs to it, so that the record is consistent
  // before the read. The three representation overloads below do the same with format 2 and their
  // string member.
  r.format = 3;
  r.string_locator.value = g_strings.next();
}
void prepare(TransportLocatorSeq & r)
{
  for (TransportLocator & l : r.data) {
    prepare(l);
  }
}
void prepare(CLIENT_Representation & r) {prepare(r.properties);}
void prepare(OBJK_Representation3Formats & r)
{
  r.format = 2;
  r.xml_string_representation = g_strings.next();
}
void prepare(OBJK_RepresentationRefAndXMLFormats & r)
{
  r.format = 2;
  r.xml_string_representation = g_strings.next();
}
void prepare(OBJK_RepresentationBinAndXMLFormats & r)
{
  r.format = 2;
  r.string_representation = g_strings.next();
}
void prepare(OBJK_Representation3_Base & r) {prepare(r.representation);}
void prepare(OBJK_RepresentationRefAndXML_Base & r) {prepare(r.representation);}
void prepare(OBJK_RepresentationBinAndXML_Base & r) {prepare(r.representation);}
void prepare(OBJK_QOSPROFILE_Representation & r) {prepare(r.base);}
void prepare(OBJK_TYPE_Representation & r) {prepare(r.base);}
void prepare(OBJK_DOMAIN_Representation & r) {prepare(r.base);}
void prepare(OBJK_APPLICATION_Representation & r) {prepare(r.base);}
void prepare(OBJK_PARTICIPANT_Representation & r) {prepare(r.base);}
void prepare(OBJK_TOPIC_Representation & r) {prepare(r.base);}
void prepare(OBJK_REQUESTER_Representation & r) {prepare(r.base);}
void prepare(OBJK_REPLIER_Representation & r) {prepare(r.base);}
void prepare(OBJK_PUBLISHER_Representation & r) {prepare(r.base);}
void prepare(OBJK_SUBSCRIBER_Representation & r) {prepare(r.base);}
void prepare(DATAWRITER_Representation & r) {prepare(r.base);}
void prepare(DATAREADER_Representation & r) {prepare(r.base);}
void prepare(ObjectVariant & r)
{
  // The kind on the wire is not known yet, so one is picked in advance and only the topic's
  // strings get destinations. An input of another kind is read over whatever this left in the
  // record.
  r.kind = DAX_KIND_TOPIC;
  prepare(r.topic);
}
void prepare(OBJK_DomainParticipant_Binary & r)
{
  r.domain_reference = g_strings.next();
  r.qos_profile_reference = g_strings.next();
}
void prepare(OBJK_Topic_Binary & r)
{
  r.topic_name = g_strings.next();
  r.type_reference = g_strings.next();
  r.type_identifier = g_strings.next();
}
void prepare(OBJK_Publisher_Binary_Qos & r) {prepare(r.partitions);}
void prepare(OBJK_Subscriber_Binary_Qos & r) {prepare(r.partitions);}
void prepare(OBJK_Publisher_Binary & r)
{
  r.publisher_name = g_strings.next();
  prepare(r.qos);
}
void prepare(OBJK_Subscriber_Binary & r)
{
  r.subscriber_name = g_strings.next();
  prepare(r.qos);
}
void prepare(OBJK_DataReader_Binary_Qos & r) {r.contentbased_filter = g_strings.next();}
void prepare(OBJK_DataReader_Binary & r) {prepare(r.qos);}
// Requester and replier have the same five string members, so one template serves both. Its
// separate name keeps it from competing with the generic prepare.
template<typename R>
void prepare_service(R & r)
{
  r.service_name = g_strings.next();
  r.request_type = g_strings.next();
  r.reply_type = g_strings.next();
  r.request_topic_name = g_strings.next();
  r.reply_topic_name = g_strings.next();
}
void prepare(OBJK_Requester_Binary & r) {prepare_service(r);}
void prepare(OBJK_Replier_Binary & r) {prepare_service(r);}
void prepare(AGENT_ActivityInfo & r) {prepare(r.address_seq);}
void prepare(ActivityInfoVariant & r)
{
  // As with ObjectVariant, one kind is chosen beforehand, here the agent, whose address list holds
  // strings.
  r.kind = DAX_KIND_AGENT;
  prepare(r.agent);
}
void prepare(ObjectInfo & r)
{
  prepare(r.config);
  prepare(r.activity);
}
void prepare(ReadSpecification & r) {r.content_filter_expression = g_strings.next();}
void prepare(CREATE_CLIENT_Payload & r) {prepare(r.client_representation);}
void prepare(CREATE_Payload & r) {prepare(r.object_representation);}
void prepare(INFO_Payload & r) {prepare(r.object_info);}
void prepare(READ_DATA_Payload & r) {prepare(r.read_specification);}

// The input as one block, or as two blocks chained through the full-buffer
// callback, the second one continuing the stream position.
struct Blocks
{
  // The stream buffer points into these vectors, and its callback keeps the address of the struct.
  // Blocks must therefore outlive the buffer and must not be moved or refilled during a read.
  std::vector<uint8_t> first;
  std::vector<uint8_t> second;
  bool second_used = false;
};

// Called when the reader has used up the current block. It returns false after switching to the
// second block and true when nothing is left, which makes the read fail instead of running on.
bool next_block(marl_buffer_t * mb, void * args)
{
  Blocks * blocks = static_cast<Blocks *>(args);
  if (blocks->second_used) {
    return true;
  }
  blocks->second_used = true;
  // Alignment is counted from the start of the stream, so the offset has to carry over. If the
  // first block held 5 bytes, a 4-byte value next needs 3 bytes of padding; counted from 0 it
  // would get none.
  marl_init_buffer_origin_offset_endian(
    mb, blocks->second.data(), blocks->second.size(), mb->offset, 0, mb->endianness);
  return false;
}

void lay_buffer(marl_buffer_t & mb, Blocks & blocks, const uint8_t * data, size_t size,
  uint8_t options)
{
  const marl_endianness_t order =
    (options & 0x01u) != 0u ? MARL_LITTLE_ENDIANNESS : MARL_BIG_ENDIANNESS;
  // The upper six bits give 0..63 sixty-fourths of the size. For 100 bytes, a value of 32 splits
  // at 50 and 63 splits at 98, so the second block of a non-empty input is never empty. A value of
  // 0 leaves the first block empty, and the callback is needed from the first byte.
  const size_t split = size == 0 ? 0 : (static_cast<size_t>(options >> 2) * size) / 64u;
  blocks.first.assign(data, data + split);
  blocks.second.assign(data + split, data + size);
  // The same blocks are laid out twice per run. Without this reset the second read would end after
  // the first block.
  blocks.second_used = false;
  marl_init_buffer_origin_offset_endian(
    &mb, blocks.first.data(), blocks.first.size(), 0, 0, order);
  marl_set_on_full_buffer_callback(&mb, next_block, &blocks);
}

// Serialises a record into a fresh buffer and returns just the bytes written. Success is reported
// through ok, and after a failure the result may be a partial record, so callers check ok first.
template<typename R>
std::vector<uint8_t> write_out(bool (* write)(marl_buffer_t *, const R *), const R & record,
  marl_endianness_t order, bool & ok)
{
  // The vector starts zeroed, so padding that a writer skips is 0 in both outputs and cannot make
  // them differ. No callback is set, so a record that needs more than 65536 bytes fails to write.
  std::vector<uint8_t> out(1u << 16);
  marl_buffer_t mb;
  marl_init_buffer_origin_offset_endian(&mb, out.data(), out.size(), 0, 0, order);
  ok = write(&mb, &record);
  out.resize(marl_buffer_length(&mb));
  return out;
}

// Tests one record type with its writer and reader. Input that the second read rejects ends the
// run quietly; input it accepts must survive the round trip. The serialised bytes are compared
// instead of the records, since the string pointers in the two records differ even when the text
// is equal.
template<typename R>
void fuzz_record(
  bool (* write)(marl_buffer_t *, const R *), bool (* read)(marl_buffer_t *, R *),
  const uint8_t * data, size_t size, uint8_t options)
{
  // make_unique value-initialises the record, so when option bit 1 is clear the reader meets null
  // string pointers.
  auto record = std::make_unique<R>();
  if ((options & 0x02u) != 0u) {
    prepare(*record);
  }
  Blocks blocks;
  marl_buffer_t mb;
  lay_buffer(mb, blocks, data, size, options);
  // This result is dropped on purpose, because even a failed read can leave partial contents for
  // the second one to meet.
  bool ok = read(&mb, record.get());
  // Again, into storage the input has just filled.
  lay_buffer(mb, blocks, data, size, options);
  ok = read(&mb, record.get());
  if (!ok) {
    return;
  }

  bool written = false;
  const std::vector<uint8_t> first = write_out(write, *record, mb.endianness, written);
  if (!written) {
    std::abort();  // a record that was read whole must be writable
  }
  auto again = std::make_unique<R>();
  // Done whatever the options say: the record was accepted, so its strings need somewhere to go
  // when read back.
  prepare(*again);
  marl_buffer_t back;
  // The reader works on a copy, which leaves first untouched for the final comparison.
  std::vector<uint8_t> copy = first;
  marl_init_buffer_origin_offset_endian(&back, copy.data(), copy.size(), 0, 0, mb.endianness);
  if (!read(&back, again.get())) {
    std::abort();
  }
  const std::vector<uint8_t> second = write_out(write, *again, mb.endianness, written);
  if (!written || first != second) {
    std::abort();
  }
}

// A message: header, then submessages, each payload read by its reader.
void fuzz_message(const uint8_t * data, size_t size, uint8_t options)
{
  std::vector<uint8_t> message(data, data + size);
  marl_buffer_t mb;
  marl_init_buffer(&mb, message.data(), message.size());

  dax_session_info_t info;
  // In XRCE a session id of 0x80 or above means that the header carries no client key, so option
  // bit 7 selects between the two header layouts. No split is made for messages, which leaves the
  // bit free for this.
  dax_init_session_info(&info, (options & 0x80u) != 0u ? 0x81u : 0x01u, 0xAABBCCDDu);
  uint8_t stream_id = 0;
  dax_seq_num_t seq_num = 0;
  if (!dax_read_session_header(&info, &mb, &stream_id, &seq_num)) {
    uint8_t session_id = 0;
    uint8_t key[4] = {0, 0, 0, 0};
    // The failed attempt may have moved the buffer, so it starts again from the first byte. This
    // second reader takes the ids and the key as they come instead of being given a session to
    // compare with.
    marl_init_buffer(&mb, message.data(), message.size());
    if (!dax_deserialize_message_header(&mb, &session_id, &stream_id, &seq_num, key)) {
      return;
    }
  }

  uint8_t id = 0;
  uint16_t length = 0;
  uint8_t flags = 0;
  while (dax_read_submessage_header(&mb, &id, &length, &flags)) {
    // The length comes from the input. Without this check the payload view would reach past the
    // message, and so would the advance at the end of the loop.
    if (length > marl_buffer_remaining(&mb)) {
      return;
    }
    // A separate view of this submessage only. Its size keeps a reader from running into the next
    // submessage, and its own position leaves mb where it is. Offset and byte order are taken over
    // so that alignment and values are read as they would be in place.
    marl_buffer_t payload;
    marl_init_buffer_origin_offset_endian(
      &payload, mb.iterator, length, mb.offset, 0, mb.endianness);
    switch (id) {
      case DAX_SUBMSG_ID_CREATE_CLIENT: {
          // Records in this function are not passed to prepare, so their string members start out
          // null.
          auto r = std::make_unique<CREATE_CLIENT_Payload>();
          read_record(dax_deserialize_CREATE_CLIENT_Payload, &payload, r.get());
          break;
        }
      case DAX_SUBMSG_ID_CREATE: {
          auto r = std::make_unique<CREATE_Payload>();
          read_record(dax_deserialize_CREATE_Payload, &payload, r.get());
          break;
        }
      case DAX_SUBMSG_ID_GET_INFO: {
          GET_INFO_Payload r{};
          read_record(dax_deserialize_GET_INFO_Payload, &payload, &r);
          break;
        }
      case DAX_SUBMSG_ID_DELETE: {
          DELETE_Payload r{};
          read_record(dax_deserialize_DELETE_Payload, &payload, &r);
          break;
        }
      // The two status readers work on the session info, which is shared by the whole message,
      // instead of filling a record.
      case DAX_SUBMSG_ID_STATUS_AGENT: dax_read_create_session_status(&info, &payload); break;
      case DAX_SUBMSG_ID_STATUS: dax_read_delete_session_status(&info, &payload); break;
      case DAX_SUBMSG_ID_INFO: {
          auto r = std::make_unique<INFO_Payload>();
          read_record(dax_deserialize_INFO_Payload, &payload, r.get());
          break;
        }
      case DAX_SUBMSG_ID_READ_DATA: {
          READ_DATA_Payload r{};
          read_record(dax_deserialize_READ_DATA_Payload, &payload, &r);
          break;
        }
      case DAX_SUBMSG_ID_WRITE_DATA:
      case DAX_SUBMSG_ID_DATA: {
          auto r = std::make_unique<DATA_Payload_PackedSamples>();
          // Bit 0 is the byte order flag and is masked off; bits 1 to 3 choose the data format.
          // Flags of 0x0B give 0x0A, a sample sequence. The remaining values, 0x04, 0x06 and 0x0C,
          // have no reader and are skipped.
          switch (flags & 0x0Eu) {
            case 0x00: {
                DATA_Payload_Data s{};
                read_record(dax_deserialize_DATA_Payload_Data, &payload, &s);
                break;
              }
            case 0x02: {
                auto s = std::make_unique<DATA_Payload_Sample>();
                read_record(dax_deserialize_DATA_Payload_Sample, &payload, s.get());
                break;
              }
            case 0x08: {
                auto s = std::make_unique<DATA_Payload_DataSeq>();
                read_record(dax_deserialize_DATA_Payload_DataSeq, &payload, s.get());
                break;
              }
            case 0x0A: {
                auto s = std::make_unique<DATA_Payload_SampleSeq>();
                read_record(dax_deserialize_DATA_Payload_SampleSeq, &payload, s.get());
                break;
              }
            case 0x0E: read_record(dax_deserialize_DATA_Payload_PackedSamples, &payload, r.get()); break;
            default: break;
          }
          break;
        }
      case DAX_SUBMSG_ID_ACKNACK: {
          ACKNACK_Payload r{};
          read_record(dax_deserialize_ACKNACK_Payload, &payload, &r);
          break;
        }
      case DAX_SUBMSG_ID_HEARTBEAT: {
          HEARTBEAT_Payload r{};
          read_record(dax_deserialize_HEARTBEAT_Payload, &payload, &r);
          break;
        }
      case DAX_SUBMSG_ID_TIMESTAMP: {
          TIMESTAMP_Payload r{};
          read_record(dax_deserialize_TIMESTAMP_Payload, &payload, &r);
          break;
        }
      case DAX_SUBMSG_ID_TIMESTAMP_REPLY: {
          TIMESTAMP_REPLY_Payload r{};
          read_record(dax_deserialize_TIMESTAMP_REPLY_Payload, &payload, &r);
          break;
        }
      default: break;
    }
    // Moves by the declared length, however much the reader consumed, so a rejected or unknown
    // payload does not shift the next header.
    marl_advance_buffer(&mb, length);
  }
}

using Target = void (*)(const uint8_t *, size_t, uint8_t);

// Expands to a lambda without captures, which converts to a plain Target pointer, followed by the
// comma that separates table entries. The names are pasted together, so each record in the list
// needs a serialise and a deserialise function named after it.
#define DAX_FUZZ_TARGET(Name) \
  [](const uint8_t * d, size_t n, uint8_t o) { \
    fuzz_record<Name>(dax_serialize_ ## Name, dax_deserialize_ ## Name, d, n, o); \
  },
// The position in this table is what byte 0 selects. Adding or reordering records changes which
// target a saved input reaches, and fuzz_message has to stay last to match the input format
// described at the top.
const Target kTargets[] = {
  DAX_FOR_EACH_XRCE_RECORD(DAX_FUZZ_TARGET)
  fuzz_message,
};
#undef DAX_FUZZ_TARGET
constexpr size_t kTargetCount = sizeof(kTargets) / sizeof(kTargets[0]);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t * data, size_t size)
{
  if (size < 2) {
    return 0;
  }
  // The modulo lets every value of byte 0 pick a valid entry. An input of exactly two bytes is
  // allowed and gives the target no wire data.
  kTargets[data[0] % kTargetCount](data + 2, size - 2, data[1]);
  return 0;
}
