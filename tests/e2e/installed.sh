#!/usr/bin/env bash
# The installed program: cmake --install into a temporary prefix (not the configured one), the
# desktop entry, the icon theme's files and the AppStream metadata checked with the desktop's
# own validators, the manual page checked against the program and the files installed, the
# paths that --help and the page name checked against where the files are, then the program
# started from the prefix the way a launcher would, from its desktop entry and from the
# entry's slow-motion action. The build tree's install_manifest.txt, the user's record of
# their own cmake --install, is left as it was.
# Usage: installed.sh <build directory> <MAINICON.xpm>

source "$(dirname "$0")/../../harness/desktop.sh"
build=$1
xpm=$2
id=org.example.thread_sample
accessible_desktop "$build/thread-sample"  # the slow-motion run's state is read over the bus; $E2E_TMP goes when the test ends
prefix=$(realpath "$E2E_TMP")/prefix
scratch=$E2E_TMP/scratch
mkdir -p "$scratch"
configured=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
[ "$prefix" != "$configured" ] || die "the test's prefix is the configured one, $configured"

# Installed by the component that every install rule belongs to (CMakeLists.txt), so that
# cmake writes its record into install_manifest_thread-sample.txt, not install_manifest.txt.
manifest=$build/install_manifest.txt
manifest_before=$(stat -c '%Y %s' "$manifest" 2>/dev/null && sha256sum <"$manifest" || echo none)
cmake --install "$build" --prefix "$prefix" --component thread-sample >"$scratch/install.log" 2>&1 ||
    die "cmake --install failed: $(cat "$scratch/install.log")"
manifest_after=$(stat -c '%Y %s' "$manifest" 2>/dev/null && sha256sum <"$manifest" || echo none)
[ "$manifest_before" = "$manifest_after" ] || die "the install changed $manifest"

entry=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
icons=$prefix/share/icons/hicolor
for file in "$prefix/bin/thread-sample" "$entry" "$metainfo" "$icons/scalable/apps/$id.svg"; do
    [ -f "$file" ] || die "not installed: ${file#"$prefix"/}"
done
[ -x "$prefix/bin/thread-sample" ] || die "bin/thread-sample is not executable"

# The validators: any hint, warning or error fails.
out=$(desktop-file-validate "$entry" 2>&1) || die "desktop-file-validate failed: $out"
[ -z "$out" ] || die "desktop-file-validate: $out"
# AppStream 1.0 (Debian 13) asks every component for a <developer> and a homepage. The project
# has no web page, and the metadata names none rather than a made-up one: for a component that
# has none, AppStream lets url-homepage-missing alone of its warnings be taken down to pedantic,
# which --strict lets through. AppStream 0.16 (Debian 12) knows neither that hint nor the
# <developer> element, which it reports as an unknown tag: there that element is the one
# unknown tag let through.
if dpkg --compare-versions "$(appstreamcli --version | sed -n 's/^AppStream version: *//p')" ge 1.0; then
    leniency=(--override=url-homepage-missing=pedantic)
else
    leniency=(--override=unknown-tag=pedantic)
fi
appstream() {
    local out
    out=$(appstreamcli "$@" --no-net --strict --pedantic "${leniency[@]}" 2>&1) || die "appstreamcli $1: $out"
    ! grep -E 'unknown-tag' <<<"$out" | grep -v 'unknown-tag developer$' || die "appstreamcli $1: $out"
}
appstream validate "$metainfo"
appstream validate-tree "$prefix"

