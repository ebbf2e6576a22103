"""The generator as the build runs it: listed files, written files, a bad
definition's report, and the shape of the generated code for the rules that
matter most."""

import contextlib
import io
import os
import tempfile
import unittest

import generate

FILES = {
    'msg/Stamp.msg': 'int32 sec\nuint32 nanosec\n',
    'msg/Mixed.msg': ('string<=4 name "ab"\n'
                      'bool flag true\n'
                      'Stamp[] stamps\n'
                      'int64[<=2] values [1, 2]\n'
                      'string[2] pair ["x", "y"]\n'
                      'uint8[16] bytes\n'),
    'msg/Wide.msg': 'wstring text\n',
    'srv/Ask.srv': 'string question\n---\n',
    'msg/Loose.msg': 'uint8 a\nint64 b\n',
    'msg/Placed.msg': 'uint8 kind\nStamp stamp\nint32 level\nLoose loose\n',
    'msg/Outer.msg': 'Mixed[<=2] mixes\nMixed one\n',
    'msg/Runs.msg': ('float32 x\nuint8 tag\nint16 small\nfloat32[2] pair\n'
                     'float64 wider\nstring text\nbool flag\n'),
    'msg/Noted.msg': ('# A noted record; a */ in a comment ends nothing.\n'
                      'int32 plain\n'
                      '# How many.\n'
                      '#\n'
                      '# Never negative.\n'
                      'int32 count\n'),
}


class GenerateTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.TemporaryDirectory()
        self.source = os.path.join(self.root.name, 'pkg')
        self.out = os.path.join(self.root.name, 'out')
        for relative, text in FILES.items():
            path = os.path.join(self.source, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w') as handle:
                handle.write(text)

    def tearDown(self):
        self.root.cleanup()

    def run_generator(self, *extra):
        stdout, stderr = io.StringIO(), io.StringIO()
        with contextlib.redirect_stdout(stdout), contextlib.redirect_stderr(stderr):
            status = generate.main(['--package', 'pkg', '--source-dir', self.source,
                                    '--output-dir', self.out, *extra])
        return status, stdout.getvalue(), stderr.getvalue()

    def write_packages(self, packages):
        """Writes {package: {relative path: text}} beside the package."""
        for package, definitions in packages.items():
            for relative, text in definitions.items():
                path = os.path.join(self.root.name, package, relative)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, 'w') as handle:
                    handle.write(text)

    def read(self, relative):
        with open(os.path.join(self.out, relative)) as handle:
            return handle.read()

    def test_listed_files_are_exactly_the_written_files(self):
        status, listing, _ = self.run_generator('--test-registry', '--list-outputs')
        self.assertEqual(status, 0)
        listed = sorted(listing.split())
        self.assertFalse(os.path.exists(self.out))  # listing writes nothing
        self.assertEqual(self.run_generator('--test-registry')[0], 0)
        written = sorted(os.path.join(dirpath, name)
                         for dirpath, _, names in os.walk(self.out) for name in names)
        self.assertEqual(listed, written)
        self.assertIn(os.path.join(self.out, 'src/pkg/srv/ask__type_support_c.cpp'), written)

    def test_bad_definition_reports_file_and_line_and_fails(self):
        with open(os.path.join(self.source, 'msg/Mixed.msg'), 'a') as handle:
            handle.write('\nint32 name\n')
        status, _, errors = self.run_generator()
        self.assertEqual(status, 1)
        self.assertIn('pkg/msg/Mixed.msg:8: error: \'name\' is declared twice', errors)

    def add_package(self, package, definitions):
        """Writes another package's definitions; returns its directory."""
        directory = os.path.join(self.root.name, package)
        for relative, text in definitions.items():
            path = os.path.join(directory, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w') as handle:
                handle.write(text)
        return directory

    def test_unknown_type_names_its_line_and_the_package_that_would_provide_it(self):
        std = self.add_package('std_msgs', {'msg/Header.msg': 'int32 stamp\n'})
        other = self.add_package('other', {'msg/Thing.msg': 'int32 x\n'})
        known = ['--known-package', 'std_msgs=' + std, '--known-package', 'other=' + other]
        as_dependency = ['--dependency', 'std_msgs=' + std]
        cases = [
            ('other/Thing thing', known,
             "unknown message type 'other/Thing': other provides it: add other to the DEPENDS "
             "of pkg"),
            ('other/Thingy thing', known,
             "unknown message type 'other/Thingy': other has no message Thingy"),
            ('nosuch_msgs/Thing thing', known,
             "unknown message type 'nosuch_msgs/Thing': no package nosuch_msgs is declared "
             "before pkg or installed with the stack"),
            ('Header header', known,
             "unknown message type 'Header': pkg has no message Header; std_msgs provides one: "
             "write std_msgs/Header and add std_msgs to DEPENDS"),
            ('Header header', as_dependency,
             "unknown message type 'Header': pkg has no message Header; std_msgs provides one: "
             "write std_msgs/Header"),
            ('Gadget gadget', known,
             "unknown message type 'Gadget': pkg has no message Gadget, nor does any package "
             "declared before it or installed"),
            ('other/Thing thing', [],
             "unknown message type 'other/Thing': no package other is declared before pkg or "
             "installed with the stack"),
        ]
        for line, arguments, message in cases:
            with self.subTest(line=line, arguments=arguments):
                with open(os.path.join(self.source, 'msg/Stamp.msg'), 'w') as handle:
                    handle.write('int32 sec\nuint32 nanosec\n%s\n' % line)
                status, _, errors = self.run_generator(*arguments)
                self.assertEqual(status, 1)
                self.assertIn('Stamp.msg:3: error: ' + message + '\n', errors)

    def test_init_sets_defaults_in_order_and_undoes_on_failure(self):
        self.assertEqual(self.run_generator()[0], 0)
        unit = self.read('src/pkg/msg/mixed__functions.cpp')
        order = [unit.index(text) for text in (
            'zalidl_runtime_c__String__init(&msg->name)',
            'zalidl_runtime_c__String__assign(&msg->name, "ab")',
            'msg->flag = true;',
            'pkg__msg__Stamp__Sequence__init(&msg->stamps, 0)',
            'zalidl_runtime_c__int64__Sequence__init(&msg->values, 2)',
            'zalidl_runtime_c__String__assign(&msg->pair[1], "y")')]
        self.assertEqual(order, sorted(order))
        # A failed default of the first member releases that member itself.
        self.assertIn('if (!zalidl_runtime_c__String__assign(&msg->name, "ab")) {\n'
                      '    undo_init__Mixed(msg, 1);', unit)
        self.assertIn('if (input == output) {', unit)

    def test_only_records_of_plain_numbers_skip_element_initialisation(self):
        self.assertEqual(self.run_generator()[0], 0)
        self.assertIn('&pkg__msg__Stamp__copy, true>',
                      self.read('src/pkg/msg/stamp__functions.cpp'))
        # A sequence of numbers owns memory: its elements need init and fini.
        self.assertIn('&pkg__msg__Mixed__copy, false>',
                      self.read('src/pkg/msg/mixed__functions.cpp'))

    def test_copy_moves_floating_point_members_and_number_arrays_by_their_bytes(self):
        self.assertEqual(self.run_generator()[0], 0)
        unit = self.read('src/pkg/msg/runs__functions.cpp')
        for text in (
                '#include <string.h>\n',
                '  memcpy(&output->x, &input->x, sizeof(output->x));  // a signalling NaN stays one\n'
                '  output->tag = input->tag;\n'
                '  output->small = input->small;\n'
                '  memcpy(output->pair, input->pair, sizeof(output->pair));\n'
                '  memcpy(&output->wider, &input->wider, sizeof(output->wider));  // a signalling NaN stays one\n',
                # Comparison stays by value: a NaN equals nothing.
                '  if (lhs->x != rhs->x) {\n    return false;\n  }\n'):
            with self.subTest(text=text):
                self.assertIn(text, unit)

    def test_type_support_follows_the_member_rules(self):
        self.assertEqual(self.run_generator()[0], 0)
        unit = self.read('src/pkg/msg/mixed__type_support_c.cpp')
        for text in (
                'ok = zalidl_daxwire_cursor_write_string(&cursor, &ros_message->name) && ok;',
                '  // stamps: each element inline\n  {\n'
                '    bool written = zalidl_daxwire_cursor_write_count(&cursor, ros_message->stamps.size);\n'
                '    for (size_t i = 0; written && i < ros_message->stamps.size; ++i) {\n'
                '      // stamps[i].sec, stamps[i].nanosec: one run of 8 bytes in one room check;\n',
                '          written = marl_cursor_serialize_uint32_t(&cursor, '
                'ros_message->stamps.data[i].nanosec) && written;\n        }\n      }\n    }\n'
                '    ok = written && ok;\n  }\n',
                'marl_cursor_end(&cursor);\n  return ok;',
                'const size_t element = get_serialized_size_pkg__msg__Stamp(&ros_message->stamps.data[i], '
                'current_alignment);',
                'ok = zalidl_daxwire_cursor_read_sequence_int64_t(&cursor, ros_message->values.data, '
                'ros_message->values.capacity, &ros_message->values.size) && ok;',
                'if (!zalidl_daxwire_cursor_read_count(&cursor, ros_message->stamps.capacity, '
                '&ros_message->stamps.size)) {\n    marl_cursor_end(&cursor);\n    return false;\n  }',
                'current_alignment += zalidl_daxwire_max_bounded_string(current_alignment, 4);',
                'current_alignment += zalidl_daxwire_max_bounded_primitive_sequence('
                'current_alignment, 8, 2);',
                'return zalidl_daxwire_max_end(full_bounded, initial_alignment, current_alignment);',
                'current_alignment += zalidl_daxwire_record_element_size(current_alignment, element);',
                'return zalidl_daxwire_sample_length(get_serialized_size_pkg__msg__Mixed(untyped_ros_message, 0));',
                'ok = marl_cursor_deserialize_array_uint8_t(&cursor, ros_message->bytes, 16) && ok;',
                '  for (size_t i = 0; i < ros_message->stamps.size; ++i) {\n    bool element_ok = true;\n',
                '    if (!element_ok) {\n      marl_cursor_end(&cursor);\n      return false;\n    }\n  }\n',
                '"pkg::msg",\n  "Mixed",\n  cdr_serialize_pkg__msg__Mixed,\n'
                '  cdr_deserialize_pkg__msg__Mixed,'):
            with self.subTest(text=text):
                self.assertIn(text, unit)

    def test_records_too_large_to_go_inline_go_through_their_functions(self):
        self.assertEqual(self.run_generator()[0], 0)
        unit = self.read('src/pkg/msg/outer__type_support_c.cpp')
        # Mixed holds a sequence of records: its elements and single members
        # are called, the position handed to the buffer around the call.
        for text in (
                '#include "pkg/msg/mixed__type_support_daxwire.h"\n',
                '    marl_buffer_t * buffer = marl_cursor_pause(&cursor);\n'
                '    for (size_t i = 0; written && i < ros_message->mixes.size; ++i) {\n'
                '      written = cdr_serialize_pkg__msg__Mixed(&ros_message->mixes.data[i], buffer);\n'
                '    }\n    marl_cursor_begin(&cursor, buffer);\n    ok = written && ok;',
                '      if (!cdr_deserialize_pkg__msg__Mixed(buffer, &ros_message->mixes.data[i])) {\n'
                '        return false;\n      }',
                '  ok = marl_cursor_resume(&cursor, cdr_serialize_pkg__msg__Mixed(&ros_message->one, '
                'marl_cursor_pause(&cursor))) && ok;\n',
                '  if (!marl_cursor_resume(&cursor, cdr_deserialize_pkg__msg__Mixed(marl_cursor_pause(&cursor), '
                '&ros_message->one))) {\n    marl_cursor_end(&cursor);\n    return false;\n  }\n'):
            with self.subTest(text=text):
                self.assertIn(text, unit)

    def test_fixed_size_members_travel_in_runs_sized_here(self):
        self.assertEqual(self.run_generator()[0], 0)
        unit = self.read('src/pkg/msg/runs__type_support_c.cpp')
        # After the first value's padding every offset is a constant, inner
        # padding zeroed; a value aligned to more than the first one starts a
        # run of its own; a run of one value is the value's own operation.
        for text in (
                '  // x, tag, small, pair: one run of 16 bytes in one room check;\n'
                '  // else member by member.\n  {\n'
                '    uint8_t * run = marl_cursor_run_write(&cursor, 4u, 16u);\n'
                '    if (run != nullptr) {\n'
                '      marl_run_put_float(run, 0u, &ros_message->x);\n'
                '      marl_run_put_uint8_t(run, 4u, ros_message->tag);\n'
                '      marl_run_zero(run, 5u, 1u);\n'
                '      marl_run_put_int16_t(run, 6u, ros_message->small);\n'
                '      marl_run_put_array_float(run, 8u, ros_message->pair, 2);\n'
                '      marl_cursor_run_end(&cursor, run, 16u, 4u);\n'
                '    } else {\n'
                '      ok = marl_cursor_serialize_float(&cursor, &ros_message->x) && ok;\n',
                '      marl_run_get_array_float(run, 8u, ros_message->pair, 2);\n',
                '  // wider\n  ok = marl_cursor_serialize_double(&cursor, &ros_message->wider) && ok;\n',
                '  // flag\n  ok = marl_cursor_deserialize_bool(&cursor, &ros_message->flag) && ok;\n'):
            with self.subTest(text=text):
                self.assertIn(text, unit)

    def test_small_nested_records_travel_inline_in_the_runs(self):
        self.assertEqual(self.run_generator()[0], 0)
        unit = self.read('src/pkg/msg/placed__type_support_c.cpp')
        # The stamp's values join the run; where the run is refused the
        # record goes through its own function. A record whose layout is not
        # that of a run (a wider value after a narrower one) is written and
        # read member by member, its reader ending the read where it fails.
        for text in (
                '  // stamp, level: one run of 12 bytes',
                '      marl_run_put_int32_t(run, 0u, ros_message->stamp.sec);\n'
                '      marl_run_put_uint32_t(run, 4u, ros_message->stamp.nanosec);\n'
                '      marl_run_put_int32_t(run, 8u, ros_message->level);\n',
                '    } else {\n      ok = marl_cursor_resume(&cursor, cdr_serialize_pkg__msg__Stamp('
                '&ros_message->stamp, marl_cursor_pause(&cursor))) && ok;\n',
                '      marl_run_get_uint32_t(run, 4u, &ros_message->stamp.nanosec);\n',
                '      if (!marl_cursor_resume(&cursor, cdr_deserialize_pkg__msg__Stamp('
                'marl_cursor_pause(&cursor), &ros_message->stamp))) {\n'
                '        marl_cursor_end(&cursor);\n        return false;\n      }\n',
                '  // loose: inline\n  // loose.a\n'
                '  ok = marl_cursor_serialize_uint8_t(&cursor, ros_message->loose.a) && ok;\n',
                '  // loose: inline\n  {\n    bool loose_ok = true;\n    // loose.a\n'
                '    loose_ok = marl_cursor_deserialize_uint8_t(&cursor, &ros_message->loose.a) && loose_ok;\n',
                '    if (!loose_ok) {\n      marl_cursor_end(&cursor);\n      return false;\n    }\n  }\n'):
            with self.subTest(text=text):
                self.assertIn(text, unit)

    def test_records_two_packages_away_go_inline_only_when_their_layout_is_read(self):
        self.write_packages({'builtin_interfaces': {'msg/Time.msg': 'int32 sec\nuint32 nanosec\n'},
                             'std_like': {'msg/Head.msg': 'builtin_interfaces/Time stamp\nstring frame\n'}})
        with open(os.path.join(self.source, 'msg/Stamped.msg'), 'w') as handle:
            handle.write('std_like/Head head\nfloat64 x\n')
        dependency = ['--dependency', 'std_like=%s' % os.path.join(self.root.name, 'std_like')]
        further = ['--dependency',
                   'builtin_interfaces=%s' % os.path.join(self.root.name, 'builtin_interfaces')]
        # Without the layout of Time, Head goes through its function.
        status, _, errors = self.run_generator(*dependency)
        self.assertEqual(status, 0, errors)
        unit = self.read('src/pkg/msg/stamped__type_support_c.cpp')
        self.assertIn('cdr_serialize_std_like__msg__Head(&ros_message->head, marl_cursor_pause(&cursor))', unit)
        # With it (the build passes every package the dependencies build on),
        # Head is written inline, its stamp in a run, and the unit includes
        # what the run's fallback calls.
        status, _, errors = self.run_generator(*(dependency + further))
        self.assertEqual(status, 0, errors)
        unit = self.read('src/pkg/msg/stamped__type_support_c.cpp')
        self.assertIn('      marl_run_put_int32_t(run, 0u, ros_message->head.stamp.sec);\n', unit)
        self.assertIn('#include "builtin_interfaces/msg/time__type_support_daxwire.h"\n', unit)
        self.assertNotIn('cdr_serialize_std_like__msg__Head(', unit)

    def test_definition_comments_stand_beside_what_they_describe(self):
        self.assertEqual(self.run_generator()[0], 0)
        header = self.read('include/pkg/msg/noted.h')
        self.assertIn('#endif\n\n/* A noted record; a * / in a comment ends nothing. */\n\n'
                      '// pkg__msg__Noted\n', header)
        self.assertIn('{\n  int32_t plain;\n'
                      '  /* How many.\n   *\n   * Never negative. */\n  int32_t count;\n}', header)
        # A definition without comments gets none.
        self.assertNotIn('/*', self.read('include/pkg/msg/stamp.h'))
        unit = self.read('src/pkg/msg/noted__type_support_c.cpp')
        self.assertIn('// Hence ok = <read> && ok: the read runs after a failure too, and ok keeps it.\n'
                      '  bool ok = true;\n  // plain, count: one run of 8 bytes', unit)

    def test_wide_string_type_is_refused_by_its_type_support(self):
        self.assertEqual(self.run_generator()[0], 0)
        unit = self.read('src/pkg/msg/wide__type_support_c.cpp')
        self.assertIn('bool cdr_serialize_pkg__msg__Wide(const void *, marl_buffer_t *)\n{\n  return false;',
                      unit)
        self.assertIn('*full_bounded = false;\n  return 0;', unit)

    def test_service_bundles_its_halves_by_their_getters(self):
        self.assertEqual(self.run_generator()[0], 0)
        unit = self.read('src/pkg/srv/ask__type_support_c.cpp')
        self.assertIn('const zalidl_daxwire_service_callbacks_t Ask__callbacks = {\n'
                      '  "pkg::srv",\n  "Ask",\n'
                      '  zalidl_typesupport_daxwire_c__get_message_type_support_handle__pkg__srv__Ask_Request,\n'
                      '  zalidl_typesupport_daxwire_c__get_message_type_support_handle__pkg__srv__Ask_Response,',
                      unit)
        header = self.read('include/pkg/srv/ask.h')
        self.assertIn('typedef struct pkg__srv__Ask_Response\n{\n'
                      '  uint8_t structure_needs_at_least_one_member;\n}', header)

    def test_introspection_members_follow_the_field_forms(self):
        self.assertEqual(self.run_generator()[0], 0)
        unit = self.read('src/pkg/msg/mixed__type_support_introspection_c.cpp')
        # A bounded string: its bound, single value, no accessors.
        self.assertIn('    "name",  // name\n    ZALIDL_FIELD_TYPE_STRING,  // type_id\n'
                      '    4,  // string_upper_bound\n    nullptr,  // nested_type_support\n'
                      '    false,  // is_array\n    0,  // array_size\n    false,  // is_upper_bound\n'
                      '    static_cast<uint32_t>(offsetof(pkg__msg__Mixed, name)),  // offset\n'
                      '    nullptr,  // default_value\n'
                      '    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,', unit)
        # A bounded sequence: its bound, the upper-bound flag and a resize
        # through the element kind's sequence functions.
        self.assertIn('    true,  // is_array\n    2,  // array_size\n    true,  // is_upper_bound\n'
                      '    static_cast<uint32_t>(offsetof(pkg__msg__Mixed, values)),', unit)
        self.assertIn('return ti::sequence_resize<zalidl_runtime_c__int64__Sequence, '
                      '&zalidl_runtime_c__int64__Sequence__fini, &zalidl_runtime_c__int64__Sequence__init>'
                      '(field, size);', unit)
        # A fixed array: its size from the declaration, no resize.
        self.assertIn('pkg__msg__Mixed__zalidl_typesupport_introspection_c__size_function__Mixed__bytes'
                      '(const void * field)\n{\n  return ti::array_size<16>(field);', unit)
        self.assertNotIn('resize_function__Mixed__bytes', unit)
        self.assertIn('    nullptr,  // resize_function\n', unit)
        # The nested handle is refreshed on every call, the identifier set once.
        self.assertIn('pkg__msg__Mixed__zalidl_typesupport_introspection_c__Mixed_message_member_array[2]'
                      '.nested_type_support = '
                      'zalidl_typesupport_introspection_c__get_message_type_support_handle__pkg__msg__Stamp();',
                      unit)
        self.assertIn('  "pkg__msg",  // message_namespace\n  "Mixed",  // message_name\n'
                      '  6,  // member_count\n  sizeof(pkg__msg__Mixed),  // size_of\n', unit)

    def test_introspection_service_getter_fills_its_halves_once(self):
        self.assertEqual(self.run_generator()[0], 0)
        unit = self.read('src/pkg/srv/ask__type_support_introspection_c.cpp')
        members = 'pkg__srv__detail__ask__zalidl_typesupport_introspection_c__Ask_service_members'
        self.assertIn('zalidl_typesupport_introspection_c__ServiceMembers %s = {\n'
                      '  "pkg__srv",  // service_namespace\n  "Ask",  // service_name\n' % members, unit)
        self.assertIn('  if (%s.request_members == nullptr) {\n'
                      '    %s.request_members = zalidl_typesupport_introspection_c__message_members_of(\n'
                      '      zalidl_typesupport_introspection_c__get_message_type_support_handle__'
                      'pkg__srv__Ask_Request());\n  }\n' % (members, members), unit)
        # The empty response has the placeholder byte, kind uint8, at offset 0.
        self.assertIn('"structure_needs_at_least_one_member",  // name\n'
                      '    ZALIDL_FIELD_TYPE_UINT8,', unit)
        header = self.read('include/pkg/srv/ask__type_support_introspection.h')
        self.assertIn('const zalidl_service_type_support_t * '
                      'zalidl_typesupport_introspection_c__get_service_type_support_handle__pkg__srv__Ask(void);',
                      header)

    def test_dispatching_handle_maps_both_type_supports_in_one_order(self):
        self.assertEqual(self.run_generator()[0], 0)
        unit = self.read('src/pkg/srv/ask__type_support_dispatch_c.cpp')
        self.assertIn('const char * const kIdentifiers[2] = {\n'
                      '  "zalidl_typesupport_introspection_c",\n'
                      '  "zalidl_typesupport_daxwire_c",\n};', unit)
        # The getters stand at the index of their identifier.
        self.assertIn('const zalidl_type_support_map_getter_t Ask_service_typesupport_data[2] = {\n'
                      '  reinterpret_cast<zalidl_type_support_map_getter_t>(\n'
                      '    &zalidl_typesupport_introspection_c__get_service_type_support_handle__pkg__srv__Ask),\n'
                      '  reinterpret_cast<zalidl_type_support_map_getter_t>(\n'
                      '    &zalidl_typesupport_daxwire_c__get_service_type_support_handle__pkg__srv__Ask),\n'
                      '};', unit)
        # Constant data: the handle carries the dispatch text's own address.
        self.assertIn('const zalidl_service_type_support_t Ask_service_type_support_handle = {\n'
                      '  zalidl_typesupport_c__typesupport_identifier_text,\n'
                      '  &Ask_service_typesupport_map,\n'
                      '  zalidl_typesupport_c__get_service_typesupport_handle_function,\n};', unit)
        # Every message of the file has one too, the halves of a service included.
        for half in ('Ask_Request', 'Ask_Response'):
            self.assertIn('extern "C" const zalidl_message_type_support_t * '
                          'zalidl_typesupport_c__get_message_type_support_handle__pkg__srv__%s(void)'
                          % half, unit)
            self.assertIn('"zalidl_typesupport_daxwire_c__get_message_type_support_handle__pkg__srv__%s",'
                          % half, unit)
        header = self.read('include/pkg/srv/ask__type_support.h')
        self.assertIn('const zalidl_service_type_support_t * '
                      'zalidl_typesupport_c__get_service_type_support_handle__pkg__srv__Ask(void);',
                      header)
        self.assertIn('#ifdef __cplusplus\nextern "C" {', header)


    def add_action(self, with_action_msgs):
        """Adds an action to the package and the packages its records name;
        returns the --dependency arguments."""
        packages = {
            'unique_identifier_msgs': {'msg/UUID.msg': 'uint8[16] uuid\n'},
            'builtin_interfaces': {'msg/Time.msg': 'int32 sec\nuint32 nanosec\n'},
        }
        if with_action_msgs:
            packages['action_msgs'] = {'msg/GoalStatusArray.msg': 'int8 status\n',
                                       'srv/CancelGoal.srv': 'int8 code\n---\n'}
        self.write_packages(dict(packages, pkg={'action/Count.action': 'int32 order\n---\nint32 total\n---\n'}))
        arguments = []
        for package in packages:
            arguments += ['--dependency', '%s=%s' % (package, os.path.join(self.root.name, package))]
        return arguments

    def test_action_record_getter_fills_the_five_handles_in_order(self):
        status, _, errors = self.run_generator(*self.add_action(True))
        self.assertEqual(status, 0, errors)
        unit = self.read('src/pkg/action/count__type_support_dispatch_c.cpp')
        self.assertIn('#include "action_msgs/srv/cancel_goal__type_support.h"', unit)
        self.assertIn(
            'extern "C" const zalidl_action_type_support_t * '
            'zalidl_typesupport_c__get_action_type_support_handle__pkg__action__Count(void)\n{\n'
            '  Count_action_type_support.goal_service_type_support = '
            'zalidl_typesupport_c__get_service_type_support_handle__pkg__action__Count_SendGoal();\n'
            '  Count_action_type_support.result_service_type_support = '
            'zalidl_typesupport_c__get_service_type_support_handle__pkg__action__Count_GetResult();\n'
            '  Count_action_type_support.cancel_service_type_support = '
            'zalidl_typesupport_c__get_service_type_support_handle__action_msgs__srv__CancelGoal();\n'
            '  Count_action_type_support.feedback_message_type_support = '
            'zalidl_typesupport_c__get_message_type_support_handle__pkg__action__Count_FeedbackMessage();\n'
            '  Count_action_type_support.status_message_type_support = '
            'zalidl_typesupport_c__get_message_type_support_handle__action_msgs__msg__GoalStatusArray();\n'
            '  return &Count_action_type_support;\n}\n', unit)
        header = self.read('include/pkg/action/count__type_support.h')
        self.assertIn('const zalidl_action_type_support_t * '
                      'zalidl_typesupport_c__get_action_type_support_handle__pkg__action__Count(void);',
                      header)

    def test_action_without_action_msgs_dependency_fails_on_the_action_file(self):
        status, _, errors = self.run_generator(*self.add_action(False))
        self.assertEqual(status, 1)
        self.assertIn("Count.action:1: error: an action's records name action_msgs/CancelGoal, "
                      "action_msgs/GoalStatusArray, unique_identifier_msgs/UUID, "
                      "builtin_interfaces/Time, and action_msgs/CancelGoal, "
                      "action_msgs/GoalStatusArray are not among the package's dependencies "
                      "(zal_generate_interfaces brings action_msgs, unique_identifier_msgs and "
                      "builtin_interfaces to a package with actions)", errors)


if __name__ == '__main__':
    unittest.main()
