#!/usr/bin/env bash
# Cinefolio in a real X session: an Xvfb screen with the openbox window manager, the program
# started in a fresh folder and driven by mouse and keyboard through xdotool, as a user drives
# it, and the catalogue's files read afterwards by an independent reader (dbfread) and checked
# with dbfutil. Only what a real window system shows is tried here: windows found by their
# captions, the focus moving between windows and edits, clicks at points inside edits, keys,
# and the open-file dialog. The rest is tested through the component layer.
#
# Run as: x_session_test.sh CINEFOLIO DBFUTIL
# Exit status: 0 every case passed, 1 a case failed, 77 no X session can be had (skipped).
set -u

# The program runs in a folder of its own: its path must hold from there.
program="$(realpath -- "$1")"
dbfutil="$(realpath -- "$2")"
here="$(cd "$(dirname "$0")" && pwd)"
python=/usr/bin/python3
checker="$here/catalogue_check.py"
skip_status=77
whole_run_seconds=170
wait_seconds=20

for tool in Xvfb openbox xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: $tool is not installed (bash scripts/install-deps.sh installs it)"
        exit $skip_status
    fi
done

work=$(mktemp -d) || exit 1
xvfb_pid=""
wm_pid=""
app_pid=""
watchdog_pid=""
failures=0

stop_process() {
    local pid="$1"
    [ -n "$pid" ] || return 0
    kill -TERM "$pid" 2>/dev/null || return 0
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}

