# Shared by the shard tests (sourced, POSIX sh). Needs SUSP and SPRITES. Sets T, a scratch
# folder holding the sprites (removed on exit), and the functions below.
SUSP=$(cd "$(dirname "$SUSP")" && pwd)/$(basename "$SUSP")
SPRITES=$(cd "$SPRITES" && pwd)
T=$(mktemp -d)
cleanup_extra() { :; }
cleanup() { cleanup_extra; rm -rf "$T"; }
trap cleanup EXIT
trap 'exit 1' INT TERM
cp "$SPRITES/pneu0.bmp" "$SPRITES/pneu1.bmp" "$T/"
cd "$T"
fail() { echo "FALHOU: $*" >&2; exit 1; }

# The work: a comparison of three configs over 11 grounds (every output), and a tuning of 5
# restarts; small enough for a test, big enough that every N below leaves uneven shares.
printf '0 1 2 3 4\n4 3 2 1 0\n1 1 2 3 3\n2 2 2 2 2\n0 0 4 4 4\n60 10\n' >outra.regras
CMP_ARGS="--frames 700 --seeds 5-15 --ground 50,12 default conventional outra.regras"
TUNE_ARGS="--frames 300 --seeds 1-4 --holdout 20-22 --budget 150 --restarts 5 --random-seed 9"

# The one-process outputs, the reference every merge must equal byte for byte.
referencias() {
  mkdir -p um && (cd um && cp ../pneu*.bmp ../outra.regras . &&
    "$SUSP" compare $CMP_ARGS --csv t.csv --json t.json --plot t.png >tabela.txt &&
    "$SUSP" tune $TUNE_ARGS --out a.regras --log a.log >relatorio.txt 2>/dev/null) ||
    fail "a rodada num so processo"
}

# confere DIR: the merge in DIR equals the one-process outputs.
confere() {
  for f in tabela.txt t.csv t.json t.png a.regras a.log relatorio.txt; do
    cmp -s "um/$f" "$1/$f" || fail "$1/$f difere da rodada num so processo"
  done
}

# junta DIR: merges DIR's parts (c*.part of compare, a*.part of tune) in DIR.
junta() {
  (cd "$1" && cp ../pneu*.bmp . &&
    "$SUSP" merge c*.part --csv t.csv --json t.json --plot t.png >tabela.txt &&
    "$SUSP" merge a*.part --out a.regras --log a.log >relatorio.txt) || fail "merge em $1"
}
