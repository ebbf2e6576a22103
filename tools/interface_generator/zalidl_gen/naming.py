"""Naming rules of the generated code: record, function, unit and file names."""

import re

from .definition import PRIMITIVES

# Element kind -> (primitive sequence record of the interface runtime, element C type)
RUNTIME_SEQUENCE = {
    'bool': 'zalidl_runtime_c__boolean__Sequence',
    'byte': 'zalidl_runtime_c__octet__Sequence',
    'char': 'zalidl_runtime_c__uint8__Sequence',
    'uint8': 'zalidl_runtime_c__uint8__Sequence',
    'int8': 'zalidl_runtime_c__int8__Sequence',
    'uint16': 'zalidl_runtime_c__uint16__Sequence',
    'int16': 'zalidl_runtime_c__int16__Sequence',
    'uint32': 'zalidl_runtime_c__uint32__Sequence',
    'int32': 'zalidl_runtime_c__int32__Sequence',
    'uint64': 'zalidl_runtime_c__uint64__Sequence',
    'int64': 'zalidl_runtime_c__int64__Sequence',
    'float32': 'zalidl_runtime_c__float__Sequence',
    'float64': 'zalidl_runtime_c__double__Sequence',
    'string': 'zalidl_runtime_c__String__Sequence',
    'wstring': 'zalidl_runtime_c__U16String__Sequence',
}

# Element kind -> the suffix of the CDR operations that move it (marl_serialize_<suffix>).
# byte and char travel through the uint8 forms.
CDR_SUFFIX = {
    'bool': 'bool',
    'byte': 'uint8_t',
    'char': 'uint8_t',
    'uint8': 'uint8_t',
    'int8': 'int8_t',
    'uint16': 'uint16_t',
    'int16': 'int16_t',
    'uint32': 'uint32_t',
    'int32': 'int32_t',
    'uint64': 'uint64_t',
    'int64': 'int64_t',
    'float32': 'float',
    'float64': 'double',
}

_BOUNDARY_1 = re.compile(r'([A-Z]+)([A-Z][a-z])')
_BOUNDARY_2 = re.compile(r'([a-z0-9])([A-Z])')


def snake_case(name):
    """CamelCase type name -> the lower-case name of its files and units.

    'ParameterDescriptor' -> 'parameter_descriptor', 'ColorRGBA' -> 'color_rgba',
    'Float32MultiArray' -> 'float32_multi_array', 'UUID' -> 'uuid'.
    """
    text = _BOUNDARY_1.sub(r'\1_\2', name)
    text = _BOUNDARY_2.sub(r'\1_\2', text)
    return text.lower()


def definition_file(definition):
    """The definition file a unit is generated from, as the unit's banner names it:
    'std_msgs/msg/Header.msg', 'example_interfaces/action/Fibonacci.action'."""
    return '%s/%s/%s.%s' % (definition.package, definition.kind, definition.name, definition.kind)


def scoped_namespace(package, kind):
    """The namespace of a type as a scoped name, as the XRCE type names are spelt
    ('std_msgs::msg' -> type 'std_msgs::msg::dds_::Header_')."""
    return '%s::%s' % (package, kind)


def record_prefix_namespace(package, kind):
    """The namespace of a type as the prefix of its C record names, as the
    introspection records give it: 'std_msgs__msg'."""
    return '%s__%s' % (package, kind)


def record_name(package, kind, name):
    """The C name of a record: package, kind and type joined by '__'."""
    return '%s__%s__%s' % (package, kind, name)


def message_record(message):
    return record_name(message.package, message.kind, message.name)


def nested_record(field_type):
    """The C record of a nested field type. Nested types are messages, except
    the records composed inside an action file, which keep the file's kind."""
    kind = getattr(field_type, 'kind', None) or 'msg'
    return record_name(field_type.package, kind, field_type.base)


def function_name(record, operation):
    """'pkg__msg__T' + 'Sequence__copy' -> 'pkg__msg__T__Sequence__copy'."""
    return '%s__%s' % (record, operation)


def sequence_record(record):
    return record + '__Sequence'


def member_c_type(field_type):
    """The C type of one element of a field as held in the record."""
    if field_type.is_primitive:
        return PRIMITIVES[field_type.base][0]
    if field_type.is_string:
        return 'zalidl_runtime_c__String'
    if field_type.is_wstring:
        return 'zalidl_runtime_c__U16String'
    return nested_record(field_type)


