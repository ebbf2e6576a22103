"""Definition parser: a table of good lines, a table of bad lines, sections,
references and the place a fault is reported at."""

import os
import tempfile
import unittest

from zalidl_gen import definition as defs
from zalidl_gen.definition import Constant, DefinitionError, Field, FieldType


class ParseLineTest(unittest.TestCase):
    GOOD = [
        # (line, expected name, expected type, expected default)
        ('int32 sec', 'sec', FieldType('int32'), None),
        ('uint8[16] uuid', 'uuid', FieldType('uint8', array='fixed', array_size=16), None),
        ('float64[] data', 'data', FieldType('float64', array='unbounded'), None),
        ('int64[<=3] values', 'values', FieldType('int64', array='bounded', array_size=3), None),
        ('string frame_id', 'frame_id', FieldType('string'), None),
        ('string<=256 name', 'name', FieldType('string', string_bound=256), None),
        ('string<=8[<=2] names', 'names',
         FieldType('string', string_bound=8, array='bounded', array_size=2), None),
        ('wstring text', 'text', FieldType('wstring'), None),
        ('builtin_interfaces/Time stamp', 'stamp', FieldType('Time', 'builtin_interfaces'), None),
        ('MultiArrayDimension[] dim', 'dim',
         FieldType('MultiArrayDimension', 'pkg', array='unbounded'), None),
        ('bool read_only false', 'read_only', FieldType('bool'), False),
        ('bool flag 1', 'flag', FieldType('bool'), True),
        ('int8 low -128', 'low', FieldType('int8'), -128),
        ('uint64 big 18446744073709551615', 'big', FieldType('uint64'), 2**64 - 1),
        ('uint8 hex 0x1F', 'hex', FieldType('uint8'), 31),
        ('float32 ratio 0.5  # a comment', 'ratio', FieldType('float32'), 0.5),
        ('string greeting "hello # not a comment"', 'greeting', FieldType('string'),
         'hello # not a comment'),
        ("string quote 'it\\'s'", 'quote', FieldType('string'), "it's"),
        ('string bare plain text', 'bare', FieldType('string'), 'plain text'),
        ('int32[3] triple [1, 2, 3]', 'triple', FieldType('int32', array='fixed', array_size=3),
         [1, 2, 3]),
        ('string[] words ["a,b", \'c\']', 'words', FieldType('string', array='unbounded'),
         ['a,b', 'c']),
        ('float64[<=2] pair []', 'pair', FieldType('float64', array='bounded', array_size=2), []),
    ]

    BAD = [
        # (line, a fragment of the message)
        ('int32', "expected 'type name'"),
        ('int33 x', 'unknown type'),
        ('int32 Sec', 'invalid field name'),
        ('int32 two__underscores', 'invalid field name'),
        ('int32 trailing_', 'invalid field name'),
        ('int32 structure_needs_at_least_one_member', 'reserved'),
        ('int32[0] x', 'array size out of range'),
        ('int32[<=] x', 'missing sequence bound'),
        ('int32[4294967295] x', 'array size out of range'),
        ('int32<=3 x', 'only strings take a bound'),
        ('string<=0 x', 'string bound out of range'),
        ('Bad/Type x', 'invalid package name'),
        ('pkg/lower x', 'invalid type name'),
        ('int8 x 128', 'out of range'),
        ('uint8 x -1', 'out of range'),
        ('bool x maybe', 'invalid bool value'),
        ('float32 x 1e39', 'out of range of float32'),
        ('float64 x nan', 'finite'),
        ('string<=2 x "abc"', 'longer than the bound'),
        ('string x "open', 'unterminated'),
        ('int32[2] x [1]', 'exactly 2 elements'),
        ('int32[<=1] x [1, 2]', 'more than 1 elements'),
        ('int32[] x 5', "'[a, b, ...]'"),
        ('builtin_interfaces/Time t 0', 'takes no default'),
        ('int32 lower=5', 'constant names are upper case'),
        ('int32[2] ARR=5', 'a constant must be a primitive or a string'),
        ('int32 EMPTY=', 'has no value'),
    ]

    def test_good_lines_parse_to_their_fields(self):
        for text, name, type_, default in self.GOOD:
            with self.subTest(line=text):
                field = defs.parse_line(text, 'pkg', 'pkg/msg/T.msg', 7)
                self.assertIsInstance(field, Field)
                self.assertEqual(field.name, name)
                self.assertEqual(field.type, type_)
                self.assertEqual(field.default, default)
                self.assertEqual(field.line, 7)

    def test_bad_lines_raise_with_file_and_line(self):
        for text, fragment in self.BAD:
            with self.subTest(line=text):
                with self.assertRaises(DefinitionError) as caught:
                    defs.parse_line(text, 'pkg', 'pkg/msg/T.msg', 12)
                self.assertIn(fragment, caught.exception.message)
                self.assertTrue(str(caught.exception).startswith('pkg/msg/T.msg:12: error: '))

    def test_constants_and_blank_lines(self):
        constant = defs.parse_line('uint8 GOAL_STATE=2', 'pkg', 'f', 1)
        self.assertIsInstance(constant, Constant)
        self.assertEqual((constant.name, constant.value), ('GOAL_STATE', 2))
        spaced = defs.parse_line('string NAME = "x"', 'pkg', 'f', 1)
        self.assertEqual(spaced.value, 'x')
        self.assertIsNone(defs.parse_line('   # only a comment', 'pkg', 'f', 1))
        self.assertIsNone(defs.parse_line('', 'pkg', 'f', 1))


