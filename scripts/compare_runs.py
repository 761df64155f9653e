#!/usr/bin/env python3
"""Runs the eighteen programs of two builds on the same working directories
and reports every run whose results differ by a single byte.

Usage:
    python3 scripts/compare_runs.py BEFORE_DIR AFTER_DIR [--count N] [--seed S]
        [--jobs J] [--ignore-condition] [--keep DIR] [--by-kind]

BEFORE_DIR and AFTER_DIR each hold the eighteen programs (VESK_A_S ...
PIRL_B_R). The working directories are the shipped examples/ and N more
(default 3000) made from them by mutations, deterministic for a seed: value
changes that make the programs select other sites, legal layouts of the
input files, and failing inputs and directories. Each program of each build
runs without arguments in a fresh copy of each directory (standard input
/dev/null, 10 s at most); the exit status, standard output, standard error
and every file left in the directory are compared. Scratch directories live
under /dev/shm (or the temporary directory) and are removed at the end.
Under root, the cases where permission bits must count (read-only outputs,
unreadable inputs) run as user and group 65534.

--ignore-condition compares the condition line of each error report (the
"- ..." line after a "run-time error " line) as "- ...", for a change that
rewords only those texts. --keep DIR keeps the first differing working
directories there (inputs, and both after their run). --by-kind prints what
each mutation kind led to. Exit status: 0 when nothing differed, 1 when
something did, 2 for a usage error.
"""

import argparse
import collections
import math
import multiprocessing
import os
import random
import re
import resource
import select
import shutil
import socket
import stat
import subprocess
import sys
import tempfile
import time
from decimal import Decimal

PROGRAMS = [method + "_" + variant
            for method in ("VESK", "TULM", "PIRL")
            for variant in ("A_S", "A_R", "S_S", "S_R", "B_S", "B_R")]
TEST_SITE = "testsitepre.txt"
PREDICTOR_FILES = ["referencepre_S.txt", "referencepre_R.txt"]
TAXA_FILES = ["referencefamily.txt", "referencegenus.txt"]
INPUTS = [TEST_SITE] + PREDICTOR_FILES + TAXA_FILES
OUTPUTS = ["fbio.txt", "fref.txt", "gbio.txt", "gref.txt"]
SITES = 129
PREDICTORS = 23
WHOLE_POSITIONS = (5, 6)  # predictors 6 and 7, counted from 0
TIMEOUT = 10.0
KEEP_LIMIT = 100
NOBODY = 65534

PLAIN_NUMBER = re.compile(r"^[+-]?(\d+\.?\d*|\.\d+)$")
REPORT = re.compile(rb"run-time error ([FM]\d{4})")


# --- input files as records of value texts ----------------------------------

class Table:
    """One input file: an optional raw header line, then records of value
    texts (None is a null value, "/" ends the record), and how to lay them
    out. With the layout it was parsed with it renders its original bytes."""

    def __init__(self, header_line, records, first, need, style, eol):
        self.header_line = header_line  # skipped line of a predictor file
        self.records = records          # taxa header included
        self.first = first              # position of predictor 1 in a record
        self.need = need                # values one record's read takes
        self.style = style              # "tab", "blank", "wide", "comma", "mixed"
        self.eol = eol
        self.final_eol = True
        self.repeat = 0.0               # chance to write equal values as n*value
        self.split = 0.0                # chance to end a line between values
        self.blank = 0.0                # chance of an empty line before a record
        self.cr_junk = 0.0              # chance of a CR and ignored text at a line end
        self.trailer = []               # lines after the last record
        self.seed = 0
        self.mode = 0o644

    def copy(self):
        other = Table.__new__(Table)
        other.__dict__.update(self.__dict__)
        other.records = [record[:] for record in self.records]
        other.trailer = self.trailer[:]
        return other

    def data_records(self):
        """The records that hold a site's values (not a taxa header)."""
        return self.records[1:] if self.first == 2 and self.header_line is None else self.records

    def gap(self, rng):
        if self.style == "tab":
            return "\t"
        if self.style == "blank":
            return " "
        return rng.choice(GAPS[self.style])

    def render_record(self, tokens, rng):
        stop = min(self.need, tokens.index("/") if "/" in tokens else len(tokens))
        pieces = []  # (text, is_null, items taken up to and including it)
        i = 0
        while i < len(tokens):
            token = tokens[i]
            if i < stop and self.repeat and rng.random() < self.repeat:
                j = i
                while j + 1 < stop and tokens[j + 1] == token:
                    j += 1
                if j > i and (token is None or PLAIN_NUMBER.match(token)):
                    pieces.append(("%d*%s" % (j - i + 1, token or ""), False, j + 1))
                    i = j + 1
                    continue
            pieces.append(("" if token is None else token, token is None, i + 1))
            i += 1
        out = []
        for k, (text, is_null, _) in enumerate(pieces):
            if k:
                before = pieces[k - 1]
                if is_null or before[1]:
                    out.append(",")  # a null needs a comma on each side
                else:
                    gap = self.gap(rng)
                    if before[2] < stop and self.split and rng.random() < self.split:
                        gap = gap.rstrip(" \t") if "," in gap else rng.choice(["", gap])
                        # A CR ends its line's data, but right after a closing
                        # quote it is only that value's separator.
                        if self.cr_junk and not before[0][:1] in "'\"" and rng.random() < self.cr_junk:
                            gap += "\r" + rng.choice(JUNK)
                        gap += self.eol + rng.choice(["", "", " ", "\t"])
                    out.append(gap)
            out.append(text)
        if pieces and pieces[-1][1]:
            out.append(",")
        if self.cr_junk and rng.random() < self.cr_junk:
            out.append("\r" + rng.choice(JUNK))
        out.append(self.eol)
        return "".join(out)

    def render(self):
        rng = random.Random(self.seed)
        out = []
        if self.header_line is not None:
            out.append(self.header_line + self.eol)
        for record in self.records:
            if self.blank and rng.random() < self.blank:
                empty = rng.choice(["", " ", "\t", "  \t "])
                if self.cr_junk:
                    empty = rng.choice([empty, "\r" + rng.choice(JUNK)])
                out.append(empty + self.eol)
            out.append(self.render_record(record, rng))
        out.extend(line + self.eol for line in self.trailer)
        text = "".join(out)
        if not self.final_eol and text.endswith(self.eol):
            text = text[:-len(self.eol)]
        return text.encode("latin-1")


