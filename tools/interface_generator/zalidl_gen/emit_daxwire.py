"""XRCE CDR type support: one header and one C++ unit per definition file.

Each message type gets static size functions behind a constant callbacks
record and handle, and five exported functions: the handle getter, the
serializer and the deserializer (which enclosing types call directly for a
nested member), the size from a position and the maximum size. Each
service gets a callbacks record of its two halves' getters and a handle.
The serializer and deserializer keep the position in a cursor
(marl/cursor.h). Members are handled in declaration order, one call each;
the rules that are easy to get wrong live in
zalidl_typesupport_daxwire_c/cdr_rules.h. Two things are worked out here:
runs of fixed-size members, whose offsets are constants once the first one
is aligned, moved with one room check (and member by member where the run
does not fit); and small nested records, written and read inline, their
members in turn (their layouts from the catalog), where larger ones are
called through their exported functions.
"""

from . import naming
from .definition import PRIMITIVES
from .emit_records import BANNER, nested_includes, same_action_file

IDENTIFIER = naming.DAXWIRE


def has_wstring(message):
    return any(f.type.is_wstring for f in message.fields)


def emit_header(definition):
    path = naming.daxwire_header_path(definition.package, definition.kind, definition.name)
    guard = naming.header_guard(path)
    out = [BANNER % naming.definition_file(definition)]
    out.append('#ifndef %s\n#define %s\n\n' % (guard, guard))
    out.append('#include <stdbool.h>\n#include <stddef.h>\n\n')
    out.append('#include "zalidl_typesupport_daxwire_c/message_type_support.h"\n')
    if definition.services:
        out.append('#include "zalidl_typesupport_daxwire_c/service_type_support.h"\n')
    out.append('\n#ifdef __cplusplus\nextern "C" {\n#endif\n')
    for message in definition.messages:
        record = naming.message_record(message)
        out.append('\n// %s\n' % record)
        out.append('const zalidl_message_type_support_t * %s(void);\n' % naming.daxwire_getter(record))
        out.append('// The serializer and deserializer of the handle\'s callbacks record, which\n'
                   '// enclosing types call directly for their nested members.\n')
        out.append('bool %s(const void * untyped_ros_message, marl_buffer_t * cdr);\n'
                   % naming.serialize_function(record))
        out.append('bool %s(marl_buffer_t * cdr, void * untyped_ros_message);\n'
                   % naming.deserialize_function(record))
        out.append('// Serialized size of the record from stream position current_alignment,\n'
                   '// alignment included; 0 for a null record.\n')
        out.append('size_t %s(const void * untyped_ros_message, size_t current_alignment);\n'
                   % naming.size_function(record))
        out.append('// Largest serialized size from current_alignment; *full_bounded (never\n'
                   '// null) tells whether it is a bound.\n')
        out.append('size_t %s(bool * full_bounded, size_t current_alignment);\n'
                   % naming.max_size_function(record))
    for service, _request, _response in definition.services:
        out.append('\nconst zalidl_service_type_support_t * %s(void);\n'
                   % naming.daxwire_service_getter(definition.package, definition.kind, service))
    out.append('\n#ifdef __cplusplus\n}\n#endif\n\n#endif  // %s\n' % guard)
    return ''.join(out)