class ParseDefinitionTest(unittest.TestCase):
    def test_message_fields_keep_order_and_constants_make_no_member(self):
        d = defs.parse_definition('pkg', 'pkg/msg/Thing.msg',
                                  'uint8 KIND=1\nint32 a\n\nstring b\n')
        (message,) = d.messages
        self.assertEqual([f.name for f in message.fields], ['a', 'b'])
        self.assertEqual([f.line for f in message.fields], [2, 4])
        self.assertEqual([c.name for c in message.constants], ['KIND'])

    def test_empty_type_gets_the_placeholder_member(self):
        d = defs.parse_definition('pkg', 'pkg/msg/Empty.msg', 'uint8 ONLY_A_CONSTANT=1\n')
        (member,) = d.messages[0].members()
        self.assertEqual(member.name, 'structure_needs_at_least_one_member')
        self.assertEqual(member.type, FieldType('uint8'))

    def test_service_has_two_halves(self):
        d = defs.parse_definition('pkg', 'pkg/srv/AddTwo.srv', 'int64 a\nint64 b\n---\nint64 sum\n')
        self.assertEqual([m.name for m in d.messages], ['AddTwo_Request', 'AddTwo_Response'])
        self.assertEqual(d.messages[1].fields[0].line, 4)
        self.assertEqual(d.services[0][0], 'AddTwo')

    def test_action_has_eight_records_and_two_services(self):
        d = defs.parse_definition('pkg', 'pkg/action/Count.action',
                                  'int32 order\n---\nint32[] sequence\n---\nint32 partial\n')
        self.assertEqual([m.name for m in d.messages], [
            'Count_Goal', 'Count_Result', 'Count_Feedback', 'Count_SendGoal_Request',
            'Count_SendGoal_Response', 'Count_GetResult_Request', 'Count_GetResult_Response',
            'Count_FeedbackMessage'])
        send_goal = d.messages[3]
        self.assertEqual([f.name for f in send_goal.fields], ['goal_id', 'goal'])
        self.assertEqual(send_goal.fields[0].type, FieldType('UUID', 'unique_identifier_msgs'))
        self.assertEqual(send_goal.fields[1].type, FieldType('Count_Goal', 'pkg', kind='action'))
        self.assertEqual([s[0] for s in d.services], ['Count_SendGoal', 'Count_GetResult'])
        self.assertTrue(all(m.kind == 'action' for m in d.messages))

    def test_comment_lines_describe_the_file_or_the_next_declaration(self):
        d = defs.parse_definition('pkg', 'pkg/msg/Thing.msg', (
            '# The file.\n#\n#  Indented paragraph.\n'
            '\n'
            '# How many.\n#In units.\nint32 count\n'
            'string name  # on the line of a declaration: dropped\n'
            '\n'
            '   # A constant.\n'
            '\n'
            'uint8 KIND=1\n'
            'string tag "#1 is no comment"\n'
            '# After the last declaration: describes nothing.\n'))
        self.assertEqual(d.comment, ['The file.', '', ' Indented paragraph.'])
        (message,) = d.messages
        self.assertEqual([(f.name, f.line, f.comment) for f in message.fields], [
            ('count', 7, ['How many.', 'In units.']), ('name', 8, []), ('tag', 13, [])])
        self.assertEqual([(c.name, c.line, c.comment) for c in message.constants],
                         [('KIND', 12, ['A constant.'])])

    def test_a_top_comment_is_the_file_s_even_without_a_blank_line(self):
        cases = [
            # (path, text, file comment, comment of each record's first field)
            ('pkg/msg/State.msg', '# A state.\nuint8 id\n', ['A state.'], [[]]),
            ('pkg/msg/Plain.msg', 'uint8 id\n# Not the file.\nuint8 other\n', [], [[]]),
            ('pkg/srv/Ask.srv', '# Asks.\nstring q\n---\n# The answer.\nstring a\n',
             ['Asks.'], [[], ['The answer.']]),
            ('pkg/action/Go.action', '# Goes.\nint32 to\n---\n# Where.\nint32 at\n---\nint32 now\n',
             ['Goes.'], [[], ['Where.'], []]),
        ]
        for path, text, file_comment, first_comments in cases:
            with self.subTest(path=path):
                d = defs.parse_definition('pkg', path, text)
                self.assertEqual(d.comment, file_comment)
                records = d.messages[:len(first_comments)]
                self.assertEqual([m.fields[0].comment for m in records], first_comments)

    def test_wrong_section_count_and_duplicates_are_refused(self):
        cases = [
            ('pkg/msg/A.msg', 'int32 a\n---\nint32 b\n', 2, 'has 1 section'),
            ('pkg/srv/A.srv', 'int32 a\n', 1, 'has 2 section'),
            ('pkg/action/A.action', 'int32 a\n---\n', 1, 'has 3 section'),
            ('pkg/msg/A.msg', 'int32 a\nstring a\n', 2, 'declared twice (first on line 1)'),
            ('pkg/msg/bad_name.msg', 'int32 a\n', 1, 'CamelCase'),
            ('pkg/msg/A.txt', 'int32 a\n', 1, 'unknown definition extension'),
        ]
        for path, text, line, fragment in cases:
            with self.subTest(path=path, text=text):
                with self.assertRaises(DefinitionError) as caught:
                    defs.parse_definition('pkg', path, text)
                self.assertEqual(caught.exception.line, line)
                self.assertIn(fragment, caught.exception.message)


