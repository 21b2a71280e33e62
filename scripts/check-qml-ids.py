#!/usr/bin/env python3
"""Finds QML ids that take the name of a property of the file's item types.

Inside a delegate, an inline component or any other nested component, a name
is looked up on the nearest object (the scope object) before the ids of the
enclosing file. An id named like a property of that object ("state", "text",
"source", "title", ...) is then silently the property: `state.importAction()`
in a MouseArea calls a method of the MouseArea's `state` string, which fails
at run time and leaves the control dead.

The names that an id must not take: the properties of every Qt type that
any .qml file under the folders given instantiates, and in each file the
properties of our own types it uses (C++ types read from the build's
.qmltypes, QML types from their files; base types followed) and those it
declares.
Exit status 1 when an id takes such a name.

    scripts/check-qml-ids.py --qt-qml DIR [--build-qml DIR] folder...
"""
import argparse
import glob
import os
import re
import sys

import sourcetext


def blank_comments_and_strings(text):
    """The text with comments and string literals blanked (same length,
    newlines kept), so that their braces and words do not count."""
    return sourcetext.blank_comments_and_literals(text, quotes='"\'`', multiline_strings=True)


def matching_brace(text, opening):
    depth = 0
    for j in range(opening, len(text)):
        if text[j] == '{':
            depth += 1
        elif text[j] == '}':
            depth -= 1
            if depth == 0:
                return j
    return len(text)


class Types:
    """Property names per type name, for Qt's types, our C++ types and our
    QML types."""

    def __init__(self):
        self.cxx = {}      # C++ class name -> {prototype, properties}
        self.exported = {}  # QML name -> [C++ class names]
        self.qml = {}      # QML name -> [(base type name, declared properties)]
        self.from_qt = set()  # QML names that Qt's own modules export

    def read_qmltypes(self, path, from_qt):
        with open(path, encoding='utf-8') as f:
            text = f.read()  # no braces inside its strings
        for m in re.finditer(r'^    Component\s*\{', text, re.M):
            body = text[m.end():matching_brace(text, m.end() - 1)]
            name = re.search(r'^ {8}name:\s*"([^"]+)"', body, re.M)
            if not name:
                continue
            prototype = re.search(r'^ {8}prototype:\s*"([^"]+)"', body, re.M)
            entry = self.cxx.setdefault(name.group(1), {'prototype': None, 'properties': set(), 'name': name.group(1)})
            if prototype and not entry['prototype']:
                entry['prototype'] = prototype.group(1)
            entry['properties'].update(re.findall(r'Property\s*\{\s*name:\s*"([^"]+)"', body))
            exports = re.search(r'^ {8}exports:\s*\[([^\]]*)\]', body, re.M)
            for export in re.findall(r'"([^"]+)"', exports.group(1)) if exports else []:
                short = export.split('/')[-1].split(' ')[0]
                if entry['name'] == name.group(1):
                    entry['name'] = short
                if from_qt:
                    self.from_qt.add(short)
                names = self.exported.setdefault(short, [])
                if name.group(1) not in names:
                    names.append(name.group(1))

    def read_qml(self, path):
        text = strip_imports(blank_comments_and_strings(open(path, encoding='utf-8').read()))
        root = re.search(r'^\s*([A-Z][\w.]*)\s*\{', text, re.M)
        if root:
            start = root.end() - 1
            declared = top_level_properties(text[start + 1:matching_brace(text, start)])
            name = os.path.splitext(os.path.basename(path))[0]
            self.qml.setdefault(name, []).append((root.group(1).split('.')[-1], declared))
        for m in re.finditer(r'\bcomponent\s+(\w+)\s*:\s*([A-Z][\w.]*)\s*\{', text):
            body = text[m.end():matching_brace(text, m.end() - 1)]
            self.qml.setdefault(m.group(1), []).append((m.group(2).split('.')[-1], top_level_properties(body)))

    def properties(self, type_name, seen=None):
        """Property name -> the type that declares it, for a type and its
        bases."""
        seen = seen if seen is not None else set()
        if type_name in seen:
            return {}
        seen.add(type_name)
        found = {}
        for base, declared in self.qml.get(type_name, []):
            for prop in declared:
                found.setdefault(prop, type_name)
            for prop, owner in self.properties(base, seen).items():
                found.setdefault(prop, owner)
        for cxx in self.exported.get(type_name, []):
            while cxx in self.cxx and cxx not in seen:
                seen.add(cxx)
                owner = self.cxx[cxx]['name']
                for prop in self.cxx[cxx]['properties']:
                    found.setdefault(prop, owner)
                cxx = self.cxx[cxx]['prototype']
        return found


