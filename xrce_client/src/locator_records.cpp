// Transport locators: the four address forms, their union and its sequence.

#include "record_io.hpp"

namespace daxwire_client_detail
{

namespace
{
// Passes transport locators through an Io object, with a format byte choosing which of four
// address forms follows it. The three binary forms pass an address and then a port, while the
// fourth passes a string. These constants are the format values, so format 1 is followed by the
// medium form.
constexpr uint8_t kLocatorSmall = 0u;
constexpr uint8_t kLocatorMedium = 1u;
constexpr uint8_t kLocatorLarge = 2u;
constexpr uint8_t kLocatorString = 3u;
}  // namespace

template<typename Io>
void fields(Io & io, Ref<Io, TransportLocatorSmall> r)
{
  io.bytes(r.address);
  io.value(r.locator_port);
}

template<typename Io>
void fields(Io & io, Ref<Io, TransportLocatorMedium> r)
{
  io.bytes(r.address);
  io.value(r.locator_port);
}

template<typename Io>
void fields(Io & io, Ref<Io, TransportLocatorLarge> r)
{
  io.bytes(r.address);
  io.value(r.locator_port);
}

template<typename Io>
void fields(Io & io, Ref<Io, TransportLocatorString> r)
{
  io.string(r.value);
}

template<typename Io>
void fields(Io & io, Ref<Io, TransportLocator> r)
{
  // Taken before the format goes through io, because an io that fills the record overwrites the
  // old format.
  const bool held_string = r.format == kLocatorString;
  // Without a valid format the switch would pick a form at random, so nothing more is passed.
  if (!io.value(r.format)) {
    return;
  }
  switch (r.format) {
    case kLocatorSmall: io.record(r.small_locator); break;
    case kLocatorMedium: io.record(r.medium_locator); break;
    case kLocatorLarge: io.record(r.large_locator); break;
    case kLocatorString:
      // Must precede the string record: io learns here whether the string member was already the
      // one in use.
      io.string_case(held_string, r.string_locator.value);
      io.record(r.string_locator);
      break;
    default: break;  // no case: the format byte alone
  }
}

template<typename Io>
void fields(Io & io, Ref<Io, TransportLocatorSeq> r)
{
  io.sequence(r.size, r.data);
}

}  // namespace daxwire_client_detail

DAX_XRCE_LOCATOR_RECORDS(DAX_DEFINE_RECORD_PAIRS)
