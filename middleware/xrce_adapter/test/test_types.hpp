// Messages and type supports for the data tests: headers with frame ids of a
// chosen length, receiving records with room of their own, and a fake type
// whose serialisation the test controls.
#ifndef TELA_DAXWIRE__TEST__TEST_TYPES_HPP_
#define TELA_DAXWIRE__TEST__TEST_TYPES_HPP_

#include <cstdint>
#include <string>
#include <vector>

#include <marl/basic_types.h>

#include "std_msgs/msg/header.h"
#include "std_msgs/msg/header__type_support_daxwire.h"
#include "tela_daxwire/tela_daxwire.h"
#include "zalidl_test_interfaces/srv/query.h"
#include "zalidl_test_interfaces/srv/query__type_support_daxwire.h"

namespace tela_daxwire_testing
{

inline const zalidl_message_type_support_t * header_type()
{
  return zalidl_typesupport_daxwire_c__get_message_type_support_handle__std_msgs__msg__Header();
}

inline const zalidl_service_type_support_t * query_type()
{
  return zalidl_typesupport_daxwire_c__get_service_type_support_handle__zalidl_test_interfaces__srv__Query();
}

// A header whose frame id lives in the record's own buffer: sent with the
// given text, or received into room for `capacity` characters.
struct HeaderMessage
{
  explicit HeaderMessage(const std::string & frame_id = "", int32_t sec = 0)
  : text(frame_id), room(frame_id.size() + 1u, '\0')
  {
    room.assign(frame_id.begin(), frame_id.end());
    room.push_back('\0');
    message.stamp.sec = sec;
    message.stamp.nanosec = 7u;
    message.frame_id.data = room.data();
    message.frame_id.size = frame_id.size();
    message.frame_id.capacity = room.size();
  }
  static HeaderMessage receiver(size_t capacity = 2100u)
  {
    HeaderMessage h;
    h.room.assign(capacity + 1u, '\0');
    h.message.frame_id.data = h.room.data();
    h.message.frame_id.size = 0u;
    h.message.frame_id.capacity = h.room.size();
    h.message.stamp.sec = -1;
    return h;
  }
  HeaderMessage(const HeaderMessage & other)
  : text(other.text), room(other.room), message(other.message)
  {
    message.frame_id.data = room.data();
  }
  std::string frame_id() const {return std::string(message.frame_id.data, message.frame_id.size);}

  std::string text;
  std::vector<char> room;
  std_msgs__msg__Header message{};
};

// A type whose serialisation writes `written` bytes of `fill` and reports
// `result`, while its size function claims `size` bytes.
struct FakeType
{
  uint32_t size = 8u;
  uint32_t written = 8u;
  uint8_t fill = 0xAAu;
  bool result = true;
  int size_calls = 0;  // calls of the size function
};

inline FakeType & fake_type()
{
  static FakeType type;
  return type;
}

inline bool fake_serialize(const void *, marl_buffer_t * mb)
{
  for (uint32_t i = 0u; i < fake_type().written; ++i) {
    if (!marl_serialize_uint8_t(mb, fake_type().fill)) {
      break;  // the failure stays in the buffer's error flag
    }
  }
  return fake_type().result;
}
inline bool fake_deserialize(marl_buffer_t *, void *) {return fake_type().result;}
inline uint32_t fake_size(const void *)
{
  ++fake_type().size_calls;
  return fake_type().size;
}
inline size_t fake_size_from(const void *, size_t) {return fake_type().size;}
inline size_t fake_max_size() {return fake_type().size;}

inline const zalidl_message_type_support_t * fake_message_type()
{
  static const zalidl_daxwire_message_callbacks_t callbacks{
    "zalidl_test_interfaces::msg", "Blob", fake_serialize, fake_deserialize, fake_size,
    fake_size_from, fake_max_size};
  static const zalidl_message_type_support_t handle{
    ZALIDL_TYPESUPPORT_DAXWIRE_C__IDENTIFIER, &callbacks, get_message_typesupport_handle_function};
  return &handle;
}

inline const zalidl_service_type_support_t * fake_service_type()
{
  static const zalidl_daxwire_service_callbacks_t callbacks{
    "zalidl_test_interfaces::srv", "Blob", fake_message_type, fake_message_type};
  static const zalidl_service_type_support_t handle{
    ZALIDL_TYPESUPPORT_DAXWIRE_C__IDENTIFIER, &callbacks, get_service_typesupport_handle_function};
  return &handle;
}

}  // namespace tela_daxwire_testing

#endif  // TELA_DAXWIRE__TEST__TEST_TYPES_HPP_
