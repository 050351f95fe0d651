#!/usr/bin/env python3
"""Puts one small change at a time into a scratch copy of the tree, rebuilds,
runs the tests and says whether the suite noticed.

    scripts/mutate.py [--sites FILE] [--only ID,ID] [--full] [--keep-going]

The sites file (default scripts/mutation-sites.txt) holds one site a block:

    id: lpf-layavg2-width
    file: src/Gravlon/GV2005/flow/gwf2lpf7_cond.cpp
    old: hk2 * a2
    new: hk2 * a1
    nth: 1              (optional: which occurrence of old, default: the only one)
    tests: LPF|lpf      (optional: ctest -R pattern run first)
    equivalent: why     (optional: a mutant known to change no output)

Blocks are separated by a blank line; lines starting with # are comments.
The old text must occur in the file (exactly once unless nth is given).

The scratch copy lives in build-mutate/ of the tree (ignored by git) and is
kept between runs, so only what a site touches is rebuilt; the compiler
cache is shared with the ordinary build. A site is killed when its build
fails or a test fails; when the first, narrow test run passes, the whole
suite runs (stopping at the first failure) before the site counts as
survived. --full skips the narrow run. Prints one line per site and a table
at the end; exits 1 when a site that is not marked equivalent survived.
"""
import argparse
import filecmp
import os
import shutil
import signal
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def parse_sites(path):
    sites, cur = [], {}
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for raw in lines + [""]:
        line = raw.rstrip("\n")
        if line.startswith("#"):
            continue
        if not line.strip():
            if cur:
                sites.append(cur)
                cur = {}
            continue
        key, sep, val = line.partition(":")
        if not sep:
            sys.exit(f"{path}: line without a key: {line!r}")
        key = key.strip()
        # Keep the text after "key: " as it is: old and new texts may start
        # or end with blanks that matter.
        val = val[1:] if val.startswith(" ") else val
        cur[key] = val
    for s in sites:
        for k in ("id", "file", "old", "new"):
            if k not in s:
                sys.exit(f"{path}: site {s.get('id', '?')} has no {k}")
    ids = [s["id"] for s in sites]
    dup = {i for i in ids if ids.count(i) > 1}
    if dup:
        sys.exit(f"{path}: ids used twice: {', '.join(sorted(dup))}")
    return sites


def run(cmd, cwd, log, timeout=None):
    with open(log, "a", encoding="utf-8") as out:
        out.write(f"\n$ {' '.join(cmd)}\n")
        out.flush()
        try:
            return subprocess.run(cmd, cwd=cwd, stdout=out, stderr=subprocess.STDOUT, timeout=timeout).returncode
        except subprocess.TimeoutExpired:
            out.write("timed out\n")
            return 124


def sync(scratch):
    """Copies the tree (without its builds and history) into the scratch
    copy. Files whose content is unchanged keep their time, so the build
    after it is incremental."""
    skip = lambda rel: rel.split(os.sep)[0].startswith("build") or rel.split(os.sep)[0] in (".git", "out")
    seen = set()
    for dirpath, dirnames, filenames in os.walk(ROOT):
        rel_dir = os.path.relpath(dirpath, ROOT)
        if rel_dir != "." and skip(rel_dir):
            dirnames[:] = []
            continue
        for name in filenames:
            rel = os.path.normpath(os.path.join(rel_dir, name))
            if skip(rel):
                continue
            seen.add(rel)
            src, dst = os.path.join(ROOT, rel), os.path.join(scratch, rel)
            if os.path.exists(dst) and filecmp.cmp(src, dst, shallow=False):
                continue
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            # A fresh time, not the source's: an object built from a mutant
            # of this file (an interrupted run) is newer than the source.
            shutil.copy(src, dst)
    for dirpath, dirnames, filenames in os.walk(scratch):
        rel_dir = os.path.relpath(dirpath, scratch)
        if rel_dir != "." and skip(rel_dir):
            dirnames[:] = []
            continue
        for name in filenames:
            rel = os.path.normpath(os.path.join(rel_dir, name))
            if not skip(rel) and rel not in seen:
                os.remove(os.path.join(scratch, rel))


def first_failure(log):
    """The name of the first test the log shows failing."""
    with open(log, encoding="utf-8", errors="replace") as f:
        for line in f:
            if "***Failed" in line or "***Timeout" in line or "***Exception" in line:
                name = line.split(":", 1)[1] if ":" in line else line
                return name.split(" ..")[0].strip()
    return "?"


def mutate_text(text, site):
    old, new = site["old"], site["new"]
    count = text.count(old)
    if "nth" in site:
        nth = int(site["nth"])
        if nth < 1 or nth > count:
            return None, f"old text occurs {count} times, nth {nth}"
        pos = -1
        for _ in range(nth):
            pos = text.index(old, pos + 1)
        return text[:pos] + new + text[pos + len(old):], None
    if count != 1:
        return None, f"old text occurs {count} times (give nth)"
    return text.replace(old, new), None