def emit_unit(definition, catalog=None):
    out = [BANNER % naming.definition_file(definition)]
    out.append('#include "%s"\n\n' % naming.daxwire_header_path(
        definition.package, definition.kind, definition.name))
    out.append('#include <stdint.h>\n\n')
    out.append('#include "%s"\n' % naming.header_path(
        definition.package, definition.kind, definition.name))
    for path in nested_includes(definition, naming.daxwire_header_path):
        out.append('#include "%s"\n' % path)
    out.append('#include "marl/marl.h"\n')
    out.append('#include "zalidl_typesupport_daxwire_c/cdr_rules.h"\n')
    out.append('\nnamespace\n{\n// Every unit holds its own copy of the identifier: look-ups compare texts.\n'
               'constexpr char kIdentifier[] = "%s";\n}  // namespace\n' % IDENTIFIER)
    called = []  # nested types whose functions the code calls
    body = []
    for message in definition.messages:
        if has_wstring(message):
            body.append(_unsupported_message(message))
        else:
            body.append(_message(message, catalog, called))
    for service, request, response in definition.services:
        body.append(_service(definition, service, request, response))
    # A record written inline may call the functions of the records it nests.
    for t in called:
        path = naming.daxwire_header_path(t.package, t.kind, t.base)
        line = '#include "%s"\n' % path
        if line not in out and not same_action_file(definition, t):
            out.insert(out.index('#include "marl/marl.h"\n'), line)
    return ''.join(out + body)


def _callbacks_and_handle(message):
    record = naming.message_record(message)
    name = message.name
    out = ['\nnamespace\n{\n']
    out.append('const zalidl_daxwire_message_callbacks_t __callbacks_%s = {\n' % name)
    namespace = naming.scoped_namespace(message.package, message.kind)
    out.append('  "%s",\n  "%s",\n' % (namespace, name))
    out.append('  %s,\n  %s,\n  _%s__get_serialized_size,\n'
               % (naming.serialize_function(record), naming.deserialize_function(record), name))
    out.append('  %s,\n  _%s__max_serialized_size,\n};\n\n' % (naming.size_function(record), name))
    out.append('const zalidl_message_type_support_t _%s__type_support = {\n' % name)
    out.append('  kIdentifier,\n  &__callbacks_%s,\n  get_message_typesupport_handle_function,\n};\n'
               % name)
    out.append('}  // namespace\n')
    out.append('\nextern "C" const zalidl_message_type_support_t * %s(void)\n{\n'
               '  return &_%s__type_support;\n}\n' % (naming.daxwire_getter(record), name))
    return ''.join(out)


def _uses_record_in_size(message):
    return any(not (f.type.is_primitive and not f.type.is_sequence) for f in message.members())


