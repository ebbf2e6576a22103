#ifndef NEX__SRC__OWNED_TEXT_HPP_
#define NEX__SRC__OWNED_TEXT_HPP_

// A text allocated with a caller's allocator, freed with it when the owner
// goes out of scope unless it was released. Keeps every early return of the
// name functions free of leaks.

#include "corva/allocator.h"

namespace nex_detail
{

class OwnedText
{
public:
  OwnedText(char * text, const corva_allocator_t & allocator)
  : text_(text), allocator_(allocator) {}
  ~OwnedText() { reset(nullptr); }
  OwnedText(const OwnedText &) = delete;
  OwnedText & operator=(const OwnedText &) = delete;

  char * get() const { return text_; }
  bool empty() const { return text_ == nullptr; }

  // Frees the held text and holds `text` instead.
  void reset(char * text)
  {
    if (text_ != nullptr) {
      allocator_.deallocate(text_, allocator_.state);
    }
    text_ = text;
  }

  char * release()
  {
    char * text = text_;
    text_ = nullptr;
    return text;
  }

private:
  char * text_;
  corva_allocator_t allocator_;
};

}  // namespace nex_detail

#endif  // NEX__SRC__OWNED_TEXT_HPP_
