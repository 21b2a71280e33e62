#!/usr/bin/env python3
"""Finds the temporaries that GCC 12 destroys twice in a coroutine.

GCC 12 (Debian 12's compiler) runs the destructor of some temporaries of a
co_await full-expression twice:
  - a lambda with captures: each capture is destroyed twice (a QPointer gives
    its shared count back twice, so the count is freed while the object still
    points at it, and the object's destructor then writes into freed memory);
  - a braced temporary of an aggregate ("Request{url, headers}", or "{a, b}"
    for a parameter of such a type);
  - a conditional expression whose result is an object ("c ? a : b"), whether
    the co_await is in one of its branches or the conditional is an argument.
The same expressions in a statement of their own are fine: name the value in
the statement before the co_await and pass the name, e.g.

    auto onTaskId = [self](const QString &id) { ... };   // named first
    fetched = co_await fetchChapters(bookId, std::move(onTaskId));

Checks every .cpp and .h under the folders given (default: app, tests and
bench of the source tree) and prints each co_await whose full-expression holds
a lambda that captures by value, a braced initialiser or a conditional
operator. Exit status 1 when there is one.

    scripts/check-coawait-temporaries.py [folder...]
"""
import os
import re
import sys

import sourcetext


def blank_comments_and_literals(text):
    """The text with comments, string and character literals blanked (same
    length, newlines kept), so that their brackets do not count."""
    return sourcetext.blank_comments_and_literals(text, raw_strings=True)


OPEN, CLOSE = '([{', ')]}'


def opens_block(text, brace):
    """Whether the "{" at that position opens a block (a body or a compound
    statement) rather than a braced initialiser."""
    before = text[:brace].rstrip()
    if not before or before[-1] in ');{}':
        return True
    if before[-1] == ':' and not before.endswith('::'):
        return True
    word = re.search(r'(\w+)$', before)
    return bool(word) and word.group(1) in ('else', 'do', 'try', 'const', 'override', 'noexcept', 'mutable', 'final')


def full_expression(text, at):
    """Start and end of the full-expression around position `at`."""
    depth, b = 0, at
    while b > 0:
        c = text[b - 1]
        if c == '}' and depth == 0:
            break  # the end of the statement before
        if c in CLOSE:
            depth += 1
        elif c in OPEN:
            if depth == 0:
                if c == '{' and opens_block(text, b - 1):
                    break
                # an enclosing call, condition or braced initialiser: the
                # expression goes on out
            else:
                depth -= 1
        elif c == ';' and depth == 0:
            break
        b -= 1
    depth, e = 0, at
    while e < len(text):
        c = text[e]
        if c in OPEN:
            depth += 1
        elif c in CLOSE:
            depth -= 1
            if depth < 0:
                break
        elif c == ';' and depth == 0:
            break
        e += 1
    return b, e


LAMBDA = re.compile(r'\[([^\[\]]*)\]\s*(?:\([^()]*(?:\([^()]*\)[^()]*)*\))?\s*(?:mutable\b)?\s*(?:noexcept\b)?\s*(?:->[^{;]*)?\{')


def without_lambda_bodies(expr):
    """The expression with the bodies of its lambdas cut out (a co_await in a
    body is a statement of that lambda, checked on its own)."""
    out, i = [], 0
    while True:
        m = LAMBDA.search(expr, i)
        if not m:
            out.append(expr[i:])
            return ''.join(out)
        out.append(expr[i:m.end()])
        depth, j = 1, m.end()
        while j < len(expr) and depth > 0:
            if expr[j] == '{':
                depth += 1
            elif expr[j] == '}':
                depth -= 1
            j += 1
        out.append('}')
        i = j


def findings(path):
    with open(path, encoding='utf-8') as f:
        text = blank_comments_and_literals(f.read())
    seen = set()
    for m in re.finditer(r'\bco_await\b', text):
        b, e = full_expression(text, m.start())
        if (b, e) in seen:
            continue
        seen.add((b, e))
        expr = without_lambda_bodies(text[b:e])
        reasons = []
        for lm in LAMBDA.finditer(expr):
            captures = [c.strip() for c in lm.group(1).split(',') if c.strip()]
            by_value = [c for c in captures if c != 'this' and not c.startswith('&')]
            if by_value:
                reasons.append('a lambda capturing ' + ', '.join(by_value) + ' by value')
        bare = LAMBDA.sub('[]', expr)
        if re.search(r'(?<![?:])\?(?![?:])', bare):
            reasons.append('a conditional operator')
        if re.search(r'(\w|>|\(|,)\s*\{', bare.replace('[]', '')):
            reasons.append('a braced initialiser')
        if reasons:
            line = text.count('\n', 0, m.start()) + 1
            yield line, reasons, ' '.join(text[b:e].split())[:140]


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folders = sys.argv[1:] or [os.path.join(root, d) for d in ('app', 'tests', 'bench')]
    count = 0
    for folder in folders:
        for dirpath, _, files in os.walk(folder):
            for name in sorted(files):
                if not name.endswith(('.cpp', '.h')):
                    continue
                path = os.path.join(dirpath, name)
                for line, reasons, expr in findings(path):
                    count += 1
                    print(f'{os.path.relpath(path, root)}:{line}: {" and ".join(reasons)} in a co_await '
                          f'expression (GCC 12 destroys it twice; name it in a statement before): {expr}')
    if count:
        print(f'{count} co_await expression(s) with a temporary that GCC 12 destroys twice')
        return 1
    print('no co_await expression holds a temporary that GCC 12 destroys twice')
    return 0


if __name__ == '__main__':
    sys.exit(main())