GAPS = {"wide": [" ", "  ", "\t", " \t", "\t\t", "\t "],
        "comma": [",", ", ", " ,", " , "]}
GAPS["mixed"] = GAPS["wide"] + GAPS["comma"]
JUNK = ["", "ignored", "x y, z / 3*", "'open quote", "1.2.3 abc", "\t,,,"]


def parse_examples(folder):
    raw = {}
    for name in INPUTS:
        with open(os.path.join(folder, name), "rb") as handle:
            raw[name] = handle.read()
    text = {name: data.decode("latin-1") for name, data in raw.items()}
    tables = {}
    line = text[TEST_SITE].rstrip("\n")
    tables[TEST_SITE] = Table(None, [line.split(" ")], 0, PREDICTORS, "blank", "\n")
    for name in PREDICTOR_FILES:
        lines = text[name][:-2].split("\r\n")
        tables[name] = Table(lines[0], [l.split("\t") for l in lines[1:]], 2, 2 + PREDICTORS,
                             "tab", "\r\n")
    for name in TAXA_FILES:
        lines = text[name][:-1].split("\n")
        records = [l.split("\t") for l in lines]
        tables[name] = Table(None, records, 2, len(records[0]), "tab", "\n")
    for name, table in tables.items():
        if table.render() != raw[name]:
            raise SystemExit("compare_runs: cannot reproduce examples/%s from its records" % name)
    return raw, tables


# --- a generated working directory -----------------------------------------

class Case:
    """A working directory to be: each name maps to a Table, ("file", bytes,
    mode), ("dir",), ("link", target) or ("socket",)."""

    def __init__(self, tables, rng):
        self.entries = dict(tables)
        self.edited = set()
        self.rng = rng
        self.unprivileged = False  # permission bits must count, so not as root
        self.limits = []           # (resource, value) set for the programs
        self.kinds = []            # names of the mutations applied
        self.description = ""

    def table(self, name):
        """The Table of `name`, to be changed (copied on first change)."""
        if name not in self.edited:
            self.entries[name] = self.entries[name].copy()
            self.entries[name].seed = self.rng.getrandbits(32)
            self.edited.add(name)
        return self.entries[name]

    def tables(self, names=INPUTS):
        return [n for n in names if isinstance(self.entries.get(n), Table)]

    def bytes_of(self, name):
        entry = self.entries[name]
        return entry.render() if isinstance(entry, Table) else entry[1]

    def materials(self):
        out = {}
        for name, entry in self.entries.items():
            if isinstance(entry, Table):
                mode = entry.mode
                out[name] = ("file", ORIGINAL[name] if name not in self.edited else entry.render(), mode)
            else:
                out[name] = entry
        return out


def predictor_records(case, name):
    return case.table(name).data_records()


def format_like(value, original, whole):
    if whole:
        return str(int(max(-2147483647, min(2147483647, round(value)))))
    decimals = len(original.split(".")[1]) if "." in original else 0
    return "%.*f" % (decimals, value)


def test_values(case):
    entry = case.entries[TEST_SITE]
    return [float(v) for v in entry.records[0][:PREDICTORS]]


def pick_record(case, rng, names):
    """A random record of a random file among `names`: (name, table, record)."""
    name = rng.choice(case.tables(names))
    table = case.table(name)
    records = table.records if rng.random() < 0.1 else table.data_records()
    return name, table, rng.choice(records)


# Value changes: the runs stay ordinary (or meet an arithmetic failure).

def v_unchanged(case, rng):
    return "values as shipped"


def v_rescale_spread(case, rng):
    k = math.exp(rng.uniform(math.log(0.02), math.log(8.0)))
    test = test_values(case)
    for name in PREDICTOR_FILES:
        for record in predictor_records(case, name):
            for p in range(PREDICTORS):
                i = 2 + p
                record[i] = format_like(test[p] + k * (float(record[i]) - test[p]), record[i],
                                        p in WHOLE_POSITIONS)
    return "reference sites' distance from the test site scaled by %.3g" % k


def v_move_test_site(case, rng):
    name = rng.choice(PREDICTOR_FILES)
    site = rng.randrange(SITES)
    jitter = rng.choice([0.0, 0.0, 1e-4, 1e-3, 0.01, 0.05, 0.2])
    source = case.entries[name].records[site][2:2 + PREDICTORS]
    case.table(TEST_SITE).records[0][:PREDICTORS] = [
        format_like(float(v) * (1 + rng.gauss(0, jitter)), v, p in WHOLE_POSITIONS) if jitter else v
        for p, v in enumerate(source)]
    return "test site := site %d of %s, jitter %g" % (site + 1, name, jitter)


