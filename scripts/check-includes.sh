#!/usr/bin/env bash
# Compiles every source file and header of the libraries under src/ on its
# own, syntax only, with the flags its library is built with: the unity
# batches hide a missing #include when an earlier file of the batch has it.
#   check-includes.sh [BUILD_DIR]    (default build; needs its
#                                     compile_commands.json)
# VESK_JOBS sets the number of parallel compiles (default: every core).
# A file that passed is not compiled again while neither it, nor a header
# of src/ it includes (directly or not), nor its flags, nor the compiler
# change: the passes are remembered in VESK_INCLUDES_CACHE (default
# BUILD_DIR/check-includes-cache), as ccache remembers compiles. While it
# compiles it prints how many of the files to compile have passed, every
# 50 files.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=${VESK_JOBS:-$(nproc)}
db=$build/compile_commands.json
src=$PWD/src/
if [[ ! -f $db ]]; then
  echo "check-includes: $db not found (configure $build first)" >&2
  exit 1
fi
cache=${VESK_INCLUDES_CACHE:-$(cd "$build" && pwd)/check-includes-cache}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# compile_commands.json as CMake writes it: per entry a "directory",
# "command" and "file" line. Out of it one check per line: the folder, the
# command without its output and input, and the file: every source file of
# src/ (alone or out of its unity batch) and every header beside it.
declare -A seen=()
while IFS=$'\t' read -r dir cmd file; do
  cmd=${cmd% -o * -c *}
  if [[ $file == "$src"* ]]; then
    sources=("$file")
  elif [[ $file == */Unity/unity_*_cxx.cxx ]]; then
    mapfile -t sources < <(sed -n "s|^#include \"\\($src.*\\)\"\$|\\1|p" "$file")
  else
    continue
  fi
  for f in "${sources[@]}"; do
    printf '%s\t%s\t%s\n' "$dir" "$cmd" "$f"
    folder=${f%/*}
    [[ -n ${seen[$folder]:-} ]] && continue
    seen[$folder]=1
    for h in "$folder"/*.hpp "$folder"/*.h; do
      [[ -f $h ]] && printf '%s\t%s\t%s\n' "$dir" "$cmd" "$h"
    done
  done
done < <(awk '
  function value(line) { sub(/^[^:]*: "/, "", line); sub(/",?[ \t\r]*$/, "", line); return line }
  /^ *"directory":/ { dir = value($0) }
  /^ *"command":/   { cmd = value($0) }
  /^ *"file":/      { print dir "\t" cmd "\t" value($0) }
' "$db") | sort -u -t$'\t' -k3,3 > "$work/checks"

# The headers of src/ each file includes, directly or not (header names are
# unique in src/), for the key of its remembered pass.
find "$src" -name '*.cpp' -o -name '*.hpp' -o -name '*.h' | sort > "$work/files"
awk '
  NR == FNR { n = $0; sub(/.*\//, "", n); path[n] = $0; next }
  FNR == 1 { cur = FILENAME }
  /^[ \t]*#[ \t]*include[ \t]*"/ {
    h = $0; sub(/^[^"]*"/, "", h); sub(/".*/, "", h); sub(/.*\//, "", h)
    if (h in path) deps[cur] = deps[cur] " " path[h]
  }
  END {
    for (f in deps) {
      delete todo; delete got; nt = 0
      nd = split(deps[f], d, " ")
      for (i = 1; i <= nd; ++i) todo[++nt] = d[i]
      out = ""
      while (nt > 0) {
        g = todo[nt--]
        if (g in got) continue
        got[g] = 1; out = out " " g
        nd = split(deps[g], d, " ")
        for (i = 1; i <= nd; ++i) if (!(d[i] in got)) todo[++nt] = d[i]
      }
      print f "\t" out
    }
  }
' "$work/files" $(cat "$work/files") > "$work/deps"

compiler=$( (c++ --version; clang++ --version) 2>/dev/null | head -n 8)
declare -A deps=()
while IFS=$'\t' read -r f d; do deps[$f]=$d; done < "$work/deps"
total=0
: > "$work/todo"
while IFS=$'\t' read -r dir cmd f; do
  total=$((total + 1))
  # shellcheck disable=SC2086
  key=$( { printf '%s\n%s\n' "$compiler" "$cmd"; cat "$f" ${deps[$f]:-}; } | sha1sum | cut -c1-40)
  [[ -e $cache/$key ]] && continue
  if [[ $f == *.cpp ]]; then
    check="$cmd -fsyntax-only $f"
  else
    check="echo '#include \"$f\"' | $cmd -fsyntax-only -x c++ -"
  fi
  printf '%s\n' "cd $dir && $check && touch $cache/$key" >> "$work/todo"
done < "$work/checks"

todo=$(wc -l < "$work/todo")
echo "check-includes: $todo of $total files to compile on their own"
# Each pass adds one byte to the progress file (appends of one byte do not
# interleave), so its size is the count of files passed so far.
: > "$work/passed"
export VESK_PROGRESS=$work/passed VESK_TODO=$todo
# Every failure is reported before the script fails.
if ! xargs -d '\n' -P "$jobs" -n 1 bash -c 'eval "$1" || { echo "check-includes: failed: ${1% && touch *}" >&2; exit 1; }
  printf x >> "$VESK_PROGRESS"; n=$(stat -c %s "$VESK_PROGRESS")
  (( n % 50 == 0 )) && echo "check-includes: $n of $VESK_TODO compiled"; exit 0' _ < "$work/todo"; then
  echo "check-includes: a file does not compile on its own (see above)" >&2
  exit 1
fi
echo "check-includes: $total files compile on their own ($todo compiled now, the others unchanged since they passed)"