def _message(message, catalog, called):
    record = naming.message_record(message)
    name = message.name
    members = message.members()
    out = ['\n// %s\n\nnamespace\n{\n' % record]

    out.append('\nuint32_t _%s__get_serialized_size(const void * untyped_ros_message)\n{\n'
               '  return zalidl_daxwire_sample_length(%s(untyped_ros_message, 0));\n}\n'
               % (name, naming.size_function(record)))
    out.append('\nsize_t _%s__max_serialized_size()\n{\n  bool full_bounded = true;\n'
               '  return %s(&full_bounded, 0);\n}\n' % (name, naming.max_size_function(record)))
    out.append('\n}  // namespace\n')

    # Deserialize.
    out.append('\nextern "C" bool %s(marl_buffer_t * cdr, void * untyped_ros_message)\n{\n'
               % naming.deserialize_function(record))
    out.append('  if (untyped_ros_message == nullptr || cdr == nullptr) {\n    return false;\n  }\n')
    out.append('  auto * ros_message = static_cast<%s *>(untyped_ros_message);\n' % record)
    out.append('  marl_cursor_t cursor;\n  marl_cursor_begin(&cursor, cdr);\n')
    out.append('  // A member skipped because it did not fit leaves the stream in step and\n'
               '  // reading goes on, but the record is not whole: the result is false.\n'
               '  // Hence ok = <read> && ok: the read runs after a failure too, and ok keeps it.\n')
    out.append('  bool ok = true;\n')
    out.append(_read_members(members, _Scope(catalog, nested=called)))
    out.append('  marl_cursor_end(&cursor);\n  return ok;\n}\n')

    # Serialize.
    out.append('\nextern "C" bool %s(const void * untyped_ros_message, marl_buffer_t * cdr)\n{\n'
               % naming.serialize_function(record))
    out.append('  if (untyped_ros_message == nullptr || cdr == nullptr) {\n    return false;\n  }\n')
    out.append('  // Writing a string stores its length in the record\'s size field.\n')
    out.append('  auto * ros_message = static_cast<%s *>(const_cast<void *>(untyped_ros_message));\n'
               % record)
    out.append('  // The position runs in a cursor (registers, not the buffer record) and\n'
               '  // goes back to the buffer around nested records and at the end.\n')
    out.append('  marl_cursor_t cursor;\n  marl_cursor_begin(&cursor, cdr);\n')
    out.append('  // A member that fails fails the record, also a nested one that leaves the\n'
               '  // buffer\'s error flag clear (a type with a wide string): ok = <write> && ok.\n')
    out.append('  bool ok = true;\n')
    out.append(_write_members(members, _Scope(catalog, nested=called)))
    out.append('  marl_cursor_end(&cursor);\n  return ok;\n}\n')

    # Size from a position.
    out.append('\nextern "C" size_t %s(const void * untyped_ros_message, size_t current_alignment)\n{\n'
               % naming.size_function(record))
    out.append('  if (untyped_ros_message == nullptr) {\n    return 0;\n  }\n')
    if _uses_record_in_size(message):
        out.append('  const auto * ros_message = static_cast<const %s *>(untyped_ros_message);\n'
                   % record)
    out.append('  const size_t initial_alignment = current_alignment;\n')
    for field in members:
        out.append('  // %s\n' % field.name)
        out.append(_size(field))
    out.append('  return current_alignment - initial_alignment;\n}\n')

    # Maximum size.
    out.append('\nextern "C" size_t %s(bool * full_bounded, size_t current_alignment)\n{\n'
               % naming.max_size_function(record))
    out.append('  const size_t initial_alignment = current_alignment;\n  *full_bounded = true;\n')
    for field in members:
        out.append('  // %s\n' % field.name)
        out.append(_max(field))
    out.append('  return zalidl_daxwire_max_end(full_bounded, initial_alignment, current_alignment);\n}\n')

    out.append(_callbacks_and_handle(message))
    return ''.join(out)


def _unsupported_message(message):
    """A type with a wide string cannot travel over this middleware: every
    function refuses it."""
    record = naming.message_record(message)
    name = message.name
    out = ['\n// %s: holds a wide string, which this type support does not carry.\n\nnamespace\n{\n'
           % record]
    out.append('\nuint32_t _%s__get_serialized_size(const void *)\n{\n  return 0;\n}\n' % name)
    out.append('\nsize_t _%s__max_serialized_size()\n{\n  return 0;\n}\n' % name)
    out.append('\n}  // namespace\n')
    out.append('\nextern "C" bool %s(const void *, marl_buffer_t *)\n{\n  return false;\n}\n'
               % naming.serialize_function(record))
    out.append('\nextern "C" bool %s(marl_buffer_t *, void *)\n{\n  return false;\n}\n'
               % naming.deserialize_function(record))
    out.append('\nextern "C" size_t %s(const void *, size_t)\n{\n  return 0;\n}\n'
               % naming.size_function(record))
    out.append('\nextern "C" size_t %s(bool * full_bounded, size_t)\n{\n'
               '  *full_bounded = false;\n  return 0;\n}\n' % naming.max_size_function(record))
    out.append(_callbacks_and_handle(message))
    return ''.join(out)


class _Scope:
    """A record whose members are being written or read: the C expression
    that its member names follow ('ros_message->', 'ros_message->leaf.',
    'ros_message->leaves[i].'), the name that comments give it, the result
    variable of its reader, and the catalog of the records it may nest."""

    def __init__(self, catalog, base='ros_message->', label='', ok='ok', nested=None):
        self.catalog = catalog
        self.base = base
        self.label = label
        self.ok = ok
        # The nested records whose functions the code calls, for the includes.
        self.called = nested if nested is not None else []

    def member(self, field):
        return self.base + field.name

    def name(self, field):
        return self.label + field.name

    def inner(self, expr, label, ok):
        return _Scope(self.catalog, expr + '.', label, ok, self.called)

    def call(self, t):
        record = naming.nested_record(t)
        if (t.package, t.kind, t.base) not in [(c.package, c.kind, c.base) for c in self.called]:
            self.called.append(t)
        return record


