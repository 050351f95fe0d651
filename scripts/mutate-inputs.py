#!/usr/bin/env python3
"""Runs damaged copies of the test models and reports what no refusal caught.

Every package file of the chosen kinds in the model cases under tests/models
is damaged the ways a typing slip or a broken copy damages a file: a line
deleted, doubled or cut short; a number replaced by 0, -1, +-2147483648,
1e308, NaN, Inf or a word; a count raised; an index moved outside the grid;
a number one off, its sign turned or scaled; now and then two of these at once.
Each damaged copy runs in a folder of its own under a time limit. A run is a
finding when it ends by a signal, prints a sanitizer report, writes more than
256 MB on the console or into one file, does not end in
time (but for the endless wait for a raster that is not there), ends normally with a non-finite number in an output file, or changes
one of its input files. Two more findings compare the damaged run with the
undamaged one (run once per case and command line, twice over, so that
what differs between two undamaged runs is not held against a damaged one):

  silent change   the run ends with status 0, its results (every file it
                  writes but the listings, logs, info files and the
                  translated model's input; of a listing, its budgets)
                  differ from the undamaged run's, and no new line that
                  warns ("warn" in any case) is on the console or in a
                  listing or log. Only damages that leave a value no field
                  can hold count (NaN, Inf, a word, +-1e308, +-2147483648
                  or 9999999999 for an integer, a count raised far beyond
                  the data, an index far outside any grid, a line deleted,
                  doubled, or cut short of whole fields): a legal value
                  that changes the results (one off, a sign, 0, a shorter
                  number) is counted, not reported.
  unnamed stop    the run stops (status other than 0) and no new line
                  among the console's last ones names the damaged file
                  (its base name, in any case). A stop of the model's own
                  state (no convergence, a budget that is no number, a
                  matrix the solver cannot take) names a cell, not a file:
                  it is counted (column "model"), not reported.

    scripts/mutate-inputs.py --exe build-sanitize/veskflux [--per-kind 300]
        [--jobs 3] [--kinds SFR,LAK] [--keep DIR] [--seed 1] [--np 1]

--kinds takes name-file keys, and NAM (the name files), RUN (the run
files), CMP (the components files), UZ (the unsaturated zone's files of the
coupled examples), PST (the parameter-estimation control files, run as
"NAME -vpest PST") and AUX (the files that no name-file key opens but
another input names: arrays read by OPEN/CLOSE, point and measurement
files, generate files, series, ...); ALL is every one of these and every
key of the cases' name files. The cases are every folder under
tests/models that holds a name, run or components file, and the examples,
run by the command line of their args file; --examples keeps the examples
only. --case DIR --args "..." adds
the kind CASE: every text file of DIR, run there by those arguments. With
--np N (N > 1) only the cases of tests/models/partition, the partitioned
examples (valley_part.nam, the polder's run file with the parallel solver,
the coupled example) and a --case folder run, each on N processes
(MPIEXEC, default mpiexec.mpich or mpiexec): a refusal on one process must
end them all.

The surface-water coupling runs with the tests' host and stand-in:

    scripts/mutate-inputs.py --exe scripts/swc-pair.sh --kinds CASE \
        --case COPY_OF_tests/models/swcoupled --args "-components model.cmp"
"""
import argparse
import concurrent.futures as cf
import hashlib
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
from collections import Counter, defaultdict
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
CASES = ROOT / "tests" / "models"
EXAMPLES = ROOT / "examples"

# Name-file keys of the packages whose readers are checked.
KINDS = ["SFR", "LAK", "GAGE", "UZF", "MNW1", "MNW2", "MNWI", "SUB", "IBS", "SWT", "SCR", "HUF2", "KDEP",
         "LVDA", "VDF", "LMT6"]

NUMBER = re.compile(r"(?<![A-Za-z0-9_.+-])[-+]?(?:\d+\.?\d*|\.\d+)(?:[eEdD][-+]?\d+)?(?![A-Za-z0-9_.])")
REPLACEMENTS = ["0", "-1", "2147483648", "-2147483648", "2147483647", "1e308", "-1e308", "NaN", "Inf", "-Inf",
                "word", "1e30", "9999999999"]
SANITIZER = re.compile(r"runtime error:|AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|"
                       r"SUMMARY: \w+Sanitizer")
# What the MPI launcher adds when a run is aborted: no line of the program's.
LAUNCHER = re.compile(r"^(Abort\(\d+\) on node |=+$|\s*(BAD TERMINATION|PID \d+ RUNNING AT|EXIT CODE:|"
                      r"CLEANING UP REMAINING|YOUR APPLICATION TERMINATED|This typically refers|Please see the FAQ))")


def program_lines(text):
    return [l for l in text.splitlines() if l.strip() and not LAUNCHER.match(l)]


