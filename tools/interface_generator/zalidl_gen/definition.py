"""Parser of interface definition files (.msg, .srv, .action).

A definition is a list of lines, each one of:
    type name
    type name default
    TYPE NAME=value        (a constant: no member, no code)
Types are the primitives, string, string<=N, wstring, wstring<=N, Type or
package/Type, each optionally followed by [N], [<=N] or []. A '#' starts a
comment except inside a quoted text. Services separate request and response
with a line '---'; actions separate goal, result and feedback with two.

Comment lines are kept for the generated headers: those at the top of a file,
up to its first blank line or declaration, describe the file; any other run of
comment lines describes the field or constant declared next. A comment after a
declaration on the same line is dropped.

Every fault raises DefinitionError carrying the file and line, so that a bad
definition stops the build at the line that is wrong.
"""

import math
import os
import re

PRIMITIVES = {
    # name: (C type, CDR size, is integer, minimum, maximum)
    'bool': ('bool', 1, False, None, None),
    'byte': ('uint8_t', 1, True, 0, 255),
    'char': ('uint8_t', 1, True, 0, 255),
    'float32': ('float', 4, False, None, None),
    'float64': ('double', 8, False, None, None),
    'int8': ('int8_t', 1, True, -2**7, 2**7 - 1),
    'uint8': ('uint8_t', 1, True, 0, 2**8 - 1),
    'int16': ('int16_t', 2, True, -2**15, 2**15 - 1),
    'uint16': ('uint16_t', 2, True, 0, 2**16 - 1),
    'int32': ('int32_t', 4, True, -2**31, 2**31 - 1),
    'uint32': ('uint32_t', 4, True, 0, 2**32 - 1),
    'int64': ('int64_t', 8, True, -2**63, 2**63 - 1),
    'uint64': ('uint64_t', 8, True, 0, 2**64 - 1),
}

KINDS = ('msg', 'srv', 'action')
EXTENSIONS = {'.msg': 'msg', '.srv': 'srv', '.action': 'action'}

# Wire counts are 32-bit: no bound or fixed size may reach 2^32.
MAX_BOUND = 2**32 - 2

PACKAGE_RE = re.compile(r'^[a-z][a-z0-9]*(_[a-z0-9]+)*$')
TYPE_NAME_RE = re.compile(r'^[A-Z][A-Za-z0-9]*$')
FIELD_NAME_RE = re.compile(r'^[a-z][a-z0-9]*(_[a-z0-9]+)*$')
CONSTANT_NAME_RE = re.compile(r'^[A-Z][A-Z0-9]*(_[A-Z0-9]+)*$')
TYPE_RE = re.compile(
    r'^(?P<base>[A-Za-z][A-Za-z0-9_]*(/[A-Za-z][A-Za-z0-9_]*)?)'
    r'(<=(?P<string_bound>[0-9]+))?'
    r'(\[(?P<array>(<=)?[0-9]*)\])?$')

# Names the generated code uses for itself; a field may not take them.
RESERVED_FIELD_NAMES = {'structure_needs_at_least_one_member'}

PLACEHOLDER_FIELD = 'structure_needs_at_least_one_member'


class DefinitionError(Exception):
    """A fault in a definition file, with the place where it is."""

    def __init__(self, path, line, message):
        super().__init__('%s:%d: error: %s' % (path, line, message))
        self.path = path
        self.line = line
        self.message = message