def strip_imports(text):
    """The text with its import and pragma lines blanked (same length)."""
    return re.sub(r'^\s*(import|pragma)\b.*$', lambda m: ' ' * len(m.group(0)), text, flags=re.M)


PROPERTY = re.compile(r'\b(?:default\s+|required\s+|readonly\s+)*property\s+[\w.<>]+\s+(\w+)')


def top_level_properties(body):
    """The properties declared directly in an object's body (not in the
    objects nested in it)."""
    flat, depth = [], 0
    for c in body:
        if c == '{':
            depth += 1
        elif c == '}':
            depth -= 1
        flat.append(c if depth == 0 or c == '\n' else ' ')
    return set(PROPERTY.findall(''.join(flat)))


def used_types(text):
    """The names of the object types a file instantiates or derives from."""
    bare = strip_imports(text)
    used = {m.group(1).split('.')[-1] for m in re.finditer(r'\b([A-Z][\w.]*)\s*\{', bare)}
    used |= {m.split('.')[-1] for m in re.findall(r'\bcomponent\s+\w+\s*:\s*([A-Z][\w.]*)', bare)}
    return used


def findings(text, types, everywhere):
    """Each id of the file that takes a name of `everywhere` (the properties
    of the Qt and C++ types used in any file), of a property of the types
    the file uses or of a property it declares."""
    taken = dict(everywhere)
    for type_name in sorted(used_types(text)):
        for prop, owner in types.properties(type_name).items():
            taken.setdefault(prop, owner)
    for prop in PROPERTY.findall(text):
        taken.setdefault(prop, 'this file')
    for m in re.finditer(r'\bid\s*:\s*(\w+)', text):
        if m.group(1) in taken:
            line = text.count('\n', 0, m.start()) + 1
            yield line, m.group(1), taken[m.group(1)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--qt-qml', required=True, help="Qt's QML folder")
    parser.add_argument('--build-qml', action='append', default=[], help="the build's QML modules")
    parser.add_argument('folders', nargs='+')
    args = parser.parse_args()

    types = Types()
    for folder in [args.qt_qml] + args.build_qml:
        for path in sorted(glob.glob(os.path.join(folder, '**', '*.qmltypes'), recursive=True)):
            types.read_qmltypes(path, folder == args.qt_qml)
    if 'Item' not in types.exported:
        print(f'no Qt Quick types found under {args.qt_qml}')
        return 2
    files = []
    for folder in args.folders:
        files += sorted(glob.glob(os.path.join(folder, '**', '*.qml'), recursive=True))
    texts = {}
    for path in files:
        types.read_qml(path)
        with open(path, encoding='utf-8') as f:
            texts[path] = blank_comments_and_strings(f.read())
    # The properties of Qt's types count in every file: a name that is a
    # property of a Qt Quick item stays ambiguous wherever it is read. Those
    # of our own types (C++ or QML) count in the files that use them.
    everywhere = {}
    for type_name in sorted(set().union(*map(used_types, texts.values()))):
        if type_name in types.from_qt and type_name not in types.qml:
            for prop, owner in types.properties(type_name).items():
                everywhere.setdefault(prop, owner)

    count = 0
    for path in files:
        for line, name, owner in findings(texts[path], types, everywhere):
            count += 1
            print(f'{path}:{line}: id "{name}" is the name of a property of {owner}: '
                  f'inside a nested component the name means that property, not this object; rename the id')
    if count:
        print(f'{count} QML id(s) named like a property of their item types')
        return 1
    print(f'no QML id among {len(files)} files is named like a property of its item types')
    return 0


if __name__ == '__main__':
    sys.exit(main())
