#!/usr/bin/env python3
"""Checks that a test program's files compile the same in any batch.

The test files of a program compile in batches, several files one after
another in one translation unit, and which files share a batch changes as
files are added. So a file may leave nothing behind for the next one, and no
two files of a program may give a name of their own to different things:

- a name defined or brought in at namespace scope (function, type, variable,
  alias, using-declaration), in an anonymous namespace or not, must be
  defined in one file only: two files
  defining it fail to compile, or worse overload each other silently, once
  they share a batch; a helper several files need lives in a header;
- no `using namespace` at namespace scope: it would reach every later file
  of the batch (an anonymous namespace is the same one in all of them);
- every macro a file defines is undefined at its end.

Usage: check_test_files.py FOLDER... (each folder one program's .cpp files).
Exits 1 naming each fault.
"""
import re
import sys
from collections import defaultdict
from pathlib import Path

TOKEN = re.compile(r"[A-Za-z_]\w*|::|->|\d[\w.']*|\S")


def strip_literals(text):
    """Comments, string and character literals become spaces (lines kept)."""
    out, i, n = [], 0, len(text)
    raw_start = re.compile(r'(?:u8|[uUL])?R"([^()\\\s]{0,16})\(')
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif (c == "R" or c in "uUL") and raw_start.match(text, i) and not (i and (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = raw_start.match(text, i)
            end = text.find(")" + m.group(1) + '"', m.end())
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + re.sub(r"[^\n]", " ", text[i + 2:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * (j - i - 2) + c if j - i >= 2 else text[i:j])
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def preprocessor_lines(text):
    """(directive lines joined across continuations, text with them blanked)."""
    lines = text.split("\n")
    directives, kept, i = [], [], 0
    while i < len(lines):
        if lines[i].lstrip().startswith("#"):
            whole, first = lines[i], i
            while whole.endswith("\\") and i + 1 < len(lines):
                i += 1
                whole = whole[:-1] + " " + lines[i]
            directives.append((first + 1, whole.strip()))
            kept.extend([""] * (i - first + 1))
        else:
            kept.append(lines[i])
        i += 1
    return directives, "\n".join(kept)


def skip_balanced(tokens, i, opening, closing):
    """Index just past the bracket that closes tokens[i] (an opening one)."""
    depth = 0
    while i < len(tokens):
        if tokens[i][0] == opening:
            depth += 1
        elif tokens[i][0] == closing:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return i


def top_level(statement):
    """The statement's tokens outside (), [] and <...> of templates."""
    out, depth = [], 0
    for tok in statement:
        t = tok[0]
        if t in "([":
            depth += 1
            if depth == 1:
                out.append(tok)
        elif t in ")]":
            depth -= 1
            if depth == 0:
                out.append(tok)
        elif depth == 0:
            out.append(tok)
    return out


# GoogleTest's printer hook: found through its argument's type, one for each
# type, so files overload it on purpose.
OVERLOADED_ON_PURPOSE = {"PrintTo"}


def is_macro_name(name):
    return re.fullmatch(r"[A-Z][A-Z0-9_]*", name) is not None


def declared_name(statement, opens_block):
    """The name a namespace-scope statement defines, with what it is, or None."""
    words = [t for t, _ in statement]
    if not words:
        return None
    # template <...> prefixes.
    while words and words[0] == "template" and len(words) > 1 and words[1] == "<":
        depth, k = 0, 1
        while k < len(words):
            depth += words[k] == "<"
            depth -= words[k] == ">"
            k += 1
            if depth == 0:
                break
        statement, words = statement[k:], words[k:]
    if not words or words[0] in ("namespace", "static_assert", "extern", "friend"):
        return None
    if words[0] == "using":
        if len(words) > 2 and words[2] == "=":
            return words[1], "alias"
        if len(words) >= 3 and words[1] != "namespace" and words[-2] == "::":
            return words[-1], "using-declaration"
        return None
    flat = top_level(statement)
    names = [t for t, _ in flat]
    for kind in ("struct", "class", "union", "enum"):
        if kind in names and ("=" not in names or names.index(kind) < names.index("=")):
            k = names.index(kind) + 1
            while k < len(names) and names[k] in ("class", "struct", "alignas", "[", "final"):
                k += 1
            if k < len(names) and re.fullmatch(r"[A-Za-z_]\w*", names[k]):
                if not opens_block and not (k + 1 < len(names) and names[k + 1] not in (";",)):
                    return None  # a declaration only
                return names[k], kind
            return None
    if "=" in names:
        before = names[: names.index("=")]
    else:
        before = names
    if "(" in before:
        # A function: the name just before its parameter list.
        k = before.index("(")
        if k == 0:
            return None
        name = before[k - 1]
        if name == "operator" or (k >= 2 and before[k - 2] in ("operator", "::")) or not re.fullmatch(r"[A-Za-z_]\w*", name):
            return None
        if is_macro_name(name):
            return None  # a test-defining macro such as TEST_F
        if not opens_block:
            return None  # a declaration only
        return name, "function"
    while before and before[-1] in ("[", "]", "{", ";"):
        before = before[:-1]
    if len(before) >= 2 and re.fullmatch(r"[A-Za-z_]\w*", before[-1]) and before[-2] != "::":
        return before[-1], "variable"
    return None


def scan(path):
    """(names defined at namespace scope, faults of what the file leaves behind)."""
    text = strip_literals(path.read_text(encoding="utf-8", errors="replace"))
    directives, code = preprocessor_lines(text)
    faults, defined = [], {}
    for line, d in directives:
        m = re.match(r"#\s*(define|undef)\s+([A-Za-z_]\w*)", d)
        if m and m.group(1) == "define":
            defined.setdefault(m.group(2), line)
        elif m:
            defined.pop(m.group(2), None)
    for name, line in sorted(defined.items(), key=lambda x: x[1]):
        faults.append(f"{path}:{line}: macro {name} is still defined at the file's end (#undef it)")

    tokens = []
    for number, line in enumerate(code.split("\n"), 1):
        tokens.extend((m.group(0), number) for m in TOKEN.finditer(line))
    names = []
    scopes = []  # True for a namespace's braces
    statement = []
    i = 0
    while i < len(tokens):
        tok, line = tokens[i]
        at_namespace_scope = all(scopes)
        if not at_namespace_scope:
            if tok == "{":
                scopes.append(False)
            elif tok == "}":
                scopes.pop()
            i += 1
            continue
        if tok == "}":
            if scopes:
                scopes.pop()
            statement = []
            i += 1
            continue
        if tok == ";":
            words = [t for t, _ in statement]
            if words[:2] == ["using", "namespace"]:
                faults.append(f"{path}:{statement[0][1]}: 'using namespace' at namespace scope reaches the next files "
                              "of its batch (put it inside the functions that need it)")
            else:
                found = declared_name(statement, False)
                if found:
                    names.append((found[0], found[1], statement[0][1]))
            statement = []
            i += 1
            continue
        if tok == "{":
            words = [t for t, _ in statement]
            if words and words[0] == "namespace" and "=" not in words:
                scopes.append(True)
                statement = []
                i += 1
                continue
            if words[:2] == ["extern", '"']:
                scopes.append(True)
                statement = []
                i += 1
                continue
            found = declared_name(statement, True)
            end = skip_balanced(tokens, i, "{", "}")
            flat = [t for t, _ in top_level(statement)]
            if found and found[1] == "function":
                names.append((found[0], found[1], statement[0][1]))
                statement = []
            else:
                if found and found not in [(n, k) for n, k, _ in names if _ == statement[0][1]]:
                    names.append((found[0], found[1], statement[0][1]))
                    # The rest of the statement (after the braces) names no more.
                    statement = [("{", line), ("}", line)] if found[1] in ("variable",) else [("__defined__", line)]
                elif not flat or flat[-1] == ")" or (flat and flat[-1] in ("const", "noexcept", "override")):
                    statement = []  # a body of something unnamed (a test, a lambda's call)
                else:
                    statement = statement + [("{", line), ("}", line)]
            i = end
            continue
        statement.append((tok, line))
        i += 1
    return names, faults


def check(folders):
    faults = []
    for folder in folders:
        where = defaultdict(list)
        for path in sorted(Path(folder).glob("*.cpp")):
            names, file_faults = scan(path)
            faults.extend(file_faults)
            for name, kind, line in names:
                if name == "__defined__":
                    continue
                where[name].append((path, line, kind))
        for name, places in sorted(where.items()):
            if name in OVERLOADED_ON_PURPOSE:
                continue
            files = {p for p, _, _ in places}
            if len(files) > 1:
                listed = ", ".join(f"{p}:{line}" for p, line, _ in places)
                faults.append(f"'{name}' is defined in {len(files)} test files of one program ({listed}): "
                              "give each its own name, or share one from a header")
    return faults


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip().split("\n\n")[-1], file=sys.stderr)
        return 2
    faults = check(sys.argv[1:])
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