def v_perturb_test_site(case, rng):
    spread = rng.choice([0.003, 0.01, 0.03, 0.1, 0.3, 1.0])
    record = case.table(TEST_SITE).records[0]
    for p in range(PREDICTORS):
        record[p] = format_like(float(record[p]) * (1 + rng.gauss(0, spread)), record[p],
                                p in WHOLE_POSITIONS)
    return "test site values times 1 + N(0, %g)" % spread


def v_far_test_site(case, rng):
    record = case.table(TEST_SITE).records[0]
    moved = rng.sample([p for p in range(PREDICTORS) if p not in WHOLE_POSITIONS], rng.randint(1, 3))
    factor = math.exp(rng.uniform(math.log(0.2), math.log(30.0)))
    for p in moved:
        column = [float(r[2 + p]) for r in case.entries[PREDICTOR_FILES[0]].records]
        offset = factor * (max(column) - min(column)) * rng.choice([-1, 1])
        record[p] = format_like(float(record[p]) + offset, record[p], False)
    return "test site moved by %.3g ranges at predictors %s" % (factor, [p + 1 for p in moved])


def v_tied_sites(case, rng):
    site = rng.randrange(SITES)
    others = rng.sample([s for s in range(SITES) if s != site], rng.randint(1, 12))
    for name in PREDICTOR_FILES:
        records = predictor_records(case, name)
        for other in others:
            records[other][2:] = records[site][2:]
    return "sites %s get the predictors of site %d" % ([s + 1 for s in others], site + 1)


def v_extreme_predictor(case, rng):
    name, table, record = pick_record(case, rng, [TEST_SITE] + PREDICTOR_FILES)
    p = rng.randrange(PREDICTORS)
    if p in WHOLE_POSITIONS:
        value = rng.choice(["2147483647", "-2147483648", "-2147483647", "1000000000"])
    else:
        value = "%s%.4fe%d" % (rng.choice(["", "-"]), rng.uniform(1, 3.4), rng.randint(10, 38))
    record[table.first + p] = value
    return "%s predictor %d := %s" % (name, p + 1, value)


TAXON_EDGES = ["0.005", "0.015", "0.025", "0.125", "-0.005", "-0.004", "-0.0049", "0.0049999",
               "99.994", "99.995", "99.996", "100", "-9.994", "-9.995", "-9.996", "-10",
               "9.995", "0.994999", "1e-40", "-0", "1e30", "3.4e38", "-3.4e38", "1e19"]


def v_taxon_edges(case, rng):
    name = rng.choice(TAXA_FILES)
    table = case.table(name)
    notes = []
    for _ in range(rng.randint(1, 6)):
        column = rng.randrange(2, table.need)
        how = rng.choice(["constant", "scale", "negate", "mixed"])
        constant = rng.choice(TAXON_EDGES)
        scale = 10 ** rng.randint(1, 4)
        for record in table.data_records():
            value = record[column]
            if how == "constant":
                record[column] = constant
            elif how == "scale":
                record[column] = repr(float(value) * scale)
            elif how == "negate":
                record[column] = value[1:] if value.startswith("-") else "-" + value
            else:
                record[column] = rng.choice(TAXON_EDGES + [value] * 8)
        notes.append("%d %s%s" % (column - 1, how, " " + constant if how == "constant" else ""))
    return "%s taxa: %s" % (name, ", ".join(notes))


ECHO_EDGES = ["1", "0.99999994", "1.0000001", "9999999", "10000000", "10000001", "9999999.5",
              "0", "-0", "0.5", "1e-40", "123456789", "-5", "-1", "1e-7", "2.5e-01", "0.000001"]


def v_echo_edges(case, rng):
    record = case.table(TEST_SITE).records[0]
    changed = []
    for p in rng.sample(range(PREDICTORS), rng.randint(1, 6)):
        if p in WHOLE_POSITIONS:
            record[p] = rng.choice(["0", "-1", "2147483647", "-2147483648", "1"])
        else:
            record[p] = rng.choice(ECHO_EDGES)
        changed.append("%d=%s" % (p + 1, record[p]))
    return "test site " + " ".join(changed)


# Layout changes: the same values, or values the reading rules define.

def l_separators(case, rng):
    name = rng.choice(case.tables())
    case.table(name).style = style = rng.choice(["blank", "tab", "wide", "comma", "mixed"])
    return "%s separators %s" % (name, style)


def l_line_ends(case, rng):
    name = rng.choice(case.tables())
    table = case.table(name)
    table.eol = rng.choice(["\n", "\r\n"])
    table.final_eol = rng.random() < 0.4
    return "%s line ends %r%s" % (name, table.eol, "" if table.final_eol else ", none at the end")


def l_repeat_counts(case, rng):
    name = rng.choice(case.tables())
    case.table(name).repeat = rng.choice([0.3, 1.0])
    return "%s repeat counts" % name


QUOTED = ["'%s'", '"%s"', "'%s ''x'''", '"%s ""q"""', "'%s/2'", "'%s,*'", '"%s"', "'(%s'",
          "'%s\nover a line end'"]


def quote(text, rng):
    return rng.choice(QUOTED) % text.replace("'", "").replace('"', "")