NONFINITE = re.compile(r"(?:^|[\s,;=(])[-+]?(?:nan|inf|infinity)(?=$|[\s,;)])", re.IGNORECASE | re.MULTILINE)


def name_file_entries(nam):
    """(key, file name) of the lines of a name file."""
    out = []
    try:
        text = nam.read_text(errors="replace")
    except OSError:
        return out
    for line in text.splitlines():
        w = line.split()
        if len(w) >= 3 and not line.lstrip().startswith("#"):
            out.append((w[0].upper(), w[2].strip("'\"")))
    return out


TEXT_SKIP = {".cpp", ".hpp", ".md", ".bin", ".vgf"}


# Cases whose components file runs only beside the tests' stand-ins: the
# surface-water coupling's unsaturated zone and surface-water model are the
# tests' own (run them with --exe scripts/swc-pair.sh and --kinds CASE).
HOSTED = {"swcoupled"}


# Copies of examples changed to run partitioned, by the folder of the copy:
# the label they are reported under.
VARIANTS = {}


def parallel_examples():
    """(folder, [command lines]) of the examples that run partitioned: the
    valley's name file with the VUV solver, the coupled example (its flow
    model is solved by VUV), and a copy of the polder whose run file asks
    for the parallel solver without a buffer."""
    out = [(EXAMPLES / "valley", [["valley_part.nam"]]),
           (EXAMPLES / "coupled", [(EXAMPLES / "coupled" / "args").read_text().split()])]
    polder = Path(tempfile.mkdtemp(prefix="vesk_mut_variant_")) / "polder"
    shutil.copytree(EXAMPLES / "polder", polder)
    run = polder / "polder.run"
    text = run.read_text()
    serial = "\n100 50 0.0001 1.0 0.98\n1000.0 1000.0 5000.0 4000.0 100.0 100.0\n"
    if serial not in text:
        sys.exit("examples/polder/polder.run: the solver and window lines are not those the partitioned copy changes")
    run.write_text(text.replace(serial, "\n-100 50 1.0E-7 1.0E-3 0.98\n1000.0 1000.0 5000.0 4000.0 100.0 0.0\n"))
    VARIANTS[polder] = "examples/polder (parallel solver)"
    out.append((polder, [["polder.run"]]))
    return out


def case_folders(parallel=False):
    """(folder, [command lines]) of every model case: the name, run and
    components files of each folder under tests/models, each name file
    also with every parameter-estimation file of its folder, and the
    examples by the command line of their args file (or their run files).
    For partitioned runs: the cases of tests/models/partition and the
    partitioned examples."""
    out = []
    folders = sorted({q.parent for pat in ("*.nam", "*.run", "*.cmp") for q in CASES.rglob(pat)})
    if parallel:
        folders = [f for f in folders if CASES / "partition" in f.parents]
    for case in folders:
        cmds = [[q.name] for q in sorted(case.glob("*.nam"))]
        cmds += [[q.name] for q in sorted(case.glob("*.run"))]
        if case.name not in HOSTED:
            cmds += [["-components", q.name] for q in sorted(case.glob("*.cmp"))]
        for pst in sorted(case.glob("*.pst")):
            nams = sorted(case.glob("*.nam"), key=lambda q: (q.stem != pst.stem, q.name))
            if nams:
                cmds.append([nams[0].name, "-vpest", pst.name])
        out.append((case, cmds))
    if parallel:
        return out + parallel_examples()
    for case in sorted(p for p in EXAMPLES.iterdir() if p.is_dir()):
        if (case / "args").is_file():
            cmds = [(case / "args").read_text().split()]
        else:
            cmds = [[q.name] for q in sorted(case.glob("*.run"))] + [[q.name] for q in sorted(case.glob("*.nam"))]
        if cmds:
            out.append((case, cmds))
    return out


def extra_case(folder, args):
    """kind CASE: every text file of a folder of one's own (a case a
    benchmark wrote, say), each run by the command line args."""
    case = Path(folder).resolve()
    out = []
    for f in sorted(q for q in case.rglob("*") if q.is_file()):
        if f.suffix.lower() in TEXT_SKIP:
            continue
        try:
            f.read_text(errors="strict")
        except (UnicodeDecodeError, OSError):
            continue
        out.append((case, args.split(), str(f.relative_to(case))))
    return out


# Name-file keys of what a run writes, never damaged as a package.
OUTPUT_KEYS = {"LIST", "DATA(BINARY)", "DATA(BINARYVGF)", "DATA(BINARYIDF)"}


