"""Naming rules of the generated code and the literals it spells."""

import types
import unittest

from zalidl_gen import naming
from zalidl_gen.c_literals import block_comment, primitive_literal, string_literal, u16_units
from zalidl_gen.definition import FieldType


class NamingTest(unittest.TestCase):
    def test_snake_case_of_type_names(self):
        cases = [
            ('ParameterDescriptor', 'parameter_descriptor'),
            ('ListParameters', 'list_parameters'),
            ('CancelGoal', 'cancel_goal'),
            ('ColorRGBA', 'color_rgba'),
            ('Float32MultiArray', 'float32_multi_array'),
            ('UUID', 'uuid'),
            ('Int8', 'int8'),
            ('HTTPServerState', 'http_server_state'),
            ('Vector3Stamped', 'vector3_stamped'),
            ('Time', 'time'),
        ]
        for name, expected in cases:
            with self.subTest(name=name):
                self.assertEqual(naming.snake_case(name), expected)

    def test_record_and_function_names(self):
        record = naming.record_name('nex_interfaces', 'msg', 'ParameterDescriptor')
        self.assertEqual(record, 'nex_interfaces__msg__ParameterDescriptor')
        self.assertEqual(naming.function_name(naming.sequence_record(record), 'copy'),
                         'nex_interfaces__msg__ParameterDescriptor__Sequence__copy')
        self.assertEqual(naming.daxwire_getter(record),
                         'zalidl_typesupport_daxwire_c__get_message_type_support_handle__'
                         'nex_interfaces__msg__ParameterDescriptor')
        self.assertEqual(naming.size_function('std_msgs__msg__ColorRGBA'),
                         'get_serialized_size_std_msgs__msg__ColorRGBA')
        self.assertEqual(naming.max_size_function('builtin_interfaces__msg__Duration'),
                         'max_serialized_size_builtin_interfaces__msg__Duration')
        self.assertEqual(naming.daxwire_service_getter('composition_interfaces', 'srv', 'LoadNode'),
                         'zalidl_typesupport_daxwire_c__get_service_type_support_handle__'
                         'composition_interfaces__srv__LoadNode')

    def test_unit_and_header_paths(self):
        self.assertEqual(naming.functions_unit('nex_interfaces', 'msg', 'ParameterDescriptor'),
                         'nex_interfaces/msg/parameter_descriptor__functions.cpp')
        self.assertEqual(naming.daxwire_unit('nex_interfaces', 'msg', 'ParameterValue'),
                         'nex_interfaces/msg/parameter_value__type_support_c.cpp')
        self.assertEqual(naming.header_path('std_msgs', 'msg', 'ColorRGBA'),
                         'std_msgs/msg/color_rgba.h')
        self.assertEqual(naming.header_guard('std_msgs/msg/color_rgba.h'), 'STD_MSGS_MSG_COLOR_RGBA_H_')

    def test_definition_file_names_the_source_of_a_unit(self):
        cases = [
            (('std_msgs', 'msg', 'Header'), 'std_msgs/msg/Header.msg'),
            (('std_srvs', 'srv', 'SetBool'), 'std_srvs/srv/SetBool.srv'),
            (('example_interfaces', 'action', 'Fibonacci'),
             'example_interfaces/action/Fibonacci.action'),
        ]
        for (package, kind, name), expected in cases:
            with self.subTest(expected=expected):
                definition = types.SimpleNamespace(package=package, kind=kind, name=name)
                self.assertEqual(naming.definition_file(definition), expected)

    def test_namespace_spellings_of_a_type(self):
        # The XRCE type names scope with '::'; the introspection records give
        # the prefix of the C record names. The two must not be mixed up.
        cases = [
            ('std_msgs', 'msg', 'std_msgs::msg', 'std_msgs__msg'),
            ('std_srvs', 'srv', 'std_srvs::srv', 'std_srvs__srv'),
            ('example_interfaces', 'action', 'example_interfaces::action',
             'example_interfaces__action'),
        ]
        for package, kind, scoped, prefix in cases:
            with self.subTest(package=package, kind=kind):
                self.assertEqual(naming.scoped_namespace(package, kind), scoped)
                self.assertEqual(naming.record_prefix_namespace(package, kind), prefix)
                self.assertTrue(naming.record_name(package, kind, 'T').startswith(prefix + '__'))

    def test_member_types(self):
        cases = [
            (FieldType('bool'), 'bool'),
            (FieldType('char'), 'uint8_t'),
            (FieldType('byte', array='fixed', array_size=4), 'uint8_t'),
            (FieldType('float64', array='unbounded'), 'zalidl_runtime_c__double__Sequence'),
            (FieldType('char', array='bounded', array_size=3), 'zalidl_runtime_c__uint8__Sequence'),
            (FieldType('byte', array='unbounded'), 'zalidl_runtime_c__octet__Sequence'),
            (FieldType('bool', array='unbounded'), 'zalidl_runtime_c__boolean__Sequence'),
            (FieldType('string', string_bound=5), 'zalidl_runtime_c__String'),
            (FieldType('string', array='unbounded'), 'zalidl_runtime_c__String__Sequence'),
            (FieldType('wstring'), 'zalidl_runtime_c__U16String'),
            (FieldType('Time', 'builtin_interfaces'), 'builtin_interfaces__msg__Time'),
            (FieldType('Time', 'builtin_interfaces', array='bounded', array_size=1),
             'builtin_interfaces__msg__Time__Sequence'),
            (FieldType('Go_Goal', 'pkg', kind='action'), 'pkg__action__Go_Goal'),
        ]
        for field_type, expected in cases:
            with self.subTest(type=repr(field_type)):
                self.assertEqual(naming.field_c_type(field_type), expected)


