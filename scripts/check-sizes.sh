#!/usr/bin/env bash
# Checks the size limits of the sources under src/: no file of more than 700
# lines and no function of 150 lines or more (from the line of its name and
# parameter list to its closing brace, its template line not counted; a
# function inside another, a lambda, counts with the one around it). Prints every file and function over its limit
# and fails when there is one.
#   check-sizes.sh [SRC_DIR]    (default src)
set -euo pipefail
cd "$(dirname "$0")/.."
src=${1:-src}
max_file=700
max_function=149

status=0
while IFS= read -r f; do
  n=$(wc -l < "$f")
  if (( n > max_file )); then
    echo "check-sizes: $f has $n lines (more than $max_file)"
    status=1
  fi
done < <(find "$src" \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) | sort)

# The braces of each file, read past comments, string and character
# literals and preprocessor lines. A brace opens a function body when the
# text before it since the last ';', '{' or '}' (the head) ends in a
# parameter list, optionally followed by qualifiers or a trailing return
# type, and no function is open around it. Braces whose head is no function
# (initialisers, class bodies, namespaces) keep the head going, so that a
# constructor's member initialisers do not hide its body.
long=$(find "$src" \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) | sort | xargs awk -v max="$max_function" '
function reset_head() { head = ""; head_line = 0; paren_line = 0 }
function is_function(h,    tail, p) {
  p = match(h, /\)[^)]*$/)
  if (p == 0) return 0
  tail = substr(h, p + 1)
  gsub(/const|noexcept|override|final|mutable|volatile|&|[ \t]/, "", tail)
  sub(/^->[^(){};]*$/, "", tail)
  if (tail != "") return 0
  if (h ~ /^[ \t]*(if|for|while|switch|catch)[ \t]*\(/) return 0
  return 1
}
FNR == 1 { depth = 0; fdepth = 0; comment = 0; reset_head() }
{
  line = $0
  if (!comment && line ~ /^[ \t]*#/) next
  n = length(line)
  i = 1
  while (i <= n) {
    c = substr(line, i, 1)
    if (comment) {
      if (c == "*" && substr(line, i + 1, 1) == "/") { comment = 0; i += 2; continue }
      i++; continue
    }
    if (c == "/" && substr(line, i + 1, 1) == "/") break
    if (c == "/" && substr(line, i + 1, 1) == "*") { comment = 1; i += 2; continue }
    if (c == "\"" || c == "'\''") {
      q = c; i++
      while (i <= n) {
        d = substr(line, i, 1)
        if (d == "\\") { i += 2; continue }
        if (d == q) break
        i++
      }
      i++
      if (head_line == 0) head_line = FNR
      head = head "x"
      continue
    }
    if (c == "{") {
      depth++
      opened[depth] = 0
      if (fdepth == 0 && is_function(head)) {
        fdepth = depth; start = paren_line > 0 ? paren_line : FNR; name = head; opened[depth] = 1
      }
      saved[depth] = head; saved_line[depth] = head_line; saved_paren[depth] = paren_line
      reset_head()
    } else if (c == "}") {
      if (fdepth == depth) {
        len = FNR - start + 1
        if (len > max) {
          gsub(/^[ \t]+|[ \t]+$/, "", name)
          printf "%s:%d: a function of %d lines: %s\n", FILENAME, start, len, substr(name, 1, 80)
        }
        fdepth = 0
      }
      reset_head()
      # A brace initialiser among the member initialisers of a constructor
      # (its head has the parameter list and the colon) continues that head.
      if (fdepth == 0 && !opened[depth] && saved[depth] ~ /\)[^;{}]*:/) {
        head = saved[depth] "{}"; head_line = saved_line[depth]; paren_line = saved_paren[depth]
      }
      depth--
    } else if (c == ";") {
      reset_head()
    } else {
      if (head_line == 0 && c !~ /[ \t]/) head_line = FNR
      if (paren_line == 0 && c == "(") paren_line = FNR
      head = head c
    }
    i++
  }
  if (!comment) head = head " "
}')
if [[ -n $long ]]; then
  echo "$long" | sed 's/^/check-sizes: /'
  status=1
fi
if (( status == 0 )); then
  echo "check-sizes: no file over $max_file lines and no function of $((max_function + 1)) lines or more under $src/"
fi
exit $status