class FieldType:
    """The type of one field.

    base: a primitive name, 'string', 'wstring', or a nested type given by
    package and name. array: None (single value), 'fixed', 'bounded' or
    'unbounded'; array_size: the fixed size or the bound, else 0.
    """

    def __init__(self, base, package=None, string_bound=0, array=None, array_size=0,
                 kind=None, written=None):
        self.base = base
        self.package = package
        # Nested types are messages; only the records composed inside an
        # action file refer to records of kind 'action'.
        self.kind = kind if kind is not None or package is None else 'msg'
        self.string_bound = string_bound
        self.array = array
        self.array_size = array_size
        # A nested type as the definition wrote it ('Header' or
        # 'std_msgs/Header'), for the messages about it; a type the generator
        # makes itself is written in full.
        if written is None:
            written = base if package is None else '%s/%s' % (package, base)
        self.written = written

    @property
    def is_primitive(self):
        return self.base in PRIMITIVES

    @property
    def is_string(self):
        return self.base == 'string'

    @property
    def is_wstring(self):
        return self.base == 'wstring'

    @property
    def is_nested(self):
        return self.package is not None

    @property
    def is_array(self):
        return self.array is not None

    @property
    def is_sequence(self):
        return self.array in ('bounded', 'unbounded')

    def element(self):
        """The type of one element (the type itself for a single value)."""
        return FieldType(self.base, self.package, self.string_bound, kind=self.kind,
                         written=self.written)

    def __eq__(self, other):
        return (isinstance(other, FieldType) and self.base == other.base
                and self.package == other.package and self.kind == other.kind
                and self.string_bound == other.string_bound
                and self.array == other.array and self.array_size == other.array_size)

    def __repr__(self):
        text = self.base if self.package is None else '%s/%s' % (self.package, self.base)
        if self.string_bound:
            text += '<=%d' % self.string_bound
        if self.array == 'fixed':
            text += '[%d]' % self.array_size
        elif self.array == 'bounded':
            text += '[<=%d]' % self.array_size
        elif self.array == 'unbounded':
            text += '[]'
        return text


class Field:
    def __init__(self, name, type_, default=None, line=0, comment=()):
        self.name = name
        self.type = type_
        # None, or the parsed value: bool, int, float, str, or a list of those.
        self.default = default
        self.line = line
        # The text of the comment lines before the declaration, without '#'.
        self.comment = list(comment)


class Constant:
    def __init__(self, name, type_, value, line=0, comment=()):
        self.name = name
        self.type = type_
        self.value = value
        self.line = line
        self.comment = list(comment)


class Message:
    """One record: a message, a service half or an action part."""

    def __init__(self, package, kind, name, fields, constants=(), path='', line=0):
        self.package = package
        self.kind = kind
        self.name = name
        self.fields = list(fields)
        self.constants = list(constants)
        self.path = path
        self.line = line

    @property
    def is_empty(self):
        return not self.fields

    def members(self):
        """The members of the record: the fields, or the placeholder byte of an
        empty type."""
        if self.fields:
            return self.fields
        return [Field(PLACEHOLDER_FIELD, FieldType('uint8'), None, self.line)]


class Definition:
    """One definition file: a message, a service (two halves) or an action
    (eight records, two services)."""

    def __init__(self, package, kind, name, path, messages, services=(), comment=()):
        self.package = package
        self.kind = kind
        self.name = name
        self.path = path
        self.messages = messages        # every record of the file, in order
        self.services = list(services)  # (service name, request, response)
        self.comment = list(comment)    # the comment lines at the top of the file


def parse_type(text, package, path, line):
    """Parses a field type written as in a definition file."""
    match = TYPE_RE.match(text)
    if not match:
        raise DefinitionError(path, line, "malformed type '%s'" % text)
    base = match.group('base')
    written = base
    string_bound = 0
    if match.group('string_bound') is not None:
        if base not in ('string', 'wstring'):
            raise DefinitionError(path, line, "only strings take a bound: '%s'" % text)
        string_bound = int(match.group('string_bound'))
        if string_bound < 1 or string_bound > MAX_BOUND:
            raise DefinitionError(path, line, "string bound out of range in '%s'" % text)
    nested_package = None
    if '/' in base:
        nested_package, base = base.split('/')
        if not PACKAGE_RE.match(nested_package):
            raise DefinitionError(path, line, "invalid package name '%s'" % nested_package)
        if not TYPE_NAME_RE.match(base):
            raise DefinitionError(path, line, "invalid type name '%s'" % base)
    elif base not in PRIMITIVES and base not in ('string', 'wstring'):
        if not TYPE_NAME_RE.match(base):
            raise DefinitionError(path, line, "unknown type '%s'" % base)
        nested_package = package
    array = None
    array_size = 0
    spec = match.group('array')
    if spec is not None:
        if spec == '':
            array = 'unbounded'
        elif spec.startswith('<='):
            array = 'bounded'
            if spec == '<=':
                raise DefinitionError(path, line, "missing sequence bound in '%s'" % text)
            array_size = int(spec[2:])
        else:
            array = 'fixed'
            array_size = int(spec)
        if array != 'unbounded' and (array_size < 1 or array_size > MAX_BOUND):
            raise DefinitionError(path, line, "array size out of range in '%s'" % text)
    return FieldType(base, nested_package, string_bound, array, array_size, written=written)


