#!/usr/bin/env bash
# The Debian package installed, as package.sh runs it in a throw-away copy of this machine's
# system (throwaway.sh), as root there: apt-get installs it, man shows its page, the program
# starts from the installed desktop entry (and its slow-motion action) and ends with 終了, and
# apt-get remove --purge leaves none of its files behind. What of thread-sample this machine
# has is taken out of the copy first. Nothing it does reaches this machine.
# Usage: package_installed.sh <source directory> <package> <its file list, as dpkg-deb -c gives it>

source "$(dirname "$0")/../../harness/desktop.sh"
[ -n "${THROWAWAY:-}" ] || die "this half of the package test changes /usr: package.sh runs it in a throw-away system"
src=$1 deb=$2 contents=$3
id=org.example.thread_sample
export LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive
apt() { apt-get -o DPkg::Lock::Timeout=600 -y --no-install-recommends "$@"; }
status() { dpkg-query -W -f='${db:Status-Status}' thread-sample 2>/dev/null || true; }
is_installed() { case $(status) in "" | not-installed) return 1 ;; esac; }
read_form "$src/build/default/thread-sample"
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg-deb -f "$deb" Architecture)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What of thread-sample this machine has is taken out of the copy, so that the copy is a
# machine without it: a package of it, and files on its paths or on the PATH from a
# cmake --install (which the install would overwrite, and the entry's Exec might start).
if is_installed; then
    echo "thread-sample $(dpkg-query -W -f='${Version}' thread-sample) is installed on this machine: purged from the throw-away copy first"
    apt remove --purge thread-sample >"$work/purge.log" 2>&1 || die "could not purge it from the copy: $(cat "$work/purge.log")"
fi
while read -r path; do
    if [ -e "$path" ] && [ ! -d "$path" ]; then
        echo "$path is on this machine, not from a package: removed from the throw-away copy first"
        rm -f "$path"
    fi
done <"$contents"
while found=$(command -v thread-sample); do
    echo "thread-sample is on the PATH as $found: removed from the throw-away copy first"
    rm -f "$found"
done
: >"$work/dirs-before"
while read -r path; do
    [ ! -d "$path" ] || echo "$path" >>"$work/dirs-before"
done <"$contents"

# 3. The install.
apt install "$deb" >"$work/install.log" 2>&1 || die "apt-get install failed: $(cat "$work/install.log")"
[ "$(status)" = installed ] || die "after apt-get install, thread-sample's status is $(status)"
[ "$(dpkg-query -W -f='${Version}' thread-sample)" = "$version" ] || die "the version installed is not $version"
dpkg -L thread-sample | grep -v '^/\.$' >"$work/installed"
while read -r path; do
    [ -e "$path" ] || die "dpkg lists $path, which is not there"
done <"$work/installed"
cmp -s <(sort "$contents") <(sort "$work/installed") || die "dpkg installed other files than the package holds:
$(diff <(sort "$contents") <(sort "$work/installed"))"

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
# Its FILES name the files as the package installs them: each path, or pattern, is there, the
# page's own compressed name among them.
mapfile -t named < <(awk '/^[A-Z]/ {on = ($0 == "FILES"); next} on' "$work/man.txt" | sed -n 's/^       \(\/.*\)/\1/p')
[ ${#named[@]} -gt 0 ] || die "the page's FILES name nothing"
for path in "${named[@]}"; do
    compgen -G "$path" >/dev/null || die "the page's FILES name $path, which the package did not install"
done
# --help names the design document as it is installed.
design=$(thread-sample --help | tail -n1)
if [ "$design" != /usr/share/doc/thread-sample/docs/how-it-works.md ] || [ ! -f "$design" ]; then
    die "--help names '$design'"
fi

# 4. The program, started as a launcher starts it from the installed entry and from its
# action, each time closed with 終了.
entry=/usr/share/applications/$id.desktop
key() { desktop_key "$entry" "$@"; }
start_desktop  # its end replaces the trap above: $work is in the copy's /tmp, which goes with it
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
left=()
while read -r path; do
    if [ -e "$path" ] && ! grep -qxF "$path" "$work/dirs-before"; then
        left+=("$path")
    fi
done <"$work/installed"
[ ${#left[@]} -eq 0 ] || die "left after the purge: ${left[*]}"
echo "PASS: thread-sample_${version}_${arch}.deb built, lintian-clean; in a throw-away copy of this machine's system ($SECONDS s), installed ($(wc -l <"$work/installed") paths), its page shown by man and naming its files as installed, started from its entry and its action and closed with $Exit1_Caption (exit code 0), purged without a trace"
