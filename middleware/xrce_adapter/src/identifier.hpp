// The implementation identifier and the checks that compare handles with it.
#ifndef TELA_DAXWIRE__SRC__IDENTIFIER_HPP_
#define TELA_DAXWIRE__SRC__IDENTIFIER_HPP_

namespace tela_daxwire_detail
{

// Whether a non-null text equals the implementation's identifier; texts are
// compared, never pointers.
bool same_identifier(const char * identifier);

// True for null or for the implementation's text: the checks that refuse only
// a set identifier of another implementation.
inline bool null_or_same_identifier(const char * identifier)
{
  return identifier == nullptr || same_identifier(identifier);
}

// False for null; true when the text equals tela_get_implementation_identifier.
bool is_daxce_tela_identifier_valid(const char * identifier);

}  // namespace tela_daxwire_detail

#endif  // TELA_DAXWIRE__SRC__IDENTIFIER_HPP_
