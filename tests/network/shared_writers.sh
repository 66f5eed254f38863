# Shared writers and readers on one table through two mounts: sourced by the shared-use test
# and the network benchmark.
#
#   shared_table DBFUTIL DIR           a table t in DIR: numbers, writer, title, a memo and
#                                      a production bag of three tags
#   shared_run DBFUTIL MOUNT1 MOUNT2 WRITERS APPENDS LOGDIR
#                                      WRITERS writers through each mount append APPENDS
#                                      records each with append --shared, while a reader
#                                      through each mount dumps the table again and again;
#                                      acknowledged appends go to LOGDIR/acked, failed ones
#                                      to LOGDIR/failed, failed reads to LOGDIR/readfail

shared_table() {
    local dbfutil=$1 dir=$2
    (cd "$dir" && rm -f t.dbf t.fpt t.cdx &&
        "$dbfutil" create --driver DBFCDX t NU:N:6 WR:C:4 TI:C:30 ME:M:10 >/dev/null &&
        "$dbfutil" index t --tag NU --key NU >/dev/null &&
        "$dbfutil" index t --tag TI --key "UPPER(TI)" >/dev/null &&
        "$dbfutil" index t --tag WR --key "WR+STR(NU,6)" >/dev/null)
}

# The memo value of writer w's n-th append: long enough to take several blocks, different
# for every append.
shared_memo() {
    local w=$1 n=$2 line
    line="$w:$n:"
    printf '%s' "$line$line$line$line$line" "notas de la ficha $n del escritor $w " "$line$line$line$line$line$line$line$line"
}

_shared_writer() {
    local dbfutil=$1 mount=$2 w=$3 appends=$4 logdir=$5 n out
    cd "$mount" || return 1
    for n in $(seq 1 "$appends"); do
        if out=$("$dbfutil" append --shared t NU="$n" WR="$w" TI="Titulo $n de $w" \
            ME="$(shared_memo "$w" "$n")" 2>&1) && [[ "$out" =~ ^[0-9]+$ ]]; then
            echo "$w $n" >>"$logdir/acked.$w"
        else
            echo "$w $n $out" >>"$logdir/failed.$w"
        fi
    done
}

_shared_reader() {
    local dbfutil=$1 mount=$2 stopfile=$3 logdir=$4 r=$5 out
    cd "$mount" || return 1
    while [ ! -e "$stopfile" ]; do
        out=$("$dbfutil" dump --shared t --memo len 2>&1 >/dev/null) ||
            echo "reader $r: $out" >>"$logdir/readfail"
    done
}

shared_run() {
    local dbfutil=$1 mount1=$2 mount2=$3 writers=$4 appends=$5 logdir=$6 w m pids=() readers=()
    mkdir -p "$logdir" && rm -f "$logdir"/acked* "$logdir"/failed* "$logdir/readfail" "$logdir/stop"
    for m in 1 2; do
        local mount=$mount1
        [ "$m" = 2 ] && mount=$mount2
        _shared_reader "$dbfutil" "$mount" "$logdir/stop" "$logdir" "$m" &
        readers+=($!)
        for w in $(seq 1 "$writers"); do
            _shared_writer "$dbfutil" "$mount" "m${m}w$w" "$appends" "$logdir" &
            pids+=($!)
        done
    done
    wait "${pids[@]}"
    touch "$logdir/stop"
    wait "${readers[@]}"
    cat "$logdir"/acked.* 2>/dev/null | sort >"$logdir/acked"
    cat "$logdir"/failed.* 2>/dev/null >"$logdir/failed"
    touch "$logdir/readfail"
}