def targets(kinds, parallel=False):
    """kind -> [(case folder, command line, file damaged)] of the model cases.

    The kind NAM damages the name files themselves, RUN the run files (a run
    file is both the file run and the file damaged), UZ the unsaturated
    zone's input of the coupled examples (run by the command line of their
    args file), PST the parameter-estimation files, AUX the files another
    input names; with ALL every name-file key of a file the case holds is
    a kind."""
    found = defaultdict(list)
    every_key = "ALL" in kinds
    for case, cmds in case_folders(parallel):
        example = case.parent == EXAMPLES or case in VARIANTS
        if "UZ" in kinds and (case / "vdx").is_dir() and example:
            for f in sorted(q for q in (case / "vdx").rglob("*") if q.is_file()):
                found["UZ"].append((case, cmds[0], str(f.relative_to(case))))
        opened = set()      # files a name file or the command line opens
        texts = []          # (command, text of what it opens)
        for cmd in cmds:
            named = [w for w in cmd if not w.startswith("-")]
            opened.update(named)
            text = ""
            for w in named:
                f = case / w
                if not f.is_file():
                    continue
                text += f.read_text(errors="replace") + "\n"
                if f.suffix == ".nam":
                    for key, fname in name_file_entries(f):
                        opened.add(fname)
                        if (case / fname).is_file():
                            if (key in kinds or (every_key and key not in OUTPUT_KEYS)) and w == named[0]:
                                found[key].append((case, cmd, fname))
                            try:
                                text += (case / fname).read_text(errors="replace") + "\n"
                            except OSError:
                                pass
            texts.append((cmd, text))
            first = named[0] if named else ""
            if "NAM" in kinds and first.endswith(".nam") and len(cmd) == 1:
                found["NAM"].append((case, cmd, first))
            if "RUN" in kinds and first.endswith(".run"):
                found["RUN"].append((case, cmd, first))
            if "CMP" in kinds and cmd[0] == "-components" and len(cmd) > 1:
                found["CMP"].append((case, cmd, cmd[1]))
            if "PST" in kinds:
                for w in named:
                    if w.endswith(".pst"):
                        found["PST"].append((case, cmd, w))
        if "AUX" in kinds:
            # A file named by a file so found counts too (a point file's
            # series files).
            left = []
            for f in sorted(q for q in case.iterdir() if q.is_file()):
                if f.name in opened or f.suffix.lower() in TEXT_SKIP or f.name == "args":
                    continue
                try:
                    left.append((f.name, f.read_text(errors="strict")))
                except (UnicodeDecodeError, OSError):
                    continue
            more = True
            while more:
                more = False
                for name, body in list(left):
                    word = re.compile(r"(?<![\w.])" + re.escape(name) + r"(?![\w.])")
                    # A point file names its series by a label and one extension.
                    stem, ext = os.path.splitext(name)
                    label_word = re.compile(r"(?<![\w.])" + re.escape(stem) + r"(?![\w.])")
                    ext_word = re.compile(r"(?<![\w.])" + re.escape(ext[1:]) + r"(?![\w.])", re.IGNORECASE)
                    for i, (cmd, text) in enumerate(texts):
                        if word.search(text) or (ext and label_word.search(text) and ext_word.search(text)):
                            found["AUX"].append((case, cmd, name))
                            texts[i] = (cmd, text + body + "\n")
                            left.remove((name, body))
                            more = True
                            break
    return found


def mutate(lines, rng):
    """A damaged copy of lines, a word on what was done, and whether the
    damage leaves a value no field can hold (see illegal_cut and
    mutate_once): one damage, and now and then a second one elsewhere (two
    slips in one file)."""
    lines, how, bad = mutate_once(lines, rng)
    if rng.random() < 0.15:
        lines, more, bad2 = mutate_once(lines, rng)
        how += "; " + more
        bad = bad or bad2
    return lines, how, bad


INTEGER = re.compile(r"[-+]?\d+")
# Replacements no field can hold (a word, a non-finite number, one beyond
# any single-precision number), and those that no integer field can hold
# (the most negative int is one: a negative count or code often means
# "as before" or "none").
NO_FIELD = {"NaN", "Inf", "-Inf", "word", "1e308", "-1e308"}
NO_INTEGER = {"2147483648", "9999999999"}


def illegal_cut(line, at):
    """Whether cutting line at column at leaves a value no field can hold.
    A cut within the last word of the line gives a legal value when that
    word was a name (another name) or is still a number (800.0 cut to 80);
    a number cut to no number (1.0E-4 to 1.0E) is not, nor is a cut that
    drops whole words."""
    kept, dropped = line[:at], line[at:]
    if not dropped.strip():
        return False
    if kept and not kept[-1].isspace() and kept[-1] not in ",;" and len(dropped.split()) == 1 \
            and not dropped[0].isspace():
        last = re.split(r"[\s,;]+", kept)[-1]
        whole = re.split(r"[\s,;]+", line.rstrip())[-1]
        return bool(NUMBER.fullmatch(whole)) and not NUMBER.fullmatch(last)
    return True


