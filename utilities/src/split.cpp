#include "corva/split.h"

#include <cstring>

#include "corva/strdup.h"

namespace
{

struct Piece
{
  const char * start;
  size_t length;
};

// Calls visit(piece) for every non-empty piece between delimiters.
template<typename Visit>
bool for_each_piece(const char * str, char delimiter, Visit visit)
{
  const char * piece = str;
  for (const char * p = str;; ++p) {
    if (*p == delimiter || *p == '\0') {
      if (p > piece && !visit(Piece{piece, static_cast<size_t>(p - piece)})) {
        return false;
      }
      if (*p == '\0') {
        return true;
      }
      piece = p + 1;
    }
  }
}

// Fills the array with owned copies of the pieces; false when memory runs out
// (the array is then finalised).
bool fill(corva_string_array_t * array, const Piece * pieces, size_t count)
{
  for (size_t i = 0; i < count; ++i) {
    array->data[i] = corva_strndup(pieces[i].start, pieces[i].length, array->allocator);
    if (array->data[i] == nullptr) {
      corva_string_array_fini(array);
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" {

corva_ret_t corva_split(
  const char * str, char delimiter, corva_allocator_t allocator,
  corva_string_array_t * string_array)
{
  if (string_array == nullptr) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  if (str == nullptr || str[0] == '\0') {
    *string_array = corva_get_zero_initialized_string_array();
    return CORVA_RET_OK;
  }
  if (!corva_allocator_is_valid(&allocator)) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  // With a NUL delimiter the whole text is one piece.
  size_t count = 0;
  for_each_piece(str, delimiter, [&count](Piece) {
    ++count;
    return true;
  });
  if (count == 0) {
    *string_array = corva_get_zero_initialized_string_array();
    return CORVA_RET_OK;
  }
  if (corva_string_array_init(string_array, count, &allocator) != CORVA_RET_OK) {
    return CORVA_RET_ERROR;
  }
  size_t index = 0;
  bool ok = for_each_piece(str, delimiter, [&](Piece piece) {
    string_array->data[index] = corva_strndup(piece.start, piece.length, allocator);
    return string_array->data[index++] != nullptr;
  });
  if (!ok) {
    corva_string_array_fini(string_array);
    return CORVA_RET_ERROR;
  }
  return CORVA_RET_OK;
}

corva_ret_t corva_split_last(
  const char * str, char delimiter, corva_allocator_t allocator,
  corva_string_array_t * string_array)
{
  if (string_array == nullptr) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  if (str == nullptr || str[0] == '\0') {
    *string_array = corva_get_zero_initialized_string_array();
    return CORVA_RET_OK;
  }
  if (!corva_allocator_is_valid(&allocator)) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  const size_t length = std::strlen(str);
  // One delimiter at the very start and one at the very end do not cut.
  const size_t begin = str[0] == delimiter ? 1 : 0;
  size_t end = length;
  if (end > begin && str[end - 1] == delimiter) {
    --end;
  }
  size_t cut = end;
  for (size_t i = end; i > begin; --i) {
    if (str[i - 1] == delimiter) {
      cut = i - 1;
      break;
    }
  }

  Piece pieces[2];
  size_t count = 0;
  if (cut == end) {
    // No delimiter to cut at: the text after the leading delimiter, its final
    // delimiter included.
    pieces[count++] = Piece{str + begin, length - begin};
  } else {
    size_t first_end = cut;
    if (first_end > begin && str[first_end - 1] == delimiter) {
      --first_end;
    }
    pieces[count++] = Piece{str + begin, first_end - begin};
    pieces[count++] = Piece{str + cut + 1, end - cut - 1};
  }
  if (corva_string_array_init(string_array, count, &allocator) != CORVA_RET_OK) {
    return CORVA_RET_BAD_ALLOC;
  }
  return fill(string_array, pieces, count) ? CORVA_RET_OK : CORVA_RET_BAD_ALLOC;
}

}  // extern "C"