def main():
    # An interrupted run still puts the current site's file back.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--sites", default=os.path.join(ROOT, "scripts", "mutation-sites.txt"))
    ap.add_argument("--only", default="", help="comma-separated ids")
    ap.add_argument("--full", action="store_true", help="run the whole suite for every site")
    ap.add_argument("--narrow", action="store_true",
                    help="run only each site's own tests (a quick first pass; its survivors need a full run)")
    ap.add_argument("--jobs", type=int, default=int(os.environ.get("VESK_JOBS", "3")))
    ap.add_argument("--scratch", default=os.environ.get("MUTATE_DIR", os.path.join(ROOT, "build-mutate", "tree")))
    ap.add_argument("--no-sync", action="store_true", help="use the scratch copy as it is")
    ap.add_argument("--check", action="store_true", help="only check that every site applies to the tree")
    args = ap.parse_args()

    sites = parse_sites(args.sites)
    if args.only:
        want = set(args.only.split(","))
        missing = want - {s["id"] for s in sites}
        if missing:
            sys.exit(f"unknown ids: {', '.join(sorted(missing))}")
        sites = [s for s in sites if s["id"] in want]

    if args.check:
        bad = 0
        for s in sites:
            with open(os.path.join(ROOT, s["file"]), encoding="utf-8") as f:
                _, err = mutate_text(f.read(), s)
            if err:
                bad += 1
                print(f"{s['id']}: {err}")
        print(f"{len(sites) - bad} of {len(sites)} sites apply")
        return 1 if bad else 0

    scratch = os.path.abspath(args.scratch)
    build = os.path.join(scratch, "build")
    logdir = os.path.join(os.path.dirname(scratch), "logs")
    os.makedirs(logdir, exist_ok=True)
    if not args.no_sync:
        sync(scratch)
    env_log = os.path.join(logdir, "base.log")
    open(env_log, "w").close()
    if not os.path.exists(os.path.join(build, "build.ninja")):
        if run(["cmake", "-S", ".", "-B", "build", "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release"], scratch, env_log):
            sys.exit(f"configure failed, see {env_log}")
    if run(["cmake", "--build", "build", "-j", str(args.jobs)], scratch, env_log):
        sys.exit(f"the unchanged tree does not build, see {env_log}")

    results = []
    for s in sites:
        sid = s["id"]
        path = os.path.join(scratch, s["file"])
        log = os.path.join(logdir, sid + ".log")
        open(log, "w").close()
        t0 = time.time()
        with open(path, encoding="utf-8") as f:
            original = f.read()
        mutated, err = mutate_text(original, s)
        if err:
            results.append((sid, "error", err))
            print(f"{sid}: error: {err}", flush=True)
            continue
        backup = path + ".orig-mutate"
        shutil.copy2(path, backup)
        try:
            with open(path, "w", encoding="utf-8") as f:
                f.write(mutated)
            how = ""
            if run(["cmake", "--build", "build", "-j", str(args.jobs)], scratch, log):
                verdict, how = "killed", "build"
            else:
                failed = False
                if s.get("tests") and not args.full:
                    failed = run(["ctest", "-j", str(args.jobs), "-R", s["tests"], "--output-on-failure"],
                                 build, log, timeout=1800) != 0
                    how = "tests " + s["tests"]
                if not failed and not (args.narrow and s.get("tests")):
                    failed = run(["ctest", "-j", str(args.jobs), "--stop-on-failure", "--output-on-failure"],
                                 build, log, timeout=3600) != 0
                    how = "whole suite"
                verdict = "killed" if failed else "survived"
                if failed:
                    how += ": " + first_failure(log)
        finally:
            # A fresh time on the restored file makes the next build compile
            # it again (from the cache) instead of keeping the mutant's
            # object.
            with open(path, "w", encoding="utf-8") as f:
                f.write(original)
            os.remove(backup)
        if verdict == "survived" and s.get("equivalent"):
            verdict = "equivalent"
            how = s["equivalent"]
        results.append((sid, verdict, how))
        print(f"{sid}: {verdict} ({how}, {time.time() - t0:.0f} s)", flush=True)

    # Leave the scratch build matching the tree.
    run(["cmake", "--build", "build", "-j", str(args.jobs)], scratch, env_log)
    print()
    print(f"{'site':40} result")
    for sid, verdict, how in results:
        print(f"{sid:40} {verdict}  {how}")
    nonequiv = [r for r in results if r[1] in ("killed", "survived")]
    killed = sum(1 for r in nonequiv if r[1] == "killed")
    print(f"\nkilled {killed} of {len(nonequiv)} non-equivalent sites;"
          f" {sum(1 for r in results if r[1] == 'equivalent')} equivalent;"
          f" {sum(1 for r in results if r[1] == 'error')} not applied")
    return 1 if any(r[1] in ("survived", "error") for r in results) else 0


if __name__ == "__main__":
    sys.exit(main())
