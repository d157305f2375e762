#!/bin/sh
# Shards of compare and tune as a Slurm job array on a real one-node cluster started here, in
# this test's scratch folder with its own configuration and ports; the merge equals the
# one-process run in every output. Needs root (the daemons run as root); exits 77 (skipped)
# otherwise or when the Slurm or munge programs are missing.
# Usage: teste_slurm.sh SUSP SPRITES_DIR
set -eu
SUSP=$1; SPRITES=$2
if [ "$(id -u)" != 0 ]; then
  echo "teste_slurm: pulado: o cluster de teste precisa de root" >&2
  exit 77
fi
UM_NO=$(cd "$(dirname "$0")/../../tools" && pwd)/slurm_um_no.sh
. "$(dirname "$0")/comum.sh"
# Ports of its own, apart from other clusters a parallel test may start.
SLURM_PORT=${SLURM_PORT:-$((17000 + $$ % 2000 * 2))}
export SLURM_PORT
st=0; sh "$UM_NO" start "$T/slurm" || st=$?
cleanup_extra() { sh "$UM_NO" stop "$T/slurm" || true; }
[ "$st" = 0 ] || { [ "$st" = 77 ] && exit 77; fail "o cluster nao subiu (veja $T/slurm/log)"; }
export SLURM_CONF="$T/slurm/slurm.conf"

referencias
for N in 3 7; do
  mkdir -p "n$N"
  cat >"n$N/tarefa.sh" <<JOB
#!/bin/sh
set -eu
I=\$SLURM_ARRAY_TASK_ID
d=s\$I && mkdir -p \$d && cp ../pneu*.bmp ../outra.regras \$d/ && cd \$d
"$SUSP" compare $CMP_ARGS --jobs 1 --shard \$I/$N --part ../c\$I.part
"$SUSP" tune $TUNE_ARGS --jobs 1 --shard \$I/$N --part ../a\$I.part
JOB
  sbatch --wait --quiet --array=1-$N -D "$T/n$N" -o "$T/n$N/slurm-%a.out" "$T/n$N/tarefa.sh" ||
    fail "a job array de N=$N (veja $T/n$N/slurm-*.out)"
  junta "n$N"
  confere "n$N"
done
echo "ok"
