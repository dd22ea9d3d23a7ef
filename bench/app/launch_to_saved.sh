#!/usr/bin/env bash
# A small page's launch to saved, as a user meets it: the process starts with
# the page on its command line, its window appears, Ctrl+End, a key, Ctrl+S,
# and the clock stops when the file on disk holds the key. Several builds are
# measured side by side in one run, taking turns, so that the machine's load
# falls on all of them alike.
#
#   bench/app/launch_to_saved.sh [-n ROUNDS] PROGRAM...
#
# Needs a display with a window manager (DISPLAY set), and xdotool. Each
# program runs from a copy of its build folder's program and data, with a
# fresh settings file and recovery folder every round, so no run reopens the
# documents of the one before.
set -euo pipefail

rounds=10
if [[ ${1:-} == -n ]]; then
  rounds=$2
  shift 2
fi
if (($# == 0)) || [[ -z ${DISPLAY:-} ]]; then
  echo "usage: DISPLAY=:N $0 [-n ROUNDS] PROGRAM..." >&2
  exit 2
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# The page: a typical hand-written one, some 4 KB.
{
  printf '<!DOCTYPE html>\r\n<html lang="cs">\r\n<head>\r\n<meta charset="utf-8">\r\n'
  printf '<title>Zkušební stránka</title>\r\n<link rel="stylesheet" href="styl.css">\r\n'
  printf '</head>\r\n<body>\r\n<h1>Nadpis stránky</h1>\r\n'
  for i in $(seq 1 40); do
    printf '<p class="odstavec">Odstavec %d: <a href="strana%d.html">odkaz</a> a text.</p>\r\n' "$i" "$i"
  done
  printf '</body>\r\n</html>\r\n'
} >"$work/page.html"

names=()
n=0
for program in "$@"; do
  dir="$work/build$n"
  mkdir -p "$dir"
  cp "$program" "$dir/kalto"
  src=$(dirname "$program")
  [[ -e $src/syntaxe.snx ]] && cp "$src/syntaxe.snx" "$dir/"
  [[ -d $src/sablony ]] && cp -r "$src/sablony" "$dir/"
  names+=("$program")
  n=$((n + 1))
done

now_ns() { date +%s%N; }

# Sets result to the microseconds from process start to saved for build number $1.
one_run() {
  local dir="$work/build$1" file="$work/run.html"
  rm -f "$dir/kalto.ini"
  rm -rf "$work/state"
  cp "$work/page.html" "$file"
  local start pid win="" saved
  start=$(now_ns)
  XDG_STATE_HOME="$work/state" "$dir/kalto" --new-instance "$file" >/dev/null 2>&1 &
  pid=$!
  pids=("$pid")
  until [[ -n $win ]]; do
    win=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1 || true)
  done
  until [[ $(xdotool getactivewindow 2>/dev/null || true) == "$win" ]]; do :; done
  xdotool key --delay 1 ctrl+End x ctrl+s
  until [[ $(tail -c 1 "$file") == x ]]; do :; done
  saved=$(now_ns)
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pids=()
  result=$(((saved - start) / 1000))
}

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

declare -A times
for ((r = 0; r < rounds; r++)); do
  for ((b = 0; b < n; b++)); do
    one_run "$b"
    times[$b]+="$result "
  done
done

first=""
for ((b = 0; b < n; b++)); do
  m=$(tr ' ' '\n' <<<"${times[$b]}" | grep . | median)
  [[ -z $first ]] && first=$m
  printf '%s: launch to saved, median of %d: %.1f ms (%.2f x the first)   [%s]\n' \
    "${names[$b]}" "$rounds" "$(bc -l <<<"$m / 1000")" "$(bc -l <<<"$m / $first")" \
    "$(tr ' ' '\n' <<<"${times[$b]}" | grep . | awk '{printf "%.0f ", $1 / 1000}')"
done
