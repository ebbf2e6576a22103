// A reliable output stream and a reliable input stream joined by a lossy
// channel, driven through a table of loss, reordering and duplication
// patterns: every submessage arrives once, in order, and fragmented ones
// reassemble. A best-effort pair never hands on a message twice or out of
// order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <marl/marl.h>

#include "daxwire_client/stream.h"

namespace
{
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kHeaderRoom = 4u;
constexpr uint16_t kHistory = 8u;
constexpr size_t kSlot = 64u;
constexpr uint8_t kPayloadId = 0x20u;  // the submessages carried; anything but FRAGMENT

uint8_t fragment_kind(const uint8_t * message)
{
  if (message[0] != 0x0Du) {
    return DAX_NO_FRAGMENT;
  }
  return (message[1] & 0x02u) != 0u ? DAX_LAST_FRAGMENT : DAX_INTERMEDIATE_FRAGMENT;
}

// What the channel does to the n-th packet it carries (n counts every packet,
// retransmissions included) and in which order a batch comes out.
struct Pattern
{
  const char * name;
  bool (*drop)(size_t n);
  bool (*duplicate)(size_t n);
  void (*shuffle)(std::vector<size_t> & order);
  bool (*drop_ack)(size_t n);
};

bool never(size_t) {return false;}
void keep(std::vector<size_t> &) {}
void reverse(std::vector<size_t> & order) {std::reverse(order.begin(), order.end());}
void swap_pairs(std::vector<size_t> & order)
{
  for (size_t i = 0; i + 1u < order.size(); i += 2u) {
    std::swap(order[i], order[i + 1u]);
  }
}
void rotate_one(std::vector<size_t> & order)
{
  if (!order.empty()) {
    std::rotate(order.begin(), order.begin() + 1, order.end());
  }
}
// A fixed pseudo-random sequence, so that every run sees the same losses.
uint32_t mix(size_t n)
{
  uint32_t x = static_cast<uint32_t>(n) * 2654435761u + 0x9E3779B9u;
  x ^= x >> 15;
  x *= 0x85EBCA6Bu;
  x ^= x >> 13;
  return x;
}

const Pattern kPatterns[] = {
  {"clean", never, never, keep, never},
  {"every third lost", [](size_t n) {return n % 3u == 2u;}, never, keep, never},
  {"every other lost", [](size_t n) {return n % 2u == 0u;}, never, keep, never},
  {"burst of five lost", [](size_t n) {return n % 16u < 5u;}, never, keep, never},
  {"reversed batches", never, never, reverse, never},
  {"adjacent swaps", never, never, swap_pairs, never},
  {"rotated batches", never, never, rotate_one, never},
  {"everything twice", never, [](size_t) {return true;}, keep, never},
  {"twice and reversed", never, [](size_t n) {return n % 2u == 1u;}, reverse, never},
  {"acknacks lost", never, never, keep, [](size_t n) {return n % 2u == 0u;}},
  {"loss, duplication, reordering, lost acks",
    [](size_t n) {return mix(n) % 4u == 0u;}, [](size_t n) {return mix(n + 7u) % 5u == 0u;},
    swap_pairs, [](size_t n) {return mix(n + 13u) % 3u == 0u;}},
  {"heavy random loss", [](size_t n) {return mix(n) % 2u == 0u;}, never, reverse,
    [](size_t n) {return mix(n + 1u) % 2u == 0u;}},
};

struct Packet
{
  uint16_t seq;
  Bytes bytes;  // the message without its header
};

class Pair
{
public:
  explicit Pair(const Pattern & pattern)
  : pattern_(pattern)
  {
    dax_init_output_reliable_stream(&out_, out_memory_.data(), out_memory_.size(), kHistory, kHeaderRoom);
    dax_init_input_reliable_stream(&in_, in_memory_.data(), in_memory_.size(), kHistory, fragment_kind);
  }

  // Sends every group of submessages (a group shares one message unless it
  // has to be fragmented) and runs the exchange until all are confirmed.
  void transfer(const std::vector<std::vector<Bytes>> & groups)
  {
    for (const std::vector<Bytes> & group : groups) {
      for (const Bytes & payload : group) {
        size_t rounds = 0u;
        while (!write(payload)) {
          ASSERT_LT(++rounds, 1000u) << "the window never opened";
          exchange();
        }
      }
      flush();
      exchange();
    }
    size_t rounds = 0u;
    while (!dax_is_output_up_to_date(&out_)) {
      ASSERT_LT(++rounds, 1000u) << "the output never got confirmed";
      exchange();
    }
  }