def _strip_comment(text):
    """Removes a '#' comment, keeping '#' inside quoted texts."""
    quote = None
    escaped = False
    for i, ch in enumerate(text):
        if escaped:
            escaped = False
            continue
        if ch == '\\' and quote:
            escaped = True
        elif quote:
            if ch == quote:
                quote = None
        elif ch in '"\'':
            quote = ch
        elif ch == '#':
            return text[:i]
    return text


def _unquote(text, path, line):
    """A text default: quoted with ' or " (with backslash escapes), or bare."""
    text = text.strip()
    if len(text) >= 2 and text[0] in '"\'' and text[-1] == text[0]:
        body = text[1:-1]
        out = []
        i = 0
        while i < len(body):
            ch = body[i]
            if ch == '\\':
                if i + 1 >= len(body):
                    raise DefinitionError(path, line, 'dangling escape in text default')
                nxt = body[i + 1]
                out.append({'n': '\n', 't': '\t', '\\': '\\', '"': '"', "'": "'"}.get(nxt, nxt))
                i += 2
                continue
            if ch == text[0]:
                raise DefinitionError(path, line, 'unescaped quote inside text default')
            out.append(ch)
            i += 1
        return ''.join(out)
    if text[:1] in '"\'':
        raise DefinitionError(path, line, 'unterminated text default')
    return text


def _split_list(text, path, line):
    """Splits the body of a list default '[a, b, "c,d"]' at top-level commas."""
    text = text.strip()
    if not (text.startswith('[') and text.endswith(']')):
        raise DefinitionError(path, line, "an array default is written as '[a, b, ...]'")
    body = text[1:-1].strip()
    if not body:
        return []
    items = []
    quote = None
    escaped = False
    start = 0
    for i, ch in enumerate(body):
        if escaped:
            escaped = False
        elif ch == '\\' and quote:
            escaped = True
        elif quote:
            if ch == quote:
                quote = None
        elif ch in '"\'':
            quote = ch
        elif ch == ',':
            items.append(body[start:i])
            start = i + 1
    if quote:
        raise DefinitionError(path, line, 'unterminated text in array default')
    items.append(body[start:])
    return [item.strip() for item in items]


def parse_value(element_type, text, path, line):
    """Parses one default or constant value of a primitive or string element."""
    base = element_type.base
    if base == 'bool':
        lowered = text.strip().lower()
        if lowered in ('true', '1'):
            return True
        if lowered in ('false', '0'):
            return False
        raise DefinitionError(path, line, "invalid bool value '%s'" % text.strip())
    if base in ('string', 'wstring'):
        value = _unquote(text, path, line)
        if element_type.string_bound and len(value) > element_type.string_bound:
            raise DefinitionError(path, line, 'text default longer than the bound %d'
                                  % element_type.string_bound)
        if base == 'string' and '\0' in value:
            raise DefinitionError(path, line, 'text default holds a NUL')
        if base == 'wstring' and any(ord(ch) > 0xFFFF or ord(ch) == 0 for ch in value):
            raise DefinitionError(path, line, 'wide text default outside 16-bit units')
        return value
    c_type, _size, is_integer, lowest, highest = PRIMITIVES[base]
    stripped = text.strip()
    if is_integer:
        try:
            value = int(stripped, 0)
        except ValueError:
            raise DefinitionError(path, line, "invalid %s value '%s'" % (base, stripped))
        if value < lowest or value > highest:
            raise DefinitionError(path, line, "value %d out of range of %s" % (value, base))
        return value
    try:
        value = float(stripped)
    except ValueError:
        raise DefinitionError(path, line, "invalid %s value '%s'" % (base, stripped))
    if math.isnan(value) or math.isinf(value):
        raise DefinitionError(path, line, 'defaults must be finite numbers')
    if base == 'float32' and abs(value) > 3.4028234663852886e38:
        raise DefinitionError(path, line, "value '%s' out of range of float32" % stripped)
    return value