def l_quoted_names(case, rng):
    name = rng.choice(case.tables(PREDICTOR_FILES + TAXA_FILES))
    table = case.table(name)
    for number, record in enumerate(table.records):
        taxa_header = number == 0 and table.header_line is None
        for i in range(table.need if taxa_header else 2):
            if rng.random() < 0.5 and record[i] is not None:
                record[i] = quote(record[i], rng)
    return "%s quoted identifiers and names" % name


def l_parenthesised_names(case, rng):
    name = rng.choice(case.tables(PREDICTOR_FILES + TAXA_FILES))
    table = case.table(name)
    for record in table.data_records():
        if rng.random() < 0.5 and record[0]:
            record[0] = "(%s %s,x)" % (record[0][:2], record[0][2:])
    return "%s parenthesised identifiers" % name


def l_nulls(case, rng):
    notes = []
    for _ in range(rng.randint(1, 10)):
        name, table, record = pick_record(case, rng, INPUTS)
        position = rng.randrange(min(table.need, len(record)))
        record[position] = None
        notes.append("%s:%d" % (name, position + 1))
    return "null values at " + " ".join(notes)


def l_slash(case, rng):
    notes = []
    for _ in range(rng.randint(1, 5)):
        name, table, record = pick_record(case, rng, INPUTS)
        position = rng.randrange(table.need)
        rest = record[position:] if rng.random() < 0.5 else ["junk", "'q", "1.2.3"]
        record[position:] = ["/"] + rest
        notes.append("%s:%d" % (name, position + 1))
    return "records ended by a slash at " + " ".join(notes)


def l_split_records(case, rng):
    name = rng.choice(case.tables())
    case.table(name).split = split = rng.choice([0.02, 0.1, 0.5, 1.0])
    return "%s records split over lines (%g)" % (name, split)


def l_extra_values(case, rng):
    name = rng.choice(case.tables())
    table = case.table(name)
    for record in table.records:
        if rng.random() < 0.3 and "/" not in record and len(record) == table.need:
            record.extend(rng.sample(["12", "abc", "'q'", "1.2.3", "*", "x*y", "0*5", "(p"], rng.randint(1, 3)))
    return "%s extra values after records" % name


def l_empty_columns(case, rng):
    """An empty column: no value between TABs or blanks, a null between commas."""
    name = rng.choice(case.tables())
    table = case.table(name)
    for record in table.records:
        if rng.random() < 0.2:
            record.insert(rng.randrange(len(record) + 1), "")
    return "%s empty columns" % name


def l_control_characters(case, rng):
    name, table, record = pick_record(case, rng, INPUTS)
    position = rng.randrange(min(table.need, len(record)))
    if record[position] not in (None, "", "/"):
        record[position] += rng.choice(["\x1a7", "\x00x", "\xe9\xff"])
    return "%s value %d with a control character: %r" % (name, position + 1, record[position])


def l_long_names(case, rng):
    name = rng.choice(case.tables(PREDICTOR_FILES + TAXA_FILES))
    table = case.table(name)
    for record in table.records:
        if rng.random() < 0.5 and record[0] is not None and record[0][:1] not in "'\"(":
            record[0] += "-upper-reach-of-the-river"
    if table.header_line is None:
        header = table.records[0]
        for i in range(2, table.need):
            if rng.random() < 0.3 and header[i] is not None and header[i][:1] not in "'\"(":
                header[i] += "longerthanitswidthbyfar"
    return "%s identifiers and names longer than their width" % name


def number_form(text, whole, rng):
    if not PLAIN_NUMBER.match(text):
        return text
    if whole:
        if "." in text:  # a real moved here by a slash that shortened its record
            return text
        value = int(text)
        sign, magnitude = ("-" if value < 0 else rng.choice(["", "+"])), abs(value)
        return sign + rng.choice([
            "00%d" % magnitude, "%d" % magnitude, "16#%X" % magnitude, "#%x" % magnitude,
            "0#%X" % magnitude, "10#%d" % magnitude, "2#" + bin(magnitude)[2:],
            "36#" + to_base36(magnitude)])
    sign, body = (text[0], text[1:]) if text[0] in "+-" else ("", text)
    value = Decimal(text)
    shift = rng.randint(-3, 3)
    mantissa = format(value.scaleb(-shift), "f")
    letter = rng.choice(["e", "E", "d", "D", ""])
    exponent = ("%+d" % shift) if not letter else rng.choice(["%d", "%+d"]) % shift
    return rng.choice([
        mantissa + letter + exponent,
        (sign or "+") + body,
        sign + (body[1:] if re.match(r"0\.\d", body) else "00" + body),
        text + ("." if "." not in text else "00")])


def to_base36(value):
    digits = "0123456789abcdefghijklmnopqrstuvwxyz"
    out = ""
    while True:
        value, digit = divmod(value, 36)
        out = digits[digit] + out
        if not value:
            return out


def l_number_forms(case, rng):
    name = rng.choice(case.tables())
    table = case.table(name)
    chance = rng.choice([0.05, 0.3, 1.0])
    predictors = name != TAXA_FILES[0] and name != TAXA_FILES[1]
    for record in table.data_records():
        for i in range(table.first, min(table.need, len(record))):
            if record[i] is not None and rng.random() < chance:
                whole = predictors and (i - table.first) in WHOLE_POSITIONS
                record[i] = number_form(record[i], whole, rng)
    return "%s numbers in other forms (%g)" % (name, chance)


