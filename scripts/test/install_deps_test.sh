#!/usr/bin/env bash
# scripts/install-deps.sh while another package manager holds the dpkg
# lock, as unattended upgrades or a second terminal do: it waits for the
# lock instead of failing at once. apt-get, dpkg-query and sudo are
# stand-ins on PATH; the stand-in apt-get takes its lock as apt does: with
# no "-o DPkg::Lock::Timeout=N" it gives up at once with apt's message and
# status 100, with one it waits up to N seconds.
set -euo pipefail
script="$(cd "$(dirname "$0")/.." && pwd)/install-deps.sh"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/vozerudiv-install-deps.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

mkdir -p "$scratch/bin"
# Every package but one is installed.
cat >"$scratch/bin/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
[ "${!#}" = git ] && exit 1
echo "install ok installed"
FAKE
cat >"$scratch/bin/sudo" <<'FAKE'
#!/usr/bin/env bash
exec "$@"
FAKE
cat >"$scratch/bin/apt-get" <<'FAKE'
#!/usr/bin/env bash
timeout=0
command=
previous=
for argument in "$@"; do
  if [ "$previous" = -o ]; then
    case "$argument" in DPkg::Lock::Timeout=*) timeout="${argument#*=}" ;; esac
  fi
  case "$argument" in update|install) [ -n "$command" ] || command="$argument" ;; esac
  previous="$argument"
done
echo "$command" >>"$FAKE_APT_LOG"
if [ "$command" = "$FAKE_APT_BUSY_DURING" ]; then
  # Another package manager took the lock a moment before this one, and
  # keeps it for a second.
  flock "$FAKE_APT_LOCK" sh -c "touch '$FAKE_APT_LOCK.held'; sleep 1" &
  until [ -e "$FAKE_APT_LOCK.held" ]; do sleep 0.01; done
fi
if [ "$timeout" -gt 0 ]; then
  flock -w "$timeout" "$FAKE_APT_LOCK" true && exit 0
else
  flock -n "$FAKE_APT_LOCK" true && exit 0
fi
echo "E: Could not get lock $FAKE_APT_LOCK. It is held by process 4242 (apt-get)" >&2
exit 100
FAKE
chmod +x "$scratch/bin/"*

failures=0
# Which of the two apt-get calls meets the held lock.
for busy in none update install; do
  rm -f "$scratch/apt.log" "$scratch/lock.held"
  status=0
  output=$(PATH="$scratch/bin:$PATH" FAKE_APT_LOG="$scratch/apt.log" FAKE_APT_LOCK="$scratch/lock" \
    FAKE_APT_BUSY_DURING="$busy" bash "$script" 2>&1) || status=$?
  calls=$(tr '\n' ' ' <"$scratch/apt.log" 2>/dev/null || true)
  if [ "$status" -ne 0 ] || [ "$calls" != "update install " ]; then
    echo "FAIL: lock held during $busy: status $status, apt-get calls: $calls" >&2
    echo "$output" >&2
    failures=$((failures + 1))
  else
    echo "ok: lock held during $busy"
  fi
done
wait
[ "$failures" -eq 0 ]
