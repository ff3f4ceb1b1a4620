"""Runs one Python snippet of the READMEs and checks what it shows.

    /usr/bin/python3 check_python.py SNIPPET WHERE

A comment `# → TEXT` after an expression, at the end of its last line or
alone on the lines right after it, shows what Python's prompt prints for
the expression's value: repr(value) must be exactly TEXT. The snippet runs
as a program of its own (a reader may paste it anywhere), as `__main__`.
WHERE names the snippet in messages (FILE:LINE of its first line).
Exits 1, naming each line whose value differs, when any does.
"""

import ast
import io
import sys
import tokenize

ARROW = "# →"


def arrows(source):
    """(line, text, alone) for each `# →` comment: the line it is on, what
    follows the arrow, and whether nothing else is on that line."""
    found = []
    code_lines = set()
    for tok in tokenize.generate_tokens(io.StringIO(source).readline):
        if tok.type == tokenize.COMMENT and tok.string.startswith(ARROW):
            found.append((tok.start[0], tok.string[len(ARROW):].strip(), tok.start[0] not in code_lines))
        elif tok.type not in (tokenize.COMMENT, tokenize.NL, tokenize.NEWLINE, tokenize.INDENT,
                              tokenize.DEDENT, tokenize.ENDMARKER):
            code_lines.update(range(tok.start[0], tok.end[0] + 1))
    return found, code_lines


def checked_module(source, where):
    tree = ast.parse(source)
    found, code_lines = arrows(source)
    expected = {}  # index of a top-level statement: (line of the arrow, text)
    for line, text, alone in found:
        if alone:
            # The statement that ends on the nearest line above holding code.
            above = max((n for n in code_lines if n < line), default=0)
            targets = [i for i, s in enumerate(tree.body) if s.end_lineno == above]
        else:
            targets = [i for i, s in enumerate(tree.body) if s.end_lineno == line]
        if not targets or not text:
            sys.exit("%s: line %d: a `# →` that follows no top-level statement, or shows nothing"
                     % (where, line))
        i = targets[0]
        if not isinstance(tree.body[i], ast.Expr) or i in expected:
            sys.exit("%s: line %d: `# →` must follow an expression, once" % (where, line))
        expected[i] = (line, text)
    body = []
    for i, statement in enumerate(tree.body):
        if i in expected:
            line, text = expected[i]
            call = ast.Call(func=ast.Name("__check", ast.Load()),
                            args=[ast.Constant(line), ast.Constant(text), statement.value],
                            keywords=[])
            statement = ast.copy_location(ast.Expr(call), statement)
        body.append(statement)
    tree.body = body
    return ast.fix_missing_locations(tree)


def main():
    path, where = sys.argv[1], sys.argv[2]
    with open(path, encoding="utf-8") as f:
        source = f.read()
    tree = checked_module(source, where)
    failures = []

    def check(line, text, value):
        shown = repr(value)
        if shown != text:
            failures.append("%s: line %d of the snippet shows\n    %s\n  but the value is\n    %s"
                            % (where, line, text, shown))

    namespace = {"__name__": "__main__", "__check": check}
    exec(compile(tree, path, "exec"), namespace)
    for failure in failures:
        print(failure, file=sys.stderr)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
