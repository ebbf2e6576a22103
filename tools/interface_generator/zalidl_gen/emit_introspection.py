"""Introspection type support: one header and one C++ unit per definition file.

Each message type gets a member array (one record per field, in declaration
order, with its offset taken by offsetof), a constant members record, a
handle whose identifier the getter sets, the init and fini hooks, and for
every array or sequence field its accessors, which instantiate the templates
of zalidl_typesupport_introspection_c/accessors.hpp under their exported
names. Each service gets a service-members record whose request and response
the service getter fills on its first call.
"""

from . import naming
from .emit_records import BANNER, nested_includes

# Element kind -> the zalidl_introspection_field_type name of its type_id.
FIELD_TYPE = {
    'float32': 'ZALIDL_FIELD_TYPE_FLOAT32',
    'float64': 'ZALIDL_FIELD_TYPE_FLOAT64',
    'bool': 'ZALIDL_FIELD_TYPE_BOOL',
    'byte': 'ZALIDL_FIELD_TYPE_BYTE',
    'char': 'ZALIDL_FIELD_TYPE_UINT8',
    'uint8': 'ZALIDL_FIELD_TYPE_UINT8',
    'int8': 'ZALIDL_FIELD_TYPE_INT8',
    'uint16': 'ZALIDL_FIELD_TYPE_UINT16',
    'int16': 'ZALIDL_FIELD_TYPE_INT16',
    'uint32': 'ZALIDL_FIELD_TYPE_UINT32',
    'int32': 'ZALIDL_FIELD_TYPE_INT32',
    'uint64': 'ZALIDL_FIELD_TYPE_UINT64',
    'int64': 'ZALIDL_FIELD_TYPE_INT64',
    'string': 'ZALIDL_FIELD_TYPE_STRING',
    'wstring': 'ZALIDL_FIELD_TYPE_WSTRING',
}
MESSAGE_FIELD_TYPE = 'ZALIDL_FIELD_TYPE_MESSAGE'

# (operation, C signature with a %s for the name) of the accessors, in the
# order of the member record's function fields.
ACCESSORS = (
    ('size', 'size_t %s(const void * field)'),
    ('get_const', 'const void * %s(const void * field, size_t index)'),
    ('get', 'void * %s(void * field, size_t index)'),
    ('fetch', 'void %s(const void * field, size_t index, void * element)'),
    ('assign', 'void %s(void * field, size_t index, const void * element)'),
    ('resize', 'bool %s(void * field, size_t size)'),
)


def field_type_id(t):
    return MESSAGE_FIELD_TYPE if t.is_nested else FIELD_TYPE[t.base]


def operations(t):
    """The accessors a field carries: none for a single value, all but resize
    for a fixed array, all six for a sequence."""
    if not t.is_array:
        return ()
    if t.array == 'fixed':
        return tuple(op for op, _ in ACCESSORS if op != 'resize')
    return tuple(op for op, _ in ACCESSORS)


def _signature(operation):
    return dict(ACCESSORS)[operation]


def _names(message):
    record = naming.message_record(message)
    name = message.name
    return {
        'record': record,
        'init': naming.introspection_name(record, name + '_init_function'),
        'fini': naming.introspection_name(record, name + '_fini_function'),
        'array': naming.introspection_name(record, name + '_message_member_array'),
        'members': naming.introspection_name(record, name + '_message_members'),
        'handle': naming.introspection_name(record, name + '_message_type_support_handle'),
        'getter': naming.introspection_getter(record),
    }


