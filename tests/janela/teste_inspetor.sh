#!/bin/sh
# The window with the inspector beside the screen (susp --inspect) under Xvfb: the window holds
# both at the same whole scale (1 on this 1280 x 1024 server), the screen's first frame is the
# headless run's pixel for pixel, the inspector's colour bar is where its layout puts it, and a
# click, a Shift+click, a right click and Ctrl+Z on rule cells edit the table as the "a" command
# would. Usage: teste_inspetor.sh SUSP SPRITES_DIR. Exits 77 (skipped) without Xvfb or its tools.
set -eu
SUSP=$1; SPRITES=$2
case $SUSP in /*) ;; *) SUSP=$(pwd)/$SUSP ;; esac
. "$(dirname "$0")/comum.sh"

# The first frame as the headless run draws it (no script: it ends at its first look for a key).
(cd "$T" && "$SUSP" --headless --screenshot primeiro.png) || fail "headless run"
(cd "$T" && exec "$SUSP" --inspect --text texto.txt) >"$T/app.out" 2>&1 &
APP=$!
espera_janela

# same: the window is 1280 x 480; its left half's scene (screen rows 32..299, which hold no
# clock-dependent text) equals the headless first frame's; the colour bar's top row (picture
# pixel 346..355, 20) is viridis' last step, FDE725, and its bottom row (20 + 290) the first,
# 440154.
i=0
until import -window "$WIN" -depth 8 png:"$T/shot.png" 2>/dev/null &&
  python3 - "$T/shot.png" "$T/primeiro.png" <<'PY'
import sys, zlib, struct
def png(p):
    d = open(p, 'rb').read()
    w, h = struct.unpack('>II', d[16:24]); bits, tipo = d[24], d[25]
    i, z = 8, b''
    while i < len(d):
        n = struct.unpack('>I', d[i:i + 4])[0]; t = d[i + 4:i + 8]
        if t == b'IDAT': z += d[i + 8:i + 8 + n]
        i += 12 + n
    raw = zlib.decompress(z); bpp = {2: 3, 6: 4}[tipo]; st = w * bpp
    out, prev = [], bytearray(st)
    for y in range(h):
        f = raw[y * (st + 1)]; row = bytearray(raw[y * (st + 1) + 1:(y + 1) * (st + 1)])
        for x in range(st):
            a = row[x - bpp] if x >= bpp else 0; b = prev[x]; c = prev[x - bpp] if x >= bpp else 0
            if f == 1: row[x] = (row[x] + a) & 255
            elif f == 2: row[x] = (row[x] + b) & 255
            elif f == 3: row[x] = (row[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c; pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[x] = (row[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out.append(bytes(row)); prev = row
    return w, h, bpp, out
w, h, bpp, jan = png(sys.argv[1])
w2, h2, bpp2, pri = png(sys.argv[2])
if (w, h) != (1280, 480): sys.exit(1)
for y in range(32, 300):
    for x in range(640):
        if jan[y][x * bpp:x * bpp + 3] != pri[y][x * bpp2:x * bpp2 + 3]: sys.exit(1)
for x in range(640 + 346, 640 + 356):
    if jan[20][x * bpp:x * bpp + 3] != bytes.fromhex('FDE725'): sys.exit(1)
    if jan[310][x * bpp:x * bpp + 3] != bytes.fromhex('440154'): sys.exit(1)
PY
do
  i=$((i + 1)); [ $i -le 25 ] || fail "window of 1280 x 480 with the screen and the inspector"
  sleep 0.2
done

# Rule cells at their places on the map (picture pixels plus 640): Z,Z at the middle, PG,PG at
# the top right, NG,NG at the bottom left. Z,Z: I -> MA, then Ctrl+Z back to I; PG,PG right
# click: MMA -> MA; NG,NG Shift+click: MME -> MMA.
xdotool mousemove --window "$WIN" 833 165 click 1; sleep 0.5
xdotool key ctrl+z; sleep 0.5
xdotool mousemove --window "$WIN" 945 40 click 3; sleep 0.5
xdotool mousemove --window "$WIN" 720 277 keydown shift click 1 keyup shift; sleep 0.5
xdotool type f; sleep 0.5
sai_com_q
python3 - "$T/texto.txt" <<'PY' || fail "the table after the pointer edits"
import sys
rows = open(sys.argv[1]).read().split('\n')
want = [" NG| MMA| I  | I  | I  | MA", " NP| MA | MA | I  | I  | MA",
        "  Z| MME| ME | I  | MA | MMA", " PP| ME | I  | I  | ME | ME",
        " PG| ME | I  | I  | I  | MA"]
sys.exit(0 if rows[21:26] == want else 1)
PY
echo "PASS"
