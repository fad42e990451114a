#!/usr/bin/env bash
# The Debian package from end to end: ./build.sh package builds it; it holds what it should and
# depends on what the program links; lintian finds no error or warning. Then, in a throw-away
# copy of this machine's system (throwaway.sh: overlays in a namespace of their own, gone when
# the test ends, so that this machine's /usr and its installed packages stay as they were),
# package_installed.sh installs it, runs it from its entry and purges it.
# Usage: package.sh <source directory>   (as root, or as a user who may use sudo without a password)
# Exit code 77: skipped, where neither is so.

source "$(dirname "$0")/../../harness/desktop.sh"
id=org.example.thread_sample
export LC_ALL=C.UTF-8
src=$(realpath "$1")
read_form "$src/build/default/thread-sample"  # the window's title, from CTest's SAMPLE_FORM or the plain build
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo -n true 2>/dev/null || { echo "SKIPPED: the throw-away system for the install takes root, or sudo without a password"; exit 77; }
    sudo=(sudo -n)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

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

# 3 to 5, in the throw-away copy of this machine's system, as root there.
"${sudo[@]}" "$(dirname "$0")/throwaway.sh" --bind "$src" --copy "$deb" /tmp/package --copy "$work/contents" /tmp/package \
    --copy "$SAMPLE_FORM" /tmp/package --env "SAMPLE_FORM=/tmp/package/$(basename "$SAMPLE_FORM")" -- \
    "$src/tests/e2e/package_installed.sh" "$src" "/tmp/package/$(basename "$deb")" /tmp/package/contents
