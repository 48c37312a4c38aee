#!/usr/bin/env bash
# Plays the README's two commands the way a newcomer meets them: builds a minimal Debian 12
# (bookworm) root with debootstrap, puts a clean clone of this repository's committed HEAD in it
# and runs tools/run-demo.sh, then tools/run-tests.sh, inside it through chroot, as root. It prints
# how long each command took and whether it passed; the whole output is kept in the log file.
#
#   tools/fresh-debian.sh                  both commands, every test stage
#   tools/fresh-debian.sh default fuzz     run-demo.sh, then only these stages of run-tests.sh
#
# CORVANE_FRESH_ROOT    where the root is built (default /var/tmp/corvane-fresh-debian); it is
#                       removed and built again on every run
# CORVANE_FRESH_LOG     the log file (default build/fresh-debian.log)
# CORVANE_DEBIAN_MIRROR the Debian mirror (default: the one this machine's apt uses)
#
# Needs root (debootstrap, mount, chroot) and the debootstrap package. The commands use every core
# they see; `taskset -c 0-3 tools/fresh-debian.sh` gives them four.
set -euo pipefail
cd "$(dirname "$0")/.."
repository=$PWD

root=${CORVANE_FRESH_ROOT:-/var/tmp/corvane-fresh-debian}
log=${CORVANE_FRESH_LOG:-$repository/build/fresh-debian.log}
clone=/root/corvane-trell

if [ "$(id -u)" -ne 0 ]; then
    echo "fresh-debian: run as root (debootstrap, mount and chroot need it)" >&2
    exit 2
fi
command -v debootstrap >/dev/null || { echo "fresh-debian: apt-get install debootstrap" >&2; exit 2; }

# The first Debian archive this machine's apt reads from (not its security archive, not a
# commented line), so that the root is built from the same mirror.
machine_mirror() {
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null |
        grep -v '^[[:space:]]*#' | grep -o 'https\?://[^ ]*/debian/\?' | grep -v security |
        head -n 1 | sed 's:/$::' || true
}
mirror=${CORVANE_DEBIAN_MIRROR:-$(machine_mirror)}
mirror=${mirror:-http://deb.debian.org/debian}

case "$root" in
    /?*) ;;
    *) echo "fresh-debian: CORVANE_FRESH_ROOT must be an absolute path other than /" >&2; exit 2 ;;
esac

mounted_below() {
    findmnt -rn -o TARGET | grep "^$root/" >/dev/null
}

unmount_all() {
    for point in dev/pts dev/shm dev sys proc; do
        if mountpoint -q "$root/$point"; then umount -l "$root/$point" || true; fi
    done
}
trap unmount_all EXIT

mkdir -p "$(dirname "$log")"
: >"$log"
say() { echo "fresh-debian: $*" | tee -a "$log"; }

unmount_all
if mounted_below; then
    echo "fresh-debian: something is still mounted under $root; unmount it first" >&2
    exit 1
fi
rm -rf --one-file-system "$root"

started=$SECONDS
say "debootstrap a minimal bookworm root in $root from $mirror"
debootstrap --variant=minbase bookworm "$root" "$mirror" >>"$log" 2>&1 ||
    { say "debootstrap FAILED, see $log"; exit 1; }
say "debootstrap done in $((SECONDS - started)) s"

# The archives a freshly installed Debian 12 reads: the release, its updates and security.
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb ${mirror%/debian}/debian-security bookworm-security main
EOF
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The local certificate authorities this machine's network needs (a proxy that inspects TLS, for
# one): the root's ca-certificates package, once installed, trusts them as well.
if [ -n "$(ls -A /usr/local/share/ca-certificates 2>/dev/null)" ]; then
    mkdir -p "$root/usr/local/share/ca-certificates"
    cp -r /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
fi

# The committed HEAD only: what a clone from the server would hold.
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    say "note: uncommitted changes are not part of the clone"
fi
git clone --quiet --no-hardlinks "$repository" "$root$clone"
git -C "$root$clone" checkout --quiet --detach "$(git rev-parse HEAD)"
say "clone of $(git rev-parse --short HEAD) in $clone"

mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --bind /dev "$root/dev"
# Private, so that what is mounted under it stays out of this machine's own /dev.
mount --make-private "$root/dev"
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
mount -t tmpfs -o size=1g tmpfs "$root/dev/shm"

# A login shell's environment on the fresh machine: nothing of this machine's.
in_root() {
    chroot "$root" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        /bin/bash -c "cd $clone && $*"
}

status=0
run_timed() {
    local command=$1 begun=$SECONDS
    say "running $command"
    if in_root "$command" >>"$log" 2>&1; then
        say "$command passed in $((SECONDS - begun)) s"
    else
        say "$command FAILED (exit $?) in $((SECONDS - begun)) s, see $log"
        status=1
    fi
}

run_timed "tools/run-demo.sh"
run_timed "tools/run-tests.sh $*"
say "finished in $((SECONDS - started)) s"
exit $status
