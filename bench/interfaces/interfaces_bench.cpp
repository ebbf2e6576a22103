// Costs of the generated XRCE CDR type supports, each beside a memcpy of the
// same number of bytes in the same run. Ratio = type-support time / Memcpy
// time of the same message.
// - Serialize/<type>: cdr_serialize into a buffer over one block.
// - SizeAndSerialize/<type>: get_serialized_size first, as a publish does.
// - Deserialize/<type>: cdr_deserialize into a record with room for it.
// - Publish/<type>: what tela_publish writes for a sample that fits one
//   message, into a best-effort stream emptied after each: the WRITE_DATA
//   laid over the message's room, cdr_serialize, and the commit that gives it
//   the length written (dax_prepare_output_stream_unsized, _commit_).
//   Publish / Serialize is the cost of sizing and reserving as a publish does
//   (target at most 1.1).
// - PublishSized/<type>: the same with the size pass first and a reservation
//   of that length, as a publish did before and still does for a sample
//   larger than one message.
// Types: AllKinds (every field kind, filled to 360 bytes on the wire),
// std_msgs Header (frame "base_link", 22 bytes) and ColorRGBA (16 bytes).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "daxwire_client/session.h"
#include "daxwire_client/stream.h"
#include "daxwire_client/write_access.h"
#include "marl/buffer.h"
#include "std_msgs/msg/color_rgba.h"
#include "std_msgs/msg/color_rgba__type_support_daxwire.h"
#include "std_msgs/msg/header.h"
#include "std_msgs/msg/header__type_support_daxwire.h"
#include "zalidl_test_interfaces/msg/all_kinds.h"
#include "zalidl_test_interfaces/msg/all_kinds__type_support_daxwire.h"
#include "zalidl_typesupport_daxwire_c/message_type_support.h"

namespace
{

// Room of every text and sequence of the records below.
constexpr size_t kRoom = 32u;

void set_text(zalidl_runtime_c__String * s, char * room, const char * text)
{
  std::strncpy(room, text, kRoom - 1u);
  room[kRoom - 1u] = '\0';
  s->data = room;
  s->size = std::strlen(room);
  s->capacity = kRoom;
}

// Memory of one record's texts and sequences; sequences point at it with
// their size and a capacity of kRoom.
struct Room
{
  char texts[24][kRoom] = {};
  zalidl_runtime_c__String strings[8] = {};
  zalidl_test_interfaces__msg__Leaf leaves[4] = {};
  bool bools[kRoom] = {};
  uint8_t bytes[kRoom] = {};
  uint8_t chars[kRoom] = {};
  uint16_t u16s[kRoom] = {};
  int32_t i32s[kRoom] = {};
  uint64_t u64s[kRoom] = {};
  float f32s[kRoom] = {};
  double f64s[kRoom] = {};
};

template<typename Sequence, typename Element>
void point(Sequence * sequence, Element * data, size_t size)
{
  sequence->data = data;
  sequence->size = size;
  sequence->capacity = kRoom;
}

// An AllKinds record of 360 bytes on the wire; with `empty` its texts and
// sequences are empty but have room (the receiving record).
void fill(zalidl_test_interfaces__msg__AllKinds * m, Room * room, bool empty)
{
  size_t next_text = 0u;
  auto text = [&](zalidl_runtime_c__String * s, const char * value) {
    set_text(s, room->texts[next_text++], empty ? "" : value);
  };
  const size_t n = empty ? 0u : 1u;
  m->b = true;
  m->o = 1u;
  m->c = 'c';
  m->i8 = -8;
  m->u8 = 8u;
  m->i16 = -16;
  m->u16 = 16u;
  m->i32 = -32;
  m->u32 = 32u;
  m->i64 = -64;
  m->u64 = 64u;
  m->f32 = 3.5f;
  m->f64 = 6.25;
  text(&m->text, "some text, longer");
  text(&m->short_text, "s");
  m->stamp.sec = 1700000000;
  m->stamp.nanosec = 123456789u;
  text(&m->leaf.name, "l");
  m->leaf.tag = 7u;
  m->bools[0] = true;
  m->shorts[0] = 3;
  m->shorts[1] = 4;
  m->doubles[0] = 1.5;
  m->doubles[1] = 2.5;
  text(&m->texts[0], "alpha");
  text(&m->texts[1], "beta");
  text(&m->short_texts[0], "ab");
  text(&m->short_texts[1], "c");
  text(&m->leaves[0].name, "left");
  m->leaves[0].tag = 1u;
  text(&m->leaves[1].name, "right");
  m->leaves[1].tag = 2u;
  point(&m->bool_seq, room->bools, 3u * n);
  point(&m->byte_seq, room->bytes, 4u * n);
  point(&m->char_seq, room->chars, 4u * n);
  point(&m->u16_seq, room->u16s, 4u * n);
  point(&m->i32_seq, room->i32s, 3u * n);
  point(&m->u64_seq, room->u64s, 2u * n);
  point(&m->f32_seq, room->f32s, 2u * n);
  point(&m->f64_seq, room->f64s, 2u * n);
  for (size_t i = 0; i < 4u; ++i) {
    text(&room->strings[i], i % 2u == 0u ? "one" : "two");
  }
  for (size_t i = 4; i < 8u; ++i) {
    text(&room->strings[i], "xy");
  }
  point(&m->text_seq, &room->strings[0], 2u * n);
  point(&m->short_text_seq, &room->strings[4], 2u * n);
  for (size_t i = 0; i < 4u; ++i) {
    text(&room->leaves[i].name, "n");
    room->leaves[i].tag = static_cast<uint8_t>(i);
  }
  point(&m->leaf_seq, &room->leaves[0], 1u * n);
  point(&m->bounded_leaf_seq, &room->leaves[2], 1u * n);
  m->last = -1;
}

// One message type with a filled record, a receiving record and a block
// holding its serialized bytes.
struct Message
{
  const zalidl_daxwire_message_callbacks_t * callbacks = nullptr;
  const void * sent = nullptr;
  void * received = nullptr;
  size_t bytes = 0u;
  std::vector<uint8_t> block;

