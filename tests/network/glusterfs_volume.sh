# A GlusterFS volume on this machine, mounted twice through its FUSE client as two machines
# would mount it: sourced by the shared-use test and the network benchmark.
#
#   source glusterfs_volume.sh
#   gluster_can_run || exit 77          # prints why not
#   gluster_up WORKDIR                  # sets GLUSTER_MOUNT1, GLUSTER_MOUNT2
#   ...
#   gluster_down                        # also run by the EXIT trap that gluster_up sets
#
# Everything runs in a network namespace of its own, so the volume's traffic never leaves
# this machine: glusterd refuses loopback addresses for bricks, so the namespace's own
# loopback device gets a documentation address (192.0.2.10), reachable only from inside it. The
# daemon keeps its state in WORKDIR, never in the system's /var/lib/glusterd. The volume has
# quick-read and stat-prefetch off (server-side caches that no client call can get past); the
# clients mount with their default options.

GLUSTER_ADDRESS=192.0.2.10
GLUSTER_TIMEOUT=60

gluster_can_run() {
    local tool
    if [ "$(id -u)" -ne 0 ]; then
        echo "SKIP: the GlusterFS volume needs root (glusterd, FUSE mounts, a network namespace)"
        return 1
    fi
    for tool in glusterd gluster glusterfs ip nsenter umount; do
        if ! command -v "$tool" >/dev/null 2>&1 && [ ! -x "/usr/sbin/$tool" ]; then
            echo "SKIP: $tool is missing (scripts/install-deps.sh installs glusterfs-server and glusterfs-client)"
            return 1
        fi
    done
    if [ ! -c /dev/fuse ]; then
        echo "SKIP: /dev/fuse is missing: FUSE mounts cannot run here"
        return 1
    fi
    return 0
}

_gluster_ns() {
    nsenter --net="/run/netns/$GLUSTER_NETNS" "$@"
}

_gluster_cli() {
    timeout "$GLUSTER_TIMEOUT" nsenter --net="/run/netns/$GLUSTER_NETNS" gluster --mode=script \
        --glusterd-sock="$GLUSTER_DIR/glusterd.socket" "$@"
}

# Kills the process whose id a pid file holds, if it still runs.
_gluster_kill_pidfile() {
    local pid
    [ -f "$1" ] || return 0
    pid=$(cat "$1" 2>/dev/null)
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 0
    kill "$pid" 2>/dev/null
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.5
    done
    kill -9 "$pid" 2>/dev/null
}

gluster_down() {
    [ -n "${GLUSTER_DIR:-}" ] || return 0
    local m pidfile
    for m in "${GLUSTER_MOUNT1:-}" "${GLUSTER_MOUNT2:-}"; do
        [ -n "$m" ] && mountpoint -q "$m" && { timeout 30 umount "$m" || umount -l "$m"; }
    done
    for pidfile in "$GLUSTER_DIR"/client*.pid; do _gluster_kill_pidfile "$pidfile"; done
    if [ -S "$GLUSTER_DIR/glusterd.socket" ]; then
        _gluster_cli volume stop "$GLUSTER_VOLUME" force >/dev/null 2>&1
    fi
    # The brick processes write their pid files under the daemon's state directory.
    while IFS= read -r pidfile; do
        _gluster_kill_pidfile "$pidfile"
    done < <(find "$GLUSTER_DIR/state" -name '*.pid' 2>/dev/null)
    _gluster_kill_pidfile "$GLUSTER_DIR/glusterd.pid"
    ip netns del "$GLUSTER_NETNS" 2>/dev/null
    rm -rf "$GLUSTER_DIR/brick" "$GLUSTER_DIR/state"
    GLUSTER_DIR=
}

# Sets up the volume under $1 (made empty first). Answers 0 when both mounts work; else
# prints why, takes everything down and answers 1.
gluster_up() {
    GLUSTER_DIR=$(realpath -m "$1")
    GLUSTER_NETNS="cfgl$$"
    GLUSTER_VOLUME="cfvol$$"
    GLUSTER_MOUNT1="$GLUSTER_DIR/mount1"
    GLUSTER_MOUNT2="$GLUSTER_DIR/mount2"
    trap gluster_down EXIT
    trap 'exit 130' INT TERM
    rm -rf "$GLUSTER_DIR" && mkdir -p "$GLUSTER_DIR/brick" "$GLUSTER_DIR/state" \
        "$GLUSTER_MOUNT1" "$GLUSTER_MOUNT2" || return 1

    ip netns add "$GLUSTER_NETNS" || { echo "SKIP: cannot make a network namespace"; return 1; }
    _gluster_ns ip link set lo up &&
        _gluster_ns ip addr add "$GLUSTER_ADDRESS/32" dev lo ||
        { echo "SKIP: cannot give the network namespace an address"; return 1; }

    cat >"$GLUSTER_DIR/glusterd.vol" <<VOL
volume management
    type mgmt/glusterd
    option working-directory $GLUSTER_DIR/state
    option glusterd-sockfile $GLUSTER_DIR/glusterd.socket
    option transport-type socket
    option transport.socket.bind-address $GLUSTER_ADDRESS
    option transport.socket.listen-port 24007
    option ping-timeout 0
    option event-threads 1
end-volume
VOL
    _gluster_ns glusterd -f "$GLUSTER_DIR/glusterd.vol" -p "$GLUSTER_DIR/glusterd.pid" \
        --log-file="$GLUSTER_DIR/glusterd.log" ||
        { echo "SKIP: glusterd does not start here (see $GLUSTER_DIR/glusterd.log)"; return 1; }
    local i
    for i in $(seq 1 40); do
        _gluster_cli volume list >/dev/null 2>&1 && break
        sleep 0.5
    done
    _gluster_cli volume create "$GLUSTER_VOLUME" "$GLUSTER_ADDRESS:$GLUSTER_DIR/brick" force \
        >/dev/null &&
        _gluster_cli volume set "$GLUSTER_VOLUME" performance.quick-read off >/dev/null &&
        _gluster_cli volume set "$GLUSTER_VOLUME" performance.stat-prefetch off >/dev/null &&
        _gluster_cli volume start "$GLUSTER_VOLUME" >/dev/null ||
        { echo "SKIP: glusterd cannot make and start a volume here (see $GLUSTER_DIR/glusterd.log)"; return 1; }
    local n
    for n in 1 2; do
        local m="$GLUSTER_DIR/mount$n"
        timeout "$GLUSTER_TIMEOUT" nsenter --net="/run/netns/$GLUSTER_NETNS" glusterfs --volfile-server="$GLUSTER_ADDRESS" \
            --volfile-id="$GLUSTER_VOLUME" -p "$GLUSTER_DIR/client$n.pid" \
            --log-file="$GLUSTER_DIR/client$n.log" "$m" ||
            { echo "SKIP: the FUSE client cannot mount here (see $GLUSTER_DIR/client$n.log)"; return 1; }
        for i in $(seq 1 40); do
            mountpoint -q "$m" && [ -w "$m" ] && break
            sleep 0.5
        done
        mountpoint -q "$m" || { echo "SKIP: the FUSE mount $m did not come up"; return 1; }
    done
    echo "volume check" >"$GLUSTER_MOUNT1/.probe" && [ "$(cat "$GLUSTER_MOUNT2/.probe")" = "volume check" ] ||
        { echo "SKIP: the two mounts do not see one volume"; return 1; }
    rm -f "$GLUSTER_MOUNT1/.probe"
    return 0
}
