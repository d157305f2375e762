#!/bin/sh
# The window at a scale of E (3 by default) on a display of E times the screen's size: every
# screen pixel must show as an E x E square of one colour at its place, in the first frame,
# painted whole, and after some running frames, each uploaded as changed bands (a scale of 2 is
# teste_janela.sh's). Usage: teste_escala.sh SUSP SPRITES_DIR [E]. Exits 77 (skipped) when Xvfb or
# its tools are missing.
set -eu
SUSP=$1; SPRITES=$2; E=${3:-3}
XVFB_TELA="$((640 * E))x$((480 * E))x24"
. "$(dirname "$0")/comum.sh"

(cd "$T" && exec "$SUSP") >"$T/app.out" 2>&1 &
APP=$!
espera_janela

# check "what": the window's picture, polled until it holds (<= 5 s), is 640E x 480E, made of
# E x E squares of one colour each, and shows, in screen pixels, the strip chart's red line on
# row 172 with white above and below it, the ground's black line on row 300, the scene's white
# and the black bands at the right.
check() {
  i=0
  until import -window "$WIN" -depth 8 ppm:"$T/shot.ppm" 2>/dev/null &&
    python3 - "$T/shot.ppm" "$E" <<'PY'
import sys
d = open(sys.argv[1], 'rb').read()
e = int(sys.argv[2])
magic, w, h, maxv, px = d.split(maxsplit=4)
w, h = int(w), int(h)
if magic != b'P6' or (w, h) != (640 * e, 480 * e):
    sys.exit(1)
row = lambda y: px[3 * w * y:3 * w * (y + 1)]
for y in range(h):
    r = row(y)
    if y % e:
        if r != row(y - y % e):
            sys.exit(1)
        continue
    for x in range(0, 3 * w, 3 * e):
        if r[x:x + 3 * e] != r[x:x + 3] * e:
            sys.exit(1)
def screen(x, y):
    return px[3 * (e * y * w + e * x):3 * (e * y * w + e * x) + 3]
def all_of(x0, y0, x1, y1, rgb):
    return all(screen(x, y) == bytes.fromhex(rgb)
               for y in range(y0, y1 + 1) for x in range(x0, x1 + 1))
ok = (all_of(50, 171, 250, 171, 'FFFFFF') and all_of(50, 172, 250, 172, 'AA0000') and
      all_of(50, 173, 250, 199, 'FFFFFF') and all_of(50, 300, 250, 300, '000000') and
      all_of(550, 35, 639, 195, 'FFFFFF') and all_of(550, 0, 639, 31, '000000') and
      all_of(550, 310, 639, 479, '000000'))
sys.exit(0 if ok else 1)
PY
  do
    i=$((i + 1)); [ $i -le 25 ] || fail "window at scale $E: $1"
    sleep 0.2
  done
}

check "first frame"
# Some frames run, then paused: the ground has moved under the wheel and the picture was built
# from changed bands only.
xdotool type -- 'p'
sleep 1.5
xdotool type -- 'p'
sleep 0.5
check "after running frames"

sai_com_q
echo "PASS: window at scale $E, squares of one colour each, exit status 0"
