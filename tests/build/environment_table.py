#!/usr/bin/env python3
"""The table of environment variables (docs/environment.md) against what reads them.

usage: environment_table.py ROOT

Fails (exit 1, a line per problem) when a script in scripts/, .ci/run, the build (cmake/,
CMakeLists.txt) or the launcher's own sources read a variable the table does not name, and when
the table, README.md or another file in docs/ names a variable that nothing in the tree reads.

What counts as a read:
- shell: ${NAME...} with a default or a test (:- - :? ? :+ + := =), and a plain $NAME or ${NAME}
  where the same file never assigns NAME;
- CMake: $ENV{NAME};
- C++: GetEnvironmentVariableA/W("NAME") and getenv("NAME").
In the docs, a name counts as an environment variable when the table lists it, when it stands
before a command as NAME=value, or when it has one of the prefixes the project's variables use
and is no CMake variable (set, option or found by the build).
"""
import pathlib
import re
import sys

TABLE = "docs/environment.md"
# The system's and the shell's own: not settings of the project.
SYSTEM = {"PATH", "HOME", "PWD", "OLDPWD", "IFS", "UID", "EUID", "BASH_SOURCE", "BASH_REMATCH",
          "PIPESTATUS", "FUNCNAME", "LINENO", "RANDOM", "SECONDS", "PPID", "TMPDIR", "LANG",
          "LC_ALL", "USER", "SHELL", "TERM"}
PREFIXES = ("LAUNCHER_", "GUEST_", "BENCH_", "WINE", "XDG_")
NAME = r"[A-Z_][A-Z0-9_]*"

SHELL_DEFAULT = re.compile(r"\$\{(" + NAME + r")(?::?[-?+=])")
SHELL_PLAIN = re.compile(r"\$\{?(" + NAME + r")\}?(?![A-Za-z0-9_:?+=-])")
SHELL_ASSIGN = re.compile(r"(?:^|[\s;(&|]|export\s+|local\s+|readonly\s+|for\s+|read\s+(?:-\w+\s+)*)(" + NAME + r")(?:=|\s+in\b|\s*$)", re.M)
CMAKE_ENV = re.compile(r"\$ENV\{(" + NAME + r")\}")
CPP_ENV = re.compile(r"(?:GetEnvironmentVariable[AW]?|getenv)\s*\(\s*L?\"(" + NAME + r")\"")
CMAKE_VARIABLE = re.compile(r"\b(?:set|option|find_path|find_program|find_file|find_library)\(\s*(" + NAME + r")\b")
TABLE_ROW = re.compile(r"^\|\s*`(" + NAME + r")`\s*\|", re.M)
BEFORE_COMMAND = re.compile(r"(?:^|[\s`(])(" + NAME + r")=\S*\s+(?:\S+/)?[\w.-]+\.sh\b", re.M)
DOC_NAME = re.compile(r"(?<![A-Za-z0-9_])(" + NAME + r")(?![A-Za-z0-9_])")


def shell_reads(text):
    assigned = set(SHELL_ASSIGN.findall(text))
    reads = set(SHELL_DEFAULT.findall(text))
    reads |= {n for n in SHELL_PLAIN.findall(text) if n not in assigned}
    return reads


def reads_of(path, text):
    reads = set()
    if path.suffix == ".sh" or path.name == "run" or text.startswith("#!/bin/sh") or "bash" in text[:40]:
        reads |= shell_reads(text)
    if path.suffix == ".cmake" or path.name == "CMakeLists.txt":
        reads |= set(CMAKE_ENV.findall(text))
    if path.suffix in (".cpp", ".h"):
        reads |= set(CPP_ENV.findall(text))
    return reads - SYSTEM


def files(root, patterns):
    for pattern in patterns:
        yield from (p for p in sorted(root.glob(pattern)) if p.is_file())


def main():
    root = pathlib.Path(sys.argv[1])
    problems = []
    # What the scripts, the build and the launcher read: each must be in the table.
    settings = ["scripts/**/*", ".ci/run", "cmake/**/*.cmake", "CMakeLists.txt",
                "installer/**/*.cpp", "installer/**/*.h"]
    read_by = {}
    for path in files(root, settings):
        for name in reads_of(path, path.read_text(errors="replace")):
            read_by.setdefault(name, str(path.relative_to(root)))
    # What anything in the tree reads, tests included: a name the docs give must be one of these.
    read_anywhere = set(read_by)
    for path in files(root, ["tests/**/*", "tools/**/*", "standins/**/*"]):
        if path.suffix in (".sh", ".cmake", ".cpp", ".h", ".py") or path.name == "guest-run.sh":
            read_anywhere |= reads_of(path, path.read_text(errors="replace"))

    table_path = root / TABLE
    if not table_path.is_file():
        print(f"FAIL: {TABLE} is missing")
        return 1
    table = set(TABLE_ROW.findall(table_path.read_text()))
    for name, where in sorted(read_by.items()):
        if name not in table:
            problems.append(f"{where} reads the environment variable {name}, which {TABLE} does not name")

    cmake_variables = set()
    for path in files(root, ["cmake/**/*.cmake", "CMakeLists.txt"]):
        cmake_variables |= set(CMAKE_VARIABLE.findall(path.read_text()))
    docs = [root / "README.md"] + list(files(root, ["docs/*.md"]))
    for doc in docs:
        text = doc.read_text()
        named = set(BEFORE_COMMAND.findall(text))
        named |= {n for n in DOC_NAME.findall(text) if n.startswith(PREFIXES) and n not in cmake_variables}
        if doc == table_path:
            named |= table
        for name in sorted(named - SYSTEM):
            if name not in read_anywhere:
                problems.append(f"{doc.relative_to(root)} names the environment variable {name}, which nothing reads")

    for problem in problems:
        print("FAIL: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
