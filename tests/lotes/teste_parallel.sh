#!/bin/sh
# Shards of compare and tune run under GNU parallel for N = 1, 2, 3 and 7, merged, equal the
# one-process run in every output (table, CSV, JSON, PNG; rules file, log, report); parts that
# are missing, repeated, foreign, altered or cut are refused with status 1.
# Usage: teste_parallel.sh SUSP SPRITES_DIR
set -eu
SUSP=$1; SPRITES=$2
. "$(dirname "$0")/comum.sh"
command -v parallel >/dev/null 2>&1 || fail "GNU parallel nao esta instalado (pacote parallel)"

referencias
export SUSP CMP_ARGS TUNE_ARGS
for N in 1 2 3 7; do
  mkdir -p "n$N"
  # Each shard in a folder of its own, as on another machine: only the sprites and the rules.
  seq 1 "$N" | parallel --will-cite --halt now,fail=1 -j 4 '
    d=n'"$N"'/s{} && mkdir -p $d && cp pneu*.bmp outra.regras $d/ && cd $d &&
    "$SUSP" compare $CMP_ARGS --jobs 1 --shard {}/'"$N"' --part ../c{}.part &&
    "$SUSP" tune $TUNE_ARGS --jobs 1 --shard {}/'"$N"' --part ../a{}.part 2>/dev/null' ||
    fail "as partes de N=$N sob parallel"
  junta "n$N"
  confere "n$N"
done

# recusa WHAT PARTS...: merge refuses the parts with status 1 and a message naming the fault.
recusa() {
  what=$1; shift
  st=0; (cd n3 && "$SUSP" merge "$@" >saida.txt 2>erro.txt) || st=$?
  [ "$st" = 1 ] || fail "$what: status $st, esperava 1"
  [ -s n3/erro.txt ] || fail "$what: sem mensagem"
  grep -q "susp: merge: " n3/erro.txt || fail "$what: mensagem sem o prefixo: $(cat n3/erro.txt)"
  [ ! -s n3/saida.txt ] || fail "$what: escreveu a tabela mesmo assim"
  echo "recusado ($what): $(cat n3/erro.txt)"
}
recusa "falta uma" c1.part c3.part
grep -q "falta a semente 8 e as seguintes ate a semente 11" n3/erro.txt || fail "a falta nao diz a semente: $(cat n3/erro.txt)"
recusa "repetida" c1.part c2.part c2.part c3.part
recusa "de outro N" c1.part c2.part c3.part ../n7/c7.part
(cd n3 && mkdir -p outra && cp pneu*.bmp ../outra.regras outra/ && cd outra &&
  "$SUSP" compare $CMP_ARGS --frames 701 --shard 2/3 --part ../x2.part)
recusa "de outras opcoes" c1.part x2.part c3.part
grep -q "x2.part: parte de outra tarefa" n3/erro.txt || fail "nao nomeia a estranha"
recusa "de tune junto com compare" c1.part c2.part a3.part
sed 's/^versao .*/versao susp 0.0.1/' n3/c2.part >n3/v2.part
recusa "de outra versao" c1.part v2.part c3.part
sed '/^fig 1 /s/ 700 / 699 /' n3/c2.part >n3/m2.part
recusa "alterada" c1.part m2.part c3.part
head -c 1500 n3/c2.part >n3/k2.part
recusa "cortada" c1.part k2.part c3.part
recusa "falta uma busca" a1.part a3.part --out x.regras
recusa "busca repetida" a1.part a2.part a2.part a3.part --out x.regras
# Nothing merged is left behind by a refusal, and the files there before keep what they held:
# every part is read and checked before any output is touched.
(cd n3 && "$SUSP" merge c1.part c3.part --csv nada.csv 2>/dev/null) || true
[ ! -e n3/nada.csv ] || fail "uma recusa deixou nada.csv"
for f in v.csv v.json v.png v.regras v.log; do echo antes >"n3/$f"; done
for partes in "c1.part c3.part" "c1.part nao.part c3.part" "c1.part k2.part c3.part"; do
  st=0; (cd n3 && "$SUSP" merge $partes --csv v.csv --json v.json --plot v.png 2>/dev/null) ||
    st=$?
  [ "$st" = 1 ] || fail "merge $partes: status $st, esperava 1"
done
for partes in "a1.part a3.part" "a1.part nao.part a2.part a3.part"; do
  st=0; (cd n3 && "$SUSP" merge $partes --out v.regras --log v.log 2>/dev/null) || st=$?
  [ "$st" = 1 ] || fail "merge $partes: status $st, esperava 1"
done
for f in v.csv v.json v.png v.regras v.log; do
  [ "$(cat "n3/$f")" = antes ] || fail "uma recusa mexeu em $f"
done
! ls -A n3 | grep -q '^\.susp-' || fail "uma recusa deixou um temporario: $(ls -A n3)"
echo "ok"