class LiteralTest(unittest.TestCase):
    def test_primitive_literals(self):
        cases = [
            ('bool', True, 'true'),
            ('int8', -128, '-128'),
            ('uint8', 255, '255U'),
            ('int32', -2**31, '(-2147483647 - 1)'),
            ('uint32', 7, '7U'),
            ('int64', -2**63, '(-9223372036854775807LL - 1)'),
            ('uint64', 2**64 - 1, '18446744073709551615ULL'),
            ('float32', 0.5, '0.5f'),
            ('float32', 3, '3.0f'),
            ('float64', 1e-300, '1e-300'),
        ]
        for base, value, expected in cases:
            with self.subTest(base=base, value=value):
                self.assertEqual(primitive_literal(base, value), expected)

    def test_string_literal_escapes_what_c_would_misread(self):
        self.assertEqual(string_literal('a"b\\c'), '"a\\"b\\\\c"')
        self.assertEqual(string_literal('\n1'), '"\\0121"')  # octal escape stops at 3 digits
        self.assertEqual(string_literal('\u00e9'), '"\\303\\251"')

    def test_u16_units_end_in_zero(self):
        self.assertEqual(u16_units('A\u00e9'), [0x41, 0xE9, 0])


if __name__ == '__main__':
    unittest.main()

    def test_block_comment_keeps_the_text_inside_the_comment(self):
        cases = [
            # (comment lines, indent, C text)
            ([], '', ''),
            (['', ''], '  ', ''),
            (['One line.'], '', '/* One line. */\n'),
            (['', 'First.', '', 'Second.  ', ''], '  ', '  /* First.\n   *\n   * Second. */\n'),
            (['ends */ here'], '', '/* ends * / here */\n'),
            (['opens /* here'], '', '/* opens / * here */\n'),
            (['*/*', '/*/', '**/'], '', '/* * / *\n * / * /\n * ** / */\n'),
        ]
        for lines, indent, expected in cases:
            with self.subTest(lines=lines):
                text = block_comment(lines, indent)
                self.assertEqual(text, expected)
                if text:
                    body = text.strip()[2:-2]
                    self.assertNotIn('*/', body)
                    self.assertNotIn('/*', body)