def mutate_once(lines, rng):
    lines = list(lines)
    if not lines:
        return ["1"], "empty file given a line", True
    i = rng.randrange(len(lines))
    how = rng.choice(["delete", "double", "cut", "number", "number", "number", "number", "count", "index", "near"])
    nums = list(NUMBER.finditer(lines[i]))
    if how in ("number", "count", "index", "near") and not nums:
        how = rng.choice(["delete", "double", "cut"])
    if how == "delete":
        del lines[i]
        return lines, f"line {i + 1} deleted", True
    if how == "double":
        lines.insert(i, lines[i])
        return lines, f"line {i + 1} doubled", True
    if how == "cut":
        at = rng.randrange(len(lines[i]) + 1)
        bad = illegal_cut(lines[i], at)
        lines[i] = lines[i][:at]
        return lines, f"line {i + 1} cut at column {at}", bad
    m = rng.choice(nums)
    old = m.group(0)
    integer = bool(INTEGER.fullmatch(old.strip()))
    if how == "number":
        new = rng.choice(REPLACEMENTS)
        bad = new in NO_FIELD or (integer and new in NO_INTEGER)
    elif how == "count":
        try:
            v = int(float(old))
        except (ValueError, OverflowError):
            v = 1
        new = str(rng.choice([v + 1, v * 10 + 1, v * 1000 + 7, 100000, 2147483647]))
        # One more is a legal count as often as not; far more is beyond
        # the data of any case.
        bad = integer and int(new) > 10 * abs(v) + 1 and int(new) >= 1000
    elif how == "near":
        # The slips of one: a count or an index one off, a sign lost or
        # gained, a value doubled.
        try:
            v = int(old)
            new = str(rng.choice([v - 1, v + 1, -v, 2 * v]))
        except ValueError:
            try:
                x = float(old.replace("d", "e").replace("D", "e"))
            except (ValueError, OverflowError):
                x = 1.0
            new = repr(rng.choice([-x, 2 * x, x / 1000.0, x * 1000.0]))
        bad = False
    else:
        new = str(rng.choice([0, -1, 99, 1001, -99999]))
        # Far beyond any grid of the cases; a negative index is as often
        # a flag.
        bad = integer and new == "1001"
    # Fixed-column files keep their columns: the new text takes the width
    # of the old one where it fits.
    if len(new) < len(old):
        new = new.rjust(len(old))
    lines[i] = lines[i][: m.start()] + new + lines[i][m.end():]
    return lines, f"line {i + 1}: {old.strip()} -> {new.strip()} ({how})", bad


def label(case):
    """The case's folder as the tests name it: relative to tests/models, examples/NAME, or its path."""
    if CASES in case.parents:
        return str(case.relative_to(CASES))
    if case in VARIANTS:
        return VARIANTS[case]
    return "examples/" + case.name if case.parent == EXAMPLES else str(case)


def file_sha1(path):
    h = hashlib.sha1()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def digest(folder, names=None):
    """The digests of the folder's files (of those named only, when given)."""
    if names is not None:
        return {n: file_sha1(folder / n) for n in names if (folder / n).is_file()}
    return {str(p.relative_to(folder)): file_sha1(p) for p in folder.rglob("*") if p.is_file()}


# More than this on the console or in one output file is a finding of its
# own (a damaged count that lists without end); only its two ends are read.
FLOOD = 256 << 20


def console_text(path):
    """The console's text (its first and last megabyte when it is long), and
    its size when that passes FLOOD, else 0."""
    size = path.stat().st_size
    with open(path, "rb") as f:
        if size <= 2 << 20:
            data = f.read()
        else:
            head = f.read(1 << 20)
            f.seek(size - (1 << 20))
            data = head + b"\n...\n" + f.read()
    return data.decode(errors="replace"), size if size > FLOOD else 0


# What the clock writes, left out before two runs' files are compared (as
# the golden comparison leaves them out): dated run starts and ends,
# elapsed and solver times, timers, the unsaturated zone's stamps, and a
# raster's creation date, blanked in place.
CLOCK_LINE = re.compile(rb"Run (start|end) date and time|Elapsed run time|"
                        rb"^ *(Elapsed|elapsed|Wall|wall|CPU|cpu) ?(time|clock)|[Tt]iming|^ *[0-9.E+-]+ +SECONDS |"
                        rb"^RealTime:|^\* Generated at  : [0-9]{8} *$")
CREATION = re.compile(rb"(Creation Date: )[A-Za-z]{3} [A-Za-z]{3} [ 0-9]\d \d\d:\d\d:\d\d \d{4}")
WARNING = re.compile(r"warn", re.IGNORECASE)
# Every work folder's path has the same length, so a path padded into a
# fixed field keeps its bytes around it when it is replaced by this.
WORK_PREFIX = "vesk_mut_"


