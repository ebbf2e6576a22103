#ifndef ZALIDL_TYPESUPPORT_INTROSPECTION_C__FIELD_TYPES_H_
#define ZALIDL_TYPESUPPORT_INTROSPECTION_C__FIELD_TYPES_H_

/* The element kind of an introspected member, one byte in its type_id. The
 * numbering keeps the places of kinds that no member carries (0, 3, 4, 5), so
 * the ids stay stable for every consumer that tabulates them. */

#ifdef __cplusplus
extern "C" {
#endif

enum zalidl_introspection_field_type
{
  ZALIDL_FIELD_TYPE_FLOAT32 = 1,      /* float */
  ZALIDL_FIELD_TYPE_FLOAT64 = 2,      /* double */
  ZALIDL_FIELD_TYPE_LONG_DOUBLE = 3,  /* used by no member */
  ZALIDL_FIELD_TYPE_CHAR = 4,         /* used by no member: char fields are UINT8 */
  ZALIDL_FIELD_TYPE_WCHAR = 5,        /* used by no member */
  ZALIDL_FIELD_TYPE_BOOL = 6,         /* one-byte bool */
  ZALIDL_FIELD_TYPE_BYTE = 7,         /* uint8_t */
  ZALIDL_FIELD_TYPE_UINT8 = 8,        /* uint8_t; also fields of type char */
  ZALIDL_FIELD_TYPE_INT8 = 9,
  ZALIDL_FIELD_TYPE_UINT16 = 10,
  ZALIDL_FIELD_TYPE_INT16 = 11,
  ZALIDL_FIELD_TYPE_UINT32 = 12,
  ZALIDL_FIELD_TYPE_INT32 = 13,
  ZALIDL_FIELD_TYPE_UINT64 = 14,
  ZALIDL_FIELD_TYPE_INT64 = 15,
  ZALIDL_FIELD_TYPE_STRING = 16,      /* a zalidl_runtime_c__String record, bounded or not */
  ZALIDL_FIELD_TYPE_WSTRING = 17,     /* a zalidl_runtime_c__U16String record */
  ZALIDL_FIELD_TYPE_MESSAGE = 18      /* a record of the nested type */
};

#ifdef __cplusplus
}
#endif

#endif /* ZALIDL_TYPESUPPORT_INTROSPECTION_C__FIELD_TYPES_H_ */
