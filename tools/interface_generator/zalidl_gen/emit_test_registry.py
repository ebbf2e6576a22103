"""The test registry of a package: for every record, its functions behind
untyped pointers and a fill function that gives a record deterministic
contents, so that one generic test can run over every generated type.

fill(record, value_seed, shape_seed): string lengths and sequence sizes follow
shape_seed alone (within the declared bounds), values follow value_seed. Two
records filled with the same shape seed therefore have the same capacities, so
that one can receive the other's serialized form.
"""

from . import naming
from .definition import PRIMITIVES
from .emit_records import BANNER
from .emit_daxwire import has_wstring


def header_path(package):
    return '%s/test_registry.hpp' % package


def emit_header(package, definitions):
    guard = naming.header_guard(header_path(package))
    out = [BANNER % ('the definitions of ' + package)]
    out.append('#ifndef %s\n#define %s\n\n' % (guard, guard))
    out.append('#include <stddef.h>\n#include <stdint.h>\n\n')
    for definition in definitions:
        out.append('#include "%s"\n' % naming.header_path(
            definition.package, definition.kind, definition.name))
    out.append('#include "zalidl_test_registry/registry.hpp"\n\n')
    out.append('namespace zalidl_test_registry\n{\n\n')
    for definition in definitions:
        for message in definition.messages:
            out.append('bool fill(%s * msg, uint32_t value_seed, uint32_t shape_seed);\n'
                       % naming.message_record(message))
    out.append('\n// Every record type of %s.\nconst TypeEntry * registry_%s(size_t * count);\n'
               % (package, package))
    out.append('\n}  // namespace zalidl_test_registry\n\n#endif  // %s\n' % guard)
    return ''.join(out)


def _nested_registry_headers(package, definitions):
    paths = []
    for definition in definitions:
        for message in definition.messages:
            for field in message.fields:
                t = field.type
                if t.is_nested and t.package != package:
                    path = header_path(t.package)
                    if path not in paths:
                        paths.append(path)
    return paths


def emit_unit(package, definitions, catalog):
    out = [BANNER % ('the definitions of ' + package)]
    out.append('#include "%s"\n\n' % header_path(package))
    for definition in definitions:
        out.append('#include "%s"\n' % naming.daxwire_header_path(
            definition.package, definition.kind, definition.name))
        out.append('#include "%s"\n' % naming.introspection_header_path(
            definition.package, definition.kind, definition.name))
        out.append('#include "%s"\n' % naming.dispatch_header_path(
            definition.package, definition.kind, definition.name))
    for path in _nested_registry_headers(package, definitions):
        out.append('#include "%s"\n' % path)
    out.append('\nnamespace zalidl_test_registry\n{\n')
    for definition in definitions:
        for message in definition.messages:
            out.append(_fill(message))
    out.append('\nnamespace\n{\nconst TypeEntry kTypes[] = {\n')
    for definition in definitions:
        for message in definition.messages:
            record = naming.message_record(message)
            seq = naming.sequence_record(record)
            out.append('  Entry<%s, &%s__init, &%s__fini, &%s__are_equal, &%s__copy, &%s__create,\n'
                       '    &%s__destroy, %s, &%s__Sequence__init, &%s__Sequence__fini,\n'
                       '    &%s__Sequence__copy, &%s__Sequence__are_equal, &fill>::make(\n'
                       '    "%s", &%s, &%s,\n    &%s, %s, %s,\n    &%s),\n'
                       % (record, record, record, record, record, record, record, seq, record,
                          record, record, record, record, naming.daxwire_getter(record),
                          naming.max_size_function(record), naming.introspection_getter(record),
                          'false' if catalog.holds_wstring(message) else 'true',
                          'true' if has_wstring(message) else 'false',
                          naming.dispatch_getter(record)))
    out.append('};\n}  // namespace\n')
    out.append('\nconst TypeEntry * registry_%s(size_t * count)\n{\n'
               '  *count = sizeof(kTypes) / sizeof(kTypes[0]);\n  return kTypes;\n}\n' % package)
    out.append('\n}  // namespace zalidl_test_registry\n')
    return ''.join(out)


def _fill(message):
    record = naming.message_record(message)
    out = ['\nbool fill(%s * msg, uint32_t value_seed, uint32_t shape_seed)\n{\n' % record]
    uses_shape = False
    body = []
    for index, field in enumerate(message.members()):
        code, shape = _fill_member(field, index)
        uses_shape = uses_shape or shape
        body.append('  // %s\n' % field.name)
        body.append(code)
    out.extend(body)
    if not uses_shape:
        out.append('  (void)shape_seed;\n')
    out.append('  return true;\n}\n')
    return ''.join(out)


def _element_fill(t, target, value, shape):
    """Lines (without indentation) that fill one element, and whether they
    depend on the shape seed."""
    if t.is_primitive:
        return ['%s = value<%s>(%s);' % (target, PRIMITIVES[t.base][0], value)], False
    if t.is_string:
        call = 'fill_string(&%s, %s, length(%s, %d))' % (target, value, shape, t.string_bound)
    elif t.is_wstring:
        call = 'fill_u16string(&%s, %s, length(%s, %d))' % (target, value, shape, t.string_bound)
    else:
        call = 'fill(&%s, %s, %s)' % (target, value, shape)
    return ['if (!%s) {' % call, '  return false;', '}'], True


def _indent(lines, depth):
    return ''.join('%s%s\n' % ('  ' * depth, line) for line in lines)


def _fill_member(field, index):
    t = field.type
    name = 'msg->%s' % field.name
    v = 'mix(value_seed, %d)' % index
    s = 'mix(shape_seed, %d)' % index
    element = t.element()
    if t.array is None:
        lines, shape = _element_fill(element, name, v, s)
        return _indent(lines, 1), shape
    if t.array == 'fixed':
        lines, shape = _element_fill(element, '%s[i]' % name, 'mix(%s, i)' % v, 'mix(%s, i)' % s)
        return ('  for (uint32_t i = 0; i < %d; ++i) {\n%s  }\n'
                % (t.array_size, _indent(lines, 2)), shape)
    if t.is_nested:
        prefix = naming.nested_record(t) + '__Sequence'
    else:
        prefix = naming.RUNTIME_SEQUENCE[t.base]
    bound = t.array_size if t.array == 'bounded' else 0
    lines, _shape = _element_fill(element, '%s.data[i]' % name, 'mix(%s, i)' % v, 'mix(%s, i)' % s)
    return ('  %s__fini(&%s);\n'
            '  if (!%s__init(&%s, length(%s, %d))) {\n    return false;\n  }\n'
            '  for (size_t i = 0; i < %s.size; ++i) {\n%s  }\n'
            % (prefix, name, prefix, name, s, bound, name,
               _indent(lines, 2).replace('mix(%s, i)' % v, 'mix(%s, static_cast<uint32_t>(i))' % v)
               .replace('mix(%s, i)' % s, 'mix(%s, static_cast<uint32_t>(i))' % s)), True)