def emit_header(definition):
    path = naming.introspection_header_path(definition.package, definition.kind, definition.name)
    guard = naming.header_guard(path)
    out = [BANNER % naming.definition_file(definition)]
    out.append('#ifndef %s\n#define %s\n\n' % (guard, guard))
    out.append('#include <stdbool.h>\n#include <stddef.h>\n\n')
    out.append('#include "zalidl_typesupport_introspection_c/message_introspection.h"\n')
    if definition.services:
        out.append('#include "zalidl_typesupport_introspection_c/service_introspection.h"\n')
    out.append('\n#ifdef __cplusplus\nextern "C" {\n#endif\n')
    for message in definition.messages:
        names = _names(message)
        out.append('\n// %s\n' % names['record'])
        if any(f.type.is_nested for f in message.fields):
            out.append('// The introspection handle; each call also stores the nested types\' handles.\n')
        else:
            out.append('// The introspection handle; the first call sets its identifier.\n')
        out.append('const zalidl_message_type_support_t * %s(void);\n' % names['getter'])
        out.append('bool %s(void * message);\n' % names['init'])
        out.append('void %s(void * message);\n' % names['fini'])
        for field in message.members():
            for operation in operations(field.type):
                accessor = naming.introspection_accessor(
                    names['record'], message.name, operation, field.name)
                out.append(_signature(operation) % accessor + ';\n')
    for service, _request, _response in definition.services:
        out.append('\n// The service\'s introspection handle; its first call fills the request\n'
                   '// and response members.\n')
        out.append('const zalidl_service_type_support_t * %s(void);\n'
                   % naming.introspection_service_getter(definition.package, definition.kind, service))
    out.append('\n#ifdef __cplusplus\n}\n#endif\n\n#endif  // %s\n' % guard)
    return ''.join(out)


def emit_unit(definition):
    out = [BANNER % naming.definition_file(definition)]
    out.append('#include "%s"\n\n' % naming.introspection_header_path(
        definition.package, definition.kind, definition.name))
    out.append('#include <stddef.h>\n#include <stdint.h>\n\n')
    out.append('#include "%s"\n' % naming.header_path(
        definition.package, definition.kind, definition.name))
    for path in nested_includes(definition, naming.introspection_header_path):
        out.append('#include "%s"\n' % path)
    if any(f.type.is_array for m in definition.messages for f in m.fields):
        out.append('#include "zalidl_typesupport_introspection_c/accessors.hpp"\n')
        out.append('\nnamespace\n{\nnamespace ti = zalidl_typesupport_introspection_c_detail;\n}  // namespace\n')
    for message in definition.messages:
        out.append(_message(message))
    for service, request, response in definition.services:
        out.append(_service(definition, service, request, response))
    return ''.join(out)


def _element_type(t):
    return naming.member_c_type(t)


def _sequence_functions(t):
    if t.is_nested:
        prefix = naming.sequence_record(naming.nested_record(t))
    else:
        prefix = naming.RUNTIME_SEQUENCE[t.base]
    return prefix + '__fini', prefix + '__init'


def _accessor_body(t, operation):
    """The one statement of an accessor: a call of its template."""
    args = {
        'size': 'field',
        'get_const': 'field, index',
        'get': 'field, index',
        'fetch': 'field, index, element',
        'assign': 'field, index, element',
        'resize': 'field, size',
    }[operation]
    if t.array == 'fixed':
        if operation == 'size':
            return 'return ti::array_size<%d>(field);' % t.array_size
        template = 'ti::array_%s<%s>' % (operation, _element_type(t))
    elif operation == 'resize':
        fini, init = _sequence_functions(t)
        template = 'ti::sequence_resize<%s, &%s, &%s>' % (naming.field_c_type(t), fini, init)
    else:
        template = 'ti::sequence_%s<%s>' % (operation, naming.field_c_type(t))
    keyword = '' if operation in ('fetch', 'assign') else 'return '
    return '%s%s(%s);' % (keyword, template, args)