def field_c_type(field_type):
    """The C type of a whole member: the element type for single values and
    fixed arrays (the array size goes after the name), the sequence record for
    sequences."""
    if field_type.is_sequence:
        if field_type.is_nested:
            return sequence_record(nested_record(field_type))
        return RUNTIME_SEQUENCE[field_type.base]
    return member_c_type(field_type)


def header_path(package, kind, name):
    """Include path of the header of one definition file's records."""
    return '%s/%s/%s.h' % (package, kind, snake_case(name))


def daxwire_header_path(package, kind, name):
    return '%s/%s/%s__type_support_daxwire.h' % (package, kind, snake_case(name))


def functions_unit(package, kind, name):
    """Source of the record functions of one definition file."""
    return '%s/%s/%s__functions.cpp' % (package, kind, snake_case(name))


def daxwire_unit(package, kind, name):
    """Source of the XRCE CDR type support of one definition file."""
    return '%s/%s/%s__type_support_c.cpp' % (package, kind, snake_case(name))


def introspection_header_path(package, kind, name):
    return '%s/%s/%s__type_support_introspection.h' % (package, kind, snake_case(name))


def introspection_unit(package, kind, name):
    """Source of the introspection type support of one definition file."""
    return '%s/%s/%s__type_support_introspection_c.cpp' % (package, kind, snake_case(name))


# The prefixes of the type-support implementations' exported names.
INTROSPECTION = 'zalidl_typesupport_introspection_c'
DAXWIRE = 'zalidl_typesupport_daxwire_c'
DISPATCH = 'zalidl_typesupport_c'


def message_getter(implementation, record):
    """The exported getter of one implementation's handle of a message."""
    return '%s__get_message_type_support_handle__%s' % (implementation, record)


def service_getter(implementation, package, kind, service):
    """The exported getter of one implementation's handle of a service."""
    return '%s__get_service_type_support_handle__%s' % (
        implementation, record_name(package, kind, service))


def introspection_getter(record):
    return message_getter(INTROSPECTION, record)


def introspection_service_getter(package, kind, service):
    return service_getter(INTROSPECTION, package, kind, service)


def introspection_name(record, suffix):
    """A name of the introspection unit of record: 'pkg__msg__T' + 'T_init_function'
    -> 'pkg__msg__T__zalidl_typesupport_introspection_c__T_init_function'."""
    return '%s__%s__%s' % (record, INTROSPECTION, suffix)


def introspection_accessor(record, type_name, operation, field):
    """'pkg__msg__T__zalidl_typesupport_introspection_c__size_function__T__field'."""
    return '%s__%s__%s_function__%s__%s' % (record, INTROSPECTION, operation, type_name, field)


def introspection_service_name(package, kind, file_name, service, suffix):
    """'pkg__srv__detail__load_node__zalidl_typesupport_introspection_c__LoadNode_service_members'."""
    return '%s__%s__detail__%s__%s__%s_%s' % (package, kind, snake_case(file_name), INTROSPECTION,
                                              service, suffix)


def daxwire_getter(record):
    return message_getter(DAXWIRE, record)


def daxwire_service_getter(package, kind, service):
    return service_getter(DAXWIRE, package, kind, service)


def dispatch_header_path(package, kind, name):
    """Include path of the dispatching getters of one definition file."""
    return '%s/%s/%s__type_support.h' % (package, kind, snake_case(name))


def dispatch_unit(package, kind, name):
    """Source of the dispatching type support of one definition file."""
    return '%s/%s/%s__type_support_dispatch_c.cpp' % (package, kind, snake_case(name))


def dispatch_getter(record):
    return message_getter(DISPATCH, record)


def dispatch_service_getter(package, kind, service):
    return service_getter(DISPATCH, package, kind, service)


def dispatch_action_getter(package, action):
    """The getter of an action's record of dispatching handles."""
    return '%s__get_action_type_support_handle__%s' % (
        DISPATCH, record_name(package, 'action', action))


def size_function(record):
    return 'get_serialized_size_' + record


def max_size_function(record):
    return 'max_serialized_size_' + record


def serialize_function(record):
    return 'cdr_serialize_' + record


def deserialize_function(record):
    return 'cdr_deserialize_' + record


def header_guard(path):
    return re.sub(r'[^A-Za-z0-9]', '_', path).upper() + '_'
