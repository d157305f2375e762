#!/bin/sh
# The program in a real X window under Xvfb: it opens, shows the first frame, takes keys typed
# through the X server (run, speed keys, "t", a rule typed at its prompt, "f"), and ends with
# status 0 on "q". The screen is checked on the way; the trace and the text dump at the end.
# Usage: teste_janela.sh SUSP SPRITES_DIR. Exits 77 (skipped) when Xvfb or its tools are missing.
set -eu
SUSP=$1; SPRITES=$2
. "$(dirname "$0")/comum.sh"

(cd "$T" && exec "$SUSP" --trace traco.csv --text texto.txt --record filme.gif) >"$T/app.out" 2>&1 &
APP=$!

espera_janela

# check "what" x0 y0 x1 y1 RRGGBB ...: every listed window region all of one colour, polled
# until the frames show it (<= 5 s), in a window of GW x GH. The 640 x 480 screen shows at twice
# its size in the window the program opens here.
GW=1280; GH=960
check() {
  what=$1; shift
  i=0
  until import -window "$WIN" -depth 8 ppm:"$T/shot.ppm" 2>/dev/null &&
    python3 - "$T/shot.ppm" "$GW" "$GH" "$@" <<'PY'
import sys
d = open(sys.argv[1], 'rb').read()
magic, w, h, maxv, px = d.split(maxsplit=4)
w, h = int(w), int(h)
if magic != b'P6' or (w, h) != (int(sys.argv[2]), int(sys.argv[3])):
    sys.exit(1)
a = sys.argv[4:]
for k in range(0, len(a), 5):
    x0, y0, x1, y1 = map(int, a[k:k + 4]); rgb = bytes.fromhex(a[k + 4])
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            if px[3 * (y * w + x):3 * (y * w + x) + 3] != rgb:
                sys.exit(1)
PY
  do
    i=$((i + 1)); [ $i -le 25 ] || fail "screen check: $what"
    sleep 0.2
  done
}

# The first frame: bands black, scene white, the strip chart's red line on screen row 172
# (window rows 344-345), the ground line on row 300 left of the wheel.
check "first frame" 1100 0 1279 63 000000  1100 70 1279 390 FFFFFF  1100 620 1279 959 000000 \
  100 344 500 345 AA0000  100 600 500 601 000000  100 346 500 398 FFFFFF

# A window made smaller than the screen (no window manager here enforces the minimum size)
# shows the screen at scale 1 from its top left corner, cut at the window's edges: the strip
# chart's line on row 172, white above it, black text rows at the top. A window a little larger
# than the screen shows it at scale 1, centred. Growing it back restores the scale of 2. Each
# picture is painted whole, so no pixel of the one before stays.
GW=400; GH=300; xdotool windowsize "$WIN" $GW $GH
check "window of 400 x 300" 0 0 399 31 000000  10 35 399 165 FFFFFF  50 172 250 172 AA0000 \
  50 173 250 199 FFFFFF
GW=700; GH=500; xdotool windowsize "$WIN" $GW $GH
check "window of 700 x 500" 0 0 29 499 000000  670 0 699 499 000000  30 0 669 41 000000 \
  80 182 280 182 AA0000  40 45 669 175 FFFFFF  30 490 669 499 000000
GW=1280; GH=960; xdotool windowsize "$WIN" $GW $GH
check "window back at 1280 x 960" 1100 0 1279 63 000000  1100 70 1279 390 FFFFFF \
  1100 620 1279 959 000000  100 344 500 345 AA0000  100 600 500 601 000000

# Run, two speed keys, the conventional suspension, a rule typed at its prompt, the rule table.
xdotool type --delay 60 -- 'p+*t'
sleep 1
xdotool type --delay 60 -- 'a'
sleep 0.5
xdotool type --delay 60 -- 'z,pp,mma'
xdotool key --delay 60 Return
sleep 0.5
xdotool type --delay 60 -- 'f'
# Under the conventional type the forces line (row 28) is blanked: window rows 864-895.
check "running, conventional" 0 864 600 895 000000  1100 70 1279 390 FFFFFF

