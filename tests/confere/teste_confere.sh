#!/bin/sh
# tools/confere_ajuste.sh on a few short grounds: its sums and change against the CSV of the same
# compare, its verdict on both sides of the goal, and its refusals.
#   teste_confere.sh SUSP SOURCE-DIR
set -u
susp=$1
src=$2
tool=$src/tools/confere_ajuste.sh
tuned=$src/docs/afinada.regras
d=$(mktemp -d)
trap 'rm -rf "$d"' EXIT
falhas=0
falha() {
  echo "FALHA: $*" >&2
  falhas=$((falhas + 1))
}
curto="--seeds 9001-9004 --frames 1000"

# The default table as a rules file: a search of one evaluation keeps its start table.
(cd "$src/sprites" && "$susp" tune --seeds 1-1 --holdout 2-2 --frames 10 --budget 1 \
  --out "$d/padrao.regras" >/dev/null 2>"$d/tune.err") || falha "tune --budget 1"

# What the tool must print, from compare's CSV of the same three configs (stop frames and hits
# are per-ground means there: times 4 grounds).
(cd "$src/sprites" && "$susp" compare $curto default "$tuned" conventional \
  --csv "$d/ref.csv" >/dev/null) || falha "compare"
awk -F, 'NR == 1 { for (i = 1; i <= NF; ++i) c[$i] = i; next }
  { n = NR - 1; a[n] = $c["load_accel_rms"]; s[n] = $c["stop_frames"] * 4; h[n] = $c["stop_hits"] * 4 }
  END {
    split("default tuned conventional", nome, " ")
    for (r = 1; r <= 3; ++r) printf "%s %.2f %d %d\n", nome[r], a[r], s[r] + 0.5, h[r] + 0.5
    printf "aC rms: %.2f -> %.2f (%+.1f%%)\n", a[1], a[2], 100 * (a[2] - a[1]) / a[1]
    printf "batente: %d -> %d\n", s[1] + 0.5, s[2] + 0.5
  }' "$d/ref.csv" >"$d/esperado"
[ "$(wc -l <"$d/esperado")" = 5 ] || falha "the reference CSV has not three rows"

# FILE GOAL STATUS VERDICT: a table better than the default meets goal 0 and not 99 %; the
# default table itself changes nothing, so it meets no goal above 0 (and goal 0, with equal stops).
while read -r f meta st veredito; do
  [ "$f" = padrao ] && f=$d/padrao.regras
  "$tool" --susp "$susp" $curto --goal "$meta" "$f" >"$d/saida" 2>"$d/erro"
  r=$?
  [ "$r" = "$st" ] || falha "$f --goal $meta: status $r, not $st: $(cat "$d/erro")"
  grep -q "^goal (at least $meta% below .*): $veredito\$" "$d/saida" || falha "$f --goal $meta: no '$veredito'"
  if [ "$f" = "$tuned" ]; then
    awk '$1 ~ /^(default|tuned|conventional)$/ { print $1, $2, $5, $6; next } /^(aC rms|batente):/' \
      "$d/saida" | diff "$d/esperado" - >&2 || falha "$f: figures differ from compare's"
  else
    grep -q '^aC rms: \([0-9.]*\) -> \1 (+0.0%)$' "$d/saida" || falha "default table: a change"
  fi
done <<CASOS
$tuned 0 0 met
$tuned 99 1 NOT met
padrao 1 1 NOT met
padrao 0 0 met
CASOS

# Refusals, status 2 and a message: no file, an unreadable one, a bad goal, a program that is not.
while read -r args; do
  eval "set -- $args"
  "$tool" --susp "$susp" $curto "$@" >"$d/saida" 2>"$d/erro"
  r=$?
  [ "$r" = 2 ] && [ -s "$d/erro" ] || falha "confere_ajuste $args: status $r, stderr '$(cat "$d/erro")'"
done <<CASOS

'$d/nao-existe.regras'
--goal x5 '$tuned'
--goal 1.2.3 '$tuned'
'$tuned' '$tuned'
--susp '$d' '$tuned'
CASOS

[ "$falhas" = 0 ] || exit 1
echo "confere_ajuste: ok"
