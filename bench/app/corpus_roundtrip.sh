#!/usr/bin/env bash
# Files nobody here wrote, opened and saved through the running program as a
# user does it: the program starts with one file on its command line, its
# window appears, and keys go to it. Text files (a sample of the system's)
# and crafted files with mixed line breaks are saved as they are ("Uložit
# vše", Shift+Ctrl+S, saves a document that is not modified too); binary files
# (a sample of the system's and generated ones) open read-only under a bar;
# every other one is made editable with the bar's button, and all get an "x"
# typed at their start, then the same save. Then "Konec" (Alt+F4), and the file on disk
# is compared with what it should hold.
#
#   bench/app/corpus_roundtrip.sh [--seed S] [--text N] [--binary N] PROGRAM [FOLDER...]
#
# (default: 200 text files and 200 binary files, half of them generated, from
# /usr/share and /usr/include; a random seed, printed.) Needs a display with a
# window manager (DISPLAY set), xdotool and python3. Every run has a fresh
# settings file and recovery folder. The same seed picks the same files on the
# same machine and generates the same binary files anywhere.
#
# Prints, per group: exact (saved byte for byte),
# refused or flagged (not opened with a message; or opened as binary, read-only,
# so the x did not land and the save left the file as it was), edited (binary
# files made editable: the x alone added), changed (any
# other difference, or a text file not saved at all: a fault), and windows that
# asked something unexpected.
# Exits 1 when any file changed.
set -euo pipefail

seed=$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')
texts=200
binaries=200
while [[ ${1:-} == --* ]]; do
  case $1 in
  --seed) seed=$2 ;;
  --text) texts=$2 ;;
  --binary) binaries=$2 ;;
  *)
    echo "unknown option $1" >&2
    exit 2
    ;;
  esac
  shift 2
