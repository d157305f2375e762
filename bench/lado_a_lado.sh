#!/bin/sh
# Today's build against another one (an older commit built in a folder of its own), side by side
# on one core: the wall time of the whole process of --batch (both models) and of a drawn
# headless run, the two builds in interleaved rounds (a warm-up each, then A B A B ...; min /
# median / max of each and of the ratio A/B round by round), then bench_quadros of each build in
# turn, and the batch frame of this build against the independent rendering of the same frame
# in the same process. Needs only the usual tools (date, taskset, awk, sort).
# Usage: lado_a_lado.sh BUILD OTHER_BUILD SPRITES_DIR [CPU=7 [ROUNDS=11]]
# e.g.  git worktree add ../base COMMIT && cmake -S ../base -B ../base/build ... && build it,
#       then bench/lado_a_lado.sh build ../base/build sprites
set -eu
NOVO=$1; ANTIGO=$2; SPRITES=$3; CPU=${4:-7}; N=${5:-11}
case $NOVO in /*) ;; *) NOVO=$(pwd)/$NOVO ;; esac
case $ANTIGO in /*) ;; *) ANTIGO=$(pwd)/$ANTIGO ;; esac
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
cp "$SPRITES"/*.bmp "$T"/
printf '0 p\n2000000000 q\n' >"$T/roteiro.txt"
cd "$T"

# The wall time of one run of PROGRAM ARGS... on the core, in nanoseconds; a failed run stops
# the script.
mede() {
    t0=$(date +%s%N)
    if ! taskset -c "$CPU" "$@" >/dev/null 2>"$T/erro.txt"; then
        echo "lado_a_lado.sh: $* falhou:" >&2
        cat "$T/erro.txt" >&2
        exit 1
    fi
    t1=$(date +%s%N)
    echo $((t1 - t0))
}
# min / median / max of the numbers on standard input, one a line, under the name $1.
faixa() {
    sort -g | awk -v nome="$1" '{ v[++n] = $1 }
        END { printf "%-10s min %10.4f  median %10.4f  max %10.4f\n", nome, v[1],
            v[int((n + 1) / 2)], v[n] }'
}
for ARGS in "--batch --frames 2000000" "--batch --conventional --frames 2000000" \
    "--headless --keys roteiro.txt --frames 20000"; do
    echo "== susp $ARGS (A: $NOVO, B: $ANTIGO), $N rounds A B, wall s"
    # shellcheck disable=SC2086
    mede "$NOVO/susp/susp" $ARGS >/dev/null
    # shellcheck disable=SC2086
    mede "$ANTIGO/susp/susp" $ARGS >/dev/null
    : >"$T/rodadas.txt"
    i=0
    while [ "$i" -lt "$N" ]; do
        # shellcheck disable=SC2086
        a=$(mede "$NOVO/susp/susp" $ARGS)
        # shellcheck disable=SC2086
        b=$(mede "$ANTIGO/susp/susp" $ARGS)
        echo "$a $b" >>"$T/rodadas.txt"
        i=$((i + 1))
    done
    awk '{ printf "%.6f\n", $1 / 1e9 }' "$T/rodadas.txt" | faixa "A wall"
    awk '{ printf "%.6f\n", $2 / 1e9 }' "$T/rodadas.txt" | faixa "B wall"
    awk '{ printf "%.6f\n", $1 / $2 }' "$T/rodadas.txt" | faixa "A/B"
done

# frames_per_s of every repetition: min / median / max per benchmark.
resumo() {
    awk -F, 'NR > 1 && $1 !~ /_(mean|median|stddev|cv)"/ {
        gsub(/"/, "", $1); k = $1; n[k]++; v[k, n[k]] = $NF }
    END { for (k in n) { m = n[k]
        for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++)
            if (v[k, j] < v[k, i]) { t = v[k, i]; v[k, i] = v[k, j]; v[k, j] = t }
        printf "%-42s min %10.0f  median %10.0f  max %10.0f frames/s\n", k, v[k, 1],
            v[k, int((m + 1) / 2)], v[k, m] } }' | sort
}
echo "== bench_quadros, drawn headless frames: each build in turn, $N rounds"
: >"$T/novo.csv"; : >"$T/antigo.csv"
i=0
while [ "$i" -lt "$N" ]; do
    taskset -c "$CPU" "$NOVO/bench/bench_quadros" --benchmark_filter=Headless \
        --benchmark_format=csv 2>/dev/null | tail -n +2 >>"$T/novo.csv"
    taskset -c "$CPU" "$ANTIGO/bench/bench_quadros" --benchmark_filter=Headless \
        --benchmark_format=csv 2>/dev/null | tail -n +2 >>"$T/antigo.csv"
    i=$((i + 1))
done
echo "A:"; (echo h; cat "$T/novo.csv") | resumo
echo "B:"; (echo h; cat "$T/antigo.csv") | resumo
echo "== bench_quadros, batch frames of A against the independent rendering, same process"
taskset -c "$CPU" "$NOVO/bench/bench_quadros" --benchmark_filter='SoSimulacao|ModeloExato' \
    --benchmark_repetitions="$N" --benchmark_enable_random_interleaving=true \
    --benchmark_format=csv 2>/dev/null | resumo
