#!/bin/sh
# A one-machine Slurm cluster in a folder of its own, for the farm test and
# the farm benchmark: munged with its own key and socket, slurmctld, and two
# slurmd (nodes zn1 and zn2), all on 127.0.0.1. Nothing under /etc is read
# or changed: the clients find the cluster through SLURM_CONF.
#
#   local_slurm.sh start DIR [CPUS_PER_NODE]   prints "export SLURM_CONF=..."
#   local_slurm.sh stop DIR                    ends what start left running
#
# start stops everything it started when the cluster does not come up;
# stop ends each daemon by the process id it recorded in DIR/pids, and is
# safe to run again or after a start that failed.
set -eu

usage() {
  echo "usage: local_slurm.sh start DIR [CPUS_PER_NODE] | stop DIR" >&2
  exit 2
}

# The daemons' ids, one a line, as each one starts.
record_pid() { echo "$1" >>"$DIR/pids"; }

stop_cluster() {
  [ -f "$DIR/pids" ] || return 0
  # Daemons fork away from the shell; each wrote its own pid file, and
  # those are what DIR/pids holds.
  while read -r pidfile; do
    [ -f "$pidfile" ] || continue
    pid=$(cat "$pidfile" 2>/dev/null || true)
    case "$pid" in '' | *[!0-9]*) continue ;; esac
    kill "$pid" 2>/dev/null || true
  done <"$DIR/pids"
  # A daemon gets a few seconds to stop, then is killed.
  i=0
  while [ "$i" -lt 50 ]; do
    alive=0
    while read -r pidfile; do
      pid=$(cat "$pidfile" 2>/dev/null || true)
      case "$pid" in '' | *[!0-9]*) continue ;; esac
      if kill -0 "$pid" 2>/dev/null; then alive=1; fi
    done <"$DIR/pids"
    [ "$alive" -eq 0 ] && break
    sleep 0.1
    i=$((i + 1))
  done
  while read -r pidfile; do
    pid=$(cat "$pidfile" 2>/dev/null || true)
    case "$pid" in '' | *[!0-9]*) continue ;; esac
    kill -9 "$pid" 2>/dev/null || true
  done <"$DIR/pids"
  rm -f "$DIR/pids"
}

# A port on 127.0.0.1 that nothing listens on now, and the two after it.
free_port_base() {
  tries=0
  while [ "$tries" -lt 50 ]; do
    base=$(( ($(od -An -N2 -tu2 /dev/urandom | tr -d ' ') % 20000) + 20000 ))
    busy=$(ss -Htln "( sport = :$base or sport = :$((base + 1)) or sport = :$((base + 2)) )" | wc -l)
    if [ "$busy" -eq 0 ]; then
      echo "$base"
      return 0
    fi
    tries=$((tries + 1))
  done
  echo "local_slurm.sh: no free ports found on 127.0.0.1" >&2
  return 1
}

fail_start() {
  echo "local_slurm.sh: $1; logs in $DIR/log" >&2
  stop_cluster
  exit 1
}