def parse_default(field_type, text, path, line):
    if field_type.is_nested:
        raise DefinitionError(path, line, 'a field of a nested type takes no default')
    if not field_type.is_array:
        return parse_value(field_type, text, path, line)
    items = _split_list(text, path, line)
    element = field_type.element()
    values = [parse_value(element, item, path, line) for item in items]
    if field_type.array == 'fixed' and len(values) != field_type.array_size:
        raise DefinitionError(path, line, 'array default needs exactly %d elements, has %d'
                              % (field_type.array_size, len(values)))
    if field_type.array == 'bounded' and len(values) > field_type.array_size:
        raise DefinitionError(path, line, 'sequence default has more than %d elements'
                              % field_type.array_size)
    return values


def comment_text(text):
    """The text of a comment line ('# text' -> 'text'), or None for any other
    line. One space after the '#' is taken as the separator; the rest is kept."""
    stripped = text.strip()
    if not stripped.startswith('#'):
        return None
    body = stripped[1:]
    return body[1:] if body.startswith(' ') else body


def file_comment(lines):
    """The comment lines at the top of a file, up to its first blank line or
    declaration: (their texts, how many lines they take)."""
    texts = []
    for text in lines:
        body = comment_text(text)
        if body is None:
            break
        texts.append(body)
    return texts, len(texts)


def parse_line(text, package, path, line):
    """Parses one line into a Field, a Constant or None (blank or comment)."""
    content = _strip_comment(text).strip()
    if not content:
        return None
    parts = content.split(None, 1)
    if len(parts) < 2:
        raise DefinitionError(path, line, "expected 'type name', got '%s'" % content)
    type_text, rest = parts[0], parts[1].strip()
    field_type = parse_type(type_text, package, path, line)
    # A constant: 'TYPE NAME=value', the '=' right after the name or spaced.
    constant = re.match(r'^([A-Za-z][A-Za-z0-9_]*)\s*=(.*)$', rest)
    if constant:
        name, value_text = constant.group(1), constant.group(2)
        if not CONSTANT_NAME_RE.match(name):
            raise DefinitionError(path, line, "constant names are upper case: '%s'" % name)
        if field_type.is_array or field_type.is_nested:
            raise DefinitionError(path, line, 'a constant must be a primitive or a string')
        if not value_text.strip():
            raise DefinitionError(path, line, "constant '%s' has no value" % name)
        return Constant(name, field_type, parse_value(field_type, value_text, path, line), line)
    name_parts = rest.split(None, 1)
    name = name_parts[0]
    if not FIELD_NAME_RE.match(name) or '__' in name:
        raise DefinitionError(path, line, "invalid field name '%s'" % name)
    if name in RESERVED_FIELD_NAMES:
        raise DefinitionError(path, line, "field name '%s' is reserved" % name)
    default = None
    if len(name_parts) == 2:
        default = parse_default(field_type, name_parts[1], path, line)
    return Field(name, field_type, default, line)


def parse_section(lines, first_line, package, kind, name, path):
    fields = []
    constants = []
    seen = {}
    comment = []
    for index, text in enumerate(lines):
        line = first_line + index
        body = comment_text(text)
        if body is not None:
            comment.append(body)
            continue
        item = parse_line(text, package, path, line)
        if item is None:
            continue
        item.comment, comment = comment, []
        if item.name in seen:
            raise DefinitionError(path, line, "'%s' is declared twice (first on line %d)"
                                  % (item.name, seen[item.name]))
        seen[item.name] = line
        (constants if isinstance(item, Constant) else fields).append(item)
    return Message(package, kind, name, fields, constants, path, first_line)


def _sections(text):
    """Splits a file into sections at '---' lines: [(first line number, lines)]."""
    sections = [(1, [])]
    for number, raw in enumerate(text.splitlines(), start=1):
        if raw.strip() == '---':
            sections.append((number + 1, []))
        else:
            sections[-1][1].append(raw)
    return sections


