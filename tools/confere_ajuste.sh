#!/bin/sh
# Checks a tuned rules file on grounds that the tuner never saw: runs `susp compare` with the
# default table, the file and the conventional model on seeds 9001-9064 x 5000 frames (neither
# the tuner's default training seeds nor its held-out ones), prints each one's mean RMS load
# acceleration, mean peak, mean RMS travel, stop frames and stop hits summed over the grounds,
# then the change of the mean RMS load acceleration against the default table and whether the
# file meets the goal: at least 40 % below the default table, no more stop frames in all.
#
#   tools/confere_ajuste.sh [--susp PROGRAM] [--seeds A-B] [--frames N] [--goal PCT] FILE
#                           [-- COMPARE-OPTIONS...]
#
# Options after `--` go to `susp compare` as they are (e.g. `--ground 60,10`, `--speed 10`):
# give the ground options the tune run had. Exit status: 0 goal met, 1 goal not met, 2 bad
# command line or a failed compare.
set -eu

usage() {
  echo "usage: confere_ajuste.sh [--susp PROGRAM] [--seeds A-B] [--frames N] [--goal PCT] FILE [-- COMPARE-OPTIONS...]" >&2
  exit 2
}
die() {
  echo "confere_ajuste: $*" >&2
  exit 2
}

here=$(cd "$(dirname "$0")/.." && pwd)
susp=${SUSP:-$here/build/susp/susp}
seeds=9001-9064
frames=5000
goal=40
file=
while [ $# -gt 0 ]; do
  case $1 in
    --susp) [ $# -ge 2 ] || usage; susp=$2; shift 2 ;;
    --seeds) [ $# -ge 2 ] || usage; seeds=$2; shift 2 ;;
    --frames) [ $# -ge 2 ] || usage; frames=$2; shift 2 ;;
    --goal) [ $# -ge 2 ] || usage; goal=$2; shift 2 ;;
    --) shift; break ;;
    -*) usage ;;
    *) [ -z "$file" ] || usage; file=$1; shift ;;
  esac
done
[ -n "$file" ] || usage
case $goal in '' | *[!0-9.]* | *.*.*) die "--goal $goal is not a percentage" ;; esac
[ -f "$susp" ] && [ -x "$susp" ] || die "$susp: not an executable program (give --susp or SUSP)"
susp=$(realpath "$susp")
[ -f "$file" ] && [ -r "$file" ] || die "$file: not a readable file"
abs=$(realpath "$file")

csv=$(mktemp "${TMPDIR:-/tmp}/confere_ajuste.XXXXXX")
trap 'rm -f "$csv"' EXIT
# The sprites come from the current directory or the program's data folder.
if ! (cd "$here/sprites" 2>/dev/null || :
      "$susp" compare --seeds "$seeds" --frames "$frames" "$@" \
        default "$abs" conventional --csv "$csv" >/dev/null); then
  die "susp compare failed"
fi

# Columns by name from the header; stop frames and hits are per-ground means in the CSV and are
# summed here (mean x grounds).
awk -F, -v goal="$goal" -v seeds="$seeds" -v frames="$frames" '
  NR == 1 { for (i = 1; i <= NF; ++i) col[$i] = i; next }
  {
    split($col["seeds"], s, "-"); n = s[2] - s[1] + 1
    row = NR - 1
    acc[row] = $col["load_accel_rms"]; peak[row] = $col["load_accel_peak"]
    trav[row] = $col["travel_rms"]
    stops[row] = $col["stop_frames"] * n; hits[row] = $col["stop_hits"] * n
  }
  END {
    if (NR != 4) { print "confere_ajuste: compare gave " NR - 1 " rows, not 3" > "/dev/stderr"; exit 2 }
    printf "%d grounds (seeds %s), %d frames each\n", n, seeds, frames
    printf "%-14s %10s %10s %10s %10s %10s\n", "", "aC rms", "aC pico", "curso rms", "batente", "batidas"
    name[1] = "default"; name[2] = "tuned"; name[3] = "conventional"
    for (r = 1; r <= 3; ++r)
      printf "%-14s %10.2f %10.1f %10.2f %10d %10d\n", name[r], acc[r], peak[r], trav[r], stops[r] + 0.5, hits[r] + 0.5
    change = 100 * (acc[2] - acc[1]) / acc[1]
    printf "aC rms: %.2f -> %.2f (%+.1f%%)\n", acc[1], acc[2], change
    printf "batente: %d -> %d\n", stops[1] + 0.5, stops[2] + 0.5
    met = change <= -goal && stops[2] <= stops[1] + 0.5
    printf "goal (at least %s%% below the default table, no more stop frames): %s\n", goal, met ? "met" : "NOT met"
    exit met ? 0 : 1
  }' "$csv"
