#!/usr/bin/env bash
# The Debian package from end to end, on this machine's own /usr: ./build.sh package builds it,
# lintian finds no error or warning, apt-get installs it, man shows its page, the program
# starts from the installed desktop entry (and its slow-motion action) and ends with 終了, and
# apt-get remove --purge leaves none of its files behind.
#
# It changes the real system, so it takes care of it: two runs on the machine take turns (a
# lock); it never touches a thread-sample that it did not install itself (then it is skipped,
# with a message); whatever happens after the install, it purges the package again; and a run
# that was killed before it could, it recognises by its mark and purges the next time.
# Usage: package.sh <source directory>
# Exit code 77: skipped, because thread-sample is already installed here.

source "$(dirname "$0")/../../harness/desktop.sh"
src=$(realpath "$1")
id=org.example.thread_sample
read_form "$src/build/default/thread-sample"  # the window's title, from CTest's SAMPLE_FORM or the plain build
skip() { echo "SKIPPED: $*"; exit 77; }
export LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo -n)
apt() { "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 -y --no-install-recommends "$@"; }

mkdir -p /run/lock 2>/dev/null || true
exec {lock}>>/run/lock/thread-sample-package-test.lock
flock -w 900 "$lock" || die "another run of this test held its lock for 15 minutes"

# The mark of an installation of ours: the digest of the package's md5sums, which dpkg keeps
# as /var/lib/dpkg/info/thread-sample.md5sums while it is installed.
mark=/var/tmp/thread-sample-package-test.installed
installed_digest() { sha256sum </var/lib/dpkg/info/thread-sample.md5sums 2>/dev/null | cut -d' ' -f1; }
status() { dpkg-query -W -f='${db:Status-Status}' thread-sample 2>/dev/null || true; }
is_installed() { case $(status) in "" | not-installed) return 1 ;; esac; }
ours=
cleanup() {
    local rc=$?
    if [ -n "$ours" ] && is_installed; then
        echo "Purging the package this test installed"
        apt remove --purge thread-sample >"$work/purge.log" 2>&1 || echo "FAIL: could not purge thread-sample: $(cat "$work/purge.log")" >&2
    fi
    is_installed || "${sudo[@]}" rm -f "$mark"
    [ -z "${XVFB_PID:-}" ] || stop_desktop
    rm -rf "$work"
    exit "$rc"
}
work=$(mktemp -d)
chmod 755 "$work"  # apt fetches the .deb as its own user
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

if is_installed; then
    if [ -s "$mark" ] && [ "$(installed_digest)" = "$(cat "$mark")" ]; then
        echo "A run of this test that was stopped left its package installed: purging it"
        ours=1
        apt remove --purge thread-sample >"$work/purge.log" 2>&1 || die "could not purge the package left installed: $(cat "$work/purge.log")"
        "${sudo[@]}" rm -f "$mark"
        ours=
    else
        skip "thread-sample $(dpkg-query -W -f='${Version}' thread-sample) is installed on this machine (status $(status)), and not by this test, which would replace it and then purge it. Remove it (apt-get remove --purge thread-sample) to run this test."
    fi
fi
if found=$(command -v thread-sample); then
    skip "thread-sample is on the PATH as $found (installed with cmake --install?): the desktop entry's Exec would start that one, not the package's. Remove it to run this test."
fi

# 1. The package, as the README builds it.
start=$SECONDS
"$src/build.sh" package "$work/package" >"$work/build.log" 2>&1 || die "./build.sh package failed: $(tail -n 40 "$work/build.log")"
version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
deb=$work/package/thread-sample_${version}_${arch}.deb
[ -f "$deb" ] || die "no $(basename "$deb") was built; there are: $(ls "$work/package")"
echo "Built $(basename "$deb") in $((SECONDS - start)) s"

# What it holds: every file under /usr, the desktop integration, the page, the README and the
# design document as --help names them, the copyright file and the changelog; its dependencies from the libraries
# the program links.
dpkg-deb -c "$deb" | awk '{print substr($6, 2)}' | sed 's|/$||' | grep -v '^$' >"$work/contents"
bad=$(grep -v -e '^/usr$' -e '^/usr/' "$work/contents" || true)
[ -z "$bad" ] || die "the package installs outside /usr: $bad"
for file in /usr/bin/thread-sample /usr/share/applications/$id.desktop /usr/share/metainfo/$id.metainfo.xml \
    /usr/share/icons/hicolor/{32x32,64x64,128x128,256x256}/apps/$id.png /usr/share/icons/hicolor/scalable/apps/$id.svg \
    /usr/share/man/man1/thread-sample.1.gz /usr/share/doc/thread-sample/{README.md,LICENSE,copyright,changelog.gz} \
    /usr/share/doc/thread-sample/docs/how-it-works.md; do
    grep -qxF "$file" "$work/contents" || die "the package lacks $file"