class _Leaf:
    """A fixed-size value of a run: a primitive or a fixed array of them, at
    a constant offset from the run's first byte."""

    def __init__(self, expr, t, count):
        self.expr = expr        # the member as C code, 'ros_message->stamp.sec'
        self.t = t              # its element type
        self.count = count      # None for a single value, else the array size
        self.align = _size_of(t)
        self.bytes = self.align * (count or 1)
        self.at = 0


class _Run:
    """Members moved as one run: after the padding of the first value, every
    later value's padding is a constant, because no value is aligned to more
    than the first one (the offsets are worked out here, once)."""

    def __init__(self):
        self.fields = []
        self.leaves = []
        self.bytes = 0

    @property
    def align(self):
        return self.leaves[0].align

    def takes(self, leaves):
        return not self.leaves or leaves[0].align <= self.align

    def add(self, field, leaves):
        self.fields.append(field)
        for leaf in leaves:
            leaf.at = self.bytes + (-self.bytes) % leaf.align
            self.bytes = leaf.at + leaf.bytes
            self.leaves.append(leaf)


# Nested records of fixed size with at most this many values are moved in
# their parent's runs.
_RUN_LEAVES = 16
# Other nested records with at most this many members (a record moved in a
# run counting as one) are written and read inline, their members in turn.
_INLINE_MEMBERS = 8


def _fixed_leaves(field, catalog, expr):
    """The values of a member of fixed size, in wire order (a nested record's
    members in turn), or None when its size can vary or is not known here."""
    t = field.type
    if t.is_primitive and t.array in (None, 'fixed'):
        return [_Leaf(expr, t.element(), t.array_size or None)]
    if not t.is_nested or t.array is not None or catalog is None:
        return None
    nested = catalog.nested(t)
    if nested is None:
        return None
    leaves = []
    for member in nested.members():
        inner = _fixed_leaves(member, catalog, '%s.%s' % (expr, member.name))
        if inner is None:
            return None
        leaves += inner
    return leaves


def _leaves(field, scope):
    """The values of a member that can be part of a run, or None. A nested
    record joins only whole, and only when small and laid out like a run of
    its own (no value aligned to more than its first), so that where the run
    is refused the record goes through its own function as one member."""
    leaves = _fixed_leaves(field, scope.catalog, scope.member(field))
    if leaves is None or not field.type.is_nested:
        return leaves
    if len(leaves) > _RUN_LEAVES or any(leaf.align > leaves[0].align for leaf in leaves):
        return None
    return leaves


def _inline_weight(message, catalog):
    """How many members a record adds where it is written inline, or None
    when it cannot be: it holds a wide string, or arrays or sequences of
    records (which would need loops inside loops), or a record not known
    here."""
    weight = 0
    for field in message.members():
        t = field.type
        if t.is_wstring:
            return None
        if not t.is_nested:
            weight += 1
            continue
        if t.array is not None:
            return None
        if _leaves(field, _Scope(catalog)) is not None:
            weight += 1
            continue
        nested = catalog.nested(t)
        inner = _inline_weight(nested, catalog) if nested is not None else None
        if inner is None:
            return None
        weight += inner
    return weight


def _inline_record(t, catalog):
    """The nested record of a member type that is written and read inline,
    or None when it goes through its type's functions."""
    if not t.is_nested or catalog is None:
        return None
    nested = catalog.nested(t)
    if nested is None:
        return None
    weight = _inline_weight(nested, catalog)
    return nested if weight is not None and weight <= _INLINE_MEMBERS else None


