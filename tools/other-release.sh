#!/usr/bin/env bash
# Every test on the other Debian release, as on a fresh machine of it: a throw-away minimal
# system of that release made from Debian's archive (debootstrap --variant=minbase), a clean
# clone of this checkout's current commit in it, and the README's test command, ./build.sh
# test, run there as root, which installs what it needs and runs the whole suite. Afterwards,
# on success, failure or interrupt alike, everything is unmounted and the system removed.
#
#   tools/other-release.sh [RELEASE]
#
# RELEASE is a Debian codename: bookworm (Debian 12) or trixie (Debian 13); without it, the
# one of the two that this machine is not. Run it as root or as a user who may use sudo; it
# installs debootstrap if it is missing. The packages come from the Debian mirror this
# machine's apt uses (MIRROR=URL to choose another). The system is made in a new directory
# under TMPDIR (/var/tmp unless set) and takes about 6 GB there while it runs. Commits only:
# changes not committed are not in the clone.
#
# The system runs in a mount and PID namespace of its own (unshare), so that its mounts are
# never seen outside it, and its processes, a test's Xvfb or Weston included, all end with it.
# Its /dev is a small tmpfs of its own, not this machine's.
set -euo pipefail

say() { echo "other-release: $*"; }
die() { echo "other-release: $*" >&2; exit 1; }

# ---- Inside the namespace: make the system, mount what a machine has, run the suite.
if [ "${1:-}" = --inside ]; then
    root=$OR_ROOT
    start=$SECONDS
    say "making a minimal $OR_NAME system from $OR_MIRROR in $root"
    debootstrap --variant=minbase "$OR_RELEASE" "$root" "$OR_MIRROR" >"$root.debootstrap.log" 2>&1 ||
        die "debootstrap failed: $(tail -n 30 "$root.debootstrap.log")"
    say "made in $((SECONDS - start)) s"

    # Apt's sources as an installed system has them; no services are started in it.
    {
        echo "deb $OR_MIRROR $OR_RELEASE main"
        echo "deb $OR_MIRROR $OR_RELEASE-updates main"
        [ -z "$OR_SECURITY" ] || echo "deb $OR_SECURITY $OR_RELEASE-security main"
    } >"$root/etc/apt/sources.list"
    printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
    chmod 755 "$root/usr/sbin/policy-rc.d"
    cp -L /etc/resolv.conf "$root/etc/resolv.conf"
    # The certificate authorities this machine trusts, as its network may need them (one that
    # vouches for a proxy's certificates, say): a fresh system's own list lacks such a one, and
    # Node.js, by which npm fetches the trace viewer from its registry, takes them in
    # NODE_EXTRA_CA_CERTS beside its own.
    node_ca=
    if [ -f "$OR_CA" ]; then
        node_ca=/etc/ssl/this-machine-ca-certificates.pem
        mkdir -p "$root/etc/ssl"
        cp -L "$OR_CA" "$root$node_ca"
    fi

    # The clean clone, at the commit of the checkout.
    git -c safe.directory='*' clone --quiet --no-checkout "$OR_SOURCE" "$root/root/thread-sample"
    git -C "$root/root/thread-sample" -c advice.detachedHead=false checkout --quiet --detach "$OR_COMMIT"

    # What a running machine has mounted: its processes, its devices, a tmpfs /tmp and /run.
    mount -t proc proc "$root/proc"
    mount -t sysfs -o ro,nosuid,nodev,noexec sysfs "$root/sys"
    mount -t tmpfs -o mode=755,nosuid,size=16M tmpfs "$root/dev"
    for node in null:1:3 zero:1:5 full:1:7 random:1:8 urandom:1:9 tty:5:0; do
        IFS=: read -r name major minor <<<"$node"
        mknod -m 666 "$root/dev/$name" c "$major" "$minor"
    done
    ln -s /proc/self/fd "$root/dev/fd"
    for fd in 0:stdin 1:stdout 2:stderr; do ln -s "/proc/self/fd/${fd%%:*}" "$root/dev/${fd#*:}"; done
    mkdir "$root/dev/pts" "$root/dev/shm"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=620,nosuid,noexec devpts "$root/dev/pts"
    ln -s pts/ptmx "$root/dev/ptmx"
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm"
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/tmp"
    mount -t tmpfs -o mode=755,nosuid,nodev tmpfs "$root/run"
    mkdir -m 1777 "$root/run/lock"

    # The README's test command, as root logged in on the new machine would run it: the
    # environment a login gives (no locale: a minimal system has none set), no input.
    say "running ./build.sh test on $OR_NAME"
    env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root USER=root LOGNAME=root \
        SHELL=/bin/bash TERM="${TERM:-dumb}" ${CI:+CI="$CI"} ${node_ca:+NODE_EXTRA_CA_CERTS="$node_ca"} \
        chroot "$root" /bin/bash -c 'cd ~/thread-sample && exec ./build.sh test' </dev/null
    exit  # with the suite's exit code; the namespace's mounts go with it
fi