cleanup() {
    [ -n "$watchdog_pid" ] && kill -TERM "$watchdog_pid" 2>/dev/null
    stop_process "$app_pid"
    stop_process "$wm_pid"
    stop_process "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "FAIL: the session did not end within $whole_run_seconds seconds"; exit 1' TERM
trap 'exit 1' INT HUP

# Whatever hangs, the run ends: the watchdog sends TERM to this script, whose trap tears the
# session down.
watchdog() {
    sleep "$1" &
    local pid=$!
    trap 'kill $pid 2>/dev/null; exit 0' TERM
    wait $pid
    kill -TERM "$2" 2>/dev/null
}
watchdog $whole_run_seconds $$ </dev/null >/dev/null 2>&1 &
watchdog_pid=$!

# Nothing of the session touches the user's own settings: Qt's file dialog remembers its
# folders, openbox its state, both under the home folder.
mkdir -p "$work/home" "$work/runtime" "$work/tmp" "$work/catalogue" "$work/carteles"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/runtime"
export TMPDIR="$work/tmp"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY XAUTHORITY

# --- the X session ------------------------------------------------------------------------

# Xvfb picks a free display itself and writes its number to the file.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    echo "SKIPPED: Xvfb could not start:"
    tail -5 "$work/xvfb.log"
    exit $skip_status
fi
DISPLAY=":$(head -1 "$work/display")"
export DISPLAY

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
# The window manager is ready once it answers for its desktops.
deadline=$((SECONDS + wait_seconds))
until xdotool get_num_desktops >/dev/null 2>&1; do
    if [ $SECONDS -ge $deadline ] || ! kill -0 "$wm_pid" 2>/dev/null; then
        echo "SKIPPED: openbox could not start on $DISPLAY:"
        tail -5 "$work/openbox.log"
        exit $skip_status
    fi
    sleep 0.1
done

# --- helpers ------------------------------------------------------------------------------

x() { timeout 10 xdotool "$@"; }

# The visible windows, one "id caption" a line.
visible_windows() {
    local id
    for id in $(x search --onlyvisible --name '.' 2>/dev/null); do
        echo "$id $(x getwindowname "$id" 2>/dev/null)"
    done
}

# Waits for a visible window whose caption is exactly CAPTION and prints its id. xdotool
# matches a pattern without regard to case, so each candidate's name is compared whole.
wait_window() {
    local caption="$1" id name pattern deadline=$((SECONDS + wait_seconds))
    pattern="^$(printf '%s' "$caption" | sed 's/[][\.*^$+?(){}|]/\\&/g')\$"
    while [ $SECONDS -lt $deadline ]; do
        for id in $(x search --onlyvisible --name "$pattern" 2>/dev/null); do
            name=$(x getwindowname "$id" 2>/dev/null)
            if [ "$name" = "$caption" ]; then
                echo "$id"
                return 0
            fi
        done
        sleep 0.2
    done
    return 1
}

# Waits until window ID is the active one, so that what is typed next reaches it.
wait_active() {
    local deadline=$((SECONDS + wait_seconds))
    while [ $SECONDS -lt $deadline ]; do
        [ "$(x getactivewindow 2>/dev/null)" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# Waits until window ID is no longer shown.
wait_gone() {
    local deadline=$((SECONDS + wait_seconds))
    while [ $SECONDS -lt $deadline ]; do
        x search --onlyvisible --name '.' 2>/dev/null | grep -qx "$1" || return 0
        sleep 0.2
    done
    return 1
}

# The case ends here with a failure; what the screen shows is told.
case_failed() {
    echo "  $*"
    echo "  windows shown: $(visible_windows | sed 's/^[0-9]* //' | paste -sd '|' -)"
    return 1
}

# Waits for the window CAPTION and for it to take the focus; prints its id.
open_window() {
    local id
    id=$(wait_window "$1") || { case_failed "no window \"$1\"" >&2; return 1; }
    wait_active "$id" || { case_failed "\"$1\" never took the focus" >&2; return 1; }
    echo "$id"
}

type_text() { x type --delay 40 -- "$1"; }

# Clicks at a point of window ID, in pixels from its client area's top left. On a loaded
# machine the typing that follows could otherwise overtake the pointer's move (xdotool remaps
# a spare key for each character the keyboard map lacks, and the server answers those
# requests in its own time), so the click is given a moment before anything else is sent.
click_at() {
    x mousemove --window "$1" "$2" "$3" || return 1
    sleep 0.1
    x click 1 || return 1
    sleep 0.1
}

# A command of the main window's menu bar, from the keyboard: Alt highlights the first item,
# Right moves to the next, Return runs it. Items: 1 new card, 2 correct, 3 delete, 4 consult,
# 5 print, 6 list, 7 printed list, 8 quit, 9 about.
menu_command() {
    local keys=(Return) i
    for ((i = 1; i < $1; ++i)); do keys=(Right "${keys[@]}"); done
    x windowactivate --sync "$main_window" || return 1
    wait_active "$main_window" || return 1
    x key alt
    x key --delay 60 "${keys[@]}"
}

# Stores the card of the open card window WINDOW by a click on "Archivar Esta Ficha" and waits
# for the stored message and for the window to close after it.
store_card() {
    local message
    click_at "$1" 245 687
    message=$(wait_window "LA FICHA HA SIDO ARCHIVADA") ||
        { case_failed "no stored message after \"Archivar Esta Ficha\""; return 1; }
    wait_gone "$message" || { case_failed "the stored message stayed"; return 1; }
    wait_gone "$1" || { case_failed "the card window stayed open after storing"; return 1; }
}

check_catalogue() {
    local problems
    problems=$("$python" "$checker" expect --folder "$work/catalogue" "$@" 2>&1) ||
        { case_failed "$(printf '%s' "$problems" | paste -sd ';' -)"; return 1; }
}

start_program() {
    (cd "$work/catalogue" && exec "$program") >>"$work/cinefolio.log" 2>&1 &
    app_pid=$!
    main_window=$(wait_window "ARCHIVO DE VIDEO PELICULAS") || return 1
    wait_active "$main_window"
}

# After a failed case the program may be left with a window open: start it again on the same
# folder, so that the next case begins at the main window.
restart_program() {
    stop_process "$app_pid"
    app_pid=""
    start_program || echo "  the program did not start again"
}

# Runs one case. A case may leave a window open for the next one; a failed case that leaves
# one has the program started again.
run_case() {
    local name="$1" passed=1
    shift
    if "$@"; then
        echo "ok: $name"
    else
        echo "FAIL: $name"
        failures=$((failures + 1))
        passed=0
    fi
    if [ -n "$app_pid" ] && ! kill -0 "$app_pid" 2>/dev/null; then
        wait "$app_pid"
        echo "FAIL: the program ended by itself, with status $?, during: $name"
        failures=$((failures + 1))
        restart_program
    elif [ $passed -eq 0 ] && [ "$(visible_windows | wc -l)" -gt 1 ]; then
        restart_program
    fi
}

# --- the cases ----------------------------------------------------------------------------

picture="$work/carteles/Casablanca.bmp"
"$python" "$checker" picture "$picture" || exit 1

# The card window's edits: field, left, top and width in pixels inside the window.
declare -A card_edits=(
    [TN]="430 74 364" [TO]="430 98 364" [AN]="430 122 84" [NA]="430 170 160"
    [A1]="430 242 216" [DS]="430 338 216" [DI]="430 460 220"
)

# How the new card's edits are reached and what is typed there: the field, then either the
# point clicked as a share of the edit's width (0 its left edge, 1 its right edge) or
# "Return" (pressed in the edit before, which moves on to this one), the text typed, and the
# text stored when it differs (characters that the catalogue's Windows-1252 files cannot hold
# are refused as they are typed).
new_card_entries=(
    "TO|0.75|Casablanca (versión original)"
    "AN|Return|1942"
    "NA|0|Estados Unidos"
    "A1|0.5|Humphrey Bogart"
    "DS|0.5|Warner 🎬 Bros. 电影 Pictures|Warner  Bros.  Pictures"
    "DI|1|Michael Curtiz"
)
expected_values=(TN=Casablanca NOM=Casablanca.bmp)

# Clicks into the edit of FIELD of the card window WINDOW at SHARE of its width, half way
# down its first line; at either edge a few pixels inside its frame.
click_in_edit() {
    local left top width point
    read -r left top width <<<"${card_edits[$2]}"
    point=$(awk -v w="$width" -v s="$3" 'BEGIN { p = int(w * s); if (p < 4) p = 4;
                                                 if (p > w - 4) p = w - 4; print p }')
    click_at "$1" $((left + point)) $((top + 10))
}

# A new card: the search dialog, the open-file dialog with the picture's path typed into its
# file name edit, then clicks at points inside edits and the notes, Return, Tab and typing;
# what is stored is what was typed, and the title is the picture's name.
case_new_card() {
    local files card entry field how text stored
    menu_command 1 || { case_failed "the menu did not answer"; return 1; }
    open_window "ALTA DE FICHAS NUEVAS" >/dev/null || return 1
    type_text "Casablanca"
    x key Return
    files=$(open_window "BUSCAR EL CARTEL DE LA PELICULA") || return 1
    # The dialog starts with the focus in its file name edit.
    type_text "$picture"
    x key Return
    wait_gone "$files" || { case_failed "the open-file dialog stayed"; return 1; }
    card=$(open_window "ALTA DE UNA FICHA NUEVA") || return 1
    for entry in "${new_card_entries[@]}"; do
        IFS='|' read -r field how text stored <<<"$entry"
        if [ "$how" = Return ]; then
            x key Return
        else
            click_in_edit "$card" "$field" "$how"
        fi
        type_text "$text"
        expected_values+=("$field=${stored:-$text}")
    done
    # The notes: Ctrl+Tab types a tab, Tab leaves them for the next control.
    click_at "$card" 400 560
    type_text "Tres notas"
    x key ctrl+Tab
    type_text "de prueba"
    x key Tab
    expected_values+=("ME=Tres notas"$'\t'"de prueba")
    store_card "$card" || return 1
    check_catalogue --count 1 --picture "$picture" --blank-rest NU=1 "${expected_values[@]}"
}

# The search key typed straight into the search dialog, without clearing anything first,
# finds the card whose title it begins.
case_search_typed_at_once() {
    local deadline id
    menu_command 4 || { case_failed "the menu did not answer"; return 1; }
    open_window "CONSULTAR FICHAS" >/dev/null || return 1
    type_text "Casa"
    x key Return
    deadline=$((SECONDS + wait_seconds))
    while [ $SECONDS -lt $deadline ]; do
        if id=$(wait_seconds=1 wait_window "CONSULTAR FICHAS."); then
            consult_window="$id"
            return 0
        fi
        if wait_seconds=1 wait_window "INFORMACIÓN DE BUSCAR FICHA" >/dev/null; then
            case_failed "\"Casa\" found no card"
            return 1
        fi
    done
    case_failed "neither the card nor the not-found message came"
}

# Esc closes the card window as its close box does: no new search follows.
case_escape_closes_card_window() {
    wait_active "$consult_window" || { case_failed "the card window has not the focus"; return 1; }
    x key Escape
    wait_gone "$consult_window" || { case_failed "Esc left the card window open"; return 1; }
    only_main_window_left
}

# Windows that Esc closes as their close box does, with nothing searched or shown after
# them: the menu command that opens each, and its caption.
escape_windows=(
    "2|CORREGIR FICHAS ARCHIVADAS"
    "6|OPCIONES PARA VER EL LISTADO"
)

case_escape_closes() {
    local command caption window
    IFS='|' read -r command caption <<<"$1"
    menu_command "$command" || { case_failed "the menu did not answer"; return 1; }
    window=$(open_window "$caption") || return 1
    x key Escape
    wait_gone "$window" || { case_failed "Esc left \"$caption\" open"; return 1; }
    only_main_window_left
}

# After a window has closed, nothing else comes up within a second: the main window alone
# is shown and has the focus again.
only_main_window_left() {
    sleep 1
    local shown
    shown=$(visible_windows)
    if [ "$(printf '%s\n' "$shown" | wc -l)" -ne 1 ] || ! wait_active "$main_window"; then
        case_failed "the main window is not alone with the focus"
        return 1
    fi
}

# A correction: a click in the title, End, then typing; the stored title is the old title
# followed by what was typed, and the rest of the card is as it was.
case_correction_at_end() {
    local card
    "$python" "$checker" snapshot --folder "$work/catalogue" "$work/before.json" ||
        { case_failed "no card to correct"; return 1; }
    menu_command 2 || { case_failed "the menu did not answer"; return 1; }
    open_window "CORREGIR FICHAS ARCHIVADAS" >/dev/null || return 1
    type_text "Casablanca"
    x key Return
    card=$(open_window "CORREGIR UNA FICHA ARCHIVADA") || return 1
    click_in_edit "$card" TN 0
    x key End
    type_text " salvaje"
    store_card "$card" || return 1
    check_catalogue --count 1 --unchanged-from "$work/before.json" "TN+= salvaje"
}

# The program ends through its menu and the confirmation, from the keyboard, with status 0;
# the files it leaves pass dbfutil's check, and it leaves no temporary file.
case_quit() {
    local status left
    menu_command 8 || { case_failed "the menu did not answer"; return 1; }
    open_window "Confirmación" >/dev/null || return 1
    x key Return
    for _ in $(seq $((wait_seconds * 10))); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$app_pid" 2>/dev/null; then
        case_failed "the program did not end after the confirmation"
        return 1
    fi
    wait "$app_pid"
    status=$?
    app_pid=""
    [ $status -eq 0 ] || { case_failed "the program ended with status $status"; return 1; }
    (cd "$work/catalogue" && "$dbfutil" check Peliculas.dbf >"$work/check.log" 2>&1) ||
        { case_failed "dbfutil check: $(paste -sd ';' "$work/check.log")"; return 1; }
    # The stored picture was shown through temporary files (by the consultation and the
    # correction); none of them outlives its window.
    left=$(find "$work/tmp" -mindepth 1 -name 'tmp*' | paste -sd ' ' -)
    [ -z "$left" ] || { case_failed "temporary files left: $left"; return 1; }
}

if ! start_program; then
    echo "FAIL: the main window \"ARCHIVO DE VIDEO PELICULAS\" did not come up"
    echo "  windows shown: $(visible_windows | sed 's/^[0-9]* //' | paste -sd '|' -)"
    tail -5 "$work/cinefolio.log"
    exit 1
fi
consult_window=""
run_case "a new card: the open-file dialog, clicks inside edits and the notes, keys, typing" \
    case_new_card
run_case "the search key typed at once finds the card" case_search_typed_at_once
if [ -n "$consult_window" ]; then
    run_case "Esc closes a card window" case_escape_closes_card_window
else
    echo "FAIL: Esc closes a card window (no card window to close)"
    failures=$((failures + 1))
fi
for entry in "${escape_windows[@]}"; do
    run_case "Esc closes \"${entry#*|}\"" case_escape_closes "$entry"
done
run_case "a correction: End, then typing" case_correction_at_end
run_case "the program ends through its menu and the confirmation" case_quit

if [ $failures -gt 0 ]; then
    echo "$failures case(s) failed; the program's output:"
    tail -20 "$work/cinefolio.log"
    exit 1
fi
echo "all cases passed"
