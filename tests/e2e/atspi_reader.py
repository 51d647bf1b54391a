"""What a screen reader finds of one program, read from the accessibility bus.

    atspi_reader.py tree PID          the program's tree, as JSON
    atspi_reader.py do PID PATH NAME  does the action NAME of the node at PATH
                                      (child indexes joined by '.'), as a
                                      screen reader's user would
"""
import json
import sys

import pyatspi
from gi.repository import GLib

MAX_DEPTH = 40
MAX_CHILDREN = 400


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def node(acc, depth, index=None):
    entry = {
        'index': index,
        'role': acc.getRoleName(),
        'name': acc.name or '',
        'description': acc.description or '',
        'states': sorted(pyatspi.stateToString(s) for s in acc.getState().getStates()),
    }
    try:
        box = acc.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        entry['extents'] = [box.x, box.y, box.width, box.height]
    except NotImplementedError:
        pass
    try:
        action = acc.queryAction()
        entry['actions'] = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        pass
    if depth < MAX_DEPTH:
        entry['children'] = []
        for i in range(min(acc.childCount, MAX_CHILDREN)):
            child = acc.getChildAtIndex(i)
            if child is None:
                continue
            try:
                entry['children'].append(node(child, depth + 1, i))
            except GLib.GError:
                # Held by a process that has just ended, as a crashed web
                # process's page is: no longer there to read.
                pass
    return entry


def main(argv):
    command, pid = argv[1], int(argv[2])
    app = application(pid)
    if app is None:
        print('null')
        return 0
    if command == 'tree':
        print(json.dumps(node(app, 0), ensure_ascii=False))
        return 0
    if command == 'do':
        target = app
        for index in argv[3].split('.') if argv[3] else []:
            target = target.getChildAtIndex(int(index))
        action = target.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        print(json.dumps(action.doAction(names.index(argv[4]))))
        return 0
    print(f'unknown command {command}', file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv))
