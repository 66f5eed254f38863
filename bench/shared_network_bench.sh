#!/usr/bin/env bash
# Shared appends through a GlusterFS volume mounted twice, against the same run in a local
# folder: 4 writers through each mount x 200 appends with memo values (readers beside them),
# then the same checks as the shared-use test: nothing lost, nothing extra.
#
# usage: bench/shared_network_bench.sh DBFUTIL WORKDIR [WRITERS_PER_MOUNT APPENDS]
set -u
here=$(cd "$(dirname "$0")" && pwd)
tests="$here/../tests/network"
dbfutil=$(realpath "$1")
work=$(realpath -m "$2")
writers=${3:-4}
appends=${4:-200}
source "$tests/glusterfs_volume.sh"
source "$tests/shared_writers.sh"

# Times one run through the two folders and checks what it left.
timed_run() {
    local name=$1 mount1=$2 mount2=$3 logs="$work/logs-$1" start end acked
    shared_table "$dbfutil" "$mount1" || return 1
    start=$(date +%s.%N)
    shared_run "$dbfutil" "$mount1" "$mount2" "$writers" "$appends" "$logs"
    end=$(date +%s.%N)
    acked=$(wc -l <"$logs/acked")
    (cd "$mount2" && "$dbfutil" dump t --memo text >"$logs/dump.csv") &&
        /usr/bin/python3 "$tests/verify_shared.py" "$logs/acked" "$logs/dump.csv" >"$logs/verify" ||
        { cat "$logs/verify"; echo "$name: records lost or damaged"; return 1; }
    (cd "$mount1" && "$dbfutil" check t >/dev/null) || { echo "$name: check fails"; return 1; }
    awk -v n="$name" -v w="$((2 * writers))" -v a="$appends" -v k="$acked" \
        -v f="$(wc -l <"$logs/failed")" -v r="$(wc -l <"$logs/readfail")" -v s="$start" -v e="$end" \
        'BEGIN { printf "%-10s %d writers x %d appends: %d acknowledged, %d failed, %d failed reads, %.1f s (%.1f ms per append)\n", n, w, a, k, f, r, e - s, (e - s) * 1000 / (w * a) }'
}

# The system calls of one more shared append and one shared put in the folder (lock and
# unlock calls are fcntl; the share locks of the three files' opens among them), where strace
# is installed.
calls() {
    local name=$1 mount=$2 what
    command -v strace >/dev/null || return 0
    for what in append put; do
        local args=(append --shared t NU=9999 WR=zz TI=x ME="$(shared_memo zz 9999)")
        [ "$what" = put ] && args=(put --shared t 1 TI=cambiado)
        (cd "$mount" && strace -f -c -e trace=fcntl,pread64,pwrite64,fdatasync,fadvise64,statx \
            "$dbfutil" "${args[@]}" 2>&1 >/dev/null) |
            awk -v n="$name" -v w="$what" '$NF ~ /^(fcntl|pread64|pwrite64|fdatasync|fadvise64|statx)$/ { c[$NF] = $4 }
                END { printf "%-10s one shared %-6s: %d fcntl (locks), %d reads, %d writes, %d fdatasync, %d fadvise, %d statx\n", n, w, c["fcntl"], c["pread64"], c["pwrite64"], c["fdatasync"], c["fadvise64"], c["statx"] }'
    done
}

mkdir -p "$work/local"
timed_run local "$work/local" "$work/local" || exit 1
calls local "$work/local"
gluster_can_run || exit 77
gluster_up "$work/volume" || exit 77
timed_run glusterfs "$GLUSTER_MOUNT1" "$GLUSTER_MOUNT2" || exit 1
calls glusterfs "$GLUSTER_MOUNT1"
