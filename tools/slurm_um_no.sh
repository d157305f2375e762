#!/bin/sh
# A real one-node Slurm cluster inside a folder of its own, for tests: the configuration, state,
# spool, logs and munge socket all live in DIR, so nothing of the machine's own setup is read or
# changed. Needs root and the packages slurmctld, slurmd, slurm-client and munge.
#   slurm_um_no.sh start DIR   then SLURM_CONF=DIR/slurm.conf sbatch ...
#   slurm_um_no.sh stop DIR    ends exactly the three daemons it started, by their pids in DIR
# SLURM_PORT (default 16817) and the port after it are the daemons' ports. Exit 77: cannot run
# here (not root, a program missing).
set -eu
cmd=${1:?uso: $0 start|stop DIR}; d=${2:?uso: $0 start|stop DIR}
PATH=$PATH:/usr/sbin
case $cmd in
start)
  [ "$(id -u)" = 0 ] || { echo "slurm_um_no: precisa de root" >&2; exit 77; }
  for p in munged slurmctld slurmd sbatch sinfo; do
    command -v "$p" >/dev/null 2>&1 || { echo "slurm_um_no: falta $p" >&2; exit 77; }
  done
  port=${SLURM_PORT:-16817}
  mkdir -p "$d/spool" "$d/state" "$d/log" "$d/munge" "$d/run"
  head -c 1024 /dev/urandom >"$d/munge/munge.key"
  chmod 400 "$d/munge/munge.key"
  munged --key-file="$d/munge/munge.key" --socket="$d/munge/munge.sock" \
    --pid-file="$d/munge/munged.pid" --log-file="$d/munge/munged.log" --seed-file="$d/munge/seed" -f
  h=$(hostname -s)
  cat >"$d/slurm.conf" <<CONF
ClusterName=teste
SlurmctldHost=$h
SlurmctldPort=$port
SlurmdPort=$((port + 1))
AuthType=auth/munge
AuthInfo=socket=$d/munge/munge.sock
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$d/state
SlurmdSpoolDir=$d/spool
SlurmctldPidFile=$d/run/slurmctld.pid
SlurmdPidFile=$d/run/slurmd.pid
SlurmctldLogFile=$d/log/slurmctld.log
SlurmdLogFile=$d/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/backfill
ReturnToService=2
MpiDefault=none
NodeName=$h CPUs=$(nproc)
PartitionName=p Nodes=$h Default=YES MaxTime=INFINITE State=UP
CONF
  slurmctld -f "$d/slurm.conf"
  slurmd -f "$d/slurm.conf"
  i=0
  until SLURM_CONF=$d/slurm.conf sinfo -h -o %T 2>/dev/null | grep -q idle; do
    i=$((i + 1))
    [ $i -lt 80 ] || { echo "slurm_um_no: o no nao subiu (veja $d/log)" >&2; exit 1; }
    sleep 0.25
  done ;;
stop)
  pids=""
  for f in "$d/run/slurmd.pid" "$d/run/slurmctld.pid" "$d/munge/munged.pid"; do
    [ -f "$f" ] && p=$(cat "$f") && kill "$p" 2>/dev/null && pids="$pids $p"
  done
  # At most 5 s for them to go, so that the folder can be removed behind them.
  i=0
  for p in $pids; do
    while kill -0 "$p" 2>/dev/null && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
  done ;;
*) echo "uso: $0 start|stop DIR" >&2; exit 2 ;;
esac