def l_blank_lines(case, rng):
    name = rng.choice(case.tables())
    case.table(name).blank = rng.choice([0.05, 0.5])
    return "%s empty lines between records" % name


def l_lone_cr(case, rng):
    name = rng.choice(case.tables())
    table = case.table(name)
    table.cr_junk = rng.choice([0.1, 0.5, 1.0])
    table.split = table.split or rng.choice([0.0, 0.05])
    return "%s lone CRs with text after them" % name


def l_any_header(case, rng):
    name = rng.choice(case.tables(PREDICTOR_FILES))
    case.table(name).header_line = rng.choice(["", "   ", "'unclosed , quote", "1 2 3 / 4*5", "0*5 1e400 x*y"])
    return "%s header line %r" % (name, case.entries[name].header_line)


def l_more_records(case, rng):
    name = rng.choice(case.tables())
    table = case.table(name)
    table.trailer = rng.choice([["end of data"], ["1 2 3", "'x"], ["0*5", "", "abc"]])
    return "%s lines after the last record" % name


# Failures: a file, a value or the directory makes the run fail.

def f_missing_input(case, rng):
    name = rng.choice(INPUTS)
    del case.entries[name]
    return "%s missing" % name


def f_truncated(case, rng):
    name = rng.choice(case.tables())
    data = case.bytes_of(name)
    cut = rng.randrange(len(data))
    case.entries[name] = ("file", data[:cut], 0o644)
    return "%s cut after %d of %d bytes" % (name, cut, len(data))


def f_fewer_records(case, rng):
    name = rng.choice(case.tables())
    table = case.table(name)
    if len(table.records) == 1:
        table.records[0] = table.records[0][:rng.randrange(PREDICTORS)]
        return "%s with fewer values" % name
    count = rng.randint(1, 4)
    start = rng.randrange(len(table.records) - count + 1)
    del table.records[start:start + count]
    return "%s with %d records fewer" % (name, count)


def f_cr_line_ends(case, rng):
    name = rng.choice(case.tables())
    data = case.bytes_of(name).replace(b"\r\n", b"\r").replace(b"\n", b"\r")
    case.entries[name] = ("file", data, 0o644)
    return "%s with CR line ends only" % name


def f_empty_file(case, rng):
    name = rng.choice(INPUTS)
    case.entries[name] = ("file", b"", 0o644)
    return "%s empty" % name


# Values that fail where a number is read: (value, True when it fails only
# as a whole number, at predictor 6 or 7).
MALFORMED = [("abc", False), ("1.2.3", False), ("'1.5'", False), ("(1.5)", False),
             ("0*5", False), ("*5", False), ("2*3*5", False), ("1e39", False), ("-3.4028235e38", False),
             ("1e400", False), ("1e6000", False), ("1.5e", False), ("+", False), (".", False),
             ("INF", False), ("0x10", False), ("x*5", False), ("1.5*2", False),
             ("6.0", True), ("1e3", True), ("2147483648", True), ("-2147483649", True),
             ("16#100000000", True), ("10#2147483648", True), ("37#1", True), ("1#0", True),
             ("2#1#0", True), ("2#102", True), ("'7'", True),
             ("-1*0", False)]  # a negative count repeats to the end of the record


def f_malformed_value(case, rng):
    value, whole = rng.choice(MALFORMED)
    if whole:
        name = rng.choice(case.tables([TEST_SITE] + PREDICTOR_FILES))
        table = case.table(name)
        record = rng.choice(table.data_records())
        position = table.first + rng.choice(WHOLE_POSITIONS)
    else:
        name, table, record = pick_record(case, rng, INPUTS)
        low = table.first if rng.random() < 0.8 else 0
        position = rng.randrange(low, table.need)
    if position >= len(record):
        record.extend(["0"] * (position + 1 - len(record)))
    record[position] = value
    return "%s value %d := %s" % (name, position + 1, value)


def f_bad_name(case, rng):
    name = rng.choice(case.tables(PREDICTOR_FILES + TAXA_FILES))
    table = case.table(name)
    number = rng.randrange(len(table.records))
    record = table.records[number]
    taxa_header = number == 0 and table.header_line is None
    position = rng.randrange(table.need if taxa_header else 2)
    value = rng.choice(["a*b", "Site*7", "0*x", "2*3*x"])
    record[position] = value
    return "%s name %d := %s" % (name, position + 1, value)


def f_column_header(case, rng):
    names = BASE_TABLES[PREDICTOR_FILES[0]].header_line.split("\t")[2:]
    case.table(TEST_SITE).records.insert(0, names)
    return "testsitepre.txt begins with a line of column names"


def f_empty_first_line(case, rng):
    name = rng.choice(case.tables(PREDICTOR_FILES))
    table = case.table(name)
    table.records.insert(0, table.header_line.split("\t"))
    table.header_line = ""
    return "%s begins with an empty line" % name


def f_output_directory(case, rng):
    name = rng.choice(OUTPUTS)
    case.entries[name] = ("dir",)
    return "%s is a directory" % name


def f_input_directory(case, rng):
    name = rng.choice(INPUTS)
    case.entries[name] = ("dir",)
    return "%s is a directory" % name


def f_read_only_output(case, rng):
    case.unprivileged = True
    name = rng.choice(OUTPUTS)
    for output in OUTPUTS:
        if output == name or rng.random() < 0.5:
            case.entries[output] = ("file", old_content(rng, output), 0o444 if output == name else 0o666)
    return "%s exists, read-only" % name


