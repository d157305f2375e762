#!/bin/sh
# CPU of the program's window under Xvfb while the ground scrolls and while paused, the time from
# start to the first frame shown, and the peak memory.
# Usage: cpu_janela.sh SUSP SPRITES_DIR [SECONDS=30]. Needs Xvfb, xdotool and import.
set -eu
SUSP=$1; SPRITES=$2; SEG=${3:-30}
# The program runs in a scratch folder: a path relative to here must still name it.
case $SUSP in /*) ;; *) SUSP=$(pwd)/$SUSP ;; esac
case $SPRITES in /*) ;; *) SPRITES=$(pwd)/$SPRITES ;; esac
fail() { echo "$*" >&2; exit 1; }
. "$(dirname "$0")/../tools/xvfb.sh"

ms() { date +%s%3N; }
t0=$(ms)
(cd "$T" && exec "$SUSP") >/dev/null 2>&1 &
APP=$!
espera_janela
# The first frame is drawn before the pause wait presents it: poll until the ground line shows.
# (Window pixel 200,600 is screen pixel 100,300: black once the ground is drawn.)
until import -window "$WIN" -depth 8 ppm:"$T/shot.ppm" 2>/dev/null && python3 - "$T/shot.ppm" <<'PY'
import sys
d = open(sys.argv[1], 'rb').read()
magic, w, h, maxv, px = d.split(maxsplit=4)
i = 3 * (600 * int(w) + 200)
sys.exit(0 if px[i:i + 3] == b'\0\0\0' else 1)
PY
do
  i=$((i + 1)); [ $i -le 1000 ] || { echo "no first frame" >&2; exit 1; }
  sleep 0.02
done
t1=$(ms)
echo "start to first frame shown: $((t1 - t0)) ms"

hz=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$APP/stat"; }
medir() {
  sleep 2
  a=$(ticks); s0=$(ms); sleep "$SEG"; b=$(ticks); s1=$(ms)
  awk -v d="$((b - a))" -v hz="$hz" -v ms="$((s1 - s0))" -v nome="$1" \
    'BEGIN { printf "%s: %.2f%% of one core over %.1f s\n", nome, 100 * d / hz / (ms / 1000), ms / 1000 }'
}
xdotool type 'p'
medir "scrolling"
xdotool type 'p'
medir "paused"
echo "peak memory: $(awk '/VmHWM/ {print $2, $3}' "/proc/$APP/status")"
xdotool type 'q'
wait "$APP"; APP=