def clock_free(data, work):
    """A file's bytes without what the clock and the work folder's name put
    in them."""
    data = CREATION.sub(lambda m: m.group(1) + b"x" * 24, data)
    w = str(work).encode()
    data = data.replace(w, b"W" * len(w))
    if b"\0" in data[:8192]:
        return data
    return b"\n".join(l for l in data.split(b"\n") if not CLOCK_LINE.search(l))


# Outputs that echo the input rather than give results: listings, logs,
# info files, keys and marks, and the model a run file was translated into.
ECHO_SUFFIXES = {".lst", ".list", ".key", ".ok", ".log"}


# A partitioned run writes one listing per process: NAME.p000, NAME.p001, ...
PROCESS_SUFFIX = re.compile(r"\.p\d{3}$")


def is_echo(rel, listings):
    # A process's listing is a listing as the whole run's one is.
    rel = PROCESS_SUFFIX.sub("", rel)
    p = Path(rel)
    low = p.name.lower()
    return (rel in listings or p.suffix.lower() in ECHO_SUFFIXES or low.startswith(("log", "info_", "success_"))
            or "info" in p.parts[:-1] or "gv2005_tmp" in p.parts)


BUDGET_START = re.compile(rb"VOLUMETRIC BUDGET")
BUDGET_END = re.compile(rb"PERCENT DISCREPANCY")


def budgets(data):
    """The listing's budget tables, the results it holds."""
    out, inside = [], False
    for l in data.split(b"\n"):
        if BUDGET_START.search(l):
            inside = True
        if inside:
            out.append(l)
        if BUDGET_END.search(l):
            inside = False
    return b"\n".join(out)


def listing_names(work, inputs):
    """The files the name files of a folder give as their listings."""
    out = set()
    for n in inputs:
        if n.endswith(".nam"):
            for key, fname in name_file_entries(work / n):
                if key == "LIST":
                    out.add(str((Path(n).parent / fname.replace("\\", "/")).as_posix()))
    return out


def results_of(work, before):
    """(results, warnings) of a finished run: the digest of every output
    that gives results (a listing's budgets under 'NAME#budget'), and the
    lines that warn, by the file that holds them."""
    results, warnings = {}, {}
    listings = listing_names(work, before)
    for q in work.rglob("*"):
        if not q.is_file():
            continue
        rel = str(q.relative_to(work))
        if rel in before or q.stat().st_size > FLOOD:
            continue
        data = clock_free(q.read_bytes(), work)
        if b"\0" not in data[:8192]:
            lines = [l.strip() for l in data.decode(errors="replace").splitlines() if WARNING.search(l)]
            if lines:
                warnings[rel] = set(lines)
        if is_echo(rel, listings):
            b = budgets(data)
            if b:
                results[rel + "#budget"] = hashlib.sha1(b).hexdigest()
        else:
            results[rel] = hashlib.sha1(data).hexdigest()
    return results, warnings


def copy_case(case, fname=None, lines=None):
    work = Path(tempfile.mkdtemp(prefix=WORK_PREFIX))
    for p in case.iterdir():
        if p.is_dir():
            shutil.copytree(p, work / p.name)
        else:
            shutil.copy2(p, work / p.name)
    if fname is not None:
        # The damaged file keeps the line ends of the original.
        (work / fname).write_text("\n".join(lines) + "\n", errors="replace")
    return work


def execute(exe, work, nam, timeout, launch):
    """(status or None when out of time, console text, console size when a
    flood)."""
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=0:allocator_may_return_null=1:exitcode=86"
    env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1:exitcode=87"
    # The console goes to a file beside the case, not into memory: a
    # damaged count can make a run print gigabytes before its time is up.
    console = Path(tempfile.mkstemp(prefix="vesk_mut_console_")[1])
    try:
        with open(console, "wb") as f:
            try:
                p = subprocess.run([*launch, str(exe), *nam], cwd=work, stdin=subprocess.DEVNULL, stdout=f,
                                   stderr=subprocess.STDOUT, timeout=timeout, env=env)
                rc = p.returncode
            except subprocess.TimeoutExpired:
                rc = None
        out, flood = console_text(console)
    finally:
        console.unlink(missing_ok=True)
    return rc, out.replace(str(work), "WORK"), flood


