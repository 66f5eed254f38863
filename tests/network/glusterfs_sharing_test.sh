#!/usr/bin/env bash
# One table shared through a real network file system: a GlusterFS volume with one brick,
# mounted twice through its FUSE client (default client options). Writers through both
# mounts append with append --shared while readers dump the table; afterwards every
# acknowledged append is there exactly once with its values, no other one is, check passes
# through both mounts, and python3-dbfread reads it all. An exclusive open through one mount
# excludes opens through the other, both ways.
#
# usage: glusterfs_sharing_test.sh DBFUTIL WORKDIR [WRITERS_PER_MOUNT APPENDS]
# Exits 77 (skipped) with the reason where root, FUSE or glusterd are not to be had.
set -u
here=$(cd "$(dirname "$0")" && pwd)
dbfutil=$(realpath "$1")
work=$2
writers=${3:-2}
appends=${4:-25}
source "$here/glusterfs_volume.sh"
source "$here/shared_writers.sh"

gluster_can_run || exit 77
gluster_up "$work/volume" || exit 77

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

logs="$work/logs"
shared_table "$dbfutil" "$GLUSTER_MOUNT1" || { echo "FAIL: cannot create the table"; exit 1; }
start=$(date +%s.%N)
shared_run "$dbfutil" "$GLUSTER_MOUNT1" "$GLUSTER_MOUNT2" "$writers" "$appends" "$logs"
end=$(date +%s.%N)
echo "$((2 * writers)) writers x $appends shared appends: $(wc -l <"$logs/acked") acknowledged" \
    "in $(awk "BEGIN { printf \"%.1f\", $end - $start }") s"
[ -s "$logs/failed" ] && fail "appends failed: $(head -3 "$logs/failed")"
[ -s "$logs/readfail" ] && fail "reads failed: $(head -3 "$logs/readfail")"

for m in "$GLUSTER_MOUNT1" "$GLUSTER_MOUNT2"; do
    (cd "$m" && "$dbfutil" check t >"$logs/check.out" 2>&1) ||
        fail "check through $m: $(head -5 "$logs/check.out")"
    (cd "$m" && "$dbfutil" dump t --memo text >"$logs/dump.csv" 2>"$logs/dump.err") ||
        fail "dump through $m: $(head -3 "$logs/dump.err")"
    /usr/bin/python3 "$here/verify_shared.py" "$logs/acked" "$logs/dump.csv" ||
        fail "the dump through $m"
    for tag in NU TI WR; do
        keys=$(cd "$m" && "$dbfutil" keys t --tag "$tag" | wc -l)
        [ "$keys" = "$(wc -l <"$logs/acked")" ] || fail "tag $tag through $m has $keys keys"
    done
done
/usr/bin/python3 "$here/verify_shared.py" "$logs/acked" "$GLUSTER_MOUNT2/t.dbf" ||
    fail "python3-dbfread through the second mount"

# Exclusive use through one mount refuses opens through the other, both ways: the holder is
# a process that keeps the table open as an exclusive open does (the write lock on the share
# byte), and the other mount's dbfutil must be refused with the sharing violation.
hold() {
    /usr/bin/python3 - "$1" "$2" <<'PY' &
import errno, fcntl, os, struct, sys, time
# A client may still hold the name of the file that a rename (pack) replaced through the other
# mount: the open then fails with a stale handle until it looks the name up again.
kind = fcntl.F_WRLCK if sys.argv[2] == "exclusive" else fcntl.F_RDLCK
for _ in range(100):
    try:
        fd = os.open(sys.argv[1], os.O_RDWR)
        try:
            fcntl.fcntl(fd, fcntl.F_OFD_SETLK, struct.pack("hhqqi4x", kind, 0, 1 << 62, 1, 0))
            break
        except OSError:
            os.close(fd)
            raise
    except OSError as e:
        if e.errno != errno.ESTALE:
            raise
        time.sleep(0.1)
else:
    sys.exit("the file keeps a stale handle")
open(sys.argv[1] + ".held", "w").close()
time.sleep(30)
PY
    holder=$!
    # On a loaded machine the holder may take a while: nothing goes on until it holds.
    for _ in $(seq 1 600); do
        [ -e "$1.held" ] && return 0
        kill -0 "$holder" 2>/dev/null || break
        sleep 0.1
    done
    fail "no program could hold $1"
    return 1
}
release() {
    kill "$holder" 2>/dev/null
    wait "$holder" 2>/dev/null
    rm -f "$1.held"
}
# Our own exclusive opens: pack holds the table exclusively.
(cd "$GLUSTER_MOUNT1" && "$dbfutil" pack t >/dev/null 2>&1) || fail "pack through the first mount"
hold "$GLUSTER_MOUNT1/t.dbf" exclusive
if out=$(cd "$GLUSTER_MOUNT2" && "$dbfutil" dump t 2>&1 >/dev/null); then
    fail "a dump through the second mount opened a table held exclusively through the first"
else
    echo "exclusive through the first mount, refused through the second: $out"
fi
release "$GLUSTER_MOUNT1/t.dbf"
hold "$GLUSTER_MOUNT2/t.dbf" shared
if out=$(cd "$GLUSTER_MOUNT1" && "$dbfutil" pack t 2>&1 >/dev/null); then
    fail "pack through the first mount took a table open through the second"
else
    echo "open through the second mount, exclusive refused through the first: $out"
fi
release "$GLUSTER_MOUNT2/t.dbf"
(cd "$GLUSTER_MOUNT2" && "$dbfutil" dump t >/dev/null 2>&1) || fail "the table does not open again"

if [ "$failures" -ne 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "shared use through GlusterFS: all checks passed"
