# Shared by the build, test and run scripts.
repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${VOZERUDIV_BUILD_DIR:-$repo_root/build}"
jobs="${VOZERUDIV_JOBS:-$(nproc)}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"

# A build folder that does not exist yet is configured with
# VOZERUDIV_CMAKE_ARGS; one that exists keeps its settings.
configure_build_dir() {
  if [ ! -f "$build_dir/build.ninja" ]; then
    # shellcheck disable=SC2086 # VOZERUDIV_CMAKE_ARGS holds several words
    cmake -S "$repo_root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${VOZERUDIV_CMAKE_ARGS:-}
  fi
}

configure_and_build() {
  configure_build_dir
  cmake --build "$build_dir" -j "$jobs" "$@"
}

# The first of $1 consecutive ports free on loopback for both TCP and UDP
# (the sandbox takes 45), below the kernel's ephemeral ports: no
# connection's client end is given one of them, where one that closed would
# hold its port a minute (TIME_WAIT) and keep a service from it.
free_port_base() {
  python3 - "$1" <<'PY'
import random, socket, sys
count = int(sys.argv[1])
try:
    with open("/proc/sys/net/ipv4/ip_local_port_range") as ports:
        low = int(ports.read().split()[0])
except (OSError, ValueError, IndexError):
    low = 32768
for _ in range(200):
    base = random.randrange(10000, max(10001, low - count))
    held = []
    try:
        for port in range(base, base + count):
            for kind in (socket.SOCK_STREAM, socket.SOCK_DGRAM):
                s = socket.socket(socket.AF_INET, kind)
                s.bind(("127.0.0.1", port))
                held.append(s)
        print(base)
        break
    except OSError:
        pass
    finally:
        for s in held:
            s.close()
PY
}

# Starts a sandbox of the calling script's own, its state under the folder
# $1 (XDG_STATE_HOME), on the ports from VOZERUDIV_SANDBOX_PORT when the user
# set it (a firewall's hole, a port range kept for it), else from the first
# of $2 consecutive free ports (another program may take one meanwhile: then
# elsewhere). Sets sandbox_port to its first port; what the sandbox said is
# in $1/sandbox.out. The sandbox is the script's (VOZERUDIV_SANDBOX_OWNER):
# killed before its own stop ran, it takes the sandbox with it.
start_own_sandbox() {
  local state="$1" count="$2" attempt
  mkdir -p "$state"
  for attempt in 1 2 3; do
    sandbox_port="${VOZERUDIV_SANDBOX_PORT:-$(free_port_base "$count")}"
    if XDG_STATE_HOME="$state" VOZERUDIV_SANDBOX_PORT="$sandbox_port" VOZERUDIV_SANDBOX_OWNER=$$ \
        bash "$repo_root/scripts/sandbox.sh" start >"$state/sandbox.out" 2>&1; then
      return 0
    fi
    # The user's own ports are theirs to free.
    [ -z "${VOZERUDIV_SANDBOX_PORT:-}" ] || break
  done
  cat "$state/sandbox.out" >&2
  return 1
}