def parse_definition(package, path, text=None):
    """Parses one definition file. The kind comes from the extension and the
    type name from the file name."""
    base = os.path.basename(path)
    stem, extension = os.path.splitext(base)
    if extension not in EXTENSIONS:
        raise DefinitionError(path, 1, "unknown definition extension '%s'" % extension)
    kind = EXTENSIONS[extension]
    if not PACKAGE_RE.match(package):
        raise DefinitionError(path, 1, "invalid package name '%s'" % package)
    if not TYPE_NAME_RE.match(stem):
        raise DefinitionError(path, 1, "type names are CamelCase: '%s'" % stem)
    if text is None:
        with open(path, encoding='utf-8') as handle:
            text = handle.read()
    sections = _sections(text)
    expected = {'msg': 1, 'srv': 2, 'action': 3}[kind]
    if len(sections) != expected:
        raise DefinitionError(path, sections[-1][0] - 1 if len(sections) > expected else 1,
                              "a .%s file has %d section(s), found %d"
                              % (kind, expected, len(sections)))

    comment, taken = file_comment(sections[0][1])
    sections[0] = (sections[0][0] + taken, sections[0][1][taken:])

    def section(i, record_name):
        first, lines = sections[i]
        return parse_section(lines, first, package, kind, record_name, path)

    if kind == 'msg':
        return Definition(package, kind, stem, path, [section(0, stem)], comment=comment)
    if kind == 'srv':
        request = section(0, stem + '_Request')
        response = section(1, stem + '_Response')
        return Definition(package, kind, stem, path, [request, response],
                          [(stem, request, response)], comment)
    goal = section(0, stem + '_Goal')
    result = section(1, stem + '_Result')
    feedback = section(2, stem + '_Feedback')

    def composed(suffix, fields):
        return Message(package, kind, stem + suffix, fields, (), path, 1)

    uuid = FieldType('UUID', 'unique_identifier_msgs')
    time = FieldType('Time', 'builtin_interfaces')
    send_goal_request = composed('_SendGoal_Request', [
        Field('goal_id', uuid), Field('goal', FieldType(stem + '_Goal', package, kind='action'))])
    send_goal_response = composed('_SendGoal_Response', [
        Field('accepted', FieldType('bool')), Field('stamp', time)])
    get_result_request = composed('_GetResult_Request', [Field('goal_id', uuid)])
    get_result_response = composed('_GetResult_Response', [
        Field('status', FieldType('int8')), Field('result', FieldType(stem + '_Result', package, kind='action'))])
    feedback_message = composed('_FeedbackMessage', [
        Field('goal_id', uuid), Field('feedback', FieldType(stem + '_Feedback', package, kind='action'))])
    messages = [goal, result, feedback, send_goal_request, send_goal_response,
                get_result_request, get_result_response, feedback_message]
    services = [(stem + '_SendGoal', send_goal_request, send_goal_response),
                (stem + '_GetResult', get_result_request, get_result_response)]
    return Definition(package, kind, stem, path, messages, services, comment)


def definition_files(directory):
    """The definition files of a package directory, in a stable order."""
    found = []
    for kind in KINDS:
        sub = os.path.join(directory, kind)
        if not os.path.isdir(sub):
            continue
        for name in sorted(os.listdir(sub)):
            if os.path.splitext(name)[1] == '.' + kind:
                found.append(os.path.join(sub, name))
    return found


def parse_package(package, directory):
    return [parse_definition(package, path) for path in definition_files(directory)]


class PackageCatalog:
    """The packages around the one being generated, by directory, for the
    messages about a type none of its dependencies provides: `dependencies`
    are the packages it depends on, `known` the others declared before it or
    installed. Only file names are looked at."""

    def __init__(self, package, dependencies=None, known=None):
        self.package = package
        self.dependencies = dict(dependencies or {})
        self.known = dict(known or {})

    def _has_message(self, package, name):
        directory = self.dependencies.get(package, self.known.get(package))
        return directory is not None and os.path.isfile(
            os.path.join(directory, 'msg', name + '.msg'))

    def explain(self, field_type):
        """Why the nested type is unknown and what would provide it."""
        package, name = field_type.package, field_type.base
        if package == self.package:
            text = '%s has no message %s' % (package, name)
            providers = sorted(p for p in list(self.dependencies) + list(self.known)
                               if self._has_message(p, name))
            for provider in providers:
                if provider in self.dependencies:
                    return text + '; %s provides one: write %s/%s' % (provider, provider, name)
            if providers:
                return text + ('; %s provides one: write %s/%s and add %s to DEPENDS'
                               % (providers[0], providers[0], name, providers[0]))
            return text + ', nor does any package declared before it or installed'
        if package in self.dependencies:
            return '%s has no message %s' % (package, name)
        if package in self.known:
            if self._has_message(package, name):
                return '%s provides it: add %s to the DEPENDS of %s' % (package, package,
                                                                         self.package)
            return '%s has no message %s' % (package, name)
        return ('no package %s is declared before %s or installed with the stack'
                % (package, self.package))


