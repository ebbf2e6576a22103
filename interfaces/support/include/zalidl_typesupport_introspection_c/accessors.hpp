// The accessors of introspected array and sequence members, written once and
// instantiated by each generated introspection unit under the member's
// exported C names. C++ only: the generated units include it, applications
// never do.
#ifndef ZALIDL_TYPESUPPORT_INTROSPECTION_C__ACCESSORS_HPP_
#define ZALIDL_TYPESUPPORT_INTROSPECTION_C__ACCESSORS_HPP_

#include <stddef.h>
#include <string.h>

#include <type_traits>

namespace zalidl_typesupport_introspection_c_detail
{

// The element type of a sequence record S (data, size, capacity).
template <typename S>
using ElementOf = std::remove_pointer_t<decltype(S::data)>;

// ---- Sequences: the field is the sequence record ----

template <typename S>
size_t sequence_size(const void * field)
{
  return static_cast<const S *>(field)->size;
}

template <typename S>
const void * sequence_get_const(const void * field, size_t index)
{
  return &static_cast<const S *>(field)->data[index];
}

template <typename S>
void * sequence_get(void * field, size_t index)
{
  return &static_cast<S *>(field)->data[index];
}

// A plain copy of the stored bytes: a string or record element comes out as
// a view of buffers the element keeps owning.
template <typename S>
void sequence_fetch(const void * field, size_t index, void * element)
{
  memcpy(element, &static_cast<const S *>(field)->data[index], sizeof(ElementOf<S>));
}

// A plain copy in: what the element held is overwritten, not finalised, and
// the element takes over the buffers of the caller's element.
template <typename S>
void sequence_assign(void * field, size_t index, const void * element)
{
  memcpy(&static_cast<S *>(field)->data[index], element, sizeof(ElementOf<S>));
}

// Releases the elements and gives the sequence size new ones; the bound of a
// bounded sequence is the caller's affair. On a failed init the sequence is
// left empty, as the fini made it.
template <typename S, void (*Fini)(S *), bool (*Init)(S *, size_t)>
bool sequence_resize(void * field, size_t size)
{
  S * sequence = static_cast<S *>(field);
  Fini(sequence);
  return Init(sequence, size);
}

// ---- Fixed arrays E[N]: the field is element 0 ----

template <size_t N>
size_t array_size(const void *)
{
  return N;
}

template <typename E>
const void * array_get_const(const void * field, size_t index)
{
  return static_cast<const E *>(field) + index;
}

template <typename E>
void * array_get(void * field, size_t index)
{
  return static_cast<E *>(field) + index;
}

template <typename E>
void array_fetch(const void * field, size_t index, void * element)
{
  memcpy(element, static_cast<const E *>(field) + index, sizeof(E));
}

template <typename E>
void array_assign(void * field, size_t index, const void * element)
{
  memcpy(static_cast<E *>(field) + index, element, sizeof(E));
}

}  // namespace zalidl_typesupport_introspection_c_detail

#endif  // ZALIDL_TYPESUPPORT_INTROSPECTION_C__ACCESSORS_HPP_
