#!/usr/bin/env bash
# Usage: check_install.sh BUILD_DIR APP_ID
# Installs BUILD_DIR with DESTDIR into a fresh staging folder and checks: the exact file list,
# desktop-file-validate, appstreamcli validate, the MIME definition through
# update-mime-database, the manual pages through groff, the manual's synopsis against the
# program's help, the staged programs running, and a clear message for a destination that
# cannot be written.
set -uo pipefail
build=$1
id=$2
stage=$(mktemp -d)
trap 'chmod -R u+w "$stage"; rm -rf "$stage"' EXIT
chmod 755 "$stage"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() { echo "PASS: $*"; }

if ! DESTDIR="$stage/root" cmake --install "$build" --prefix /usr >"$stage/install.log" 2>&1; then
    cat "$stage/install.log"
    fail "cmake --install with DESTDIR"
    exit 1
fi

expected=(
    usr/bin/tessaro
    usr/bin/tessaro-virtual-box
    "usr/share/applications/$id.desktop"
    "usr/share/metainfo/$id.metainfo.xml"
    "usr/share/mime/packages/$id.xml"
    "usr/share/icons/hicolor/scalable/apps/$id.svg"
    usr/share/man/man1/tessaro.1.gz
    usr/share/man/man1/tessaro-virtual-box.1.gz
    usr/share/doc/tessaro/copyright
    usr/share/doc/tessaro/changelog.gz
)
for size in 16 24 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
actual=$(cd "$stage/root" && find . -type f | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [ "$actual" = "$wanted" ]; then
    pass "file list"
else
    fail "file list differs (< expected, > installed):"
    diff <(echo "$wanted") <(echo "$actual")
fi
for exe in tessaro tessaro-virtual-box; do
    [ -x "$stage/root/usr/bin/$exe" ] || fail "$exe is not executable"
done

share=$stage/root/usr/share
desktop=$share/applications/$id.desktop
if out=$(desktop-file-validate "$desktop" 2>&1); then
    pass "desktop-file-validate${out:+ ($out)}"
else
    fail "desktop-file-validate: $out"
fi
if out=$(appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml" 2>&1); then
    pass "appstreamcli validate"
else
    fail "appstreamcli validate: $out"
fi
grep -qx 'Name=Tessaro' "$desktop" || fail "desktop entry: Name"
grep -q '^Comment=.*Messen' "$desktop" || fail "desktop entry: German comment"
grep -qx 'Categories=Education;Science;Electronics;' "$desktop" || fail "desktop entry: Categories"
grep -qx "Icon=$id" "$desktop" || fail "desktop entry: Icon"
grep -q '^Exec=tessaro %f$' "$desktop" || fail "desktop entry: Exec"

# The MIME types the desktop entry claims are the ones the definition declares, and the shared
# MIME database built from it maps *.tqx (programs) and *.tqm (set-ups) to them, in that order.
mimes=$(sed -n 's/^MimeType=\(.*\);$/\1/p' "$desktop")
mkdir -p "$stage/mime/packages"
cp "$share/mime/packages/$id.xml" "$stage/mime/packages/"
if ! out=$(update-mime-database "$stage/mime" 2>&1); then
    fail "update-mime-database: $out"
fi
suffixes=(tqx tqm)
i=0
IFS=';' read -r -a claimed <<<"$mimes"
[ "${#claimed[@]}" -eq 2 ] || fail "desktop entry: MimeType=$mimes"
for mime in "${claimed[@]}"; do
    suffix=${suffixes[$i]}
    i=$((i + 1))
    grep -q "<mime-type type=\"$mime\">" "$share/mime/packages/$id.xml" ||
        fail "MIME type $mime not defined"
    if grep -q ":$mime:\*\.$suffix" "$stage/mime/globs2"; then
        pass "update-mime-database: *.$suffix is $mime"
    else
        fail "update-mime-database: *.$suffix: $(cat "$stage/mime/globs2" 2>/dev/null)"
    fi
done

for page in "$share"/man/man1/*.1.gz; do
    if out=$(zcat "$page" | LC_ALL=C.UTF-8 groff -K utf8 -man -ww -z 2>&1) && [ -z "$out" ]; then
        pass "groff: $(basename "$page")"
    else
        fail "groff warnings in $(basename "$page"): $out"
    fi
done

# The manual's synopsis lists what the program's own help does: every mode and option, and
# on the line of each mode the options of that mode (a recorder's from its usage hint).
tessaro=$stage/root/usr/bin/tessaro
synopsis=$(zcat "$share/man/man1/tessaro.1.gz" |
    LC_ALL=C.UTF-8 groff -K utf8 -man -rLL=250n -rHY=0 -Tutf8 -P-cbou 2>/dev/null |
    sed -n '/^ÜBERSICHT/,/^BESCHREIBUNG/p' | sed '1d;$d')
help=$("$tessaro" --help)
record_usage=$("$tessaro" --record 2>&1 >/dev/null | grep -v 'tessaro --help')
options() { grep -o -- '--[a-z][a-z-]*' | sort -u | tr '\n' ' '; }
# The lines of `text` from the one that starts with `start` up to the next "tessaro" line.
entry() {
    awk -v start="$2" '/tessaro/ { on = index($0, start) > 0 } on' <<<"$1"
}
same_options() {
    local name=$1 wanted=$2 listed=$3
    if [ -n "$listed" ] && [ "$(options <<<"$wanted")" = "$(options <<<"$listed")" ]; then
        pass "man page synopsis: $name"
    else
        fail "man page synopsis: $name lists '$(options <<<"$listed")', help '$(options <<<"$wanted")'"
    fi
}
same_options "all options" "$help" "$synopsis"
same_options "window" "$(entry "$help" "tessaro [")" "$(entry "$synopsis" "tessaro [")"
same_options "--run" "$(entry "$help" "tessaro --run")" "$(entry "$synopsis" "tessaro --run")"
for kind in yt xy bit; do
    same_options "--record $kind" "$(entry "$record_usage" "tessaro --record $kind ")" \
        "$(entry "$synopsis" "tessaro --record $kind ")"
done

# The staged programs run on their own, away from the build tree.
cd "$stage"
if "$stage/root/usr/bin/tessaro" --list-ports >/dev/null; then
    pass "tessaro --list-ports"
else
    fail "tessaro --list-ports"
fi
first=$(echo quit | timeout 20 "$stage/root/usr/bin/tessaro-virtual-box" | head -n 1)
if [[ $first == pts/* ]]; then
    pass "tessaro-virtual-box starts with its built-in firmware ($first)"
else
    fail "tessaro-virtual-box: first line '$first'"
fi

# A destination that cannot be written: refused with a clear message before anything is
# copied. Root may write anywhere, so the attempt runs as nobody then.
locked=$stage/locked
mkdir -p "$locked"
chmod 555 "$locked"
as_user=()
if [ "$(id -u)" -eq 0 ]; then as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups); fi
out=$("${as_user[@]}" cmake --install "$build" --prefix "$locked/usr" 2>&1)
if [ $? -ne 0 ] && grep -q "Cannot install Tessaro into $locked/usr" <<<"$out" &&
    grep -q "choose a folder of your own" <<<"$out" && [ -z "$(ls -A "$locked")" ]; then
    pass "unwritable prefix refused"
else
    fail "unwritable prefix: $out"
fi
touch "$stage/afile"
out=$(cmake --install "$build" --prefix "$stage/afile/usr" 2>&1)
if [ $? -ne 0 ] && grep -q "is a file, not a folder" <<<"$out"; then
    pass "prefix below a file refused"
else
    fail "prefix below a file: $out"
fi

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
