#!/usr/bin/env python3
"""Names the script commands the mod sends.

Every `CommandByID(0x....` in src/ becomes `CommandByID(Command::NAME`, with the conventional name
the simulator's command table gives the opcode, and src/bridge/command_ids.h is written again with
every command the mod now sends. Running it again changes nothing; run it after adding a command
with a raw opcode.

    tools/name_command_ids.py           rewrite the call sites and the header
    tools/name_command_ids.py --check   only report what would change; fails if anything would
"""
import argparse
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
TABLE = ROOT / "emulator/game/command_table.cpp"
SOURCES = ROOT / "src"
HEADER = SOURCES / "bridge/command_ids.h"

TABLE_ROW = re.compile(r'^\s*\{(0x[0-9A-Fa-f]{4}), "([A-Z0-9_]+)"', re.MULTILINE)
RAW_CALL = re.compile(r"\bCommandByID\(\s*(0x[0-9A-Fa-f]+)\b")
NAMED_CALL = re.compile(r"\bCommandByID\(\s*Command::([A-Z0-9_]+)\b")
INCLUDE_LINE = '#include "bridge/command_ids.h"'


def read_table():
    names = {}
    for opcode, name in TABLE_ROW.findall(TABLE.read_text()):
        names[int(opcode, 16)] = name
    if not names:
        sys.exit(f"name_command_ids: no commands found in {TABLE}")
    return names


def add_include(text):
    """Puts the header's include with the file's other project includes, in order."""
    if INCLUDE_LINE in text:
        return text
    lines = text.split("\n")
    project = [i for i, line in enumerate(lines) if re.match(r'#include "[^"]+"', line)]
    if not project:
        # No project include yet: after the last system include, or after #pragma once.
        anchors = [i for i, line in enumerate(lines) if line.startswith("#include <")]
        anchors = anchors or [i for i, line in enumerate(lines) if line.startswith("#pragma once")]
        at = anchors[-1] + 1 if anchors else 0
        lines[at:at] = ["", INCLUDE_LINE]
        return "\n".join(lines)
    # The first include of a .cpp is its own header; the rest form the sorted block.
    if project[0] == 0 and text.startswith("#include"):
        project = project[1:]
    if not project:
        includes = [i for i, line in enumerate(lines) if line.startswith("#include")]
        at = includes[-1] + 1
        lines[at:at] = ["", INCLUDE_LINE]
        return "\n".join(lines)
    at = next((i for i in project if lines[i] > INCLUDE_LINE), project[-1] + 1)
    lines.insert(at, INCLUDE_LINE)
    return "\n".join(lines)


def rename_calls(path, text, names):
    def replace(match):
        opcode = int(match.group(1), 16)
        if opcode not in names:
            sys.exit(f"name_command_ids: {path.relative_to(ROOT)}: opcode {match.group(1)} is not "
                     f"in {TABLE.relative_to(ROOT)}; add it there first")
        return f"CommandByID(Command::{names[opcode]}"

    renamed = RAW_CALL.sub(replace, text)
    if renamed != text and path != HEADER:
        renamed = add_include(renamed)
    return renamed


def header_text(used, names):
    rows = " \\\n".join(f"    X(0x{opcode:04X}, {names[opcode]})" for opcode in sorted(used))
    return f"""\
// The game's script commands the mod sends, by their conventional names: pass
// Command::NAME to CommandByID. Written by tools/name_command_ids.py from the call sites; run it
// again after adding a command (a raw opcode is renamed and listed here).
#pragma once

#include <cstdint>

// X(opcode, NAME) for every command, in opcode order.
#define CORVANE_SCRIPT_COMMANDS(X) \\
{rows}

namespace Command {{
#define CORVANE_COMMAND_ID(opcode, name) constexpr uint16_t name = opcode;
CORVANE_SCRIPT_COMMANDS(CORVANE_COMMAND_ID)
#undef CORVANE_COMMAND_ID
}}  // namespace Command

struct CommandName {{
    uint16_t opcode;
    const char* name;
}};

// The same list as data, for checks that walk every command.
#define CORVANE_COMMAND_NAME(opcode, name) {{opcode, #name}},
inline constexpr CommandName COMMAND_NAMES[] = {{CORVANE_SCRIPT_COMMANDS(CORVANE_COMMAND_NAME)}};
#undef CORVANE_COMMAND_NAME
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="change nothing; fail if anything would change")
    args = parser.parse_args()

    names = read_table()
    ids_by_name = {name: opcode for opcode, name in names.items()}
    changed = []
    used = set()
    for path in sorted(SOURCES.rglob("*")):
        if path.suffix not in (".cpp", ".h") or path == HEADER:
            continue
        text = path.read_text()
        renamed = rename_calls(path, text, names)
        for name in NAMED_CALL.findall(renamed):
            if name not in ids_by_name:
                sys.exit(f"name_command_ids: {path.relative_to(ROOT)}: Command::{name} is not a "
                         f"command of {TABLE.relative_to(ROOT)}")
            used.add(ids_by_name[name])
        if renamed != text:
            changed.append(path)
            if not args.check:
                path.write_text(renamed)

    header = header_text(used, names)
    if not HEADER.exists() or HEADER.read_text() != header:
        changed.append(HEADER)
        if not args.check:
            HEADER.write_text(header)

    for path in changed:
        print(("would change " if args.check else "changed ") + str(path.relative_to(ROOT)))
    return 1 if args.check and changed else 0


if __name__ == "__main__":
    sys.exit(main())