start_cluster() {
  for tool in munged mungekey slurmctld slurmd sinfo; do
    command -v "$tool" >/dev/null 2>&1 || { echo "local_slurm.sh: $tool is not installed" >&2; exit 3; }
  done
  # A Unix socket's path holds at most 107 bytes.
  if [ "${#DIR}" -gt 80 ]; then
    echo "local_slurm.sh: the cluster folder's path is longer than 80 bytes (munge's socket lives in it)" >&2
    exit 2
  fi
  mkdir -p "$DIR/munge" "$DIR/log" "$DIR/ctld" "$DIR/zn1" "$DIR/zn2" "$DIR/run"
  chmod 700 "$DIR/munge"
  : >"$DIR/pids"
  trap 'fail_start "stopped by a signal"' INT TERM HUP

  mungekey --create --keyfile="$DIR/munge/munge.key" --force >/dev/null 2>&1 ||
    fail_start "mungekey could not make a key"
  chmod 600 "$DIR/munge/munge.key"
  echo "$DIR/run/munged.pid" >>"$DIR/pids"
  munged --force --socket="$DIR/munge/munge.socket" --key-file="$DIR/munge/munge.key" \
    --pid-file="$DIR/run/munged.pid" --log-file="$DIR/log/munged.log" \
    --seed-file="$DIR/munge/munged.seed" ||
    fail_start "munged did not start"

  base=$(free_port_base) || fail_start "no free ports"
  host=$(hostname -s)
  cpus=$CPUS
  cat >"$DIR/slurm.conf" <<EOF
# A one-machine cluster for tests; every path is inside this folder.
ClusterName=zarnet-local
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$base
SlurmdPort=$((base + 1))
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$DIR/munge/munge.socket
StateSaveLocation=$DIR/ctld
SlurmdSpoolDir=$DIR/%n
SlurmctldPidFile=$DIR/run/slurmctld.pid
SlurmdPidFile=$DIR/run/slurmd-%n.pid
SlurmctldLogFile=$DIR/log/slurmctld.log
SlurmdLogFile=$DIR/log/slurmd-%n.log
# Every daemon listens on 127.0.0.1 alone, not on every address.
CommunicationParameters=NoInAddrAny,NoCtldInAddrAny
SlurmctldDebug=info
SlurmdDebug=info
# No cgroups here: processes are tracked by their parent ids and tasks are
# not confined.
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
MailProg=/bin/true
SwitchType=switch/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
# The nodes as written here, whatever the machine reports.
SlurmdParameters=config_overrides
ReturnToService=2
MinJobAge=300
SlurmctldTimeout=30
SlurmdTimeout=30
NodeName=zn1 NodeAddr=127.0.0.1 NodeHostname=$host Port=$((base + 1)) CPUs=$cpus RealMemory=1000 State=UNKNOWN
NodeName=zn2 NodeAddr=127.0.0.1 NodeHostname=$host Port=$((base + 2)) CPUs=$cpus RealMemory=1000 State=UNKNOWN
PartitionName=farm Nodes=zn1,zn2 Default=YES MaxTime=INFINITE State=UP
EOF
  SLURM_CONF="$DIR/slurm.conf"
  export SLURM_CONF

  echo "$DIR/run/slurmctld.pid" >>"$DIR/pids"
  slurmctld -i -f "$SLURM_CONF" -L "$DIR/log/slurmctld.log" >>"$DIR/log/slurmctld.out" 2>&1 ||
    fail_start "slurmctld did not start"
  for node in zn1 zn2; do
    echo "$DIR/run/slurmd-$node.pid" >>"$DIR/pids"
    slurmd -N "$node" -f "$SLURM_CONF" >>"$DIR/log/slurmd-$node.out" 2>&1 ||
      fail_start "slurmd $node did not start"
  done

  # Up when both nodes are idle.
  i=0
  while [ "$i" -lt 300 ]; do
    idle=$(sinfo -h -N -t idle -o '%N' 2>/dev/null | sort -u | wc -l)
    [ "$idle" -ge 2 ] && break
    sleep 0.1
    i=$((i + 1))
  done
  [ "$idle" -ge 2 ] || fail_start "the nodes did not become idle within 30 s"
  trap - INT TERM HUP
  echo "export SLURM_CONF='$SLURM_CONF'"
}

[ $# -ge 2 ] || usage
DIR=$(cd "$2" && pwd) || usage
case "$DIR" in *"'"* | *'"'* | *' '* | *'$'* | *'\'*)
  echo "local_slurm.sh: the cluster folder's path must hold no quotes, spaces, \$ or \\" >&2
  exit 2 ;;
esac
CPUS=${3:-2}
case "$1" in
  start) start_cluster ;;
  stop) stop_cluster ;;
  *) usage ;;
esac
