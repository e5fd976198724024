#!/bin/sh
# Writes what every task of the panel gives on each of the thirteen sample
# fluids, at the sample's pore radius and again at 100 nm (reports, boxes,
# chart display lists, the envelope's replays and the saved project) to
# <out dir>/fluidNN/, three fluids at a time; with a third folder, compares
# the two and exits 1 on any difference (the diff in <out dir>.diff).
#
#   ui/tools/report_check.sh <build dir> <out dir> [baseline dir]
set -eu
if [ $# -lt 2 ]; then
  echo "usage: $0 <build dir> <out dir> [baseline dir]" >&2
  exit 2
fi
tool=$(cd "$1" && pwd)/ui/report_check
[ -x "$tool" ] || { echo "no $tool: build the target report_check" >&2; exit 2; }
mkdir -p "$2"
out=$(cd "$2" && pwd)
rm -rf "$out"/fluid[0-9][0-9]
export QT_QPA_PLATFORM=offscreen
seq 1 13 | xargs -P 3 -I{} sh -c '"$0" "$1" {} > "$1/run{}.log" 2>&1 || echo "fluid {} failed" >&2' "$tool" "$out"
rm -f "$out"/run*.log
if [ $# -ge 3 ]; then
  if diff -r "$3" "$out" > "$out.diff"; then
    echo "same as $3"
    rm -f "$out.diff"
  else
    echo "differs from $3: $out.diff"
    exit 1
  fi
fi