def _groups(members, scope):
    """The members in order, as runs of two or more values and single
    members."""
    groups = []
    run = None
    for field in members:
        leaves = _leaves(field, scope)
        if leaves is None:
            run = None
            groups.append(field)
            continue
        if run is None or not run.takes(leaves):
            run = _Run()
            groups.append(run)
        run.add(field, leaves)
    # A run of a single value gains nothing over the value's own operation.
    return [g.fields[0] if isinstance(g, _Run) and len(g.leaves) == 1 else g for g in groups]


def _indent(code, spaces):
    return ''.join(' ' * spaces + line + '\n' if line else '\n' for line in code.rstrip('\n').split('\n'))


def _run_comment(run, scope):
    return ('  // %s: one run of %d bytes in one room check;\n'
            '  // else member by member.\n'
            % (', '.join(scope.name(f) for f in run.fields), run.bytes))


def _write_members(members, scope):
    return ''.join(_write_group(group, scope) for group in _groups(members, scope))


def _read_members(members, scope):
    return ''.join(_read_group(group, scope) for group in _groups(members, scope))


def _run_block(group, scope, take, moves, one_by_one):
    """A run's block: its room taken (`take`, the declaration of `run`), its
    values moved (`moves`, lines) and the cursor stepped over it; where the
    run is refused, each member by `one_by_one` (_write or _read)."""
    out = [_run_comment(group, scope)]
    out.append('  {\n    %s(&cursor, %du, %du);\n'
               '    if (run != nullptr) {\n' % (take, group.align, group.bytes))
    out += moves
    out.append('      marl_cursor_run_end(&cursor, run, %du, %du);\n    } else {\n'
               % (group.bytes, group.leaves[-1].align))
    for field in group.fields:
        out.append(_indent(one_by_one(field, scope, comment=False, inline=False), 4))
    out.append('    }\n  }\n')
    return ''.join(out)


def _write_group(group, scope):
    if not isinstance(group, _Run):
        return _write(group, scope)
    moves = []
    end = 0
    for leaf in group.leaves:
        if leaf.at > end:
            moves.append('      marl_run_zero(run, %du, %du);\n' % (end, leaf.at - end))
        if leaf.count is None:
            moves.append('      marl_run_put_%s(run, %du, %s);\n'
                         % (_cdr(leaf.t), leaf.at, _written(leaf.t, leaf.expr)))
        else:
            moves.append('      marl_run_put_array_%s(run, %du, %s, %d);\n'
                         % (_cdr(leaf.t), leaf.at, leaf.expr, leaf.count))
        end = leaf.at + leaf.bytes
    return _run_block(group, scope, 'uint8_t * run = marl_cursor_run_write', moves, _write)


def _read_group(group, scope):
    if not isinstance(group, _Run):
        return _read(group, scope)
    moves = []
    for leaf in group.leaves:
        if leaf.count is None:
            moves.append('      marl_run_get_%s(run, %du, &%s);\n' % (_cdr(leaf.t), leaf.at, leaf.expr))
        else:
            moves.append('      marl_run_get_array_%s(run, %du, %s, %d);\n'
                         % (_cdr(leaf.t), leaf.at, leaf.expr, leaf.count))
    return _run_block(group, scope, 'const uint8_t * run = marl_cursor_run_read', moves, _read)


def _cdr(t):
    return naming.CDR_SUFFIX[t.base]


def _written(t, expr):
    """A single value as the cursor's writes take it: floating-point values
    by address, as on i386 a float passed by value goes through the x87
    stack, which quiets a signalling NaN."""
    return '&' + expr if _cdr(t) in ('float', 'double') else expr


def _size_of(t):
    return PRIMITIVES[t.base][1]


