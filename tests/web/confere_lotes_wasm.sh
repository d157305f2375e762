#!/bin/sh
# compare and tune in shards and their merge, run by the WebAssembly build of the analysis under
# Node.js's WASI (one thread: every unit on the calling one), against the program in one process:
# the table, the CSV, the JSON, the rules file, the log and the report byte for byte; a part
# written by the module and one written by the program differ only in the command line they
# record. Exits 77 (skipped) without Node.js or the module (make web builds it).
# Usage: confere_lotes_wasm.sh SUSP LOTES.wasm SPRITES_DIR
set -eu
SUSP=$1
WASM=$2
SPRITES=$3
AQUI=$(cd "$(dirname "$0")" && pwd)
command -v node >/dev/null 2>&1 || { echo "SKIP: node not installed"; exit 77; }
[ -f "$WASM" ] || { echo "SKIP: $WASM not built (make web)"; exit 77; }
D=$(mktemp -d)
trap 'rm -rf "$D"' EXIT
cp "$SPRITES/pneu0.bmp" "$SPRITES/pneu1.bmp" "$D/"
cp "$WASM" "$D/lotes.wasm"
cd "$D"
W() { node --no-warnings "$AQUI/roda_wasi.mjs" lotes.wasm "$@"; }
falha() { echo "FAIL: $*"; exit 1; }

C="--seeds 3-9 --frames 1500 default conventional"
for i in 1 2 3; do
  W compare $C --shard $i/3 --part w$i.part 2>/dev/null || falha "module: compare share $i"
  "$SUSP" compare $C --shard $i/3 --part n$i.part 2>/dev/null || falha "program: compare share $i"
  sed 3d w$i.part >w.sem && sed 3d n$i.part >n.sem
  cmp -s w.sem n.sem || falha "share $i: the parts differ beyond the command line"
done
"$SUSP" compare $C --csv um.csv --json um.json >um.txt
W merge w1.part w2.part w3.part --csv wm.csv --json wm.json >wm.txt || falha "module: merge"
for f in txt csv json; do cmp um.$f wm.$f || falha "compare merged by the module: .$f"; done

T="--frames 800 --seeds 1-4 --holdout 101-102 --budget 50 --restarts 3"
for i in 1 2; do
  W tune $T --shard $i/2 --part t$i.part 2>/dev/null || falha "module: tune share $i"
done
"$SUSP" tune $T --out um.regras --log um.log >ut.txt 2>/dev/null
W merge t1.part t2.part --out wt.regras --log wt.log >wt.txt || falha "module: merge of tune"
cmp um.regras wt.regras || falha "tune merged by the module: rules file"
cmp um.log wt.log || falha "tune merged by the module: log"
sed 's/um\.regras/ARQ/' ut.txt >ut.sem && sed 's/wt\.regras/ARQ/' wt.txt >wt.sem
cmp ut.sem wt.sem || falha "tune merged by the module: report"
echo "ok: compare in 3 shares and tune in 2, run and merged by the module, equal the program"
