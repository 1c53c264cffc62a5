#!/usr/bin/env bash
# The release packages as a user installs them.
#
#   tests/package/check_packages.sh PACKAGE_DIR LINUX_BUILD
#
# Checks the packages in PACKAGE_DIR (one .deb, one zip), and builds with scripts/package a
# site's packages (--site=site01 with its own host list, port, account and password) and
# then the default packages, in folders of its own; LINUX_BUILD
# is a configured and built plain build of the same source, whose program gives the
# reference outputs. Checks:
# - the site's packages carry the version 1.0.0+site01 (dpkg -l shows it) and its values;
#   the default packages, built after them, hold none of those values;
# - the Debian package: dpkg -i installs it (dpkg -r removes it at the end); the installed
#   program from PATH lists and exports the sample discs the package installed (the same
#   files as samples/) as the built program does the source's and,
#   against a private server with the sample chapter database, shows a movie and writes a
#   named export with its log row; the man page renders without warnings;
# - cmake --install into a prefix given only at install time: its database mode works and
#   the sample discs are there;
# - the Windows zip: unpacked into a new folder, it holds the sample discs; its .exe with
#   its own libmySQL.dll shows a movie and writes a named export of the zip's sample
#   Blu-ray under Wine; the DLL imports only Windows' own DLLs
#   (Secur32 and CRYPT32 among them); the .exe carries its version and is below 4 MB.
# The private server has a certificate from the test CA (build-test-ca/), so the packages
# and LINUX_BUILD must be built trusting it (-DTESSELLA_DB_TLS_CA=build-test-ca/ca.pem, as
# scripts/test does). Needs root (dpkg). Prints one line per failed check; exits 0 only
# when all passed.
set -uo pipefail