done
# Depends is checked against the libraries the packaged program links, not against a list of
# package names: a library's package is named differently from one release to the next (Qt's
# libqt6core6 on Debian 12 is libqt6core6t64 on Debian 13). Each library the program needs
# (its ELF NEEDED entries), found as the loader finds it, belongs to an installed package,
# which Depends must name.
depends=$(dpkg-deb -f "$deb" Depends)
dpkg-deb -x "$deb" "$work/unpacked"
program=$work/unpacked/usr/bin/thread-sample
needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
for qt in libQt6Core.so.6 libQt6Gui.so.6 libQt6Widgets.so.6; do
    grep -qxF "$qt" <<<"$needed" || die "the program does not link $qt; it links: $(paste -sd ' ' <<<"$needed")"
done
depended=$(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*//; s/:.*//; s/ //g' | grep -v '^$')
for soname in $needed; do
    # "soname => path (address)", or "path (address)" for the dynamic loader itself.
    path=$(ldd "$program" | awk -v soname="$soname" '
        $1 == soname && $2 == "=>" { print $3; exit }
        substr($1, length($1) - length(soname)) == "/" soname { print $1; exit }')
    [ -n "$path" ] || die "the loader does not find $soname, which the program links"
    # dpkg knows a file by the path its package gave it, under /lib or under /usr/lib.
    package=
    for candidate in "$path" "$(realpath "$path")" "/usr${path#/usr}" "${path#/usr}"; do
        package=$(dpkg-query -S "$candidate" 2>/dev/null | head -n1 | cut -d: -f1) && [ -n "$package" ] && break
    done
    [ -n "$package" ] || die "no installed package holds $path ($soname)"
    grep -qxF "$package" <<<"$depended" || die "Depends lacks $package, which holds $soname: $depends"
done
# shellcheck disable=SC2016  # a literal ${
[[ $depends != *'${'* ]] || die "Depends has an unexpanded variable: $depends"

# 2. Lintian, on the whole upload: the package, its debugging symbols and the build record.
changes=$work/package/thread-sample_${version}_${arch}.changes
# Lintian validates the AppStream metadata with appstreamcli validate-tree, and with AppStream
# 1.0 (Debian 13) reports the missing homepage as a failed validation. The project has no web
# page and names none rather than a made-up one (tests/e2e/installed.sh): where the package's
# files pass that validation with that one warning let through, as AppStream allows for a
# component without a homepage, that tag of lintian's is left out; anything else fails here.
suppressed=()
if ! appstreamcli validate-tree --no-net "$work/unpacked" >"$work/appstream.log" 2>&1; then
    appstreamcli validate-tree --no-net --override=url-homepage-missing=pedantic "$work/unpacked" >"$work/appstream.log" 2>&1 ||
        die "appstreamcli validate-tree on the package's files: $(cat "$work/appstream.log")"
    suppressed=(--suppress-tags appstream-metadata-validation-failed)
fi
lintian --fail-on error,warning --display-info "${suppressed[@]}" "$changes" >"$work/lintian.log" 2>&1 || die "lintian: $(cat "$work/lintian.log")"
! grep -E '^[EW]: ' "$work/lintian.log" || die "lintian: $(cat "$work/lintian.log")"
echo "lintian: no error or warning$(grep -E '^I: ' "$work/lintian.log" | sed 's/^/; /' | tr -d '\n')"

# Files of the package that are already on this machine belong to someone else (a
# cmake --install --prefix /usr, say): the install would overwrite them and the purge delete them.
while read -r path; do
    if [ -e "$path" ] && [ ! -d "$path" ]; then
        skip "$path is already on this machine: the package would overwrite it and its purge delete it. Remove it to run this test."
    fi
done <"$work/contents"
: >"$work/dirs-before"
while read -r path; do
    [ ! -d "$path" ] || echo "$path" >>"$work/dirs-before"
done <"$work/contents"

# 3. The install, marked as ours first, so that a run killed from here on is recognised.
ours=1
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./md5sums | sha256sum | cut -d' ' -f1 | "${sudo[@]}" tee "$mark" >/dev/null
apt install "$deb" >"$work/install.log" 2>&1 || die "apt-get install failed: $(cat "$work/install.log")"
[ "$(status)" = installed ] || die "after apt-get install, thread-sample's status is $(status)"
[ "$(dpkg-query -W -f='${Version}' thread-sample)" = "$version" ] || die "the version installed is not $version"
dpkg -L thread-sample | grep -v '^/\.$' >"$work/installed"
while read -r path; do
    [ -e "$path" ] || die "dpkg lists $path, which is not there"
done <"$work/installed"
cmp -s <(sort "$work/contents") <(sort "$work/installed") || die "dpkg installed other files than the package holds:
$(diff <(sort "$work/contents") <(sort "$work/installed"))"

# man finds the package's page, and shows it.
[ "$(man -w thread-sample)" = /usr/share/man/man1/thread-sample.1.gz ] || die "man -w finds '$(man -w thread-sample)'"
# The page it found, formatted from the file itself: man keeps formatted pages of /usr in
# /var/cache/man, and one an earlier package of the same version left there (its page has
# the same date) would be shown in its place.
MANWIDTH=80 man -P cat -l /usr/share/man/man1/thread-sample.1.gz >"$work/man.txt" 2>"$work/man.err" ||
    die "man thread-sample: $(cat "$work/man.err")"
[ ! -s "$work/man.err" ] || die "man thread-sample: $(cat "$work/man.err")"
grep -qE '^ +thread-sample +- +a +window' "$work/man.txt" || die "man thread-sample shows: $(head -n 8 "$work/man.txt")"
tail -n1 "$work/man.txt" | grep -qF "thread-sample $version " || die "the page is not of $version: $(tail -n1 "$work/man.txt")"
grep -qF /usr/share/doc/thread-sample/README.md "$work/man.txt" || die "the page does not name the README"
grep -qF '/usr/share/doc/thread-sample/docs/*.md' "$work/man.txt" || die "the page does not name the documents in docs/"
# --help names the design document as it is installed.
design=$(thread-sample --help | tail -n1)
if [ "$design" != /usr/share/doc/thread-sample/docs/how-it-works.md ] || [ ! -f "$design" ]; then
    die "--help names '$design'"
fi

# 4. The program, started as a launcher starts it from the installed entry and from its
# action, each time closed with 終了.
entry=/usr/share/applications/$id.desktop
key() { desktop_key "$entry" "$@"; }
start_desktop
trap cleanup EXIT  # start_desktop set its own
cd /
for group in "Desktop Entry" "Desktop Action slow-motion"; do
    command=$(key Exec "$group" | sed 's/ *%[a-zA-Z]//g')
    [ -n "$command" ] || die "the entry's [$group] has no Exec"
    # shellcheck disable=SC2086  # Exec is a command line
    launch $command
    [ "$(readlink "/proc/$APP_PID/exe")" = /usr/bin/thread-sample ] || die "[$group] Exec '$command' runs $(readlink "/proc/$APP_PID/exe")"
    class=$(xprop -id "$WINDOW" WM_CLASS | sed 's/.*, "\(.*\)"/\1/')
    [ "$class" = "$(key StartupWMClass)" ] || die "the window's class is '$class', the entry's StartupWMClass '$(key StartupWMClass)'"
    choose_exit
    expect_exit_0 10 "'$command' from the installed entry, after $Exit1_Caption"
done

# 5. The purge leaves nothing: no file of the package, no directory that it brought.
apt remove --purge thread-sample >"$work/purge.log" 2>&1 || die "apt-get remove --purge failed: $(cat "$work/purge.log")"
! is_installed || die "after the purge, thread-sample's status is $(status)"
ours=
"${sudo[@]}" rm -f "$mark"
left=()
while read -r path; do
    if [ -e "$path" ] && ! grep -qxF "$path" "$work/dirs-before"; then
        left+=("$path")
    fi
done <"$work/installed"
[ ${#left[@]} -eq 0 ] || die "left after the purge: ${left[*]}"
echo "PASS: thread-sample_${version}_${arch}.deb built, lintian-clean, installed ($(wc -l <"$work/installed") paths), its page shown by man, started from its entry and its action and closed with $Exit1_Caption (exit code 0), purged without a trace"
