#!/usr/bin/env bash
# Checks of the staged install (made by staged_install.sh) with the tools of the desktop and
# of Debian. Each check is a test of its own:
#
#   desktop_checks.sh desktop-entry    STAGE   desktop-file-validate, and the entry's program
#                                              and icon are installed
#   desktop_checks.sh metainfo         STAGE   appstreamcli validate --no-net; the release is
#                                              the programs' version
#   desktop_checks.sh manual-pages     STAGE   man -l and groff -ww render without warnings
#   desktop_checks.sh completion       STAGE   bash completion of dbfutil
#   desktop_checks.sh catalogue-folder STAGE   started as the menu starts it, the program keeps
#                                              its catalogue in the XDG folder and nowhere else
#   desktop_checks.sh window-class     STAGE   the windows' class is the entry's StartupWMClass
#   desktop_checks.sh options          STAGE   cinefolio's options from a terminal
#   desktop_checks.sh package STAGE BUILD      the Debian package made from BUILD: its files,
#                                              lintian
set -uo pipefail
check="$1"
stage="$(cd "$2" && pwd)" || exit 1
id=org.cinefolio.Cinefolio
share="$stage/usr/share"
entry="$share/applications/$id.desktop"
here="$(cd "$(dirname "$0")" && pwd)"

fail() {
    echo "FAIL: $*"
    exit 1
}

# The value of a key of the desktop entry.
entry_value() {
    sed -n "s/^$1=//p" "$entry"
}

check_desktop_entry() {
    local out
    out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
    [ -z "$out" ] || fail "desktop-file-validate reports: $out"
    local exec_line program icon
    exec_line=$(entry_value Exec)
    program=${exec_line%% *}
    [ -x "$stage/usr/bin/$program" ] || fail "Exec names $program, which is not installed"
    [ "$(entry_value TryExec)" = "$program" ] || fail "TryExec is not $program"
    icon=$(entry_value Icon)
    for size in 16 24 32 48 64 128 256; do
        local png="$share/icons/hicolor/${size}x${size}/apps/$icon.png"
        [ -f "$png" ] || fail "no icon $png"
        file "$png" | grep -q "PNG image data, $size x $size, 8-bit/color RGBA" ||
            fail "not a $size-pixel PNG with transparency: $(file "$png")"
    done
    local svg="$share/icons/hicolor/scalable/apps/$icon.svg"
    grep -q '<svg' "$svg" || fail "no scalable icon $svg"
    python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' "$svg" ||
        fail "the scalable icon is not well-formed XML"
}

check_metainfo() {
    local file="$share/metainfo/$id.metainfo.xml" out
    out=$(appstreamcli validate --no-net "$file" 2>&1) || fail "appstreamcli: $out"
    if grep -E '^[EW]: ' <<<"$out"; then fail "appstreamcli reports errors or warnings"; fi
    local version release
    version=$("$stage/usr/bin/cinefolio" --version) || fail "cinefolio --version failed"
    release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$file")
    [ "cinefolio $release" = "$version" ] ||
        fail "the metadata's release $release is not the program's $version"
    [ "$("$stage/usr/bin/dbfutil" --version)" = "dbfutil $release" ] ||
        fail "dbfutil --version is not $release"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$file" ||
        fail "the metadata does not launch $id.desktop"
}

check_manual_pages() {
    for page in cinefolio dbfutil; do
        local file="$share/man/man1/$page.1" rendered warnings
        warnings=$(LC_ALL=C.UTF-8 groff -k -ww -man -Tutf8 -z "$file" 2>&1)
        [ -z "$warnings" ] || fail "groff -ww on $page.1: $warnings"
        rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l "$file" 2>"$file.err")
        [ -s "$file.err" ] && fail "man -l $page.1: $(cat "$file.err")"
        rm -f "$file.err"
        grep -qE "^ *$page +- " <<<"$rendered" || fail "man -l $page.1 shows no name line"
        grep -q "$(sed -n 's/^\.TH [A-Z]* 1 "[^"]*" "\(Cinefolio [^"]*\)".*/\1/p' "$file")" \
            <<<"$rendered" || fail "no version in $page.1"
    done
    # Every option of the program's help is in its manual page.
    local help
    help=$("$stage/usr/bin/cinefolio" --help) || fail "cinefolio --help failed"
    for option in $(grep -oE -- '--[a-z-]+' <<<"$help" | sort -u); do
        grep -qF -- "${option//-/\\-}" "$share/man/man1/cinefolio.1" ||
            fail "cinefolio.1 does not describe $option"
    done
}

# The completions that bash offers for a command line whose last word is being typed.
complete_line() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _dbfutil dbfutil "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}

