#!/usr/bin/env python3
"""Runs qmllint over every QML module of the build and fails on the warnings
that mean a name points at nothing.

A property or method that does not exist on the type the tool sees
("Property "importAction" not found on type "QString"") is, at run time, a
TypeError that leaves a control dead or a binding empty. So is a type the
tool cannot resolve at all: everything used on it goes unchecked. Either
fails the run, with its file and line.

Where the tool is wrong, the line says so in place, with the reason in a
comment above it (Qt 6.4 files a missing member under "type"):

    // <why the tool is wrong>
    foo: bar.baz // qmllint disable type

The manifest (written by CMake) holds one line per module, fields separated
by tabs: a name, the folder qmllint runs in, the resource files (.qrc) of
the module joined with ";" and its QML files joined with ";".

    scripts/lint-qml.py --qmllint PATH --manifest FILE [--source-root DIR] [--qt-qml DIR] [-I DIR]...
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

# Messages that fail the run: a member that is not there, a type that is not
# known (so nothing on it is checked).
FAILING = [
    (re.compile(r'not found on type'), 'a member that does not exist'),
    (re.compile(r'is used but it is not resolved|was not found\. Did you add all import paths'),
     'a type the tool cannot resolve (nothing on it is checked)'),
    (re.compile(r'Failed to import|QML types file does not exist'), 'an import that does not resolve'),
]


def fails(message, qt_qml):
    """What a failing message means, or None. A types file missing from
    Qt's own folder is the installed Qt's to mend (Debian's Qt5Compat ships
    no qmltypes for its private module): it is reported, not failed."""
    missing = re.search(r'QML types file does not exist: (\S+)', message)
    if missing and qt_qml and os.path.abspath(missing.group(1)).startswith(os.path.abspath(qt_qml) + os.sep):
        return None
    for pattern, meaning in FAILING:
        if pattern.search(message):
            return meaning
    return None


def read_manifest(path):
    modules = []
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if not line:
                continue
            name, folder, resources, files = line.split('\t')
            modules.append({
                'name': name,
                'folder': folder,
                'resources': [r for r in resources.split(';') if r],
                'files': [q for q in files.split(';') if q],
            })
    return modules


def lint(qmllint, imports, module):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, 'lint.json')
        cmd = [qmllint, '--bare']
        for d in imports:
            cmd += ['-I', d]
        for r in module['resources']:
            cmd += ['--resource', r]
        cmd += module['files'] + ['--json', out]
        run = subprocess.run(cmd, cwd=module['folder'], capture_output=True, text=True)
        if not os.path.exists(out):
            raise RuntimeError(f'qmllint wrote no report for {module["name"]} (exit {run.returncode}):\n'
                               f'{run.stdout}{run.stderr}')
        with open(out, encoding='utf-8') as f:
            return json.load(f)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--qmllint', required=True)
    parser.add_argument('--manifest', required=True)
    parser.add_argument('--source-root', default=os.getcwd(), help='file names are shown relative to it')
    parser.add_argument('--qt-qml', help="Qt's QML folder (also an import path)")
    parser.add_argument('-I', dest='imports', action='append', default=[])
    args = parser.parse_args()
    imports = args.imports + ([args.qt_qml] if args.qt_qml else [])

    failures, others, files = [], {}, 0
    for module in read_manifest(args.manifest):
        if not module['files']:
            continue
        report = lint(args.qmllint, imports, module)
        for entry in report.get('files', []):
            files += 1
            path = os.path.relpath(entry['filename'], args.source_root)
            for warning in entry.get('warnings', []):
                if warning.get('type') not in ('warning', 'critical'):
                    continue
                message = warning.get('message', '')
                meaning = fails(message, args.qt_qml)
                if meaning:
                    failures.append(f'{path}:{warning.get("line", 0)}:{warning.get("column", 0)}: {meaning}: {message}')
                else:
                    kind = re.sub(r'"[^"]*"', '"…"', message.split('.')[0])[:70]
                    others[kind] = others.get(kind, 0) + 1
    if others:
        print('other qmllint warnings (not failing):')
        for kind, count in sorted(others.items(), key=lambda kv: -kv[1]):
            print(f'  {count:5d}  {kind}')
    failures = list(dict.fromkeys(failures))  # qmllint repeats some findings
    for failure in failures:
        print(failure)
    if failures:
        print(f'{len(failures)} qmllint finding(s) of a name that points at nothing in {files} QML files')
        return 1
    print(f'qmllint finds no name that points at nothing in {files} QML files')
    return 0


if __name__ == '__main__':
    sys.exit(main())