  std::vector<Bytes> received;
  size_t stored_messages = 0u;

private:
  bool write(const Bytes & payload)
  {
    const size_t length = 4u + payload.size();
    const size_t reserved = (length + 3u) & ~size_t{3u};
    marl_buffer_t mb;
    if (!dax_prepare_reliable_buffer_to_write(&out_, reserved, &mb)) {
      return false;
    }
    const uint8_t header[4] = {kPayloadId, 0x01u, static_cast<uint8_t>(payload.size() & 0xFFu),
      static_cast<uint8_t>(payload.size() >> 8)};
    const Bytes padding(reserved - length, 0u);
    EXPECT_TRUE(marl_serialize_array_uint8_t(&mb, header, sizeof(header)));
    EXPECT_TRUE(marl_serialize_array_uint8_t(&mb, payload.data(), payload.size()));
    EXPECT_TRUE(marl_serialize_array_uint8_t(&mb, padding.data(), padding.size()));
    return true;
  }

  void transmit(uint16_t seq, const uint8_t * slot_data, size_t used)
  {
    in_flight_.push_back(Packet{seq, Bytes(slot_data + kHeaderRoom, slot_data + used)});
  }

  void flush()
  {
    uint8_t * buffer = nullptr;
    size_t length = 0u;
    uint16_t seq = 0u;
    while (dax_prepare_next_reliable_buffer_to_send(&out_, &buffer, &length, &seq)) {
      transmit(seq, buffer, length);
    }
  }

  // One round: the channel delivers what is in flight, every delivery is
  // answered by an ACKNACK, and with nothing in flight the sender's
  // heartbeat asks for one.
  void exchange()
  {
    if (in_flight_.empty() && !dax_is_output_up_to_date(&out_)) {
      dax_process_heartbeat(&in_, dax_seq_num_add(out_.last_acknowledged, 1u), out_.last_sent);
      acknowledge();
    }
    std::vector<Packet> batch(in_flight_.begin(), in_flight_.end());
    in_flight_.clear();
    std::vector<size_t> order;
    for (size_t i = 0; i < batch.size(); ++i) {
      const size_t n = packets_++;
      if (pattern_.drop(n)) {
        continue;
      }
      order.push_back(i);
      if (pattern_.duplicate(n)) {
        order.push_back(i);
      }
    }
    pattern_.shuffle(order);
    for (size_t i : order) {
      deliver(batch[i]);
      acknowledge();
    }
    flush();
  }

  void deliver(const Packet & packet)
  {
    bool stored = false;
    if (!dax_receive_reliable_message(&in_, packet.seq, packet.bytes.data(), packet.bytes.size(), &stored)) {
      stored_messages += stored ? 1u : 0u;
      return;
    }
    stored_messages += stored ? 1u : 0u;
    if (!stored) {
      marl_buffer_t mb;
      Bytes copy = packet.bytes;
      marl_init_buffer(&mb, copy.data(), copy.size());
      read_message(mb, copy.size());
    }
    for (;;) {
      const uint16_t first = dax_seq_num_add(in_.last_handled, 1u);
      marl_buffer_t mb;
      if (!dax_next_input_reliable_buffer_available(&in_, &mb, 4u)) {
        break;
      }
      read_message(mb, SIZE_MAX);
      dax_release_input_reliable_slots(&in_, first);
    }
  }

  // Reads the carried submessages of one message (a fragment chain reads as
  // one message through the buffer's callback).
  void read_message(marl_buffer_t & mb, size_t length)
  {
    size_t consumed = 0u;
    while (consumed + 4u <= length) {
      uint8_t header[4];
      if (!marl_deserialize_array_uint8_t(&mb, header, sizeof(header))) {
        break;
      }
      EXPECT_EQ(header[0], kPayloadId);
      const size_t size = header[2] | (header[3] << 8);
      Bytes payload(size);
      EXPECT_TRUE(marl_deserialize_array_uint8_t(&mb, payload.data(), payload.size()));
      received.push_back(payload);
      const size_t padding = (4u - (size % 4u)) % 4u;
      marl_advance_buffer(&mb, padding);
      consumed += 4u + size + padding;
      if (length == SIZE_MAX) {
        // A stored message: it ends where its bytes end.
        if (mb.error || (marl_buffer_remaining(&mb) == 0u && mb.on_full_buffer == nullptr)) {
          break;
        }
      }
    }
  }

