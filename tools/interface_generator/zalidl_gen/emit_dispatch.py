"""Dispatching type support: one header and one C++ unit per definition file.

Every message and every service gets one handle that stands for both of its
type supports: the handle carries the dispatch identifier and a map that
lists the introspection and the XRCE CDR identifiers with the getters of the
matching handles, and the look-up of the interface runtime follows the map.
The maps, handles and getter tables are constant data, fixed at link time, so
nothing runs before the first call.
"""

from . import naming
from .emit_records import BANNER, _source_name

# The implementations every map lists, in this order.
IMPLEMENTATIONS = (naming.INTROSPECTION, naming.DAXWIRE)


def emit_header(definition):
    path = naming.dispatch_header_path(definition.package, definition.kind, definition.name)
    guard = naming.header_guard(path)
    out = [BANNER % _source_name(definition)]
    out.append('#ifndef %s\n#define %s\n\n' % (guard, guard))
    out.append('#include "zalidl_runtime/type_support.h"\n')
    out.append('\n#ifdef __cplusplus\nextern "C" {\n#endif\n\n')
    out.append('// Each getter returns the same constant handle on every call, never null.\n'
               '// Look it up with get_message_typesupport_handle (or the service form) and\n'
               '// the identifier of the type support wanted: "%s"\n'
               '// or "%s".\n' % IMPLEMENTATIONS)
    for message in definition.messages:
        out.append('const zalidl_message_type_support_t * %s(void);\n'
                   % naming.dispatch_getter(naming.message_record(message)))
    for service, _request, _response in definition.services:
        out.append('const zalidl_service_type_support_t * %s(void);\n'
                   % naming.dispatch_service_getter(definition.package, definition.kind, service))
    out.append('\n#ifdef __cplusplus\n}\n#endif\n\n#endif  // %s\n' % guard)
    return ''.join(out)


def emit_unit(definition):
    package, kind, name = definition.package, definition.kind, definition.name
    out = [BANNER % _source_name(definition)]
    out.append('#include "%s"\n\n' % naming.dispatch_header_path(package, kind, name))
    out.append('#include "%s"\n' % naming.daxwire_header_path(package, kind, name))
    out.append('#include "%s"\n' % naming.introspection_header_path(package, kind, name))
    out.append('\nnamespace\n{\n\n')
    out.append('constexpr char kPackage[] = "%s";\n\n' % package)
    out.append('// A look-up calls the getter at the index of the first identifier that\n'
               '// matches; every map of this unit lists its getters in this order.\n')
    out.append('const char * const kIdentifiers[%d] = {\n' % len(IMPLEMENTATIONS))
    for identifier in IMPLEMENTATIONS:
        out.append('  "%s",\n' % identifier)
    out.append('};\n\n}  // namespace\n')
    for message in definition.messages:
        record = naming.message_record(message)
        out.append(_dispatch(record, message.name, 'message',
                             [naming.message_getter(i, record) for i in IMPLEMENTATIONS],
                             naming.dispatch_getter(record)))
    for service, _request, _response in definition.services:
        record = naming.record_name(package, kind, service)
        out.append(_dispatch(record, service, 'service',
                             [naming.service_getter(i, package, kind, service)
                              for i in IMPLEMENTATIONS],
                             naming.dispatch_service_getter(package, kind, service)))
    return ''.join(out)


def _dispatch(record, name, what, getters, dispatch_getter):
    """The map, handle and getter of one message or service; getters are the
    implementations' getters in the order of IMPLEMENTATIONS."""
    prefix = '%s_%s_typesupport' % (name, what)
    handle = '%s_%s_type_support_handle' % (name, what)
    count = len(getters)
    out = ['\n// %s %s\n\nnamespace\n{\n\n' % (what, record)]
    out.append('const char * const %s_symbol_names[%d] = {\n' % (prefix, count))
    for getter in getters:
        out.append('  "%s",\n' % getter)
    out.append('};\n\n')
    out.append('// Stored under the map\'s common getter type; the look-up turns each back\n'
               '// into a %s getter before calling it.\n' % what)
    out.append('const zalidl_type_support_map_getter_t %s_data[%d] = {\n' % (prefix, count))
    for getter in getters:
        out.append('  reinterpret_cast<zalidl_type_support_map_getter_t>(\n    &%s),\n' % getter)
    out.append('};\n\n')
    out.append('const zalidl_type_support_map_t %s_map = {\n' % prefix)
    out.append('  %d,\n  kPackage,\n  kIdentifiers,\n  %s_symbol_names,\n  %s_data,\n};\n\n'
               % (count, prefix, prefix))
    out.append('const zalidl_%s_type_support_t %s = {\n' % (what, handle))
    out.append('  zalidl_typesupport_c__typesupport_identifier_text,\n')
    out.append('  &%s_map,\n' % prefix)
    out.append('  zalidl_typesupport_c__get_%s_typesupport_handle_function,\n};\n' % what)
    out.append('\n}  // namespace\n')
    out.append('\nextern "C" const zalidl_%s_type_support_t * %s(void)\n{\n  return &%s;\n}\n'
               % (what, dispatch_getter, handle))
    return ''.join(out)
