// What the convenience layer asks of the middleware implementation itself
// rather than of the middleware interface: why the last take that failed
// in place of data it had dropped failed. A build over another middleware
// replaces middleware_report.cpp.
#ifndef NEXA__SRC__MIDDLEWARE_REPORT_HPP_
#define NEXA__SRC__MIDDLEWARE_REPORT_HPP_

#include <cstddef>

namespace nexa_detail
{

// Forgets a report that a take made elsewhere left unread, so that a report
// read after the executor's own failed take is that take's.
void forget_take_report();

// The report of the take that has just failed, written into `text` (cut to
// `capacity` bytes, always terminated) and forgotten by the middleware.
// False, with `text` untouched, when that take left none: it met data it
// could not read, rather than data dropped in its place.
bool take_report(char * text, size_t capacity);

}  // namespace nexa_detail

#endif  // NEXA__SRC__MIDDLEWARE_REPORT_HPP_