done
if (($# == 0)) || [[ -z ${DISPLAY:-} ]]; then
  echo "usage: DISPLAY=:N $0 [--seed S] [--text N] [--binary N] PROGRAM [FOLDER...]" >&2
  exit 2
fi
program=$(realpath "$1")
shift
folders=("$@")
((${#folders[@]})) || folders=(/usr/share /usr/include)

work=$(mktemp -d)
pid=""
cleanup() {
  [[ -n $pid ]] && kill -9 "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The program from a folder of its own, with its data.
mkdir -p "$work/prog" "$work/files" "$work/orig"
cp "$program" "$work/prog/kalto"
src=$(dirname "$program")
[[ -e $src/syntaxe.snx ]] && cp "$src/syntaxe.snx" "$work/prog/"
[[ -d $src/sablony ]] && cp -r "$src/sablony" "$work/prog/"
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$work/run"

echo "seed $seed"
# The samples: a list of "group<TAB>file" lines, the files copied or made in
# $work/orig (the system's own files are never written).
python3 - "$seed" "$texts" "$binaries" "$work/orig" "${folders[@]}" >"$work/list" <<'EOF'
import os, random, sys
seed, texts, binaries, out = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
folders = sys.argv[5:]
rnd = random.Random(seed)
text_suffixes = set("html htm xhtml css js php xml svg json h hpp c cc cpp py po pl sh conf txt md ini desktop".split())
binary_suffixes = set("png jpg gif ico gz bz2 xz zip mo pyc so ttf otf woff".split())
found_text, found_binary = [], []
for folder in folders:
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(root, name)
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            try:
                size = os.path.getsize(path)
            except OSError:
                continue
            suffix = name.rsplit(".", 1)[-1].lower() if "." in name else ""
            if 0 < size <= 256 * 1024 and os.access(path, os.R_OK):
                if suffix in text_suffixes:
                    found_text.append(path)
                elif suffix in binary_suffixes:
                    found_binary.append(path)
n = 0
def put(group, data, suffix):
    global n
    n += 1
    name = os.path.join(out, "%05d.%s" % (n, suffix))
    with open(name, "wb") as f:
        f.write(data)
    print("%s\t%s" % (group, name))
for path in rnd.sample(found_text, min(texts, len(found_text))):
    with open(path, "rb") as f:
        put("text", f.read(), path.rsplit(".", 1)[-1])
# Mixed breaks: every pair of kinds, in runs, Czech in UTF-8 and in Windows-1250.
kinds = [b"\n", b"\r\n", b"\r"]
words = ["<p>Příliš žluťoučký kůň</p>".encode("utf-8"), "<p>Příliš žluťoučký kůň</p>".encode("cp1250")]
for i in range(40):
    data = b""
    line = 0
    # Two kinds that differ, the first in runs of 1 to 3 lines among the other.
    first, other = i % 3, (i // 3) % 3
    if other == first:
        other = (other + 1) % 3
    while len(data) < 200 + 37 * i:
        data += words[i % 2] + kinds[first if (line // (1 + i % 3) + i) % 3 == 0 else other]
        line += 1
    put("mixed", data, "html")
system = rnd.sample(found_binary, min(binaries // 2, len(found_binary)))
for path in system:
    with open(path, "rb") as f:
        put("binary", f.read(), "bin")
for i in range(binaries - len(system)):
    size = rnd.randrange(1, 64 * 1024)
    kind = rnd.randrange(5)
    if kind == 0:   # anything
        data = bytes(rnd.randrange(256) for _ in range(size))
    elif kind == 1: # many breaks of every kind
        data = bytes(rnd.choice(b"\r\n\r\nab\0\xff") for _ in range(size))
    elif kind == 2: # mostly zeros
        data = bytes(rnd.randrange(256) if rnd.randrange(4) == 0 else 0 for _ in range(size))
    elif kind == 3: # text with a few NULs and high bytes
        data = bytes(0 if rnd.randrange(50) == 0 else rnd.randrange(32, 256) for _ in range(size))
    else:           # an ASCII header, then anything
        data = bytes(rnd.randrange(32, 127) if j < 64 else rnd.randrange(256) for j in range(size))
    put("binary", data, "bin")
EOF

declare -A exact refused edited changed asked
for g in text mixed binary; do exact[$g]=0 refused[$g]=0 edited[$g]=0 changed[$g]=0 asked[$g]=0; done

# What the file should hold after the x typed at the start of its text: after
# a UTF-16 byte order mark it takes two bytes.
expected_after_x() {
  python3 - "$1" <<'EOF'
import sys
d = open(sys.argv[1], "rb").read()
if d[:2] == b"\xff\xfe" and d[:4] != b"\xff\xfe\0\0":
    d = d[:2] + b"x\0" + d[2:]
elif d[:2] == b"\xfe\xff":
    d = d[:2] + b"\0x" + d[2:]
else:
    d = b"x" + d
sys.stdout.buffer.write(d)
EOF
}

# The program's windows other than the main one (a message box, a dialog);
# one that goes while it is looked at (at the program's end) has no name.
other_windows() {
  local w name
  for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true); do
    name=$(xdotool getwindowname "$w" 2>/dev/null || true)
    if [[ -n $name && $name != Kalto ]]; then echo "$w"; fi
  done
  return 0
}

count=0
while IFS=$'\t' read -r group orig; do
  count=$((count + 1))
  file="$work/files/$(basename "$orig")"
  cp "$orig" "$file"
  before=$(stat -c '%i %y' "$file")
  rm -rf "$work/state" "$work/prog/kalto.ini"
  XDG_STATE_HOME="$work/state" "$work/prog/kalto" --new-instance "$file" >/dev/null 2>&1 &
  pid=$!
  # Until the main window is active, or a message stands in front of it.
  win=""
  message=""
  until [[ -n $win || -n $message ]]; do
    sleep 0.01
    message=$(other_windows | head -1)
    active=$(xdotool getactivewindow 2>/dev/null || true)
    [[ -n $active && $(xdotool getwindowpid "$active" 2>/dev/null) == "$pid" &&
      $(xdotool getwindowname "$active") == Kalto ]] && win=$active
  done
  outcome=""
  if [[ -n $message ]]; then
    # Refused at opening: the message is answered, the program ends empty.
    outcome=refused
    xdotool key --window "$message" Return
    until [[ -z $(other_windows) ]]; do sleep 0.01; done
  else
    if [[ $group == binary ]]; then
      # Every other binary file is made editable with the bar's "Přesto
      # upravovat" (at the bar's right end above the text), the others stay
      # read-only under it.
      if ((count % 2 == 0)); then
        eval "$(xdotool getwindowgeometry --shell "$win")"
        xdotool mousemove --window "$win" $((WIDTH - 75)) 56 click 1
      fi
      xdotool key --delay 5 ctrl+Home x
    fi
    xdotool key --delay 5 shift+ctrl+s
  fi
  xdotool key --delay 5 alt+F4
  # Until the program has ended; a question on the way is answered No and noted.
  while kill -0 "$pid" 2>/dev/null; do
    sleep 0.01
    message=$(other_windows | head -1)
    if [[ -n $message ]]; then
      asked[$group]=$((asked[$group] + 1))
      echo "asked: $group $orig: $(xdotool getwindowname "$message" 2>/dev/null || true)"
      xdotool key --window "$message" n Return 2>/dev/null || true
      sleep 0.2
    fi
  done
  wait "$pid" 2>/dev/null || true
  pid=""
  if [[ -z $outcome ]]; then
    if [[ $group != binary && $(stat -c '%i %y' "$file") == "$before" ]]; then
      # A save that never happened would look exact.
      outcome=changed
      echo "not saved: $group $orig"
    elif cmp -s "$file" "$orig"; then
      [[ $group == binary ]] && outcome=refused || outcome=exact
    elif [[ $group == binary ]] && cmp -s "$file" <(expected_after_x "$orig"); then
      outcome=edited
    else
      outcome=changed
      echo "changed: $group $orig"
    fi
  fi
  case $outcome in
  exact) exact[$group]=$((exact[$group] + 1)) ;;
  edited) edited[$group]=$((edited[$group] + 1)) ;;
  refused) refused[$group]=$((refused[$group] + 1)) ;;
  changed) changed[$group]=$((changed[$group] + 1)) ;;
  esac
  rm -f "$file"
done <"$work/list"

fail=0
for g in text mixed binary; do
  printf '%-7s files %4d: exact %4d, refused or flagged %4d, edited exactly %4d, changed %4d, ' \
    "$g" $((exact[$g] + refused[$g] + edited[$g] + changed[$g])) "${exact[$g]}" "${refused[$g]}" \
    "${edited[$g]}" "${changed[$g]}"
  printf 'unexpected questions %d\n' "${asked[$g]}"
  ((changed[$g] == 0)) || fail=1
done
exit $fail