def _write(field, scope, comment=True, inline=True):
    t = field.type
    m = scope.member(field)
    ok = scope.ok
    head = '  // %s\n' % scope.name(field) if comment else ''
    if t.is_primitive:
        if t.array is None:
            return head + '  %s = marl_cursor_serialize_%s(&cursor, %s) && %s;\n' % (
                ok, _cdr(t), _written(t, m), ok)
        if t.array == 'fixed':
            return head + '  %s = marl_cursor_serialize_array_%s(&cursor, %s, %d) && %s;\n' % (
                ok, _cdr(t), m, t.array_size, ok)
        return head + ('  %s = zalidl_daxwire_cursor_write_sequence_%s(&cursor, %s.data, %s.size) && %s;\n'
                       % (ok, _cdr(t), m, m, ok))
    if t.is_string:
        if t.array is None:
            return head + '  %s = zalidl_daxwire_cursor_write_string(&cursor, &%s) && %s;\n' % (ok, m, ok)
        if t.array == 'fixed':
            return head + '  %s = zalidl_daxwire_cursor_write_strings(&cursor, %s, %d) && %s;\n' % (
                ok, m, t.array_size, ok)
        return head + ('  {\n    bool texts_written = zalidl_daxwire_cursor_write_count(&cursor, %s.size);\n'
                       '    texts_written = texts_written && zalidl_daxwire_cursor_write_strings(&cursor, '
                       '%s.data, %s.size);\n    %s = texts_written && %s;\n  }\n' % (m, m, m, ok, ok))
    inline = _inline_record(t, scope.catalog) if inline else None
    if inline is not None:
        # Written inline, member by member: a record fails as its members do.
        if t.array is None:
            return (head.replace('\n', ': inline\n')
                    + _write_members(inline.members(), scope.inner(m, scope.name(field) + '.', ok)))
        element = scope.inner(m + ('[i]' if t.array == 'fixed' else '.data[i]'),
                              scope.name(field) + '[i].', 'written')
        count = t.array_size if t.array == 'fixed' else m + '.size'
        first = 'true' if t.array == 'fixed' else 'zalidl_daxwire_cursor_write_count(&cursor, %s.size)' % m
        return (head.replace('\n', ': each element inline\n')
                + '  {\n    bool written = %s;\n' % first
                + '    for (size_t i = 0; written && i < %s; ++i) {\n' % count
                + _indent(_write_members(inline.members(), element), 4)
                + '    }\n    %s = written && %s;\n  }\n' % (ok, ok))
    # Other nested records go through their type's exported serializer, which
    # takes the buffer.
    write = naming.serialize_function(scope.call(t))
    if t.array is None:
        return head + ('  %s = marl_cursor_resume(&cursor, %s(&%s, marl_cursor_pause(&cursor))) && %s;\n'
                       % (ok, write, m, ok))
    # The elements through the buffer, handed to them once.
    elements = ('    marl_buffer_t * buffer = marl_cursor_pause(&cursor);\n'
                '    for (size_t i = 0; written && i < %s; ++i) {\n'
                '      written = %s(&%s, buffer);\n    }\n'
                '    marl_cursor_begin(&cursor, buffer);\n    %s = written && %s;\n  }\n')
    if t.array == 'fixed':
        return head + '  {\n    bool written = true;\n' + elements % (t.array_size, write, m + '[i]', ok, ok)
    return (head + '  {\n    bool written = zalidl_daxwire_cursor_write_count(&cursor, %s.size);\n' % m
            + elements % (m + '.size', write, m + '.data[i]', ok, ok))


# A nested record that fails ends the read: it may have stopped inside its own
# bytes, which must not be parsed as the members after it.
_END_READ = '    marl_cursor_end(&cursor);\n    return false;\n'


def _read_count(m):
    """The count of sequence member `m` of strings or records: a count that
    cannot be read, or exceeds the room, ends the read (the elements cannot be
    skipped without their types)."""
    return ('  if (!zalidl_daxwire_cursor_read_count(&cursor, %s.capacity, &%s.size)) {\n%s  }\n'
            % (m, m, _END_READ))


def _end_read_unless(ok):
    """Ends the read where a record read inline, with its result in `ok`,
    has failed (inside the block that holds the record)."""
    return '    if (!%s) {\n  %s    }\n' % (ok, _END_READ.replace('\n    ', '\n      '))


