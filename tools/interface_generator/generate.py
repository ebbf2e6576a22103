#!/usr/bin/env python3
"""Generates the C code of one interface package from its definition files.

  generate.py --package NAME --source-dir DIR [--dependency PKG=DIR ...]
              [--known-package PKG=DIR ...] --output-dir OUT [--test-registry]
              [--list-outputs]

DIR holds msg/, srv/ and action/ with one definition file per type. The
dependencies' directories are read to check the nested types; those of the
other known packages only to name, in the error about a type no dependency
provides, the package that would. The dependencies also give the layouts of
the nested records that the type support writes inline. Writes
  OUT/include/<package>/<kind>/<type>.h                       records and functions
  OUT/include/<package>/<kind>/<type>__type_support_daxwire.h  XRCE CDR type support
  OUT/include/<package>/<kind>/<type>__type_support_introspection.h
                                                              introspection type support
  OUT/include/<package>/<kind>/<type>__type_support.h          dispatching type support
  OUT/src/<package>/<kind>/<type>__functions.cpp
  OUT/src/<package>/<kind>/<type>__type_support_c.cpp
  OUT/src/<package>/<kind>/<type>__type_support_introspection_c.cpp
  OUT/src/<package>/<kind>/<type>__type_support_dispatch_c.cpp
  OUT/test/<package>/test_registry.hpp and .cpp                with --test-registry
--list-outputs prints the files that would be written, one per line, from
the file names alone (without parsing), and writes nothing.

A bad definition prints 'file:line: error: ...' and exits with status 1.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from zalidl_gen import definition as defs  # noqa: E402
from zalidl_gen import emit_daxwire, emit_dispatch, emit_introspection, emit_records  # noqa: E402
from zalidl_gen import emit_test_registry, naming  # noqa: E402


def outputs(package, files, test_registry):
    """(relative path, producer) for every file of the package."""
    result = []
    for path in files:
        stem, extension = os.path.splitext(os.path.basename(path))
        kind = defs.EXTENSIONS.get(extension)
        if kind is None:
            continue
        result.append(('include/' + naming.header_path(package, kind, stem), 'records_header', path))
        result.append(('include/' + naming.daxwire_header_path(package, kind, stem),
                       'daxwire_header', path))
        result.append(('src/' + naming.functions_unit(package, kind, stem), 'records_unit', path))
        result.append(('src/' + naming.daxwire_unit(package, kind, stem), 'daxwire_unit', path))
        result.append(('include/' + naming.introspection_header_path(package, kind, stem),
                       'introspection_header', path))
        result.append(('src/' + naming.introspection_unit(package, kind, stem),
                       'introspection_unit', path))
        result.append(('include/' + naming.dispatch_header_path(package, kind, stem),
                       'dispatch_header', path))
        result.append(('src/' + naming.dispatch_unit(package, kind, stem), 'dispatch_unit', path))
    if test_registry:
        result.append(('test/' + emit_test_registry.header_path(package), 'registry_header', None))
        result.append(('test/%s/test_registry.cpp' % package, 'registry_unit', None))
    return result


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w', encoding='utf-8') as handle:
        handle.write(text)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--package', required=True)
    parser.add_argument('--source-dir', required=True)
    parser.add_argument('--dependency', action='append', default=[], metavar='PKG=DIR')
    parser.add_argument('--known-package', action='append', default=[], metavar='PKG=DIR')
    parser.add_argument('--output-dir', required=True)
    parser.add_argument('--test-registry', action='store_true')
    parser.add_argument('--list-outputs', action='store_true')
    args = parser.parse_args(argv)

    files = defs.definition_files(args.source_dir)
    planned = outputs(args.package, files, args.test_registry)
    if args.list_outputs:
        for relative, _producer, _source in planned:
            print(os.path.join(args.output_dir, relative))
        return 0

    def directories(option, values):
        result = {}
        for value in values:
            name, _, directory = value.partition('=')
            if not name or not directory:
                parser.error("%s takes PKG=DIR, got '%s'" % (option, value))
            result[name] = directory
        return result

    dependencies = directories('--dependency', args.dependency)
    providers = defs.PackageCatalog(args.package, dependencies,
                                    directories('--known-package', args.known_package))
    try:
        definitions = [defs.parse_definition(args.package, path) for path in files]
        known = defs.known_types_of(definitions)
        dependency_definitions = []
        for name, directory in dependencies.items():
            dependency_definitions += defs.parse_package(name, directory)
        known |= defs.known_types_of(dependency_definitions)
        # The action check first: an action's own records name types of
        # packages its file does not.
        defs.check_action_types(definitions, known)
        defs.check_references(definitions, known, providers)
    except defs.DefinitionError as error:
        print(error, file=sys.stderr)
        return 1

    by_source = {d.path: d for d in definitions}
    catalog = defs.Catalog(definitions + dependency_definitions)
    producers = {
        'records_header': emit_records.emit_header,
        'records_unit': emit_records.emit_unit,
        'daxwire_header': emit_daxwire.emit_header,
        'daxwire_unit': lambda definition: emit_daxwire.emit_unit(definition, catalog),
        'introspection_header': emit_introspection.emit_header,
        'introspection_unit': emit_introspection.emit_unit,
        'dispatch_header': emit_dispatch.emit_header,
        'dispatch_unit': emit_dispatch.emit_unit,
    }
    for relative, producer, source in planned:
        target = os.path.join(args.output_dir, relative)
        if producer == 'registry_header':
            text = emit_test_registry.emit_header(args.package, definitions)
        elif producer == 'registry_unit':
            text = emit_test_registry.emit_unit(args.package, definitions, catalog)
        else:
            text = producers[producer](by_source[source])
        write(target, text)
    return 0


if __name__ == '__main__':
    sys.exit(main())
