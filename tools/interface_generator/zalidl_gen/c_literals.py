"""C and C++ spellings of default values and of carried comments."""

import struct

from .definition import PRIMITIVES


def string_literal(text):
    """A C string literal of the UTF-8 bytes of text; non-printable bytes as
    three-digit octal escapes (which, unlike hex escapes, never swallow the
    characters after them)."""
    out = ['"']
    for byte in text.encode('utf-8'):
        ch = chr(byte)
        if ch == '"':
            out.append('\\"')
        elif ch == '\\':
            out.append('\\\\')
        elif ch == '?':
            out.append('\\?')  # keeps trigraph-like sequences inert
        elif 0x20 <= byte < 0x7F:
            out.append(ch)
        else:
            out.append('\\%03o' % byte)
    out.append('"')
    return ''.join(out)


def u16_units(text):
    """The UTF-16 code units of text followed by a 0 unit."""
    data = text.encode('utf-16-le')
    units = list(struct.unpack('<%dH' % (len(data) // 2), data))
    return units + [0]


def primitive_literal(base, value):
    """A C literal of a value of a primitive type."""
    c_type = PRIMITIVES[base][0]
    if base == 'bool':
        return 'true' if value else 'false'
    if base == 'float32':
        return _float_text(value) + 'f'
    if base == 'float64':
        return _float_text(value)
    if base == 'int64':
        if value == -2**63:
            return '(-9223372036854775807LL - 1)'
        return '%dLL' % value
    if base == 'uint64':
        return '%dULL' % value
    if base == 'int32':
        if value == -2**31:
            return '(-2147483647 - 1)'
        return '%d' % value
    if base == 'uint32':
        return '%dU' % value
    if c_type in ('int8_t', 'int16_t'):
        return '%d' % value
    return '%dU' % value


def _float_text(value):
    text = repr(float(value))
    if 'e' not in text and '.' not in text:
        text += '.0'
    return text


def block_comment(lines, indent=''):
    """A C block comment of the texts of a definition file's comment lines, one
    line each, or '' for none. A '*/' in the text would end the comment and a
    '/*' would nest one, so both are broken up by a space; blank lines at the
    edges are dropped."""
    texts = [line.rstrip() for line in lines]
    while texts and not texts[0]:
        texts.pop(0)
    while texts and not texts[-1]:
        texts.pop()
    if not texts:
        return ''
    texts = [text.replace('*/', '* /').replace('/*', '/ *') for text in texts]
    out = []
    for index, text in enumerate(texts):
        lead = '/*' if index == 0 else ' *'
        out.append(('%s%s %s' % (indent, lead, text)).rstrip())
    return '\n'.join(out) + ' */\n'

