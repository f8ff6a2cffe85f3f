#!/usr/bin/env bash
# The Windows installer under Wine, as a player meets it: in a fresh Wine prefix an older
# version is installed silently (/S), then this one over it (the older version's files go); the
# files installed are checked against FILES_FOLDER byte for byte, the Start menu shortcut read
# back, the registry entries of "Open with" and "Apps & features" checked; a .pkm opened through
# the association (`start Derby.pkm`) shows its tactics in the program's window, while another
# program that held .pkm before stays the default; the silent
# uninstall named in "Apps & features" then leaves the files and the registry as they were
# before the first install. What it read back and screenshots land in WORK.
#
#   installer-test.sh WORK INSTALLER VERSION FILES_FOLDER WINDOW_DRIVER_EXE
#
# Where Wine is not Windows, the test stages what Windows does:
# - Windows shows HKCU\Software\Classes merged into HKEY_CLASSES_ROOT, where `start` looks up a
#   file's type; Wine 8 does not merge, so the test copies the installer's type there for
#   `start` and removes it again. The other program that holds .pkm stands in HKCR too.
# - Every Windows has a key HKCU\Software\Classes and the console's settings; a fresh Wine
#   prefix has neither until something writes them, so the test makes both before the first
#   look.
# - The uninstaller copies itself to %TEMP% (~nsuN.tmp) to remove its own folder, and Windows
#   deletes the copy when it can; the files compared leave out those copies.
# - Wine changes the machine's registry (HKLM) itself as its display and devices start, so
#   only the user's registry is compared whole; the machine's must not name the program.
set -euo pipefail
source "$(dirname "$0")/../support/x11-session.sh"