check_completion() {
    set +u
    # shellcheck disable=SC1091
    source /usr/share/bash-completion/bash_completion || fail "no bash-completion"
    source "$share/bash-completion/completions/dbfutil" || fail "the completion file fails"
    [ "$(complete -p dbfutil)" = "complete -F _dbfutil dbfutil" ] ||
        fail "dbfutil has no completion function"
    local usage subcommands options
    usage=$("$stage/usr/bin/dbfutil" 2>&1)
    # The usage text's subcommands: a word at the start of a line or after "| ", then an
    # argument in capitals.
    subcommands=$(grep -oE '(^  |\| )[a-z]+ [A-Z]' <<<"$usage" | sed -E 's/^(  |\| )//; s/ .$//' |
        LC_ALL=C sort -u)
    [ "$(wc -l <<<"$subcommands")" -ge 18 ] || fail "cannot read the subcommands: $subcommands"
    diff <(echo "$subcommands") <(complete_line dbfutil "" | grep -v -- '^--') ||
        fail "the subcommands offered differ from the usage text's (< usage, > offered)"
    [ "$(complete_line dbfutil re)" = $'recall\nreindex\nrepair' ] ||
        fail "re does not complete to recall, reindex and repair"
    options=$(grep -oE -- '--[a-z]+(-[a-z]+)*' <<<"$usage" | grep -v -- '--version' | LC_ALL=C sort -u)
    diff <(echo "$options") <(complete_line dbfutil dump t.dbf --) ||
        fail "the options offered differ from the usage text's (< usage, > offered)"
    [ "$(complete_line dbfutil info --driver DBF)" = $'DBF\nDBFCDX\nDBFNTX' ] ||
        fail "--driver does not offer the drivers"
    local work
    work=$(mktemp -d) || exit 1
    mkdir "$work/sub"
    touch "$work/films.dbf" "$work/FILMS2.DBF" "$work/notes.txt" "$work/films.cdx"
    (
        cd "$work" || exit 1
        [ "$(complete_line dbfutil info "")" = $'FILMS2.DBF\nfilms.dbf\nsub' ] ||
            fail "a table argument offers: $(complete_line dbfutil info "")"
        [ "$(complete_line dbfutil tags films.dbf --bag "")" = $'films.cdx\nsub' ] ||
            fail "--bag offers: $(complete_line dbfutil tags films.dbf --bag "")"
    ) || { rm -rf "$work"; exit 1; }
    rm -rf "$work"
}

