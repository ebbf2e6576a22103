// The take reports of tela_daxwire, the middleware the stack runs on.

#include "middleware_report.hpp"

#include "tela_daxwire/tela_daxwire.h"

namespace nexa_detail
{

void forget_take_report()
{
  char none[1];
  (void)tela_daxce_get_take_report(none, sizeof none);
}

bool take_report(char * text, size_t capacity)
{
  return tela_daxce_get_take_report(text, capacity);
}

}  // namespace nexa_detail
