/*
 * Holds the one text that marks handles as belonging to this implementation, hands it out as a
 * pointer, and compares other identifiers with it by content; a null identifier does not match in
 * either check.
 */
#include "identifier.hpp"

#include <cstring>

#include "tela_daxwire/tela_daxwire.h"

namespace
{

constexpr char kIdentifier[] = "tela_daxwire";

}  // namespace

extern "C" {

const char * const quenta_daxwire_identifier = kIdentifier;

const char * tela_get_implementation_identifier(void)
{
  return kIdentifier;
}

}  // extern "C"

namespace tela_daxwire_detail
{

bool same_identifier(const char * identifier)
{
  return identifier != nullptr && std::strcmp(identifier, kIdentifier) == 0;
}

bool is_daxce_tela_identifier_valid(const char * identifier)
{
  return identifier != nullptr &&
         std::strcmp(identifier, tela_get_implementation_identifier()) == 0;
}

}  // namespace tela_daxwire_detail
