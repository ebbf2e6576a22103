// A parameter server without services for the unit tests: only its memory,
// in normal or low-memory mode, with notification off so that no middleware
// is reached.

#ifndef NEXA_PARAMETER_TEST__MEMORY_SERVER_HPP_
#define NEXA_PARAMETER_TEST__MEMORY_SERVER_HPP_

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "nex/node.h"
#include "nexa_parameter/memory.h"
#include "nexa_parameter/parameters.h"
#include "nexa_parameter/server.h"
#include "nexa_parameter/utilities.h"

namespace nexa_parameter_test
{

enum class Mode { kNormal, kLow };

inline const char * mode_name(Mode mode) {return mode == Mode::kLow ? "LowMemory" : "Normal";}

class MemoryServer
{
public:
  MemoryServer(Mode mode, size_t max_parameters = 4u, bool allow_undeclared = false)
  {
    options_ = DEFAULT_PARAMETER_SERVER_OPTIONS;
    options_.notify_changes = false;
    options_.max_parameters = max_parameters;
    options_.allow_undeclared = allow_undeclared;
    options_.low_memory_mode = mode == Mode::kLow;
    server.notify_changes = false;
    server.allow_undeclared = allow_undeclared;
    server.low_memory_mode = options_.low_memory_mode;
    prepared_ = options_.low_memory_mode ?
      init_parameter_server_memory_low(&server, &node_, &options_) :
      init_parameter_server_memory(&server, &node_, &options_);
  }
  ~MemoryServer()
  {
    if (server.low_memory_mode) {
      nexa_parameter_server_fini_memory_low(&server);
    } else {
      nexa_parameter_server_fini_memory(&server);
    }
  }
  MemoryServer(const MemoryServer &) = delete;
  MemoryServer & operator=(const MemoryServer &) = delete;

  nex_ret_t prepared() const {return prepared_;}

  // The stored names in store order.
  std::string names() const
  {
    std::string all;
    for (size_t i = 0; i < server.parameters.size; ++i) {
      all += (i == 0 ? "" : ",") + std::string(server.parameters.data[i].name.data);
    }
    return all;
  }

  nexa_parameter_server_t server{};

private:
  nexa_parameter_options_t options_{};
  nex_node_t node_ = nex_get_zero_initialized_node();
  nex_ret_t prepared_ = NEX_RET_ERROR;
};

// A name of `length` characters.
inline std::string name_of_length(size_t length) {return std::string(length, 'n');}

// Writes `text` into a preallocated string as a received record would hold
// it; `size` may differ from the text's length, as after a skipped read.
inline void receive(zalidl_runtime_c__String & string, const char * text, size_t size)
{
  std::memcpy(string.data, text, std::strlen(text) + 1u);
  string.size = size;
}

inline void receive(zalidl_runtime_c__String & string, const char * text)
{
  receive(string, text, std::strlen(text));
}

inline nex_interfaces__msg__ParameterValue value_of(uint8_t type)
{
  nex_interfaces__msg__ParameterValue value{};
  value.type = type;
  return value;
}

inline nex_interfaces__msg__ParameterValue bool_value(bool v)
{
  nex_interfaces__msg__ParameterValue value = value_of(NEXA_PARAMETER_BOOL);
  value.bool_value = v;
  return value;
}

inline nex_interfaces__msg__ParameterValue int_value(int64_t v)
{
  nex_interfaces__msg__ParameterValue value = value_of(NEXA_PARAMETER_INT);
  value.integer_value = v;
  return value;
}

inline nex_interfaces__msg__ParameterValue double_value(double v)
{
  nex_interfaces__msg__ParameterValue value = value_of(NEXA_PARAMETER_DOUBLE);
  value.double_value = v;
  return value;
}

// Puts the type and the bool, integer and double values into an initialised
// value, leaving its string and array buffers to it.
inline void put(nex_interfaces__msg__ParameterValue & destination, const nex_interfaces__msg__ParameterValue & source)
{
  destination.type = source.type;
  destination.bool_value = source.bool_value;
  destination.integer_value = source.integer_value;
  destination.double_value = source.double_value;
}

}  // namespace nexa_parameter_test

#endif  // NEXA_PARAMETER_TEST__MEMORY_SERVER_HPP_