def f_unreadable_input(case, rng):
    case.unprivileged = True
    name = rng.choice(case.tables())
    mode = rng.choice([0o000, 0o222])
    case.table(name).mode = mode
    return "%s with mode %03o" % (name, mode)


def f_link(case, rng):
    name = rng.choice(OUTPUTS + TAXA_FILES + [TEST_SITE])
    target = rng.choice([n for n in INPUTS + OUTPUTS if n != name] + ["nowhere/at/all"])
    if target in OUTPUTS and target not in case.entries:
        case.entries[target] = ("file", old_content(rng, target), 0o644)
    case.entries[name] = ("link", target)
    return "%s is a link to %s" % (name, target)


def f_socket(case, rng):
    name = rng.choice(OUTPUTS + INPUTS)
    case.entries[name] = ("socket",)
    return "%s is a socket" % name


def f_file_limit(case, rng):
    count = rng.randint(3, 9)
    case.limits.append((resource.RLIMIT_NOFILE, count))
    return "at most %d open files" % count


def f_size_limit(case, rng):
    # The limit binds standard output and error too: below the echo's size
    # the report itself could not be written.
    size = rng.choice([1023, 1024, 1025, 2048, 2976, 2977, 4096, 6930, 8000])
    case.limits.append((resource.RLIMIT_FSIZE, size))
    return "files at most %d bytes" % size


def old_content(rng, name):
    line = ("old %s content, longer than the new one" % name).encode() + rng.choice([b"\r\n", b"\n"])
    return line * rng.randint(100, 300)


def x_old_outputs(case, rng):
    free = [n for n in OUTPUTS if n not in case.entries]
    names = [n for n in free if rng.random() < 0.7] or free[:1]
    for name in names:
        case.entries[name] = ("file", old_content(rng, name), 0o666)
    return "old, longer %s present" % ",".join(names)


VALUE_CHANGES = [(v_unchanged, 2), (v_rescale_spread, 8), (v_move_test_site, 5),
                 (v_perturb_test_site, 6), (v_far_test_site, 4), (v_tied_sites, 3),
                 (v_extreme_predictor, 3), (v_taxon_edges, 4), (v_echo_edges, 3)]
LAYOUTS = [(l_separators, 4), (l_line_ends, 3), (l_repeat_counts, 3), (l_quoted_names, 2),
           (l_parenthesised_names, 1), (l_nulls, 2), (l_slash, 2), (l_split_records, 3),
           (l_extra_values, 2), (l_long_names, 2), (l_number_forms, 3), (l_blank_lines, 2),
           (l_lone_cr, 2), (l_any_header, 1), (l_more_records, 1), (l_empty_columns, 1),
           (l_control_characters, 1)]
FAILURES = [(f_missing_input, 4), (f_truncated, 4), (f_fewer_records, 2), (f_cr_line_ends, 1),
            (f_empty_file, 1), (f_malformed_value, 12), (f_bad_name, 2), (f_column_header, 1),
            (f_empty_first_line, 1), (f_output_directory, 2), (f_input_directory, 1),
            (f_read_only_output, 2), (f_unreadable_input, 2), (f_link, 2), (f_socket, 1),
            (f_file_limit, 1), (f_size_limit, 2)]


def pick(rng, table):
    functions, weights = zip(*table)
    return rng.choices(functions, weights)[0]


def make_case(index, seed):
    rng = random.Random("%s/%d" % (seed, index))
    case = Case(BASE_TABLES, rng)
    if index == 0:
        case.kinds = ["examples"]
        case.description = "examples/ as shipped"
        return case
    failing = rng.random() < 0.4
    steps = [] if failing else [pick(rng, VALUE_CHANGES)]
    steps += [pick(rng, LAYOUTS) for _ in range(rng.choice([0, 0, 1]) if failing
                                                 else rng.choice([0, 1, 1, 2, 2, 3, 4]))]
    if failing:
        steps.append(pick(rng, FAILURES))
    if rng.random() < (0.3 if failing else 0.15):
        steps.append(x_old_outputs)
    notes = []
    for step in steps:
        notes.append(step(case, rng))
        case.kinds.append(step.__name__[2:])
    case.description = "; ".join(notes)
    return case


# --- running and comparing --------------------------------------------------

def materialize(materials, folder, open_to_all):
    os.mkdir(folder)
    if open_to_all:
        os.chmod(folder, 0o777)
    for name, entry in materials.items():
        path = os.path.join(folder, name)
        if entry[0] == "file":
            with open(path, "wb") as handle:
                handle.write(entry[1])
            if entry[2] != 0o644:
                os.chmod(path, entry[2])
        elif entry[0] == "dir":
            os.mkdir(path)
        elif entry[0] == "link":
            os.symlink(entry[1], path)
        else:
            here = os.getcwd()
            os.chdir(folder)
            with socket.socket(socket.AF_UNIX) as server:
                server.bind(name)
            os.chdir(here)


def listing(folder, prefix=""):
    """Every entry under `folder`: relative name -> (kind, content)."""
    out = {}
    for entry in sorted(os.scandir(folder), key=lambda e: e.name):
        name = prefix + entry.name
        info = os.lstat(entry.path)
        if stat.S_ISLNK(info.st_mode):
            out[name] = ("link", os.readlink(entry.path).encode())
        elif stat.S_ISDIR(info.st_mode):
            out[name] = ("directory", b"")
            out.update(listing(entry.path, name + "/"))
        elif stat.S_ISREG(info.st_mode):
            if not info.st_mode & stat.S_IRUSR and os.geteuid() != 0:
                os.chmod(entry.path, info.st_mode | stat.S_IRUSR)
            with open(entry.path, "rb") as handle:
                out[name] = ("file", handle.read())
        else:
            out[name] = ("special", b"")
    return out