# The picture that the frames' partial updates built is the one a whole repaint gives: paused
# (the key's blanking of the text rows is one more partial update), the window is made one row
# taller, which keeps the layout and paints the new surface whole, and its top 960 rows must come
# to equal the picture taken before.
xdotool type -- 'p'
sleep 0.5
import -window "$WIN" -depth 8 ppm:"$T/parcial.ppm" || fail "no picture while paused"
xdotool windowsize "$WIN" 1280 961
i=0
until import -window "$WIN" -depth 8 ppm:"$T/inteira.ppm" 2>/dev/null &&
  python3 - "$T/parcial.ppm" "$T/inteira.ppm" <<'PY'
import sys
def le(f):
    d = open(f, 'rb').read()
    magic, w, h, maxv, px = d.split(maxsplit=4)
    return int(w), int(h), px
wa, ha, a = le(sys.argv[1])
wb, hb, b = le(sys.argv[2])
n = 3 * 1280 * 960
sys.exit(0 if (wa, ha, wb, hb) == (1280, 960, 1280, 961) and a[:n] == b[:n] else 1)
PY
do
  i=$((i + 1)); [ $i -le 25 ] || fail "the paused picture differs from the same screen painted whole"
  sleep 0.2
done

sai_com_q

python3 - "$T/traco.csv" "$T/texto.txt" "$T/filme.gif" <<'PY' || fail "trace, text dump or recording"
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1])))
text = open(sys.argv[2]).read().split('\n')
last = rows[-1]
assert len(rows) > 10, len(rows)
assert last['iDivVel'] == '4', last['iDivVel']          # 10, "+" 9, "*" 4
assert last['iTipoSusp'] == '1', last['iTipoSusp']
assert int(last['ixInicioChao']) != 5
assert text[23] == '  Z| MME| ME | I  | MMA| MMA', repr(text[23])
assert text[19] == 'Regras:', repr(text[19])
# The recording: one image per trace row, each delay the next frame's iDifInst in hundredths
# with the remainder carried (the last its own), a 640 x 480 screen, 16 colours, looping.
g = open(sys.argv[3], 'rb').read()
assert g[:6] == b'GIF89a' and g[6:10] == bytes([128, 2, 224, 1]) and g[10] & 0x87 == 0x83, g[:13]
i, delays, loop = 13 + 48, [], False
def skip_blocks(i):
    while g[i]:
        i += g[i] + 1
    return i + 1
while g[i] != 0x3B:
    if g[i] == 0x21:
        if g[i + 1] == 0xF9:
            delays.append(g[i + 4] | g[i + 5] << 8)
        if g[i + 1] == 0xFF and g[i + 3:i + 14] == b'NETSCAPE2.0':
            loop = g[i + 14:i + 18] == bytes([3, 1, 0, 0])
        i = skip_blocks(i + 2)
    else:
        assert g[i] == 0x2C and not g[i + 9] & 0x80, g[i:i + 10]
        i = skip_blocks(i + 11)
assert loop
assert len(delays) == len(rows), (len(delays), len(rows))
dif = [int(r['iDifInst']) for r in rows[1:]] + [int(rows[-1]['iDifInst'])]
carry = 0
for n, d in enumerate(dif):
    carry += d
    assert delays[n] == carry // 10, (n, delays[n], d)
    carry %= 10
PY
# A TERM signal ends the run as "q" does, at a prompt too: status 143 (128 + SIGTERM), the text
# dump written.
rm -f "$T/texto.txt"
(cd "$T" && exec "$SUSP" --text texto.txt) >"$T/app.out" 2>&1 &
APP=$!
espera_janela
xdotool type --delay 60 -- 'a'
sleep 0.5
kill -TERM "$APP"
i=0; while kill -0 "$APP" 2>/dev/null; do
  i=$((i + 1)); [ $i -le 100 ] || fail "did not exit on a TERM signal"; sleep 0.1
done
rc=0; wait "$APP" || rc=$?; APP=
[ "$rc" = 143 ] || fail "exit status $rc after a TERM signal"
grep -q '^Alterar regra (acel,pos,val):' "$T/texto.txt" || fail "no text dump after a TERM signal"

echo "PASS: window $WIN, screen checked, keys taken, exit status 0"
