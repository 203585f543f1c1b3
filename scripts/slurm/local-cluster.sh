#!/usr/bin/env bash
# Runs a command against a Slurm cluster of one node on this machine, made for it and gone after:
# its own munge key and socket, a generated slurm.conf, slurmctld and slurmd as root, all under a
# temporary directory. For tests and for trying zoom.sbatch without a cluster.
#
#   local-cluster.sh [--cpus N] -- COMMAND [ARGS...]
#
# The node has N CPUs (default 4), or more when COMMAND asks a task for more (--cpus-per-task).
#
# COMMAND sees SLURM_CONF and the cluster's binaries on PATH. Exit status: COMMAND's, or 77 when
# the daemons cannot run here (not root, Slurm or munge missing, a daemon that will not start),
# so that a test can skip with the reason printed on stderr.
set -uo pipefail

cpus=4
while (($#)); do
    case $1 in
        --cpus) cpus=$2; shift 2 ;;
        --) shift; break ;;
        *) echo "local-cluster.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
if (($# == 0)); then
    echo "usage: local-cluster.sh [--cpus N] -- COMMAND [ARGS...]" >&2
    exit 2
fi

# A task asking for more CPUs than the node has would wait for ever: the node gets at least what
# the command asks a task for, on its command line or in the #SBATCH lines of a script it names
# (the command line wins, as in sbatch).
wanted=0
from_script=0
prev=
for arg in "$@"; do
    case $arg in
        --cpus-per-task=*) wanted=${arg#*=} ;;
        -c[0-9]*) wanted=${arg#-c} ;;
        *)
            if [[ $prev == --cpus-per-task || $prev == -c ]]; then
                wanted=$arg
            elif [[ -f $arg ]] && line=$(grep -m1 -E '^#SBATCH +(--cpus-per-task[= ]|-c ?)[0-9]+' "$arg" 2>/dev/null); then
                from_script=$(grep -oE '[0-9]+$' <<<"$line")
            fi
            ;;
    esac
    prev=$arg
done
[[ $wanted =~ ^[0-9]+$ ]] || wanted=0
((wanted > 0)) || wanted=$from_script
if ((wanted > cpus)); then
    echo "local-cluster.sh: the node gets $wanted CPUs, as a task asks for" >&2
    cpus=$wanted
fi

skip() {
    echo "local-cluster.sh: cannot run Slurm here: $*" >&2
    exit 77
}

[[ $(id -u) -eq 0 ]] || skip "the daemons need root (slurmd starts jobs as their user)"
for bin in munged slurmctld slurmd sbatch sinfo scontrol; do
    command -v "$bin" >/dev/null 2>&1 || PATH=$PATH:/usr/sbin
    command -v "$bin" >/dev/null 2>&1 || skip "$bin is not installed (Debian packages slurm-wlm and munge)"
done

dir=$(mktemp -d /tmp/zelto-slurm-XXXXXX) || skip "no temporary directory"
chmod 700 "$dir"
pids=()
cleanup() {
    local rc=$?
    # Each daemon we started, by its own id; slurmd's job steps end with it.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null
    done
    for p in "${pids[@]}"; do
        for _ in $(seq 50); do
            kill -0 "$p" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$p" 2>/dev/null
    done
    if [[ -n ${KEEP_SLURM_DIR:-} ]]; then
        echo "local-cluster.sh: files kept in $dir" >&2
    else
        rm -rf "$dir"
    fi
    exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Free ports, so that clusters of parallel test runs do not meet.
read -r ctld_port slurmd_port < <(python3 - <<'EOF'
import socket
ss = [socket.socket() for _ in range(2)]
for s in ss:
    s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in ss))
EOF
) || skip "no free ports"

host=$(hostname -s)
mkdir -p "$dir"/{munge,state,spool,log}
chmod 711 "$dir/munge"  # clients reach the socket through it
dd if=/dev/urandom of="$dir/munge/munge.key" bs=1024 count=1 status=none
chmod 400 "$dir/munge/munge.key"
socket=$dir/munge/munge.socket

munged --force --socket="$socket" --key-file="$dir/munge/munge.key" \
    --pid-file="$dir/munge/munged.pid" --log-file="$dir/log/munged.log" \
    --seed-file="$dir/munge/munged.seed" --foreground >>"$dir/log/munged.out" 2>&1 &
pids+=($!)
for _ in $(seq 50); do
    [[ -S $socket ]] && break
    sleep 0.1
done
[[ -S $socket ]] || skip "munged did not start: $(tail -n 3 "$dir/log/munged.log" 2>/dev/null)"

conf=$dir/slurm.conf
: >"$dir/plugstack.conf"
cat >"$dir/cgroup.conf" <<EOF
CgroupPlugin=autodetect
IgnoreSystemd=yes
EOF
# No cgroups: a container rarely lets a daemon make its own. Processes are followed through
# /proc and tasks are not bound to CPUs.
cat >"$conf" <<EOF
ClusterName=zelto-local
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
PlugStackConfig=$dir/plugstack.conf
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool/%n
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
# The node may claim more CPUs than the machine has (a task's request written for a real
# cluster): slurmd takes the configured count instead of refusing it.
SlurmdParameters=config_overrides
MpiDefault=none
SlurmctldTimeout=30
SlurmdTimeout=30
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=local Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF=$conf

slurmctld -D -i -f "$conf" >>"$dir/log/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -f "$conf" -N "$host" >>"$dir/log/slurmd.out" 2>&1 &
pids+=($!)

state=
for _ in $(seq 150); do
    state=$(sinfo -h -N -o %t 2>/dev/null | head -n 1)
    [[ $state == idle* ]] && break
    for p in "${pids[@]}"; do
        kill -0 "$p" 2>/dev/null || break 2
    done
    sleep 0.2
done
if [[ $state != idle* ]]; then
    tail -n 5 "$dir"/log/slurm*.log "$dir"/log/*.out >&2 2>/dev/null
    skip "the node did not come up (state '${state:-none}')"
fi

"$@"
