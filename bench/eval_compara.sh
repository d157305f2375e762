#!/bin/sh
# Throughput of susp eval against susp compare on the same work: T tables (the default one and
# jumps of it) on the grounds of seeds 1-S, F frames each, J threads; R interleaved rounds, then
# the frames a second of each, min / median / max, and eval's median over compare's.
# Usage: eval_compara.sh SUSP SPRITES_DIR [T=48 [S=8 [F=5000 [J=4 [R=5]]]]]
set -eu
SUSP=$1; SPRITES=$2; T=${3:-48}; S=${4:-8}; F=${5:-5000}; J=${6:-4}; R=${7:-5}
case $SUSP in /*) ;; *) SUSP=$(pwd)/$SUSP ;; esac
case $SPRITES in /*) ;; *) SPRITES=$(pwd)/$SPRITES ;; esac
D=$(mktemp -d)
trap 'rm -rf "$D"' EXIT
cp "$SPRITES/pneu0.bmp" "$SPRITES/pneu1.bmp" "$D/"
cd "$D"
# T different tables, as a rules file each (for compare) and as one line each (for eval).
python3 - "$T" <<'PY'
import random, sys
random.seed(1)
base = [int(c) for c in "0222333223012341221112224"]
with open("tabelas.txt", "w") as todas:
    for i in range(int(sys.argv[1])):
        t = base[:]
        for _ in range(i % 6):
            t[random.randrange(25)] = random.randrange(5)
        todas.write("".join(map(str, t)) + "\n")
        with open("t%03d.regras" % i, "w") as f:
            for r in range(5):
                f.write(" ".join(map(str, t[5 * r:5 * r + 5])) + "\n")
            f.write("60 10\n")
PY
seg() { a=$(date +%s%N); "$@" >/dev/null; b=$(date +%s%N); echo $(((b - a) / 1000)); }
: >compare.us; : >eval.us
for r in $(seq 1 "$R"); do
  seg "$SUSP" compare --seeds "1-$S" --frames "$F" --jobs "$J" t*.regras >>compare.us
  seg sh -c "'$SUSP' eval --seeds 1-$S --frames $F --jobs $J <tabelas.txt" >>eval.us
done
python3 - "$T" "$S" "$F" <<'PY'
import statistics, sys
t, s, f = map(int, sys.argv[1:])
quadros = t * s * f
med = {}
for nome in ("compare", "eval"):
    us = [int(l) for l in open(nome + ".us")]
    fps = sorted(quadros / (u / 1e6) for u in us)
    med[nome] = statistics.median(fps)
    print("%-8s %6.2f / %6.2f / %6.2f M quadros/s (min / mediana / max)" %
          (nome, fps[0] / 1e6, med[nome] / 1e6, fps[-1] / 1e6))
print("eval / compare (medianas): %.1f %%" % (100 * med["eval"] / med["compare"]))
PY