def _read(field, scope, comment=True, inline=True):
    t = field.type
    m = scope.member(field)
    ok = scope.ok
    head = '  // %s\n' % scope.name(field) if comment else ''
    if t.is_primitive:
        if t.array is None:
            return head + '  %s = marl_cursor_deserialize_%s(&cursor, &%s) && %s;\n' % (ok, _cdr(t), m, ok)
        if t.array == 'fixed':
            if t.base == 'bool':
                return head + '  %s = zalidl_daxwire_cursor_read_array_bool(&cursor, %s, %d) && %s;\n' % (
                    ok, m, t.array_size, ok)
            return head + '  %s = marl_cursor_deserialize_array_%s(&cursor, %s, %d) && %s;\n' % (
                ok, _cdr(t), m, t.array_size, ok)
        return head + ('  %s = zalidl_daxwire_cursor_read_sequence_%s(&cursor, %s.data, %s.capacity, '
                       '&%s.size) && %s;\n' % (ok, _cdr(t), m, m, m, ok))
    if t.is_string:
        if t.array is None:
            return head + '  %s = zalidl_daxwire_cursor_read_string(&cursor, &%s) && %s;\n' % (ok, m, ok)
        if t.array == 'fixed':
            return head + '  %s = zalidl_daxwire_cursor_read_strings(&cursor, %s, %d) && %s;\n' % (
                ok, m, t.array_size, ok)
        return head + _read_count(m) + (
            '  %s = zalidl_daxwire_cursor_read_strings(&cursor, %s.data, %s.size) && %s;\n'
            % (ok, m, m, ok))
    inline = _inline_record(t, scope.catalog) if inline else None
    if inline is not None:
        # Read inline, member by member, into a result of its own: a record
        # that fails ends the read, as its own reader's false result would.
        if t.array is None:
            nested_ok = '%s_ok' % field.name
            return (head.replace('\n', ': inline\n')
                    + '  {\n    bool %s = true;\n' % nested_ok
                    + _indent(_read_members(inline.members(),
                                            scope.inner(m, scope.name(field) + '.', nested_ok)), 2)
                    + _end_read_unless(nested_ok) + '  }\n')
        element = scope.inner(m + ('[i]' if t.array == 'fixed' else '.data[i]'),
                              scope.name(field) + '[i].', 'element_ok')
        count = t.array_size if t.array == 'fixed' else m + '.size'
        out = head.replace('\n', ': each element inline\n')
        if t.array != 'fixed':
            out += _read_count(m)
        return (out + '  for (size_t i = 0; i < %s; ++i) {\n    bool element_ok = true;\n' % count
                + _indent(_read_members(inline.members(), element), 2)
                + _end_read_unless('element_ok') + '  }\n')
    read = naming.deserialize_function(scope.call(t))
    if t.array is None:
        return head + ('  if (!marl_cursor_resume(&cursor, %s(marl_cursor_pause(&cursor), &%s))) {\n%s  }\n'
                       % (read, m, _END_READ))
    # The elements through the buffer, handed to them once.
    elements = ('  {\n    marl_buffer_t * buffer = marl_cursor_pause(&cursor);\n'
                '    for (size_t i = 0; i < %s; ++i) {\n'
                '      if (!%s(buffer, &%s)) {\n        return false;\n      }\n    }\n'
                '    marl_cursor_begin(&cursor, buffer);\n  }\n')
    if t.array == 'fixed':
        return head + elements % (t.array_size, read, m + '[i]')
    return head + _read_count(m) + elements % (m + '.size', read, m + '.data[i]')