class ReferencesTest(unittest.TestCase):
    def parse(self, files):
        return [defs.parse_definition('pkg', path, text) for path, text in files]

    def test_known_nested_types_pass(self):
        definitions = self.parse([('pkg/msg/A.msg', 'B b\nother/C c\n'),
                                  ('pkg/msg/B.msg', 'int32 x\n')])
        known = defs.known_types_of(definitions) | {('other', 'msg', 'C')}
        defs.check_references(definitions, known)

    def test_unknown_type_reports_its_line(self):
        definitions = self.parse([('pkg/msg/A.msg', 'int32 x\nother/Missing m\n')])
        with self.assertRaises(DefinitionError) as caught:
            defs.check_references(definitions, defs.known_types_of(definitions))
        self.assertEqual(caught.exception.line, 2)
        self.assertEqual("unknown message type 'other/Missing'", caught.exception.message)

    def test_a_record_containing_itself_is_refused(self):
        definitions = self.parse([('pkg/msg/A.msg', 'B b\n'), ('pkg/msg/B.msg', 'int8 x\nA[] a\n')])
        with self.assertRaises(DefinitionError) as caught:
            defs.check_references(definitions, defs.known_types_of(definitions))
        self.assertIn('contains itself', caught.exception.message)

    def test_action_records_refer_to_each_other(self):
        definitions = self.parse([('pkg/action/Go.action', 'int32 a\n---\n---\n')])
        known = defs.known_types_of(definitions) | {
            ('unique_identifier_msgs', 'msg', 'UUID'), ('builtin_interfaces', 'msg', 'Time')}
        defs.check_references(definitions, known)

    def test_package_directory_is_read_in_a_stable_order(self):
        with tempfile.TemporaryDirectory() as root:
            for kind, name, text in [('msg', 'B.msg', 'int8 x\n'), ('msg', 'A.msg', 'B b\n'),
                                     ('srv', 'S.srv', '---\n'), ('msg', 'notes.txt', 'x')]:
                os.makedirs(os.path.join(root, kind), exist_ok=True)
                with open(os.path.join(root, kind, name), 'w') as handle:
                    handle.write(text)
            definitions = defs.parse_package('pkg', root)
            self.assertEqual([d.name for d in definitions], ['A', 'B', 'S'])


if __name__ == '__main__':
    unittest.main()