# ---- Outside: choose the release, install the tools, and clean up whatever happens.
if [ "$(id -u)" -ne 0 ]; then
    exec sudo --preserve-env=TMPDIR,MIRROR,CI,TERM,NODE_EXTRA_CA_CERTS "$0" "$@"
fi
git() { command git -c safe.directory='*' "$@"; }  # as root, in a checkout of a user's
source=$(git -C "$(dirname "$0")" rev-parse --show-toplevel 2>/dev/null) || die "$(dirname "$0") is not in a git checkout"
commit=$(git -C "$source" rev-parse HEAD)
here=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
case "${1:-}" in
"") case $here in
    bookworm) release=trixie ;;
    trixie) release=bookworm ;;
    *) die "this machine is Debian '${here:-unknown}': name the release to run, bookworm or trixie" ;;
    esac ;;
12 | bookworm) release=bookworm ;;
13 | trixie) release=trixie ;;
*) die "usage: $0 [bookworm|trixie]" ;;
esac
case $release in bookworm) name="Debian 12 (bookworm)" ;; trixie) name="Debian 13 (trixie)" ;; esac
[ -z "$(git -C "$source" status --porcelain --untracked-files=no)" ] ||
    say "the checkout has changes that are not committed: they are not tested, only commit ${commit:0:12} is"

missing=()
for package in debootstrap debian-archive-keyring; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    say "installing ${missing[*]}"
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"
fi

# The mirror and the security mirror this machine's apt uses for Debian.
mirror_of() {
    apt-get indextargets --format '$(ORIGIN)|$(RELEASE)|$(REPO_URI)' 'Created-By: Packages' 2>/dev/null |
        awk -F'|' -v suite="$1" '$1 == "Debian" && $2 ~ suite { sub(/\/$/, "", $3); print $3; exit }'
}
mirror=${MIRROR:-$(mirror_of '^[a-z]+$')}
mirror=${mirror:-http://deb.debian.org/debian}
security=$(mirror_of '-security$')

mkdir -p "${TMPDIR:-/var/tmp}"
root=$(realpath "$(mktemp -d "${TMPDIR:-/var/tmp}/thread-sample-$release.XXXXXX")")
chmod 755 "$root"
inner=

# Nothing inside is mounted out here, since the namespace keeps its mounts to itself; still,
# the directory is removed only once findmnt shows nothing mounted under it, and never across
# into another file system, so that no device node or file of this machine can go with it.
mounted_under() { findmnt -rn -o TARGET | awk -v dir="$root" '$0 == dir || index($0, dir "/") == 1' | sort -r; }
# Processes whose root is the system: they end with the namespace, a moment after it.
inside() {
    local link
    for link in /proc/[0-9]*/root; do
        [ "$(readlink "$link" 2>/dev/null)" != "$root" ] || return 0
    done
    return 1
}
cleanup() {
    local rc=$? target i
    trap '' INT TERM HUP
    if [ -n "$inner" ] && kill -0 "$inner" 2>/dev/null; then
        say "stopped (exit code $rc): ending the system's processes"
        # unshare blocks SIGINT and SIGTERM while it waits for its child; killed, it kills the
        # namespace's first process, and with it the kernel ends every other.
        kill -KILL "$inner" 2>/dev/null || true
        wait "$inner" 2>/dev/null || true
    fi
    for ((i = 0; i < 100; i++)); do inside || break; sleep 0.1; done
    ! inside || echo "other-release: processes of the system are still running" >&2
    while read -r target; do umount -R "$target" 2>/dev/null || true; done < <(mounted_under)
    while read -r target; do umount -R -l "$target" 2>/dev/null || true; done < <(mounted_under)
    if [ -n "$(mounted_under)" ]; then
        echo "other-release: still mounted, so NOT removed: $root: $(mounted_under | paste -sd ' ')" >&2
        exit 1
    fi
    rm -rf --one-file-system "$root" "$root.debootstrap.log"
    [ ! -e "$root" ] || echo "other-release: could not remove all of $root" >&2
    exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

start=$SECONDS
export OR_CA=${NODE_EXTRA_CA_CERTS:-/etc/ssl/certs/ca-certificates.crt}
export OR_ROOT=$root OR_NAME=$name OR_RELEASE=$release OR_MIRROR=$mirror OR_SECURITY=$security OR_SOURCE=$source OR_COMMIT=$commit
# In the background and waited for, so that a signal to this script is handled at once.
unshare --mount --propagation private --pid --fork --kill-child=SIGKILL /bin/bash "$0" --inside &
inner=$!
rc=0
wait "$inner" || rc=$?
inner=
minutes=$(((SECONDS - start) / 60)) seconds=$(((SECONDS - start) % 60))
if [ "$rc" -eq 0 ]; then
    say "PASS: ./build.sh test on a fresh $name, commit ${commit:0:12}, in $minutes min $seconds s"
else
    say "FAIL: ./build.sh test on a fresh $name ended with exit code $rc after $minutes min $seconds s"
fi
exit "$rc"