def set_limits(limits):
    for kind, value in limits:
        resource.setrlimit(kind, (value, value))


class Runner:
    """Runs programs in scratch directories of one worker process."""

    def __init__(self, scratch):
        self.folder = tempfile.mkdtemp(prefix="w", dir=scratch)
        os.chmod(self.folder, 0o755)
        self.out = open(os.path.join(self.folder, "stdout"), "w+b")
        self.err = open(os.path.join(self.folder, "stderr"), "w+b")
        self.null = os.open(os.devnull, os.O_RDONLY)

    def run(self, program, case, materials, side):
        folder = os.path.join(self.folder, side)
        materialize(materials, folder, case.unprivileged and DROP_PRIVILEGES)
        for stream in (self.out, self.err):
            stream.seek(0)
            stream.truncate()
        extra = {}
        if case.unprivileged and DROP_PRIVILEGES:
            extra.update(user=NOBODY, group=NOBODY, extra_groups=[])
        if case.limits:
            extra["preexec_fn"] = lambda: set_limits(case.limits)
        process = subprocess.Popen([program], cwd=folder, stdin=self.null, stdout=self.out,
                                   stderr=self.err, close_fds=True, **extra)
        status = wait(process)
        self.out.seek(0)
        self.err.seek(0)
        return {"status": status, "stdout": self.out.read(), "stderr": self.err.read(),
                "files": listing(folder), "folder": folder}


def wait(process):
    """The exit status, "signal N" or "timeout"; blocks without polling."""
    try:
        descriptor = os.pidfd_open(process.pid)
    except (AttributeError, OSError):
        descriptor = None
    try:
        if descriptor is not None:
            ready = select.poll()
            ready.register(descriptor, select.POLLIN)
            if not ready.poll(TIMEOUT * 1000):
                raise subprocess.TimeoutExpired(process.args, TIMEOUT)
        code = process.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return "timeout"
    finally:
        if descriptor is not None:
            os.close(descriptor)
    return code if code >= 0 else "signal %d" % -code


def hide_conditions(stderr):
    lines = stderr.split(b"\n")
    for i in range(1, len(lines)):
        if lines[i].startswith(b"- ") and lines[i - 1].startswith(b"run-time error "):
            lines[i] = b"- ..." + (b"\r" if lines[i].endswith(b"\r") else b"")
    return b"\n".join(lines)


def first_difference(before, after):
    i = next((k for k in range(min(len(before), len(after))) if before[k] != after[k]),
             min(len(before), len(after)))
    start = max(0, i - 12)
    return "%d vs %d bytes, first difference at byte %d: %r vs %r" % (
        len(before), len(after), i, before[start:i + 28], after[start:i + 28])


def differences(before, after):
    out = []
    if before["status"] != after["status"]:
        out.append("exit status %s vs %s" % (before["status"], after["status"]))
    for stream in ("stdout", "stderr"):
        b, a = before[stream], after[stream]
        if stream == "stderr" and IGNORE_CONDITION:
            b, a = hide_conditions(b), hide_conditions(a)
        if b != a:
            out.append("standard %s: %s" % ("output" if stream == "stdout" else "error",
                                            first_difference(b, a)))
    files_b, files_a = before["files"], after["files"]
    for name in sorted(set(files_b) | set(files_a)):
        b, a = files_b.get(name), files_a.get(name)
        if b == a:
            continue
        if b is None or a is None:
            out.append("%s: %s vs %s" % (name, b[0] if b else "absent", a[0] if a else "absent"))
        elif b[0] != a[0]:
            out.append("%s: %s vs %s" % (name, b[0], a[0]))
        else:
            out.append("%s: %s" % (name, first_difference(b[1], a[1])))
    return out


def label(result):
    if result["status"] == 0:
        return "exit 0" if not result["stderr"] else "exit 0 with standard error"
    found = REPORT.search(result["stderr"])
    if result["status"] == 1 and found:
        return found.group(1).decode()
    return "exit %s" % result["status"]


def copy_tree(source, target):
    os.makedirs(target, exist_ok=True)
    for entry in os.scandir(source):
        path = os.path.join(target, entry.name)
        if entry.is_symlink():
            os.symlink(os.readlink(entry.path), path)
        elif entry.is_dir():
            copy_tree(entry.path, path)
        elif entry.is_file():
            mode = entry.stat().st_mode
            if not mode & stat.S_IRUSR:
                os.chmod(entry.path, mode | stat.S_IRUSR)
            shutil.copyfile(entry.path, path)
            os.chmod(path, stat.S_IMODE(mode))
        else:
            open(path + ".was-a-socket", "wb").close()


def keep(index, program, case, materials, results):
    with KEPT.get_lock():
        if KEPT.value >= KEEP_LIMIT:
            return None
        KEPT.value += 1
    target = os.path.join(KEEP_DIR, "%05d-%s" % (index, program))
    shutil.rmtree(target, ignore_errors=True)
    os.makedirs(target)
    materialize(materials, os.path.join(target, "input"), False)
    for side, result in zip(("before", "after"), results):
        copy_tree(result["folder"], os.path.join(target, side))
        for stream in ("stdout", "stderr"):
            with open(os.path.join(target, "%s.%s" % (side, stream)), "wb") as handle:
                handle.write(result[stream])
        with open(os.path.join(target, side + ".status"), "w") as handle:
            handle.write("%s\n" % result["status"])
    with open(os.path.join(target, "case.txt"), "w") as handle:
        handle.write("#%d %s\n" % (index, case.description))
    return target