[ $# -eq 2 ] || { echo "usage: $0 PACKAGE_DIR LINUX_BUILD" >&2; exit 2; }
root=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$1"
packages=$(realpath "$1")
build=$(realpath "$2")
program=$build/tessellaPilotCLI
version=$(sed -n 's/^project(tessellaPilotCLI VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
# The packages under test: the one .deb and the one zip in PACKAGE_DIR, of whatever
# version (a site build trusting the test CA carries the site's suffix).
debs=("$packages"/tessellapilotcli_*_amd64.deb)
zips=("$packages"/tessellaPilotCLI-*-windows-x64.zip)
if [ ${#debs[@]} -ne 1 ] || [ ${#zips[@]} -ne 1 ]; then
  echo "expected one .deb and one zip in $packages" >&2
  exit 2
fi
deb=${debs[0]}
zip=${zips[0]}

work=$(mktemp -d /tmp/tppkg.XXXXXX)
db_dir=$work/db
installed=0
failed=0
passed=0
cleanup() {
  [ "$installed" = 1 ] && dpkg -r tessellapilotcli >/dev/null 2>&1
  "$root/scripts/wine-prefix" stop "$work/wine" >/dev/null 2>&1
  "$root/scripts/private-mariadb" stop "$db_dir" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAILED: $1"; [ -n "${2:-}" ] && printf '%s\n' "$2" | sed 's/^/    /'; failed=$((failed + 1)); }
pass() { passed=$((passed + 1)); }
check() {  # name, command...: passes when the command succeeds
  local name=$1; shift
  if "$@"; then pass; else fail "$name"; fi
}
# Runs a program in a folder; its standard output goes to RESULT.
run_in() {  # folder, result file, program, arguments...
  local folder=$1 result=$2; shift 2
  (cd "$folder" && "$@") >"$result" 2>"$result.err"
}
same() {  # name, expected file, actual file
  if cmp -s "$2" "$3"; then pass; else fail "$1: differs from the built program's" "$(diff -a "$2" "$3" | head -n 8)"; fi
}
db_query() {  # SQL: rows without heading, as root in the chapter schema
  printf '%s\n' "$1" >"$work/query.sql"
  "$root/scripts/private-mariadb" load "$db_dir" "$work/query.sql" | tail -n +2
}

# --- A site build, then the default one: the site's values stay in the site's packages.
site_values=(db1.site01.invalid db2.site01.invalid site01ab S1teSecret0Pw9xq)
site_version=$version+site01
if "$root/scripts/package" "$work/site" --site=site01 \
  "-DTESSELLA_DB_HOST=${site_values[0]}:3399,${site_values[1]}" -DTESSELLA_DB_PORT=3398 \
  "-DTESSELLA_DB_ACCOUNT=${site_values[2]}" "-DTESSELLA_DB_PASSWORD=${site_values[3]}" >"$work/site.log" 2>&1 &&
  "$root/scripts/package" "$work/default" >"$work/default.log" 2>&1; then
  pass
else
  fail "scripts/package (site, then default)" "$(tail -n 8 "$work/site.log" "$work/default.log" 2>/dev/null)"
fi
site_deb=$work/site/tessellapilotcli_${site_version}_amd64.deb
site_zip=$work/site/tessellaPilotCLI-$site_version-windows-x64.zip
check "the site's .deb is named for its version" test -f "$site_deb"
check "the site's zip is named for its version" test -f "$site_zip"
if [ -f "$site_deb" ]; then
  check "the site's .deb has the version $site_version" test "$(dpkg-deb -f "$site_deb" Version)" = "$site_version"
fi
default_deb=$work/default/tessellapilotcli_${version}_amd64.deb
default_zip=$work/default/tessellaPilotCLI-$version-windows-x64.zip
check "the default .deb has the release's version" test "$(dpkg-deb -f "$default_deb" Version 2>/dev/null)" = "$version"
# Every file of a package unpacked, searched for a value as bytes.
unpacked_holds() {  # package file, value
  local into
  into=$(mktemp -d "$work/unpacked.XXXXXX")
  case $1 in
    *.deb) dpkg-deb -x "$1" "$into" ;;
    *.zip) (cd "$into" && cmake -E tar xf "$1") ;;
  esac
  grep -rqaF -- "$2" "$into"
}
unpacked_lacks() { ! unpacked_holds "$@"; }
for value in "${site_values[@]}"; do
  check "the site's .deb holds $value" unpacked_holds "$site_deb" "$value"
  check "the site's zip holds $value" unpacked_holds "$site_zip" "$value"
  check "the default .deb holds no $value" unpacked_lacks "$default_deb" "$value"
  check "the default zip holds no $value" unpacked_lacks "$default_zip" "$value"
done

for f in "$deb" "$zip" "$program"; do
  [ -f "$f" ] || { echo "not found: $f" >&2; exit 2; }
done
if ! "$root/scripts/private-mariadb" start "$db_dir" >"$work/db-start.log" 2>&1; then
  cat "$work/db-start.log"
  exit 1
fi
"$root/scripts/private-mariadb" load "$db_dir" "$root/samples/chapter_database.sql"
export MYSQL_UNIX_PORT=$db_dir/sock
login=(--user=demo --pass=demo)
bd=$root/samples/BLURAY/BDMV
dvd=$root/samples/DVD/VIDEO_TS

# The reference: the built program's outputs. Its named exports log too; the checks count.
mkdir -p "$work/ref"
run_in "$work/ref" "$work/ref/bd-listing" "$program" "$bd"
run_in "$work/ref" "$work/ref/dvd-listing" "$program" "$dvd"
run_in "$work/ref" "$work/ref/export" "$program" "$bd" 00800 --xml=film
run_in "$work/ref" "$work/ref/dvd-export" "$program" "$dvd" VTS_01_0 1 --ogg=title
run_in "$work/ref" "$work/ref/movie" "$program" "${login[@]}" --mid=1
run_in "$work/ref" "$work/ref/named" "$program" "$bd" 00800 --ogg=named "${login[@]}" --mid=1
grep -q '^chapters: ' "$work/ref/movie" || fail "the built program shows no movie" "$(head -c 300 "$work/ref/movie")"

# --- The Debian package.
if dpkg -i "$deb" >"$work/dpkg.log" 2>&1; then
  installed=1
  pass
else
  fail "dpkg -i $(basename "$deb")" "$(tail -n 5 "$work/dpkg.log")"
fi
if [ "$installed" = 1 ]; then
  check "the installed program is on PATH" test "$(command -v tessellaPilotCLI)" = /usr/bin/tessellaPilotCLI
  check "the client library link is installed" test -e /usr/lib/tessellapilotcli/libmariadb.so.3
  installed_samples=/usr/share/tessellapilotcli/samples
  check "the package's sample discs are the source's" \
    diff -r "$root/samples/BLURAY" "$installed_samples/BLURAY" -q
  check "the package's sample DVD is the source's" diff -r "$root/samples/DVD" "$installed_samples/DVD" -q
  installed_bd=$installed_samples/BLURAY/BDMV
  installed_dvd=$installed_samples/DVD/VIDEO_TS
  mkdir -p "$work/deb"
  run_in "$work/deb" "$work/deb/bd-listing" tessellaPilotCLI "$installed_bd"
  same deb-bd-listing "$work/ref/bd-listing" "$work/deb/bd-listing"
  run_in "$work/deb" "$work/deb/dvd-listing" tessellaPilotCLI "$installed_dvd"
  same deb-dvd-listing "$work/ref/dvd-listing" "$work/deb/dvd-listing"
  run_in "$work/deb" "$work/deb/export" tessellaPilotCLI "$installed_bd" 00800 --xml=film
  same deb-xml-export "$work/ref/film.xml" "$work/deb/film.xml"
  run_in "$work/deb" "$work/deb/dvd-export" tessellaPilotCLI "$installed_dvd" VTS_01_0 1 --ogg=title
  same deb-ogg-export "$work/ref/title.txt" "$work/deb/title.txt"
  run_in "$work/deb" "$work/deb/movie" tessellaPilotCLI "${login[@]}" --mid=1
  same deb-movie "$work/ref/movie" "$work/deb/movie"
  before=$(db_query "SELECT COUNT(*) FROM logs")
  run_in "$work/deb" "$work/deb/named" tessellaPilotCLI "$installed_bd" 00800 --ogg=named "${login[@]}" --mid=1
  same deb-named-export "$work/ref/named.txt" "$work/deb/named.txt"
  after=$(db_query "SELECT COUNT(*) FROM logs")
  check "deb-named-export: one log row" test "$after" = $((before + 1))
  man_page=$(dpkg -L tessellapilotcli | grep '/man1/tessellaPilotCLI\.1' | head -n 1)
  if [ -z "$man_page" ]; then
    # Some images leave /usr/share/man out of every package; the page is still in the .deb.
    dpkg-deb -x "$deb" "$work/unpacked"
    man_page=$(find "$work/unpacked" -name 'tessellaPilotCLI.1*' | head -n 1)
  fi
  if [ -z "$man_page" ]; then
    fail "the package holds no man page"
  else
    warnings=$(MANWIDTH=80 man --warnings -l "$man_page" 2>&1 >/dev/null)
    if [ -z "$warnings" ]; then pass; else fail "man --warnings -l $man_page" "$warnings"; fi
  fi
  for f in /usr/share/tessellapilotcli/schema.sql /usr/share/tessellapilotcli/chapter_database.sql; do
    check "$f is installed" test -f "$f"
  done
  if dpkg -r tessellapilotcli >"$work/dpkg.log" 2>&1 && [ ! -e /usr/bin/tessellaPilotCLI ]; then
    installed=0
    pass
  else
    fail "dpkg -r tessellapilotcli" "$(tail -n 5 "$work/dpkg.log")"
  fi
fi

# --- cmake --install into a prefix named only now.
if cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1; then
  mkdir -p "$work/prefix-run"
  run_in "$work/prefix-run" "$work/prefix-run/movie" "$work/prefix/bin/tessellaPilotCLI" "${login[@]}" --mid=1
  same cmake-install-movie "$work/ref/movie" "$work/prefix-run/movie"
  check "cmake --install puts the sample discs in share/tessellapilotcli/samples" \
    diff -r "$root/samples/BLURAY" "$work/prefix/share/tessellapilotcli/samples/BLURAY" -q
else
  fail "cmake --install --prefix" "$(tail -n 5 "$work/install.log")"
fi

# --- The Windows zip.
mkdir -p "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$zip")
zip_name=${zip##*/}
folder=$work/zip/${zip_name%.zip}
exe=$folder/tessellaPilotCLI.exe
for f in tessellaPilotCLI.exe libmySQL.dll README.txt LICENSE.txt NOTICES.txt COPYING.LIB.txt samples/README.txt; do
  check "the zip holds $f" test -f "$folder/$f"
done
check "the zip's sample discs are the source's" diff -r "$root/samples/BLURAY" "$folder/samples/BLURAY" -q
check "the zip's sample DVD is the source's" diff -r "$root/samples/DVD" "$folder/samples/DVD" -q
if [ -f "$exe" ]; then
  size=$(stat -c %s "$exe")
  check "the .exe is below 4 MB ($size bytes)" test "$size" -lt 4194304
  check "the .exe carries its version" bash -c "strings -el '$exe' | grep -A1 -x FileVersion | grep -qx '$version'"
  imports=$(x86_64-w64-mingw32-objdump -p "$folder/libmySQL.dll" | sed -n 's/^[[:space:]]*DLL Name: //p')
  foreign=$(echo "$imports" | grep -viE '^(kernel32|msvcrt|ws2_32|shlwapi|advapi32|crypt32|bcrypt|secur32|user32|ncrypt)\.dll$')
  check "the DLL imports only Windows' own DLLs (${foreign:-none foreign})" test -z "$foreign"
  check "the DLL imports Secur32 and CRYPT32" bash -c "echo '$imports' | grep -qix secur32.dll && echo '$imports' | grep -qix crypt32.dll"
  check "README.txt has CR LF line ends" bash -c "head -n 1 '$folder/README.txt' | grep -q \$'\\r\$'"

  if "$root/scripts/wine-prefix" start "$work/wine" >"$work/wine.log" 2>&1; then
    eval "$("$root/scripts/wine-prefix" env "$work/wine")"
    export PATH WINEPREFIX WINEDEBUG WINEDLLOVERRIDES WINEARCH
    # The Windows library reaches the built-in host "localhost" by TCP.
    export MYSQL_TCP_PORT
    MYSQL_TCP_PORT=$(cat "$db_dir/port")
    mkdir -p "$work/win"
    run_in "$work/win" "$work/win/movie" timeout 60 wine64 "$exe" "${login[@]}" --mid=1 </dev/null
    if grep -q '^chapters: ' "$work/win/movie"; then pass; else fail "zip: no movie shown" "$(head -c 300 "$work/win/movie")"; fi
    before=$(db_query "SELECT COUNT(*) FROM logs")
    ln -sfn "$folder/samples/BLURAY" "$WINEPREFIX/dosdevices/d:"
    run_in "$work/win" "$work/win/named" timeout 60 wine64 "$exe" D: 00800 --ogg=named "${login[@]}" --mid=1 </dev/null
    same zip-named-export "$work/ref/named.txt" "$work/win/named.txt"
    after=$(db_query "SELECT COUNT(*) FROM logs")
    check "zip-named-export: one log row" test "$after" = $((before + 1))
  else
    fail "the Wine prefix could not be prepared" "$(tail -n 5 "$work/wine.log")"
  fi
fi

echo "package checks: $passed passed, $failed failed"
[ "$failed" = 0 ]