  // The memcpy's source and the target of every case lie in one block,
  // 2 KiB apart and at the start of a cache line: two blocks of their own
  // lay wherever the heap put them, and the 360-byte memcpy took from 4 ns
  // to 18 ns from one process to the next (its loads waiting on its stores
  // at distances near a multiple of 4 KiB, its vectors split across cache
  // lines), which made every ratio to it a matter of chance.
  void prepare()
  {
    bytes = callbacks->get_serialized_size(sent);
    block.assign(bytes + 4096u + 64u, 0u);
    std::fill(start(), start() + bytes, uint8_t{0x5A});
  }

  uint8_t * start()
  {
    const uintptr_t at = reinterpret_cast<uintptr_t>(block.data());
    return block.data() + ((64u - at % 64u) % 64u);
  }
  const uint8_t * source() { return start(); }
  uint8_t * target() { return start() + 2048u; }
};

struct AllKinds
{
  AllKinds()
  {
    fill(&sent, &sent_room, false);
    fill(&received, &received_room, true);
    message.callbacks = zalidl_daxwire_message_callbacks_of(
      zalidl_typesupport_daxwire_c__get_message_type_support_handle__zalidl_test_interfaces__msg__AllKinds());
    message.sent = &sent;
    message.received = &received;
    message.prepare();
  }
  Room sent_room;
  Room received_room;
  zalidl_test_interfaces__msg__AllKinds sent{};
  zalidl_test_interfaces__msg__AllKinds received{};
  Message message;
};

struct Header
{
  Header()
  {
    sent.stamp.sec = 1700000000;
    sent.stamp.nanosec = 5u;
    set_text(&sent.frame_id, sent_text, "base_link");
    set_text(&received.frame_id, received_text, "");
    message.callbacks = zalidl_daxwire_message_callbacks_of(
      zalidl_typesupport_daxwire_c__get_message_type_support_handle__std_msgs__msg__Header());
    message.sent = &sent;
    message.received = &received;
    message.prepare();
  }
  char sent_text[kRoom] = {};
  char received_text[kRoom] = {};
  std_msgs__msg__Header sent{};
  std_msgs__msg__Header received{};
  Message message;
};

struct ColorRGBA
{
  ColorRGBA()
  {
    sent.r = 0.25f;
    sent.g = 0.5f;
    sent.b = 0.75f;
    sent.a = 1.0f;
    message.callbacks = zalidl_daxwire_message_callbacks_of(
      zalidl_typesupport_daxwire_c__get_message_type_support_handle__std_msgs__msg__ColorRGBA());
    message.sent = &sent;
    message.received = &received;
    message.prepare();
  }
  std_msgs__msg__ColorRGBA sent{};
  std_msgs__msg__ColorRGBA received{};
  Message message;
};

template<typename T>
Message & message()
{
  static T instance;
  return instance.message;
}

template<typename T>
void Memcpy(benchmark::State & state)
{
  Message & m = message<T>();
  for (auto _ : state) {
    uint8_t * to = m.target();
    const uint8_t * from = m.source();
    benchmark::DoNotOptimize(to);
    benchmark::DoNotOptimize(from);
    std::memcpy(to, from, m.bytes);
    benchmark::ClobberMemory();
  }
  state.counters["bytes"] = static_cast<double>(m.bytes);
}

template<typename T>
void Serialize(benchmark::State & state)
{
  Message & m = message<T>();
  marl_buffer_t mb;
  for (auto _ : state) {
    marl_init_buffer(&mb, m.target(), m.bytes);
    if (!m.callbacks->cdr_serialize(m.sent, &mb)) {
      state.SkipWithError("serialize failed");
      break;
    }
    benchmark::ClobberMemory();
  }
}

template<typename T>
void SizeAndSerialize(benchmark::State & state)
{
  Message & m = message<T>();
  marl_buffer_t mb;
  for (auto _ : state) {
    const uint32_t bytes = m.callbacks->get_serialized_size(m.sent);
    marl_init_buffer(&mb, m.target(), bytes);
    if (!m.callbacks->cdr_serialize(m.sent, &mb)) {
      state.SkipWithError("serialize failed");
      break;
    }
    benchmark::ClobberMemory();
  }
}

template<typename T>
void Deserialize(benchmark::State & state)
{
  Message & m = message<T>();
  marl_buffer_t mb;
  marl_init_buffer(&mb, m.target(), m.bytes);
  if (!m.callbacks->cdr_serialize(m.sent, &mb)) {
    state.SkipWithError("serialize failed");
    return;
  }
  for (auto _ : state) {
    marl_init_buffer(&mb, m.target(), m.bytes);
    if (!m.callbacks->cdr_deserialize(&mb, m.received)) {
      state.SkipWithError("deserialize failed");
      break;
    }
    benchmark::ClobberMemory();
  }
}

// A session whose best-effort output stream, as large as the default MTU,
// is emptied before each sample; nothing is sent.
struct Stream
{
  Stream()
  {
    dax_init_session(&session, nullptr, 0x11223344u);
    id = dax_create_output_best_effort_stream(&session, memory.data(), memory.size());
  }
  dax_output_best_effort_stream_t * best_effort()
  {
    return dax_get_output_best_effort_stream(&session.streams, id.index);
  }
  std::vector<uint8_t> memory = std::vector<uint8_t>(512u, 0u);
  dax_session_t session{};
  dax_stream_id_t id{};
};

template<typename T>
void Publish(benchmark::State & state)
{
  Message & m = message<T>();
  Stream stream;
  const dax_object_id_t writer = dax_object_id(1u, DAX_KIND_DATAWRITER);
  marl_buffer_t mb;
  for (auto _ : state) {
    dax_reset_output_best_effort_stream(stream.best_effort());
    if (!dax_prepare_output_stream_unsized(&stream.session, stream.id, &mb) ||
      !m.callbacks->cdr_serialize(m.sent, &mb) ||
      dax_commit_output_stream(&stream.session, stream.id, writer, &mb) == 0u)
    {
      state.SkipWithError("publish write failed");
      break;
    }
    benchmark::ClobberMemory();
  }
}

template<typename T>
void PublishSized(benchmark::State & state)
{
  Message & m = message<T>();
  Stream stream;
  const dax_object_id_t writer = dax_object_id(1u, DAX_KIND_DATAWRITER);
  marl_buffer_t mb;
  for (auto _ : state) {
    dax_reset_output_best_effort_stream(stream.best_effort());
    const uint32_t bytes = m.callbacks->get_serialized_size(m.sent);
    if (dax_prepare_output_stream(&stream.session, stream.id, writer, &mb, bytes) == 0u ||
      !m.callbacks->cdr_serialize(m.sent, &mb))
    {
      state.SkipWithError("publish write failed");
      break;
    }
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK_TEMPLATE(Memcpy, AllKinds);
BENCHMARK_TEMPLATE(Serialize, AllKinds);
BENCHMARK_TEMPLATE(SizeAndSerialize, AllKinds);
BENCHMARK_TEMPLATE(Deserialize, AllKinds);
BENCHMARK_TEMPLATE(Publish, AllKinds);
BENCHMARK_TEMPLATE(PublishSized, AllKinds);
BENCHMARK_TEMPLATE(Memcpy, Header);
BENCHMARK_TEMPLATE(Serialize, Header);
BENCHMARK_TEMPLATE(SizeAndSerialize, Header);
BENCHMARK_TEMPLATE(Deserialize, Header);
BENCHMARK_TEMPLATE(Publish, Header);
BENCHMARK_TEMPLATE(PublishSized, Header);
BENCHMARK_TEMPLATE(Memcpy, ColorRGBA);
BENCHMARK_TEMPLATE(Serialize, ColorRGBA);
BENCHMARK_TEMPLATE(SizeAndSerialize, ColorRGBA);
BENCHMARK_TEMPLATE(Deserialize, ColorRGBA);
BENCHMARK_TEMPLATE(Publish, ColorRGBA);
BENCHMARK_TEMPLATE(PublishSized, ColorRGBA);
