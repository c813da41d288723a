#!/usr/bin/env python3
"""The examples of examples/boot/: the udev rule's syntax, by a small parser of udev's rule
grammar, and the systemd unit, by systemd-analyze verify where it is installed.

  check_boot_examples.py rule RULES_FILE   the rule parses, and the unit it starts is beside it
  check_boot_examples.py unit UNIT_FILE KELVANE
                                           systemd-analyze verify passes without a word on an
                                           instance of the template, its ExecStart the built
                                           KELVANE; "SKIP: reason" where it is not installed
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True

# udev's keys: those that match, those that assign, and those that take {attribute}.
MATCH_KEYS = {"ACTION", "DEVPATH", "KERNEL", "KERNELS", "NAME", "SYMLINK", "SUBSYSTEM",
              "SUBSYSTEMS", "DRIVER", "DRIVERS", "ATTR", "ATTRS", "SYSCTL", "TAG", "TAGS",
              "ENV", "CONST", "TEST", "PROGRAM", "RESULT"}
ASSIGN_KEYS = {"NAME", "SYMLINK", "OWNER", "GROUP", "MODE", "SECLABEL", "ATTR", "SYSCTL", "ENV",
               "TAG", "RUN", "LABEL", "GOTO", "IMPORT", "OPTIONS", "PROGRAM"}
KEYS_WITH_ATTRIBUTE = {"ATTR", "ATTRS", "SYSCTL", "ENV", "CONST", "TEST", "RUN", "IMPORT",
                       "SECLABEL"}
PAIR = re.compile(r'\s*([A-Z]+)(?:\{([^}]*)\})?\s*(==|!=|\+=|-=|:=|=)\s*"((?:[^"\\]|\\.)*)"\s*')


def parse_line(line):
    """[(key, attribute, operator, value)] of one rule line; ValueError for a fault."""
    pairs, rest = [], line
    while True:
        match = PAIR.match(rest)
        if not match:
            raise ValueError("no KEY OP \"VALUE\" at: %r" % rest)
        key, attribute, operator, value = match.groups()
        matching = operator in ("==", "!=")
        if key not in (MATCH_KEYS if matching else ASSIGN_KEYS):
            raise ValueError("%s cannot %s" % (key, "match" if matching else "be assigned"))
        if (attribute is not None) != (key in KEYS_WITH_ATTRIBUTE):
            raise ValueError("%s %s an {attribute}" % (key, "lacks" if attribute is None
                                                       else "takes no"))
        if re.search(r"%(?![knpbMmcPNrS%])", value):
            raise ValueError("unknown substitution in %r" % value)
        pairs.append((key, attribute, operator, value))
        rest = rest[match.end():]
        if not rest:
            return pairs
        if not rest.startswith(","):
            raise ValueError("no comma before: %r" % rest)
        rest = rest[1:]


def rules(text):
    """The rules of a file: lines joined at a trailing backslash, comments left out."""
    for line in text.replace("\\\n", "").splitlines():
        if line.strip() and not line.lstrip().startswith("#"):
            yield parse_line(line.strip())


def check_rule(path):
    # The parser itself must refuse what udev refuses, or its pass says nothing.
    for bad in ['ACTION="add"', 'KERNEL=="midi*" SUBSYSTEM=="sound"', 'ATTRS=="x"',
                'ACTION=="add", RUN+=foo', 'SUBSYSTEM{x}=="sound"', 'ENV{A}+="%q"']:
        try:
            parse_line(bad)
        except ValueError:
            continue
        print("the parser takes the faulty rule %r" % bad)
        return 1
    with open(path) as rule_file:
        parsed = list(rules(rule_file.read()))
    if not parsed:
        print("%s holds no rule" % path)
        return 1
    for pairs in parsed:
        wants = [value for key, attribute, _, value in pairs
                 if key == "ENV" and attribute == "SYSTEMD_WANTS"]
        for unit in wants:
            template = re.sub(r"@[^.]*\.", "@.", unit)
            if not os.path.exists(os.path.join(os.path.dirname(path), template)):
                print("%s starts %s, but %s is not beside it" % (path, unit, template))
                return 1
        if wants and ("TAG", None, "+=", "systemd") not in pairs:
            print("%s wants a unit without TAG+=\"systemd\"" % path)
            return 1
    print("%s: %d rules parse" % (path, len(parsed)))
    return 0


def check_unit(path, kelvane):
    analyze = shutil.which("systemd-analyze")
    if not analyze:
        print("SKIP: systemd-analyze is not installed (Debian package systemd)")
        return 0
    with open(path) as unit_file:
        text = unit_file.read()
    if "ExecStart=/usr/bin/kelvane " not in text:
        print("%s: no ExecStart=/usr/bin/kelvane" % path)
        return 1
    with tempfile.TemporaryDirectory() as folder:
        template = os.path.join(folder, os.path.basename(path))
        with open(template, "w") as out:
            out.write(text.replace("ExecStart=/usr/bin/kelvane ", "ExecStart=%s " % kelvane))
        instance = template.replace("@.", "@midiC1D0.")
        verified = subprocess.run([analyze, "verify", instance], capture_output=True, text=True)
    said = (verified.stdout + verified.stderr).strip()
    if verified.returncode != 0 or said:
        print("systemd-analyze verify %s: status %d\n%s" % (path, verified.returncode, said))
        return 1
    print("%s: systemd-analyze verify passes" % path)
    return 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "rule":
        return check_rule(sys.argv[2])
    if len(sys.argv) == 4 and sys.argv[1] == "unit":
        return check_unit(sys.argv[2], sys.argv[3])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