# The desktop entry's keys: key NAME, of the entry itself; key NAME GROUP, of another group.
key() { desktop_key "$entry" "$@"; }
[ "$(key Type)" = Application ] || die "Type is '$(key Type)'"
[ "$(key Name)" = "$Form1_Caption" ] || die "Name is '$(key Name)', expected the window's title, $Form1_Caption"
case ";$(key Categories)" in *";Development;"*) ;; *) die "Categories '$(key Categories)' lack Development" ;; esac
[ "$(key Icon)" = "$id" ] || die "Icon is '$(key Icon)', expected $id"
# The slow-motion action: a paced run, named in Japanese and in English.
case ";$(key Actions)" in *";slow-motion;"*) ;; *) die "Actions '$(key Actions)' lack slow-motion" ;; esac
[ "$(key Name 'Desktop Action slow-motion')" = スローモーション ] || die "the action's Name is '$(key Name 'Desktop Action slow-motion')'"
[ "$(key 'Name[en]' 'Desktop Action slow-motion')" = "Slow motion" ] || die "the action has no English Name"
[ "$(key Exec 'Desktop Action slow-motion')" = "thread-sample --pace 500" ] || die "the action runs '$(key Exec 'Desktop Action slow-motion')'"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || die "the metadata does not launch $id.desktop"
grep -q "<binary>thread-sample</binary>" "$metainfo" || die "the metadata does not provide the binary"

# The icon: the 32 x 32 picture is MAINICON pixel for pixel; each larger one is MAINICON with
# every pixel repeated, and the scalable one draws the same pixels at any size.
same() { # <expected> <actual> <what>
    local differ
    differ=$(compare -metric AE "$1" "$2" null: 2>&1) || die "$3 differs from MAINICON in $differ pixels"
}
same "$xpm" "$icons/32x32/apps/$id.png" "the 32 x 32 icon"
for size in 64 128 256; do
    png=$icons/${size}x${size}/apps/$id.png
    [ -f "$png" ] || die "not installed: ${size}x${size}/apps/$id.png"
    convert "$xpm" -sample "${size}x${size}" "$scratch/sample.png"
    same "$scratch/sample.png" "$png" "the ${size} x ${size} icon"
    rsvg-convert -w "$size" -h "$size" "$icons/scalable/apps/$id.svg" -o "$scratch/svg.png"
    same "$scratch/sample.png" "$scratch/svg.png" "the scalable icon at ${size} x ${size}"
done
rsvg-convert "$icons/scalable/apps/$id.svg" -o "$scratch/svg.png"
same "$xpm" "$scratch/svg.png" "the scalable icon at its own size"

