#!/bin/sh
# CPU of the program's window under Xvfb while the ground scrolls and while paused (and the X
# server's), the time from start to the first frame seen (polled: an upper bound), and the peak
# memory.
# Usage: cpu_janela.sh SUSP SPRITES_DIR [SECONDS=30 [PISO]] [OPTIONS...]. Needs Xvfb, xdotool
# and import. PISO, build/bench/piso_janela, is then run on the same server for the floor: a bare
# X client at the same tick. The arguments from the first one that starts with "-" on are passed
# on to the program (a "--" before them is dropped): --inspect measures the window with the
# inspector beside the screen.
set -eu
SUSP=$1; SPRITES=$2; shift 2
SEG=30; PISO=
case ${1:--} in -*) ;; *) SEG=$1; shift ;; esac
case ${1:--} in -*) ;; *) PISO=$1; shift ;; esac
[ "${1:-}" != "--" ] || shift
# The program runs in a scratch folder: a path relative to here must still name it.
case $SUSP in /*) ;; *) SUSP=$(pwd)/$SUSP ;; esac
case $SPRITES in /*) ;; *) SPRITES=$(pwd)/$SPRITES ;; esac
fail() { echo "$*" >&2; exit 1; }
. "$(dirname "$0")/../tools/xvfb.sh"

ms() { date +%s%3N; }
t0=$(ms)
(cd "$T" && exec "$SUSP" "$@") >/dev/null 2>&1 &
APP=$!
espera_janela
# The first frame is drawn before the pause wait presents it: poll until the ground line shows.
# (Screen pixel 100,300, black once the ground is drawn, is window pixel 100 s, 300 s at the
# window's scale s: its height over 480.)
until import -window "$WIN" -depth 8 ppm:"$T/shot.ppm" 2>/dev/null && python3 - "$T/shot.ppm" <<'PY'
import sys
d = open(sys.argv[1], 'rb').read()
magic, w, h, maxv, px = d.split(maxsplit=4)
s = int(h) // 480
i = 3 * (300 * s * int(w) + 100 * s)
sys.exit(0 if px[i:i + 3] == b'\0\0\0' else 1)
PY
do
  i=$((i + 1)); [ $i -le 1000 ] || { echo "no first frame" >&2; exit 1; }
  sleep 0.02
done
t1=$(ms)
echo "start to first frame seen: $((t1 - t0)) ms (polled every 0.1 s with screenshots: an upper bound)"

# Two readings of the program's CPU time: its user and system ticks, as ps and top count them
# (hundredths of a second), and the scheduler's nanoseconds on the CPU summed over its threads,
# precise enough to give the time a frame costs (18.2 frames a second).
hz=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$APP/stat"; }
ns() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { printf "%.0f", s }'; }
# The X server's share is shown apart: it scales the picture into the window.
medir() {
  sleep 2
  a=$(ticks); na=$(ns "$APP"); xa=$(ns "$XVFB"); s0=$(ms)
  sleep "$SEG"
  b=$(ticks); nb=$(ns "$APP"); xb=$(ns "$XVFB"); s1=$(ms)
  awk -v d="$((b - a))" -v n="$((nb - na))" -v x="$((xb - xa))" -v hz="$hz" -v ms="$((s1 - s0))" \
    -v nome="$1" \
    'BEGIN { s = ms / 1000
             printf "%s: %.2f%% of one core over %.1f s (scheduler: %.3f%%, %.0f us a frame;",
                    nome, 100 * d / hz / s, s, 100 * n / 1e9 / s, n / 1e3 / (s * 1193182 / 65536)
             printf " the X server %.3f%%)\n", 100 * x / 1e9 / s }'
}
xdotool type 'p'
medir "scrolling"
xdotool type 'p'
medir "paused"
echo "peak memory: $(awk '/VmHWM/ {print $2, $3}' "/proc/$APP/status")"
xdotool type 'q'
wait "$APP"; APP=
[ -z "$PISO" ] || "$PISO" $((SEG * 18))