if [ $# -ne 5 ]; then
    echo "usage: $0 WORK INSTALLER VERSION FILES_FOLDER WINDOW_DRIVER_EXE" >&2
    exit 2
fi
work=$(mkdir -p "$1" && cd "$1" && pwd)
installer=$(realpath "$2")
version=$3
files=$(realpath "$4")
driver=$(realpath "$5")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all LC_ALL=C.UTF-8
# No menu entries of Wine's own for the shortcut, no .NET or HTML engines to install.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

fail() {
    echo "installer-test: $*" >&2
    [ -n "${DISPLAY:-}" ] && import -window root "$work/failure.png" 2>/dev/null
    exit 1
}
windows_path() {
    local path=$1
    echo "Z:${path//\//\\}"
}
# The data of the value $2 of the key $1 (its default value when $2 is empty) as `reg query`
# prints it, or nothing (also for a default value not set).
reg_value() {
    local which=(/ve)
    [ -z "$2" ] || which=(/v "$2")
    "$wine" reg query "$1" "${which[@]}" 2>/dev/null | tr -d '\r' |
        sed -nE 's/^ +[^ ].* +REG_[A-Z_]+ *(.*)$/\1/p' | sed 's/^(value not set)$//'
}
expect_value() {
    local found
    found=$(reg_value "$1" "$2")
    [ "$found" = "$3" ] || fail "${1}${2:+ $2} is \"$found\", not \"$3\""
}
# What the prefix holds: its files (the uninstaller's copies of itself in %TEMP% left out) and
# its registry without the times Wine writes in it.
snapshot() {
    "$wineserver" -w
    (cd "$WINEPREFIX/drive_c" && find . ! -path './users/*/Temp/~nsu*' | sort) >"$work/$1-files.txt"
    for hive in user system; do
        sed -e 's/^\(\[.*\]\) [0-9]*$/\1/' -e '/^#time=/d' "$WINEPREFIX/$hive.reg" \
            >"$work/$1-$hive.reg"
    done
}

start_x11_session "$work"
on_exit "$wineserver -k 2>/dev/null"
rm -rf "$WINEPREFIX"
"$wine" wineboot --init >"$work/wineboot.log" 2>&1 || fail "cannot create the Wine prefix"
"$wine" reg add 'HKCU\Software\Classes' /f >/dev/null
# The console's settings, which Windows has from the start and Wine writes when cmd first runs.
"$wine" cmd /c exit
# Another program opens .pkm files already: the install must leave it the default.
"$wine" reg add 'HKLM\Software\Classes\.pkm' /ve /d OtherTool.Match /f >/dev/null
snapshot before
# Wine names the Windows user after the Unix one.
appdata=$WINEPREFIX/drive_c/users/$(id -un)/AppData
installed=$appdata/Local/Programs/Velloquin
install_location=$(sed "s|^$WINEPREFIX/drive_c|C:|; s|/|\\\\|g" <<<"$installed")

# An older version with a file this one does not have, then this one over it.
mkdir -p "$work/older"
cp -p "$files"/* "$work/older/"
echo "notes of an older version" >"$work/older/old-notes.txt"
(cd "$files" && "$source_dir/scripts/make-windows-installer" 0.0.1 "$work/older" \
    "$work/older-setup.exe" -- * old-notes.txt) >/dev/null
"$wine" "$work/older-setup.exe" /S || fail "the older version did not install"
"$wineserver" -w
[ -e "$installed/old-notes.txt" ] || fail "the older version is not in $installed"
"$wine" "$installer" /S || fail "the installer ended with a failure"
"$wineserver" -w

listing=$(cd "$installed" && ls -A)
expected=$( (cd "$files" && ls -A; echo uninstall.exe) | sort)
[ "$listing" = "$expected" ] || fail "$installed holds: $listing"
for file in "$files"/*; do
    cmp -s "$file" "$installed/$(basename "$file")" || fail "$(basename "$file") is not the release's"
done
expect_value 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velloquin' DisplayVersion "$version"
expect_value 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velloquin' DisplayName Velloquin
expect_value 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velloquin' InstallLocation "$install_location"
expect_value 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velloquin' QuietUninstallString \
    "\"$install_location\\uninstall.exe\" /S"
expect_value 'HKCU\Software\Classes\Velloquin.Match' '' "FM'05 match"
expect_value 'HKCU\Software\Classes\Velloquin.Match\DefaultIcon' '' "$install_location\\velloquin.exe,0"
expect_value 'HKCU\Software\Classes\Velloquin.Match\shell\open\command' '' \
    "\"$install_location\\velloquin.exe\" \"%1\""
expect_value 'HKCU\Software\Classes\.pkm\OpenWithProgids' Velloquin.Match ''
expect_value 'HKCU\Software\Classes\Applications\velloquin.exe\SupportedTypes' .pkm ''
expect_value 'HKCU\Software\Classes\.pkm' '' ''
expect_value 'HKCR\.pkm' '' OtherTool.Match
for key in '.pkm' 'Velloquin.Match' 'Applications\velloquin.exe'; do
    "$wine" reg query "HKCU\\Software\\Classes\\$key" /s | tr -d '\r'
done >"$work/open-with.txt"
"$wine" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velloquin' |
    tr -d '\r' >"$work/apps-and-features.txt"

shortcut=$appdata/Roaming/Microsoft/Windows/Start\ Menu/Programs/Velloquin.lnk
[ -e "$shortcut" ] || fail "no Start menu entry $shortcut"
"$source_dir/tests/win32/read-lnk.py" "$shortcut" >"$work/start-menu-entry.txt"
grep -qxF "target: $install_location\\velloquin.exe" "$work/start-menu-entry.txt" ||
    fail "the Start menu entry reads: $(cat "$work/start-menu-entry.txt")"

# A match opened as Explorer opens it, through its type, once the player chose Velloquin for
# .pkm files in "Open with".
"$wine" reg copy 'HKCU\Software\Classes\Velloquin.Match' 'HKCR\Velloquin.Match' /s /f >/dev/null
"$wine" reg add 'HKCR\.pkm' /ve /d Velloquin.Match /f >/dev/null
cp "$source_dir/examples/sample.pkm" "$work/Derby.pkm"
(cd "$work" && "$wine" cmd /c start Derby.pkm) || fail "start Derby.pkm failed"
for _ in $(seq 300); do
    listing=$("$wine" "$driver" list "Velloquin by Haldrune" 2>/dev/null | tr -d '\r') || listing=
    grep -q 'Status: loaded.* 8,72 ' <<<"$listing" && break
    sleep 0.2
done
grep -q 'Status: loaded.* 8,72 ' <<<"$listing" || fail "Derby.pkm did not open in Velloquin: $listing"
import -window root "$work/opened-through-the-association.png"
pgrep -af 'velloquin\.exe.*Derby\.pkm' >"$work/started-as.txt" ||
    fail "velloquin.exe was not started with Derby.pkm"
"$wineserver" -k || true
"$wineserver" -w
"$wine" reg delete 'HKCR\Velloquin.Match' /f >/dev/null
"$wine" reg add 'HKCR\.pkm' /ve /d OtherTool.Match /f >/dev/null

# Uninstalled as "Apps & features" does it silently.
uninstall=$(reg_value 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velloquin' QuietUninstallString)
[ "$uninstall" = "\"$install_location\\uninstall.exe\" /S" ] || fail "uninstall command: $uninstall"
"$wine" "$install_location\\uninstall.exe" /S || fail "the uninstaller ended with a failure"
for _ in $(seq 100); do
    [ -e "$installed" ] || break
    sleep 0.2
done
snapshot after
for part in files.txt user.reg; do
    diff -u "$work/before-$part" "$work/after-$part" >"$work/left-$part.diff" ||
        fail "the uninstall left what was not there before ($part): $(cat "$work/left-$part.diff")"
done
# The machine's registry, which Wine itself changes as its display and devices come and go:
# a per-user install writes nothing there, and nothing of it may be left.
if grep -n -i 'velloquin' "$work/after-system.reg" >"$work/left-system.txt"; then
    fail "the machine's registry names the program: $(cat "$work/left-system.txt")"
fi
echo "installer-test: installed over an older version, opened a match through its type and uninstalled without a trace"