# Starts the staged program as the desktop entry's Exec line starts it, with a fresh home, and
# checks where its catalogue lands. $1: the XDG_DATA_HOME to set, or "" for none.
start_from_menu() {
    local data_home="$1" work home folder pid
    work=$(mktemp -d) || exit 1
    home="$work/home"
    mkdir -p "$home" "$work/started-here"
    if [ -n "$data_home" ]; then
        data_home="$work/$data_home"
        folder="$data_home/cinefolio/catalogo"
    else
        folder="$home/.local/share/cinefolio/catalogo"
    fi
    local -a environment=(PATH="$stage/usr/bin:/usr/bin:/bin" HOME="$home" QT_QPA_PLATFORM=offscreen)
    [ -n "$data_home" ] && environment+=(XDG_DATA_HOME="$data_home")
    # The Exec line has no field codes and no quoting: its words are the command.
    read -r -a command <<<"$(entry_value Exec)"
    (cd "$work/started-here" && exec env -i "${environment[@]}" "${command[@]}") \
        >"$work/output" 2>&1 &
    pid=$!
    # The program makes the catalogue when its main window is first shown.
    for _ in $(seq 1 600); do
        [ -f "$folder/Peliculas.cdx" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    sleep 1
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    local found expected
    found=$(find "$work" "$stage" \( -name 'Peliculas.*' -o -name Error.txt \) | LC_ALL=C sort)
    expected=$(printf '%s\n' "$folder/Peliculas.cdx" "$folder/Peliculas.dbf" "$folder/Peliculas.fpt")
    if [ "$found" != "$expected" ]; then
        cat "$work/output"
        rm -rf "$work"
        fail "catalogue files (XDG_DATA_HOME ${data_home:-unset}): ${found:-none}; expected $expected"
    fi
    [ -z "$(ls -A "$work/started-here")" ] || fail "files in the folder it was started in"
    # Folders made in the user's data folder are the user's alone.
    [ "$(stat -c %a "$folder")" = 700 ] || fail "$folder has mode $(stat -c %a "$folder")"
    rm -rf "$work"
}

check_catalogue_folder() {
    start_from_menu data
    start_from_menu ""
}

check_window_class() {
    command -v xvfb-run >/dev/null || fail "no xvfb-run"
    local work class
    work=$(mktemp -d) || exit 1
    class=$(entry_value StartupWMClass)
    # Under a display of its own, on the X11 platform whatever the tests run with: the class
    # of every top-level window, once the main window is there.
    HOME="$work" XDG_DATA_HOME="$work/data" timeout 120 xvfb-run -a bash -c '
        QT_QPA_PLATFORM=xcb "$1" --carpeta "$2/catalogue" >"$2/output" 2>&1 &
        pid=$!
        for _ in $(seq 1 300); do
            [ -f "$2/catalogue/Peliculas.cdx" ] && break
            sleep 0.2
        done
        sleep 1
        for window in $(xwininfo -root -children | sed -n "s/^ *\(0x[0-9a-f]*\) \".*/\1/p"); do
            xprop -id "$window" WM_CLASS
        done
        kill $pid' _ "$stage/usr/bin/cinefolio" "$work" >"$work/classes" 2>&1
    local classes
    classes=$(grep 'WM_CLASS(STRING)' "$work/classes")
    grep -q "WM_CLASS(STRING) = \"cinefolio\", \"$class\"" <<<"$classes" || {
        cat "$work/classes" "$work/output"
        rm -rf "$work"
        fail "no window of class $class (StartupWMClass)"
    }
    rm -rf "$work"
}

# Runs the staged cinefolio in a fresh folder with the given arguments; sets code and output.
run_cinefolio() {
    local work
    work=$(mktemp -d) || exit 1
    output=$(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen \
        HOME="$work" timeout 60 "$stage/usr/bin/cinefolio" "$@" 2>&1)
    code=$?
    left=$(cd "$work" && find . -mindepth 1 -maxdepth 1 ! -name '.*' | sort | tr '\n' ' ')
    rm -rf "$work"
}

check_options() {
    local code output left
    run_cinefolio --version
    [ $code -eq 0 ] && [ "$output" = "cinefolio $(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' \
        "$share/metainfo/$id.metainfo.xml")" ] || fail "--version: $code $output"
    run_cinefolio --help
    [ $code -eq 0 ] && grep -q '^Uso: cinefolio' <<<"$output" || fail "--help: $code $output"
    # Refused lines end with code 2 before any window or catalogue is made.
    local -a refused=("--carpeta" "--carpeta /tmp --carpeta-personal" "--otra" "palabra")
    for line in "${refused[@]}"; do
        read -r -a words <<<"$line"
        run_cinefolio "${words[@]}"
        [ $code -eq 2 ] || fail "cinefolio $line: code $code, $output"
        grep -q '^cinefolio: ' <<<"$output" || fail "cinefolio $line says: $output"
        [ -z "$left" ] || fail "cinefolio $line made $left"
    done
    # A folder that cannot be made: code 1 and why.
    run_cinefolio --carpeta /proc/no/such/folder
    [ $code -eq 1 ] && grep -q '/proc/no' <<<"$output" || fail "--carpeta /proc/...: $code $output"
}

check_package() {
    local build="$1" work
    work=$(mktemp -d) || exit 1
    trap 'rm -rf "$work"' EXIT
    (cd "$build" && cpack -G DEB -B "$work" -D CPACK_OUTPUT_FILE_PREFIX="$work") \
        >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
    local deb
    deb=$(ls "$work"/cinefolio_*.deb) || fail "no package made"
    # The package holds the install, with the manual pages compressed, and its documents.
    local expected actual
    expected=$( (sed 's|^\(usr/share/man/.*\)$|\1.gz|' "$here/installed_files.txt"
        printf '%s\n' usr/share/doc/cinefolio/changelog.gz usr/share/doc/cinefolio/copyright) |
        LC_ALL=C sort)
    actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | LC_ALL=C sort)
    diff <(echo "$expected") <(echo "$actual") || fail "the package's files (< expected, > packed)"
    local depends
    depends=$(dpkg-deb -f "$deb" Depends)
    for needed in libqt6widgets6 libqt6printsupport6 libstdc++6 fonts-liberation2; do
        grep -q "$needed" <<<"$depends" || fail "the dependencies do not name $needed: $depends"
    done
    [ "$(dpkg-deb -f "$deb" Section)" = video ] || fail "section $(dpkg-deb -f "$deb" Section)"
    # Errors and warnings fail; the notes (I:) of a test build are not looked at.
    local report
    report=$(lintian --fail-on error,warning "$deb" 2>&1)
    local status=$?
    echo "$report"
    [ $status -eq 0 ] || fail "lintian"
    if grep -E '^[EW]: ' <<<"$report"; then fail "lintian reports errors or warnings"; fi
}

case "$check" in
    desktop-entry) check_desktop_entry ;;
    metainfo) check_metainfo ;;
    manual-pages) check_manual_pages ;;
    completion) check_completion ;;
    catalogue-folder) check_catalogue_folder ;;
    window-class) check_window_class ;;
    options) check_options ;;
    package) check_package "$3" ;;
    *) fail "unknown check $check" ;;
esac
echo "ok: $check"