# The manual page: man reads it without a warning (as lintian reads it), it lists the options
# that --help lists, it shows the program's version, and its FILES are the files installed.
page=$prefix/share/man/man1/thread-sample.1
[ -f "$page" ] || die "not installed: share/man/man1/thread-sample.1"
# 80 columns for the page under /usr/local, and as many more as this test's longer prefix
# takes, which a path cannot be broken to make room for.
export LC_ALL=C.UTF-8 MANWIDTH=$((80 + ${#prefix} - ${#configured}))
out=$(man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null) || die "man cannot read the page: $out"
[ -z "$out" ] || die "man warns about the page: $out"
man -P cat -l "$page" >"$scratch/man.txt" 2>"$scratch/man.err" || die "man -l failed: $(cat "$scratch/man.err")"
section() { awk -v s="$1" '/^[A-Z]/ {on = ($0 == s); next} on' "$scratch/man.txt"; }
section NAME | grep -qE '^ *thread-sample +- ' || die "the page's NAME is: $(section NAME)"
"$prefix/bin/thread-sample" --help >"$scratch/help.txt" || die "--help failed"
help_options=$(sed -n 's/^  \(-.*\)/\1/p' "$scratch/help.txt" | sed 's/  .*//; s/[<>]//g' | sort)
page_options=$(section OPTIONS | sed -n 's/^       \(-.*\)/\1/p' | sort)
[ -n "$help_options" ] || die "--help lists no options: $(cat "$scratch/help.txt")"
[ "$help_options" = "$page_options" ] || die "the page's options differ from --help's:
$(diff <(echo "$help_options") <(echo "$page_options"))"
grep -q -- '-platform' "$scratch/help.txt" || die "--help does not mention Qt's options"
section OPTIONS | grep -q -- '-platform' || die "the page does not mention Qt's options"
version=$("$prefix/bin/thread-sample" --version)
tail -n1 "$scratch/man.txt" | grep -qF "$version " || die "the page's footer is '$(tail -n1 "$scratch/man.txt")', the program is '$version'"
# Its FILES name the paths under the prefix installed into; every file installed is among
# them, and every one of them was installed.
mapfile -t named < <(section FILES | sed -n 's/^       \(\/.*\)/\1/p')
# What was installed is read from this test's own prefix: the build tree's install_manifest.txt
# is rewritten by every cmake --install of it, another test's running at the same time too.
mapfile -t installed < <(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
[ ${#named[@]} -gt 0 ] || die "the page's FILES name nothing"
for path in "${named[@]}"; do
    [[ $path == "$prefix"/* ]] || die "the page names $path, outside the prefix installed into, $prefix"
    pattern=${path#"$prefix"/}
    found=
    for file in "${installed[@]}"; do
        # shellcheck disable=SC2053  # the page's * is a pattern
        [[ $file == $pattern ]] && found=1
    done
    [ -n "$found" ] || die "the page names $path, which was not installed"
done
for file in "${installed[@]}"; do
    found=
    for path in "${named[@]}"; do
        # shellcheck disable=SC2053
        [[ $file == ${path#"$prefix"/} ]] && found=1
    done
    [ -n "$found" ] || die "$file is installed, but the page's FILES do not name it"
done
# --help names the design document where it was installed, as the page does; so does the
# program started through a link to it, as from a directory on the PATH.
design=$prefix/share/doc/thread-sample/docs/how-it-works.md
[ -f "$design" ] || die "not installed: ${design#"$prefix"/}"
[ "$(tail -n1 "$scratch/help.txt")" = "$design" ] || die "--help names '$(tail -n1 "$scratch/help.txt")', not $design"
grep -qxF "       $prefix/share/doc/thread-sample/docs/*.md" "$scratch/man.txt" || die "the page does not name the documents in docs/"
# Every picture the installed README and documents show is installed where they look for it.
docs=$prefix/share/doc/thread-sample
for page in "$docs"/README.md "$docs"/docs/*.md; do
    while read -r picture; do
        [ -f "$(dirname "$page")/$picture" ] || die "${page#"$docs"/} shows $picture, which was not installed beside it"
    done < <(grep -o '!\[[^]]*\]([^)]*)' "$page" | sed 's/.*(\(.*\))/\1/')
done
ln -s "$prefix/bin/thread-sample" "$scratch/linked"
[ "$("$scratch/linked" --help | tail -n1)" = "$design" ] || die "through a link, --help names '$("$scratch/linked" --help | tail -n1)'"

# Started as a launcher starts it: the entry's command, found on the PATH, from elsewhere.
command=$(key Exec | sed 's/ *%[a-zA-Z]//g')
found=$(PATH="$prefix/bin:$PATH" command -v "${command%% *}") || die "Exec '$command' is not on the PATH"
[ "$found" = "$prefix/bin/thread-sample" ] || die "Exec '$command' runs $found, not the installed program"
cd /
PATH="$prefix/bin:$PATH" launch $command
# The window manager ties the window to its entry by its class, and shows the icon.
class=$(xprop -id "$WINDOW" WM_CLASS | sed 's/.*, "\(.*\)"/\1/')
[ "$class" = "$(key StartupWMClass)" ] || die "the window's class is '$class', the entry's StartupWMClass '$(key StartupWMClass)'"
xprop -id "$WINDOW" _NET_WM_ICON | grep -q 'Icon (32 x 32)' || die "the window has no 32 x 32 icon"
choose_exit
expect_exit_0 10 "the installed program, after $Exit1_Caption"
# The launcher's slow-motion action, started the same way: a run slow enough for a person,
# whose Pause lands mid-run (at 500 lines a second the run would last 10 s).
action=$(key Exec 'Desktop Action slow-motion')
PATH="$prefix/bin:$PATH" launch $action
into_state paused
choose_exit
expect_exit_0 10 "the installed program in slow motion, after $Exit1_Caption"
echo "PASS: installed into a prefix other than the configured one, install_manifest.txt untouched; desktop entry, metadata and icons valid and the same picture; the manual page agrees with --help and names every installed file where it is, as --help names the design document; the installed program ran, paused in slow motion, and ended with exit code 0"
