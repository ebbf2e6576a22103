#ifndef NEX_ACTION__SRC__ENTITY_NAME_HPP_
#define NEX_ACTION__SRC__ENTITY_NAME_HPP_

#include "corva/allocator.h"
#include "nex/types.h"

namespace nex_action_detail
{

using EntityNameFunction = nex_ret_t (*)(const char *, corva_allocator_t, char **);

// One entity's name, formed from the action name and freed when it goes out
// of scope, whether or not the entity could be created with it.
class EntityName
{
public:
  EntityName(EntityNameFunction form, const char * action_name, const corva_allocator_t & allocator)
  : allocator_(allocator), ret_(form(action_name, allocator, &text_))
  {
  }
  ~EntityName()
  {
    if (text_ != nullptr) {
      allocator_.deallocate(text_, allocator_.state);
    }
  }
  EntityName(const EntityName &) = delete;
  EntityName & operator=(const EntityName &) = delete;

  // The name function's code; the text is there only when it is 0.
  nex_ret_t ret() const { return ret_; }
  const char * text() const { return text_; }

private:
  corva_allocator_t allocator_;
  char * text_ = nullptr;
  nex_ret_t ret_;
};

}  // namespace nex_action_detail

#endif  // NEX_ACTION__SRC__ENTITY_NAME_HPP_