  void acknowledge()
  {
    uint16_t first = 0u;
    const uint16_t bitmap = dax_compute_acknack(&in_, &first);
    if (pattern_.drop_ack(acks_++)) {
      return;
    }
    dax_process_acknack(&out_, bitmap, first);
    uint16_t it = dax_begin_output_nack_buffer_it(&out_);
    uint8_t * buffer = nullptr;
    size_t length = 0u;
    while (dax_next_reliable_nack_buffer_to_send(&out_, &buffer, &length, &it)) {
      transmit(it, buffer, length);
    }
  }

  const Pattern & pattern_;
  Bytes out_memory_ = Bytes(kSlot * kHistory, 0u);
  Bytes in_memory_ = Bytes(kSlot * kHistory, 0u);
  dax_output_reliable_stream_t out_{};
  dax_input_reliable_stream_t in_{};
  std::deque<Packet> in_flight_;
  size_t packets_ = 0u;
  size_t acks_ = 0u;
};

Bytes payload_of(size_t index, size_t size)
{
  Bytes payload(size);
  for (size_t i = 0; i < size; ++i) {
    payload[i] = static_cast<uint8_t>(index * 31u + i);
  }
  return payload;
}

// 60 groups: single small submessages, several sharing a message, and
// submessages of up to four slots that must be fragmented.
std::vector<std::vector<Bytes>> workload()
{
  const size_t sizes[] = {1u, 13u, 150u, 40u, 3u, 52u, 200u, 8u, 99u, 48u};
  std::vector<std::vector<Bytes>> groups;
  size_t index = 0u;
  for (size_t g = 0; g < 60u; ++g) {
    const size_t size = sizes[g % (sizeof(sizes) / sizeof(sizes[0]))];
    std::vector<Bytes> group{payload_of(index++, size)};
    if (size < 16u) {
      group.push_back(payload_of(index++, size + 2u));
      group.push_back(payload_of(index++, 5u));
    }
    groups.push_back(group);
  }
  return groups;
}

class LossyPair : public ::testing::TestWithParam<Pattern>
{
};

TEST_P(LossyPair, EverySubmessageArrivesOnceInOrder)
{
  const std::vector<std::vector<Bytes>> groups = workload();
  std::vector<Bytes> sent;
  for (const std::vector<Bytes> & group : groups) {
    sent.insert(sent.end(), group.begin(), group.end());
  }
  Pair pair(GetParam());
  pair.transfer(groups);
  ASSERT_EQ(pair.received.size(), sent.size());
  for (size_t i = 0; i < sent.size(); ++i) {
    ASSERT_EQ(pair.received[i], sent[i]) << "submessage " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
  Patterns, LossyPair, ::testing::ValuesIn(kPatterns),
  [](const ::testing::TestParamInfo<Pattern> & info) {
    std::string name;
    for (const char * c = info.param.name; *c != '\0'; ++c) {
      if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')) {
        name += *c;
      } else if (!name.empty() && name.back() != '_') {
        name += '_';
      }
    }
    return name;
  });

TEST(BestEffortPair, HandsOnEachMessageAtMostOnceAndInOrder)
{
  dax_input_best_effort_stream_t in;
  dax_init_input_best_effort_stream(&in);
  in.last_handled = 0xFFFCu;
  // Sequence numbers as a reordering, duplicating channel delivers them,
  // across the wrap of 16-bit numbers.
  const uint16_t arrivals[] = {0xFFFDu, 0xFFFEu, 0xFFFDu, 0u, 0xFFFFu, 2u, 1u, 2u, 3u, 0u, 5u, 4u};
  std::vector<uint16_t> handed;
  for (uint16_t seq : arrivals) {
    if (dax_receive_best_effort_message(&in, seq)) {
      handed.push_back(seq);
    }
  }
  EXPECT_EQ(handed, (std::vector<uint16_t>{0xFFFDu, 0xFFFEu, 0u, 2u, 3u, 5u}));
}

}  // namespace
