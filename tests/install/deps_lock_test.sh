#!/usr/bin/env bash
# scripts/install-deps.sh while another package manager holds a lock (a real lock on a lock file
# of the test's own, held by a running process): it waits, runs apt-get once the lock is free,
# and, when the lock outlasts its wait, gives up with a message that says why. apt-get, sudo and
# dpkg-query are stand-ins that record their calls, so nothing is installed.
# Usage: deps_lock_test.sh REPOSITORY
set -euo pipefail
repo=$1
work=$(mktemp -d)
holder=
cleanup() {
    [[ -n $holder ]] && kill "$holder" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/tmp" "$work/bin"
export TMPDIR=$work/tmp

fail() {
    echo "FAIL: $*" >&2
    [[ -f $work/out ]] && cat "$work/out" >&2
    exit 1
}

# Every package missing; apt-get and sudo only note what they were asked.
cat >"$work/bin/dpkg-query" <<'SH'
#!/bin/sh
exit 1
SH
cat >"$work/bin/apt-get" <<SH
#!/bin/sh
echo "apt-get \$*" >>"$work/calls"
SH
cat >"$work/bin/sudo" <<'SH'
#!/bin/sh
exec "$@"
SH
chmod +x "$work/bin"/*
: >"$work/lock"

# Holds the lock file for $1 seconds in the background.
hold() {
    # The sleep itself holds it (exec), so that killing the holder frees the lock at once.
    bash -c 'exec 9>"$0" && flock 9 && exec sleep "$1"' "$work/lock" "$1" >/dev/null 2>&1 &
    holder=$!
    for _ in $(seq 50); do
        grep -q "$(stat -c %i "$work/lock")" /proc/locks && return 0
        sleep 0.1
    done
    fail "the lock holder did not take the lock"
}
deps() {
    PATH=$work/bin:$PATH ZELTO_APT_LOCKS="$work/lock" ZELTO_APT_LOCK_WAIT=$1 \
        bash "$repo/scripts/install-deps.sh" >"$work/out" 2>&1
}

# Held for 2 s, waited for up to 30: apt-get runs after the holder is gone, told to wait as well.
hold 2
start=$(date +%s)
deps 30 || fail "exit $? although the lock was released"
elapsed=$(($(date +%s) - start))
((elapsed >= 1)) || fail "apt-get ran after ${elapsed} s, while the lock was held"
grep -q "Waiting up to 30 s" "$work/out" || fail "no word of the wait"
grep -q "apt-get -o DPkg::Lock::Timeout=[0-9]* update" "$work/calls" || fail "no update with a lock timeout"
grep -q "apt-get -o DPkg::Lock::Timeout=[0-9]* install .*libpng-dev" "$work/calls" ||
    fail "no install with a lock timeout"
wait "$holder" || true
holder=

# Held for longer than the wait: a clear message, exit 1, apt-get never run.
rm -f "$work/calls"
hold 60
status=0
deps 2 || status=$?
((status == 1)) || fail "exit $status with the lock held throughout"
grep -q "another package manager still holds $work/lock after 2 s" "$work/out" ||
    fail "the message does not say what is in the way"
[[ ! -e $work/calls ]] || fail "apt-get ran while the lock was held: $(cat "$work/calls")"
echo "ok"
