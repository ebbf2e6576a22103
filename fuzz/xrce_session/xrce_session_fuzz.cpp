// Fuzzes the session's intake: every input is a list of messages (a 2-byte
// length before each) taken in by a session that has all four streams and
// unconfirmed reliable output.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <marl/marl.h>

#include "daxwire_client/session.h"
#include "zal_testing/scripted_link.hpp"

ZAL_TESTING_DEFINE_FAKE_DAX_CLOCKS()

namespace
{
void on_topic(dax_session_t *, dax_object_id_t, uint16_t, dax_stream_id_t, marl_buffer_t * mb, uint16_t length, void *)
{
  uint8_t sink[64];
  size_t n = length < sizeof(sink) ? length : sizeof(sink);
  if (!marl_deserialize_array_uint8_t(mb, sink, n)) {
    // A sample cut short is what the target feeds on; nothing to do.
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t * data, size_t size)
{
  zal_testing::FakeClockScope clock;
  zal_testing::ScriptedLink link;
  std::vector<uint8_t> be(512), ro(4 * 128), ri(4 * 128);
  dax_session_t session;
  dax_init_session(&session, link.link(), 0xAABBCCDDu);
  dax_set_topic_callback(&session, on_topic, nullptr);
  dax_create_output_best_effort_stream(&session, be.data(), be.size());
  const dax_stream_id_t rel = dax_create_output_reliable_stream(&session, ro.data(), ro.size(), 4u);
  dax_create_input_best_effort_stream(&session);
  dax_create_input_reliable_stream(&session, ri.data(), ri.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    marl_buffer_t mb;
    if (dax_prepare_stream_to_write_submessage(&session, rel, static_cast<uint16_t>(40 + 80 * i), &mb, 7u, 0u)) {
      std::vector<uint8_t> bytes(40 + 80 * i, 0x5A);
      if (!marl_serialize_array_uint8_t(&mb, bytes.data(), bytes.size())) {
        return 0;  // cannot happen: the room was reserved for the bytes
      }
    }
    dax_flash_output_streams(&session);
  }
  size_t at = 0;
  int messages = 0;
  while (at + 2 <= size && messages < 64) {
    size_t length = data[at] | (data[at + 1] << 8);
    at += 2;
    if (length > size - at) {
      length = size - at;
    }
    link.deliver(std::vector<uint8_t>(data + at, data + at + length));
    at += length;
    ++messages;
  }
  while (link.pending() != 0u) {
    (void)dax_run_session_until_timeout(&session, 5);
  }
  return 0;
}