def _size(field):
    t = field.type
    m = 'ros_message->%s' % field.name
    c = 'current_alignment'
    if t.is_primitive:
        if t.array is None:
            return '  %s += zalidl_daxwire_primitive_size(%s, %d);\n' % (c, c, _size_of(t))
        if t.array == 'fixed':
            return '  %s += zalidl_daxwire_primitive_array_size(%s, %d, %d);\n' % (
                c, c, _size_of(t), t.array_size)
        return '  %s += zalidl_daxwire_primitive_sequence_size(%s, %d, %s.size);\n' % (
            c, c, _size_of(t), m)
    if t.is_string:
        if t.array is None:
            return '  %s += zalidl_daxwire_string_size(&%s, %s);\n' % (c, m, c)
        if t.array == 'fixed':
            return '  %s += zalidl_daxwire_strings_size(%s, %d, %s);\n' % (c, m, t.array_size, c)
        return ('  %s += zalidl_daxwire_count_size(%s);\n'
                '  %s += zalidl_daxwire_strings_size(%s.data, %s.size, %s);\n' % (c, c, c, m, m, c))
    size = naming.size_function(naming.nested_record(t))
    if t.array is None:
        return '  %s += %s(&%s, %s);\n' % (c, size, m, c)
    if t.array == 'fixed':
        return ('  for (size_t i = 0; i < %d; ++i) {\n    %s += %s(&%s[i], %s);\n  }\n'
                % (t.array_size, c, size, m, c))
    return ('  %s += zalidl_daxwire_count_size(%s);\n' % (c, c)
            + '  for (size_t i = 0; i < %s.size; ++i) {\n'
              '    const size_t element = %s(&%s.data[i], %s);\n'
              '    %s += zalidl_daxwire_record_element_size(%s, element);\n  }\n'
              % (m, size, m, c, c, c))


def _max(field):
    t = field.type
    c = 'current_alignment'
    if t.is_primitive:
        if t.array in (None, 'fixed'):
            return _size(field)  # a fixed size is its own maximum
        if t.array == 'bounded':
            return '  %s += zalidl_daxwire_max_bounded_primitive_sequence(%s, %d, %d);\n' % (
                c, c, _size_of(t), t.array_size)
        return '  %s += zalidl_daxwire_max_unbounded(full_bounded);\n' % c
    if t.is_string:
        if t.is_sequence or not t.string_bound:
            return '  %s += zalidl_daxwire_max_unbounded(full_bounded);\n' % c
        if t.array == 'fixed':
            return '  %s += zalidl_daxwire_max_bounded_strings(%s, %d, %d);\n' % (
                c, c, t.string_bound, t.array_size)
        return '  %s += zalidl_daxwire_max_bounded_string(%s, %d);\n' % (c, c, t.string_bound)
    if t.is_sequence:
        return '  %s += zalidl_daxwire_max_unbounded(full_bounded);\n' % c
    function = naming.max_size_function(naming.nested_record(t))
    body = ('    bool nested_full_bounded = true;\n'
            '    %s += %s(&nested_full_bounded, %s);\n'
            '    zalidl_daxwire_max_merge(full_bounded, nested_full_bounded);\n' % (c, function, c))
    if t.array == 'fixed':
        return '  for (size_t i = 0; i < %d; ++i) {\n%s  }\n' % (t.array_size, body)
    return '  {\n%s  }\n' % body


def _service(definition, service, request, response):
    out = ['\n// service %s\n\nnamespace\n{\n' % service]
    out.append('const zalidl_daxwire_service_callbacks_t %s__callbacks = {\n' % service)
    out.append('  "%s::%s",\n  "%s",\n' % (definition.package, definition.kind, service))
    out.append('  %s,\n  %s,\n};\n\n' % (naming.daxwire_getter(naming.message_record(request)),
                                        naming.daxwire_getter(naming.message_record(response))))
    out.append('const zalidl_service_type_support_t %s__handle = {\n' % service)
    out.append('  kIdentifier,\n  &%s__callbacks,\n  get_service_typesupport_handle_function,\n};\n'
               % service)
    out.append('}  // namespace\n')
    out.append('\nextern "C" const zalidl_service_type_support_t * %s(void)\n{\n  return &%s__handle;\n}\n'
               % (naming.daxwire_service_getter(definition.package, definition.kind, service), service))
    return ''.join(out)