class Reference:
    """The undamaged run of a case's command line, run twice: its status,
    its results (without those that differ between the two runs), its
    warning lines and its console lines."""

    def __init__(self, exe, case, nam, timeout, launch):
        runs = []
        for _ in range(2):
            work = copy_case(case)
            try:
                before = digest(work)
                rc, out, _ = execute(exe, work, nam, timeout, launch)
                runs.append((rc, out, *results_of(work, before)))
            finally:
                shutil.rmtree(work, ignore_errors=True)
        self.status = runs[0][0] if runs[0][0] == runs[1][0] else None
        a, b = runs[0][2], runs[1][2]
        self.unstable = {n for n in set(a) | set(b) if a.get(n) != b.get(n)}
        self.results = {n: h for n, h in a.items() if n not in self.unstable}
        self.warnings = defaultdict(set)
        self.console = set()
        for _, out, _, warns in runs:
            for n, lines in warns.items():
                self.warnings[n] |= lines
            self.console |= {l.strip() for l in out.splitlines()}


def compare(ref, work, before, out):
    """'changed' when the results differ from the undamaged run's and no new
    line warns, 'warned' when they differ with a warning, '' when not."""
    results, warns = results_of(work, before)
    mine = {n: h for n, h in results.items() if n not in ref.unstable}
    if mine == ref.results:
        return ""
    warns["(console)"] = {l.strip() for l in out.splitlines() if WARNING.search(l)}
    ref_warns = dict(ref.warnings)
    ref_warns["(console)"] = {l for l in ref.console if WARNING.search(l)}
    new = any(lines - ref_warns.get(n, set()) for n, lines in warns.items())
    return "warned" if new else "changed"


# A stop of the model's own state, not of a reader: the solution that does
# not converge or diverges, a budget or head that is no finite number, a
# matrix the solver cannot take, stresses or cells that the values make
# impossible. A legal value far from the case's (a conductance of 1e30)
# ends so; the message names the cell, not a file.
MODEL_STOP = re.compile(r"FAILURE TO MEET SOLVER CONVERGENCE CRITERIA|IS NOT A FINITE NUMBER|"
                        r"NON-DIAGONALLY DOMINANT|HEAD CHANGE IS NOT A NUMBER|NEGATIVE EFFECTIVE STRESS|"
                        r"EFFECTIVE STRESS .* IS NOT POSITIVE|stress of the creep laws is not positive|"
                        r"no active cells \(NIAC=0\)|NON-FINITE VALUE IN THE EQUATIONS TO SOLVE|"
                        r"THE LARGEST RIGHT-HAND SIDE OF THE EQUATIONS IS|CELL WENT DRY -- SIMULATION ABORTED")


def model_stop(out):
    return any(MODEL_STOP.search(l) for l in program_lines(out)[-8:])


def names_damaged_file(ref, out, fname):
    """Whether the new lines among the console's last ones name the damaged
    file."""
    base = Path(fname).name.lower()
    last = [l for l in program_lines(out)[-8:] if l.strip() not in ref.console]
    return any(base in l.lower() for l in last)


def run_one(exe, case, nam, fname, lines, how, bad, ref, timeout, keep, launch=()):
    """(verdict, status, end of the console, whether the refusal's last lines
    name one of the model's files, comparison with the undamaged run)."""
    work = copy_case(case, fname, lines)
    try:
        before = digest(work)
        rc, out, flood = execute(exe, work, nam, timeout, launch)
        verdict = "ok"
        compared = ""
        # A raster named but not there is waited for without end, as the
        # program must (a case whose rasters its test writes waits so too).
        waits = rc is None and "keeps trying to find" in out
        if waits:
            pass
        elif rc is None:
            verdict = "hang"
        elif rc < 0:
            verdict = f"signal {-rc}"
        elif launch and re.search(r"KILLED BY SIGNAL: (\d+)", out):
            # The launcher's report of a process that a signal ended.
            verdict = "signal " + re.search(r"KILLED BY SIGNAL: (\d+)", out).group(1)
        elif SANITIZER.search(out) or rc in (86, 87):
            verdict = "sanitizer"
        elif flood:
            verdict = f"{flood} bytes on the console"
        else:
            after = digest(work, before)
            changed = [n for n, h in before.items() if after.get(n) != h]
            # A refusal after a flood is a finding too.
            big = sorted(((q.stat().st_size, q.name) for q in work.rglob("*")
                          if q.is_file() and str(q.relative_to(work)) not in before and q.stat().st_size > FLOOD),
                         reverse=True)
            if changed:
                verdict = "input changed: " + ",".join(changed)
            elif big:
                verdict = f"{big[0][0]} bytes in {big[0][1]}"
            elif rc == 0 and "Normal termination" in out:
                verdict = nonfinite_output(work, before)
            if verdict == "ok" and rc == 0 and ref.status == 0:
                compared = compare(ref, work, before, out)
                if compared == "changed" and bad:
                    verdict = "silent change"
            elif verdict == "ok" and rc != 0 and ref.status == 0 and not names_damaged_file(ref, out, fname):
                if model_stop(out):
                    compared = "model stop"
                else:
                    verdict = "unnamed stop"
        if waits:
            status = "status waiting-for-a-file"
        else:
            status = "normal" if rc == 0 else ("none" if rc is None else f"status {rc}")
        if verdict != "ok" and keep:
            # The name file is part of the folder's name: one damage of a
            # file that several name files of a case share is a finding of
            # each, and two workers must not keep them in one folder.
            dest = Path(keep) / (f"{label(case).replace('/', '_').replace(' ', '_')}_{fname.replace('/', '_')}_"
                                 f"{abs(hash((str(nam), how))) % 10**8}")
            if dest.exists():
                shutil.rmtree(dest, ignore_errors=True)
            # Not the flood itself: the damaged input makes it again.
            shutil.copytree(work, dest, ignore=lambda d, names: [n for n in names
                                                               if (Path(d) / n).is_file() and
                                                               (Path(d) / n).stat().st_size > FLOOD])
            (dest / "MUTATION.txt").write_text(f"{' '.join(nam)} {fname}: {how}\n{verdict}\n\n{out[-6000:]}")
        # Whether the refusal's last lines name one of the model's files.
        names = {Path(n).name for n in before}
        last = program_lines(out)[-4:]
        named = any(n in l for l in last for n in names)
        return verdict, status, out[-2000:], named, compared
    finally:
        shutil.rmtree(work, ignore_errors=True)


