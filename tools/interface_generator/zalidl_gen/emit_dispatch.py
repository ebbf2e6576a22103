"""Dispatching type support: one header and one C++ unit per definition file.

Every message and every service gets one handle that stands for both of its
type supports: the handle carries the dispatch identifier and a map that
lists the introspection and the XRCE CDR identifiers with the getters of the
matching handles, and the look-up of the interface runtime follows the map.
The maps, handles and getter tables are constant data, fixed at link time, so
nothing runs before the first call.

An action also gets the getter of its action record: the dispatching handles
of its SendGoal and GetResult services, of the CancelGoal service of
action_msgs, of its FeedbackMessage and of the GoalStatusArray message of
action_msgs, the record that an action server or client is given.
"""

from . import naming
from .emit_records import BANNER

# The implementations every map lists, in this order.
IMPLEMENTATIONS = (naming.INTROSPECTION, naming.DAXWIRE)

# The two types of every action that belong to action_msgs.
CANCEL_SERVICE = ('action_msgs', 'srv', 'CancelGoal')
STATUS_MESSAGE = ('action_msgs', 'msg', 'GoalStatusArray')


def emit_header(definition):
    path = naming.dispatch_header_path(definition.package, definition.kind, definition.name)
    guard = naming.header_guard(path)
    out = [BANNER % naming.definition_file(definition)]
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
    if definition.kind == 'action':
        out.append('\n// The action\'s record: the dispatching handles of its SendGoal and\n'
                   '// GetResult services, of the CancelGoal service of action_msgs, of its\n'
                   '// FeedbackMessage and of the GoalStatusArray message of action_msgs, in that\n'
                   '// order. Every call fills the same record again and returns it, never null.\n')
        out.append('const zalidl_action_type_support_t * %s(void);\n'
                   % naming.dispatch_action_getter(definition.package, definition.name))
    out.append('\n#ifdef __cplusplus\n}\n#endif\n\n#endif  // %s\n' % guard)
    return ''.join(out)


def emit_unit(definition):
    package, kind, name = definition.package, definition.kind, definition.name
    out = [BANNER % naming.definition_file(definition)]
    out.append('#include "%s"\n\n' % naming.dispatch_header_path(package, kind, name))
    out.append('#include "%s"\n' % naming.daxwire_header_path(package, kind, name))
    out.append('#include "%s"\n' % naming.introspection_header_path(package, kind, name))
    if kind == 'action':
        for other in (STATUS_MESSAGE, CANCEL_SERVICE):
            out.append('#include "%s"\n' % naming.dispatch_header_path(*other))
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
    if kind == 'action':
        out.append(_action(package, name))
    return ''.join(out)


def _action(package, name):
    """The action record and its getter. Two of its handles belong to
    action_msgs and are reachable only through their getters, so the record
    cannot be constant data: the getter fills it on every call."""
    kind = 'action'
    record = naming.record_name(package, kind, name)
    slots = (
        ('goal_service_type_support',
         naming.dispatch_service_getter(package, kind, name + '_SendGoal')),
        ('result_service_type_support',
         naming.dispatch_service_getter(package, kind, name + '_GetResult')),
        ('cancel_service_type_support', naming.dispatch_service_getter(*CANCEL_SERVICE)),
        ('feedback_message_type_support',
         naming.dispatch_getter(naming.record_name(package, kind, name + '_FeedbackMessage'))),
        ('status_message_type_support',
         naming.dispatch_getter(naming.record_name(*STATUS_MESSAGE))),
    )
    variable = '%s_action_type_support' % name
    out = ['\n// action %s\n\nnamespace\n{\n\n' % record]
    out.append('zalidl_action_type_support_t %s = {nullptr, nullptr, nullptr, nullptr, nullptr};\n'
               % variable)
    out.append('\n}  // namespace\n')
    out.append('\nextern "C" const zalidl_action_type_support_t * %s(void)\n{\n'
               % naming.dispatch_action_getter(package, name))
    for slot, getter in slots:
        out.append('  %s.%s = %s();\n' % (variable, slot, getter))
    out.append('  return &%s;\n}\n' % variable)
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
