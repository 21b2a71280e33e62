"""Text helpers of the source-rule scripts (check-coawait-temporaries.py,
check-qml-ids.py)."""
import re


def blank_comments_and_literals(text, quotes='"\'', raw_strings=False, multiline_strings=False):
    """The text with // and /* */ comments and string literals blanked (same
    length, newlines kept), so that their brackets and words do not count.

    quotes: the characters that open a string; raw_strings: C++'s R"x(...)x";
    multiline_strings: a string runs past a line break (QML's template
    strings), else it ends at the line's end."""
    out = []
    i, n = 0, len(text)
    while i < n:
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            out.append(' ' * (j - i))
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j]))
            i = j
        elif raw_strings and text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            if not m:
                out.append(text[i])
                i += 1
                continue
            end = text.find(')' + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + re.sub(r'[^\n]', ' ', text[i + 2:j]))
            i = j
        elif text[i] in quotes:
            quote = text[i]
            j = i + 1
            while j < n and text[j] != quote and (multiline_strings or text[j] != '\n'):
                j += 2 if text[j] == '\\' else 1
            out.append(quote + re.sub(r'[^\n]', ' ', text[i + 1:j]) + (quote if j < n else ''))
            i = j + 1
        else:
            out.append(text[i])
            i += 1
    return ''.join(out)