def check_references(definitions, known_types, catalog=None):
    """Checks that every nested type names a known record and that no record
    holds itself, directly or through other records of the package.

    known_types: set of (package, kind, name) of every record of this package
    and its dependencies. catalog: a PackageCatalog for the message about an
    unknown type (without one the message says only which type).
    """
    local = {}
    for definition in definitions:
        for message in definition.messages:
            local[(message.package, message.kind, message.name)] = (definition, message)
            for field in message.fields:
                t = field.type
                if t.is_nested and (t.package, t.kind, t.base) not in known_types:
                    text = "unknown message type '%s'" % t.written
                    if catalog is not None:
                        text += ': ' + catalog.explain(t)
                    raise DefinitionError(definition.path, field.line or 1, text)
    # Depth-first search for a cycle among the package's own records.
    state = {}

    def visit(key, chain):
        state[key] = 'open'
        definition, message = local[key]
        for field in message.fields:
            t = field.type
            target = (t.package, t.kind, t.base)
            if not t.is_nested or target not in local:
                continue
            if state.get(target) == 'open':
                raise DefinitionError(definition.path, field.line or 1,
                                      "'%s' contains itself through field '%s'"
                                      % (message.name, field.name))
            if target not in state:
                visit(target, chain + [target])
        state[key] = 'done'

    for key in local:
        if key not in state:
            visit(key, [key])


# The records of other packages whose types every action's records name: the
# cancel service (by its request), the status message, the goal id and the
# stamp, each with the name a message gives it.
ACTION_RECORDS = ((('action_msgs', 'srv', 'CancelGoal_Request'), 'action_msgs/CancelGoal'),
                  (('action_msgs', 'msg', 'GoalStatusArray'), 'action_msgs/GoalStatusArray'),
                  (('unique_identifier_msgs', 'msg', 'UUID'), 'unique_identifier_msgs/UUID'),
                  (('builtin_interfaces', 'msg', 'Time'), 'builtin_interfaces/Time'))


def check_action_types(definitions, known_types):
    """Checks that the types every action's records name are known, so that a
    package with actions whose dependencies lack them fails here, on the
    action file, and not on a type the file never names or at link time."""
    for definition in definitions:
        if definition.kind != 'action':
            continue
        missing = [name for record, name in ACTION_RECORDS if record not in known_types]
        if missing:
            raise DefinitionError(
                definition.path, 1,
                "an action's records name %s, and %s %s not among the package's dependencies "
                "(zal_generate_interfaces brings action_msgs, unique_identifier_msgs and "
                "builtin_interfaces to a package with actions)"
                % (', '.join(name for _, name in ACTION_RECORDS), ', '.join(missing),
                   'is' if len(missing) == 1 else 'are'))


class Catalog:
    """Every record the generator can see: those of the package and of the
    dependencies it names, by (package, kind, name). A nested type outside
    them is unknown here (None), and what is said of it is the cautious
    answer."""

    def __init__(self, definitions):
        self._messages = {}
        for definition in definitions:
            for message in definition.messages:
                self._messages[(message.package, message.kind, message.name)] = message

    def nested(self, field_type):
        """The record of a nested field type, or None when it is unknown."""
        return self._messages.get((field_type.package, field_type.kind, field_type.base))

    def holds_wstring(self, message, _open=()):
        """Whether a wide string lies anywhere in the record: in a member of
        its own or in a nested record, at any depth."""
        for field in message.fields:
            t = field.type
            if t.is_wstring:
                return True
            nested = self.nested(t) if t.is_nested else None
            if nested is not None and nested not in _open and \
                    self.holds_wstring(nested, _open + (message,)):
                return True
        return False


def known_types_of(definitions):
    known = set()
    for definition in definitions:
        for message in definition.messages:
            known.add((message.package, message.kind, message.name))
    return known