def nonfinite_output(work, before):
    """'non-finite output in NAME' for the first output of a finished run
    that holds a non-finite number, else 'ok'."""
    # A word of the input (an auxiliary variable named INF) is echoed on
    # lines that hold no number.
    input_words = set()
    for n in before:
        try:
            input_words.update(m.group(0).strip(" ,;=()") for m in
                               NONFINITE.finditer((work / n).read_text(errors="strict")))
        except (UnicodeDecodeError, OSError):
            pass
    copies = set(before.values())
    for q in work.rglob("*"):
        # A copy of an input among the outputs is the input.
        if not q.is_file() or str(q.relative_to(work)) in before:
            continue
        size = q.stat().st_size
        if size > FLOOD:
            return f"{size} bytes in {q.name}"
        if file_sha1(q) not in copies:
            try:
                t = q.read_text(errors="strict")
            except (UnicodeDecodeError, OSError):
                continue
            # Echoed comments and the solver's "INFINITY NORM" are words,
            # not numbers.
            t = "\n".join(l for l in t.splitlines()
                          if not l.lstrip().startswith("#") and "INFINITY NORM" not in l.upper()
                          and not (not re.search(r"\d", l) and
                                   all(m.group(0).strip(" ,;=()") in input_words
                                       for m in NONFINITE.finditer(l))))
            if NONFINITE.search(t):
                return "non-finite output in " + q.name
    return "ok"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True)
    ap.add_argument("--per-kind", type=int, default=300)
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--timeout", type=float, default=60.0)
    ap.add_argument("--kinds", default=",".join(KINDS))
    ap.add_argument("--keep", default="")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--np", type=int, default=1)
    ap.add_argument("--case", default="", help="kind CASE: this folder's text files, run by --args")
    ap.add_argument("--args", default="")
    ap.add_argument("--examples", action="store_true",
                    help="damage the examples' files only (with --np, the partitioned examples')")
    ap.add_argument("--unnamed", default="",
                    help="write here the refusals whose last console lines name no file of the model")
    ap.add_argument("--report", default="",
                    help="write here one JSON line per damaged run (what was done, verdict, status, last lines)")
    a = ap.parse_args()
    exe = Path(a.exe).resolve()
    kinds = [k.strip().upper() for k in a.kinds.split(",") if k.strip()]
    rng = random.Random(a.seed)
    found = targets(set(kinds), parallel=a.np > 1)
    if a.examples:
        found = defaultdict(list, {k: [t for t in v if t[0].parent == EXAMPLES or t[0] in VARIANTS]
                                   for k, v in found.items()})
        found = defaultdict(list, {k: v for k, v in found.items() if v})
    if a.case:
        found["CASE"] = extra_case(a.case, a.args)
    if "ALL" in kinds:
        kinds = [k for k in kinds if k != "ALL"]
        kinds += sorted(k for k in found if k not in kinds)
    launch = ()
    if a.np > 1:
        mpiexec = os.environ.get("MPIEXEC") or shutil.which("mpiexec.mpich") or shutil.which("mpiexec")
        if not mpiexec:
            sys.exit("--np needs mpiexec")
        launch = (mpiexec, "-n", str(a.np))
    jobs = []
    for kind in kinds:
        t = found.get(kind, [])
        if not t:
            print(f"{kind}: no test model uses it", flush=True)
            continue
        # The cases in an order of the seed's: a round of fewer copies than
        # cases reaches other cases with each seed.
        t = list(t)
        rng.shuffle(t)
        for n in range(a.per_kind):
            case, nam, fname = t[n % len(t)]
            src = (case / fname).read_text(errors="replace").splitlines()
            lines, how, bad = mutate(src, rng)
            jobs.append((kind, case, nam, fname, lines, how, bad))
    results = defaultdict(Counter)
    findings = []
    unnamed = []
    report = open(a.report, "w") if a.report else None
    with cf.ThreadPoolExecutor(max_workers=a.jobs) as pool:
        # The undamaged run of each case and command line, once.
        wanted = sorted({(c, tuple(nm)) for _, c, nm, *_ in jobs}, key=str)
        refs = dict(zip(wanted, pool.map(lambda w: Reference(exe, w[0], list(w[1]), a.timeout, launch), wanted)))
        for (c, nm), r in sorted(refs.items(), key=str):
            if r.status != 0:
                print(f"UNDAMAGED {label(c)} {' '.join(nm)}: status {r.status}; its damaged runs are not compared",
                      flush=True)
        futs = {pool.submit(run_one, exe, c, nm, f, ls, h, bad, refs[(c, tuple(nm))], a.timeout, a.keep, launch):
                (k, c, nm, f, h, bad) for k, c, nm, f, ls, h, bad in jobs}
        for fut in cf.as_completed(futs):
            kind, case, nam, fname, how, bad = futs[fut]
            verdict, status, tail, named, compared = fut.result()
            results[kind]["runs"] += 1
            if verdict == "ok" and status.startswith("status") and "waiting" not in status and not named:
                unnamed.append((kind, label(case), " ".join(nam), fname, how, status, tail))
            results[kind][status if verdict == "ok" else verdict.split(":")[0]] += 1
            if compared == "model stop":
                results[kind]["model stop"] += 1
            elif compared:
                results[kind][f"{compared} {'bad' if bad else 'legal'}"] += 1
            if verdict != "ok":
                findings.append((kind, label(case), " ".join(nam), fname, how, verdict, tail))
                print(f"FINDING {kind} {label(case)} {' '.join(nam)} {fname}: {how}: {verdict}", flush=True)
            if report:
                report.write(json.dumps({"kind": kind, "case": label(case), "cmd": " ".join(nam), "file": fname,
                                         "how": how, "bad": bad, "verdict": verdict, "status": status,
                                         "compared": compared, "last": program_lines(tail)[-6:]}) + "\n")
                report.flush()
    if report:
        report.close()
    print()
    # normal: status 0 and no finding; refused: a status other than 0 and no
    # finding; silent and unnamed are findings too. Of the runs that ended
    # with status 0, "changed" is how many gave other results than the
    # undamaged run (legal values and bad ones), "warned" how many of
    # those said so; "model" counts the refusals naming no file that are
    # stops of the model's state (among "refused").
    cols = ["runs", "normal", "refused", "findings", "silent", "unnamed", "changed", "warned", "model"]
    print(f"{'kind':6} " + " ".join(f"{c:>8}" for c in cols))
    total = Counter()
    for kind in kinds:
        c = results.get(kind)
        if not c:
            continue
        normal = c["normal"]
        bad = sum(v for k, v in c.items()
                  if k not in ("runs", "normal") and not k.startswith(("status", "changed", "warned", "model")))
        row = {"runs": c["runs"], "normal": normal, "refused": c["runs"] - normal - bad, "findings": bad,
               "silent": c["silent change"], "unnamed": c["unnamed stop"],
               "changed": c["changed bad"] + c["changed legal"] + c["warned bad"] + c["warned legal"],
               "warned": c["warned bad"] + c["warned legal"], "model": c["model stop"]}
        total.update(row)
        print(f"{kind:6} " + " ".join(f"{row[k]:8}" for k in cols))
    print(f"{'all':6} " + " ".join(f"{total[k]:8}" for k in cols))
    # The exit statuses of the refusals: each should be one the README lists.
    statuses = Counter()
    for c in results.values():
        statuses.update({k: v for k, v in c.items() if k.startswith("status")})
    print("refusals by exit status:", ", ".join(f"{k.split()[1]}: {v}" for k, v in sorted(statuses.items())))
    legal = sum(c["changed legal"] for c in results.values())
    print(f"legal values that changed the results without a warning (not findings): {legal}")
    if a.unnamed:
        with open(a.unnamed, "w") as out:
            for u in sorted(unnamed):
                last = program_lines(u[6])[-3:]
                out.write(" ".join(map(str, u[:6])) + "\n    " + "\n    ".join(last) + "\n")
        print(f"refusals naming no file of the model: {len(unnamed)} (in {a.unnamed})")
    for f in findings:
        print("\n---", *f[:6])
        print(f[6][-800:])
    for v in VARIANTS:
        shutil.rmtree(v.parent, ignore_errors=True)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