def run_case(index):
    case = make_case(index, SEED)
    materials = case.materials()
    labels, found = [], []
    for program in PROGRAMS:
        results = [RUNNER.run(BUILDS[side][program], case, materials, side[0])
                   for side in ("before", "after")]
        labels.append(label(results[0]))
        difference = differences(*results)
        if difference:
            kept = keep(index, program, case, materials, results) if KEEP_DIR else None
            found.append((program, difference, kept))
        for result in results:
            shutil.rmtree(result["folder"])
    return index, case.description, case.kinds, labels, found


def start_worker(scratch):
    global RUNNER
    RUNNER = Runner(scratch)


def can_drop_privileges():
    if os.geteuid() != 0:
        return False
    try:
        return subprocess.run(["true"], user=NOBODY, group=NOBODY, extra_groups=[]).returncode == 0
    except (OSError, subprocess.SubprocessError):
        return False


def main():
    global BASE_TABLES, ORIGINAL, SEED, BUILDS, IGNORE_CONDITION, KEEP_DIR, KEPT, DROP_PRIVILEGES
    parser = argparse.ArgumentParser(
        description="Compare every run of the eighteen programs of two builds.")
    parser.add_argument("before", metavar="BEFORE_DIR")
    parser.add_argument("after", metavar="AFTER_DIR")
    parser.add_argument("--count", type=int, default=3000, help="generated directories (3000)")
    parser.add_argument("--seed", default="1", help="seed of the generated directories (1)")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--ignore-condition", action="store_true",
                        help="compare the condition lines of error reports as '- ...'")
    parser.add_argument("--keep", metavar="DIR", help="keep differing working directories here")
    parser.add_argument("--by-kind", action="store_true", help="print what each mutation kind led to")
    args = parser.parse_args()
    if args.count < 0 or args.jobs < 1:
        parser.error("--count must be 0 or more and --jobs 1 or more")
    BUILDS = {}
    for side, folder in (("before", args.before), ("after", args.after)):
        paths = {p: os.path.abspath(os.path.join(folder, p)) for p in PROGRAMS}
        missing = [p for p, path in paths.items() if not os.access(path, os.X_OK)]
        if missing:
            parser.error("%s lacks %s" % (folder, " ".join(missing)))
        BUILDS[side] = paths
    examples = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")
    ORIGINAL, BASE_TABLES = parse_examples(examples)
    SEED = args.seed
    IGNORE_CONDITION = args.ignore_condition
    KEEP_DIR = os.path.abspath(args.keep) if args.keep else None
    KEPT = multiprocessing.Value("i", 0)
    DROP_PRIVILEGES = can_drop_privileges()
    if os.geteuid() == 0 and not DROP_PRIVILEGES:
        print("compare_runs: cannot run as an unprivileged user; permission cases run as root")
    if KEEP_DIR:
        os.makedirs(KEEP_DIR, exist_ok=True)
    os.umask(0o022)
    root = "/dev/shm" if os.access("/dev/shm", os.W_OK) else tempfile.gettempdir()
    scratch = tempfile.mkdtemp(prefix="compare_runs.", dir=root)
    os.chmod(scratch, 0o755)

    total = args.count + 1
    started = time.monotonic()
    labels = collections.Counter()
    by_kind = collections.defaultdict(collections.Counter)
    found = []
    differing = 0
    step = max(1, total // 10)
    try:
        context = multiprocessing.get_context("fork")
        with context.Pool(args.jobs, start_worker, (scratch,)) as pool:
            for done, (index, description, kinds, run_labels, run_found) in enumerate(
                    pool.imap_unordered(run_case, range(total), chunksize=2), 1):
                labels.update(run_labels)
                for kind in kinds:
                    by_kind[kind].update(run_labels)
                differing += len(run_found)
                found.extend((index, description, program, what, kept)
                             for program, what, kept in run_found)
                if done % step == 0 or done == total:
                    print("  %d/%d directories, %d differing runs, %.0f s" % (
                        done, total, differing, time.monotonic() - started), flush=True)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    found.sort(key=lambda f: (f[0], PROGRAMS.index(f[2])))
    for index, description, program, what, kept in found[:20]:
        print("DIFFERS #%d %s: %s" % (index, program, description))
        for line in what[:6]:
            print("    " + line)
        if kept:
            print("    kept in " + kept)
    if len(found) > 20:
        print("... and %d more differing runs" % (len(found) - 20))
    if args.by_kind:
        for kind in sorted(by_kind):
            print("  %-22s %s" % (kind, ", ".join("%s %d" % item for item in sorted(by_kind[kind].items()))))
    breakdown = ", ".join("%s %d" % item for item in sorted(labels.items()))
    per_program = collections.Counter(f[2] for f in found)
    where = " (%s)" % ", ".join("%s %d" % (p, per_program[p]) for p in PROGRAMS if per_program[p]) \
        if found else ""
    print("compare_runs: %d directories, %d runs per build, %d differed%s, %.0f s; before build: %s" % (
        total, total * len(PROGRAMS), differing, where, time.monotonic() - started, breakdown))
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
