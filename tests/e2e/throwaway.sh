#!/usr/bin/env bash
# Runs a command as root in a throw-away copy of this machine's system, which nothing outside
# sees and which goes when the command ends. In a mount and PID namespace of its own (unshare),
# / and any file system of its own under /usr, /var, /etc or /opt are overlays of this
# machine's whose changes are kept in memory (tmpfs); /tmp and /run are empty, as after a
# boot; /dev and /sys are this machine's, /proc the namespace's own. So a package installed
# and purged in it, and every process started in it, are gone with it, and this machine's
# installed packages and files stay as they were.
#
#   throwaway.sh [--bind DIR]... [--copy FILE DIR]... [--env NAME=VALUE]... -- COMMAND [ARGUMENTS]
#
# --bind DIR        DIR of this machine, read-only, at the same place in the copy (a checkout)
# --copy FILE DIR   FILE copied into DIR of the copy (say /tmp/x), readable by every user
# --env NAME=VALUE  set for the command, beside what a login as root sets (PATH, HOME, TERM)
#                   and THROWAWAY=1, by which a command can tell that it runs in the copy
# Its exit code is the command's. Run it as root (or through sudo).
set -euo pipefail
source "$(dirname "$0")/../../harness/fail.sh"

binds=() copies=() env=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    case $1 in
    --bind) binds+=("$(realpath "$2")"); shift 2 ;;
    --copy) copies+=("$(realpath "$2")" "$3"); shift 3 ;;
    --env) env+=("$2"); shift 2 ;;
    --inside) scratch=$2; shift 2 ;;
    *) die "usage: throwaway.sh [--bind DIR]... [--copy FILE DIR]... [--env NAME=VALUE]... -- COMMAND [ARGUMENTS]" ;;
    esac
done
[ "${1:-}" = -- ] && [ $# -ge 2 ] || die "no command given after --"
shift

if [ -z "${scratch:-}" ]; then
    [ "$(id -u)" -eq 0 ] || die "the throw-away system takes root (or sudo) to make"
    args=()
    for dir in "${binds[@]}"; do args+=(--bind "$dir"); done
    for ((i = 0; i < ${#copies[@]}; i += 2)); do args+=(--copy "${copies[i]}" "${copies[i + 1]}"); done
    for pair in "${env[@]}"; do args+=(--env "$pair"); done
    # The copy's memory is mounted on this directory inside the namespace only: out here it
    # stays empty, and goes afterwards.
    scratch=$(mktemp -d)
    trap 'rmdir "$scratch"' EXIT
    # The namespace's mounts are made private, so that none reaches this machine's. In a
    # chroot (tools/other-release.sh's system) the root is no mount point, and the mounts it
    # lies on keep the propagation they have: below, the first mount shows whether it is private.
    propagation=private
    findmnt -n / >/dev/null || propagation=unchanged
    # --kill-child: if unshare is killed, the namespace's first process is too, and with it the
    # kernel ends every other one in it.
    rc=0
    unshare --mount --propagation "$propagation" --pid --fork --kill-child=SIGKILL \
        /bin/bash "$0" --inside "$scratch" "${args[@]}" -- "$@" || rc=$?
    exit "$rc"
fi

# ---- Inside the namespace, whose mounts nothing outside sees; they go with it.
mount -t tmpfs -o mode=755 throwaway "$scratch"
propagation=$(findmnt -n -o PROPAGATION "$scratch")
if [ "$propagation" != private ]; then
    umount "$scratch"  # an unmount reaches wherever the mount did
    die "a mount made here would be seen outside this namespace (its propagation: $propagation), so no throw-away system is made"
fi
root=$scratch/root
layer=0
overlay() { # <directory of this machine>
    layer=$((layer + 1))
    mkdir -p "$scratch/upper/$layer" "$scratch/work/$layer" "$root$1"
    mount -t overlay throwaway -o "lowerdir=$1,upperdir=$scratch/upper/$layer,workdir=$scratch/work/$layer" "$root$1"
}
overlay /
# The system's own file systems under it, from the namespace's mount table, parents first.
while read -r target; do
    overlay "$target"
done < <(findmnt -rn -o TARGET | grep -E '^/(usr|var|etc|opt)(/|$)' | sort)
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --rbind /sys "$root/sys"
mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/tmp"
mount -t tmpfs -o mode=755,nosuid,nodev tmpfs "$root/run"
mkdir -m 1777 "$root/run/lock"
for dir in "${binds[@]}"; do
    mkdir -p "$root$dir"
    mount --bind "$dir" "$root$dir"
    mount -o remount,bind,ro "$root$dir"
done
for ((i = 0; i < ${#copies[@]}; i += 2)); do
    mkdir -p -m 755 "$root${copies[i + 1]}"
    install -m 644 "${copies[i]}" "$root${copies[i + 1]}/"
done

rc=0
chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    USER=root LOGNAME=root SHELL=/bin/bash TERM="${TERM:-dumb}" THROWAWAY=1 "${env[@]}" "$@" || rc=$?
exit "$rc"