def _message(message):
    names = _names(message)
    record = names['record']
    members = message.members()
    out = ['\n// %s\n' % record]
    out.append('\nextern "C" bool %s(void * message)\n{\n  return %s__init(static_cast<%s *>(message));\n}\n'
               % (names['init'], record, record))
    out.append('\nextern "C" void %s(void * message)\n{\n  %s__fini(static_cast<%s *>(message));\n}\n'
               % (names['fini'], record, record))

    accessors = {}
    for field in members:
        t = field.type
        accessors[field.name] = {}
        for operation in operations(t):
            name = naming.introspection_accessor(record, message.name, operation, field.name)
            accessors[field.name][operation] = name
            out.append('\nextern "C" %s\n{\n  %s\n}\n'
                       % (_signature(operation) % name, _accessor_body(t, operation)))

    out.append('\nnamespace\n{\n')
    out.append('\nzalidl_typesupport_introspection_c__MessageMember %s[%d] = {\n'
               % (names['array'], len(members)))
    for field in members:
        t = field.type
        functions = accessors[field.name]
        out.append('  {\n')
        out.append('    "%s",  // name\n' % field.name)
        out.append('    %s,  // type_id\n' % field_type_id(t))
        out.append('    %d,  // string_upper_bound\n' % (t.string_bound if (t.is_string or t.is_wstring) else 0))
        out.append('    nullptr,  // nested_type_support%s\n'
                   % (': set by the getter' if t.is_nested else ''))
        out.append('    %s,  // is_array\n' % ('true' if t.is_array else 'false'))
        out.append('    %d,  // array_size\n' % (t.array_size if t.array in ('fixed', 'bounded') else 0))
        out.append('    %s,  // is_upper_bound\n' % ('true' if t.array == 'bounded' else 'false'))
        out.append('    static_cast<uint32_t>(offsetof(%s, %s)),  // offset\n' % (record, field.name))
        out.append('    nullptr,  // default_value\n')
        if functions:
            for operation, _ in ACCESSORS:
                out.append('    %s,  // %s_function\n' % (functions.get(operation, 'nullptr'), operation))
        else:
            out.append('    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // a single value: no accessors\n')
        out.append('  },\n')
    out.append('};\n')

    out.append('\nconst zalidl_typesupport_introspection_c__MessageMembers %s = {\n' % names['members'])
    namespace = naming.record_prefix_namespace(message.package, message.kind)
    out.append('  "%s",  // message_namespace\n' % namespace)
    out.append('  "%s",  // message_name\n' % message.name)
    out.append('  %d,  // member_count\n' % len(members))
    out.append('  sizeof(%s),  // size_of\n' % record)
    out.append('  %s,  // members\n' % names['array'])
    out.append('  %s,  // init_function\n' % names['init'])
    out.append('  %s,  // fini_function\n' % names['fini'])
    out.append('};\n')

    out.append('\nzalidl_message_type_support_t %s = {\n' % names['handle'])
    out.append('  nullptr,  // typesupport_identifier: set by the getter\n')
    out.append('  &%s,\n' % names['members'])
    out.append('  get_message_typesupport_handle_function,\n};\n')
    out.append('\n}  // namespace\n')

    out.append('\nextern "C" const zalidl_message_type_support_t * %s(void)\n{\n' % names['getter'])
    for index, field in enumerate(members):
        if field.type.is_nested:
            out.append('  %s[%d].nested_type_support = %s();\n'
                       % (names['array'], index,
                          naming.introspection_getter(naming.nested_record(field.type))))
    out.append('  if (%s.typesupport_identifier == nullptr) {\n'
               '    %s.typesupport_identifier = zalidl_typesupport_introspection_c__identifier;\n  }\n'
               % (names['handle'], names['handle']))
    out.append('  return &%s;\n}\n' % names['handle'])
    return ''.join(out)


def _service(definition, service, request, response):
    package, kind = definition.package, definition.kind
    members = naming.introspection_service_name(package, kind, definition.name, service,
                                                'service_members')
    handle = naming.introspection_service_name(package, kind, definition.name, service,
                                               'service_type_support_handle')
    out = ['\n// service %s\n\nnamespace\n{\n' % service]
    out.append('\nzalidl_typesupport_introspection_c__ServiceMembers %s = {\n' % members)
    out.append('  "%s__%s",  // service_namespace\n' % (package, kind))
    out.append('  "%s",  // service_name\n' % service)
    out.append('  nullptr,  // request_members: set by the getter\n')
    out.append('  nullptr,  // response_members: set by the getter\n};\n')
    out.append('\nzalidl_service_type_support_t %s = {\n' % handle)
    out.append('  nullptr,  // typesupport_identifier: set by the getter\n')
    out.append('  &%s,\n  get_service_typesupport_handle_function,\n};\n' % members)
    out.append('\n}  // namespace\n')
    out.append('\nextern "C" const zalidl_service_type_support_t * %s(void)\n{\n'
               % naming.introspection_service_getter(package, kind, service))
    out.append('  if (%s.typesupport_identifier == nullptr) {\n'
               '    %s.typesupport_identifier = zalidl_typesupport_introspection_c__identifier;\n  }\n'
               % (handle, handle))
    for field, half in (('request_members', request), ('response_members', response)):
        out.append('  if (%s.%s == nullptr) {\n'
                   '    %s.%s = zalidl_typesupport_introspection_c__message_members_of(\n'
                   '      %s());\n  }\n'
                   % (members, field, members, field,
                      naming.introspection_getter(naming.message_record(half))))
    out.append('  return &%s;\n}\n' % handle)
    return ''.join(out)
