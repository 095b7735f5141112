#!/bin/sh
# Runs a test program in a network namespace of its own (a loopback of its
# own, nothing else), for tests that put neighbours on the ports the program
# takes: listeners whose queues they fill, a whole range of ports taken.
# On the machine's loopback they would be in the way of every other program
# and suite that takes those ports; here they meet only the program under
# test, and everything the test starts (sandbox, X server, session bus) is
# in the namespace with it.
#
#   own_network.sh [--] program [args...]
#
# Where no namespace can be made (no root and no user namespaces), the
# program runs on the machine's network with VOZERUDIV_OWN_NETWORK=0, and the
# tests that need their own skip, saying so. Listing the tests needs none.
set -eu
[ "${1:-}" != "--" ] || shift
for arg in "$@"; do
  if [ "$arg" = "--gtest_list_tests" ]; then
    exec "$@"
  fi
done
if [ "${VOZERUDIV_OWN_NETWORK:-}" = 1 ]; then
  exec "$@"
fi
# Root makes a namespace of the machine's users (a neighbour of another user
# is then possible); others one with a user namespace around it.
for how in "--net" "--net --map-root-user"; do
  # shellcheck disable=SC2086
  if unshare $how true 2>/dev/null; then
    # shellcheck disable=SC2086
    exec unshare $how env VOZERUDIV_OWN_NETWORK=1 sh -c 'ip link set lo up && exec "$@"' own_network "$@"
  fi
done
echo "own_network: no network namespace can be made here; the tests that need one skip" >&2
VOZERUDIV_OWN_NETWORK=0 exec "$@"
