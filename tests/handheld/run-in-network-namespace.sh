#!/usr/bin/env bash
# Runs a command (a test or a benchmark of the handheld link) in network and mount namespaces of its
# own: loopback, a veth pair (wyf0 10.231.0.1/24, wyf1 10.231.1.1/24), a D-Bus system bus and an
# avahi-daemon allowed on those two interfaces only, each started with a configuration written here.
# Nothing the command sends can leave the namespace, and the device port 1516 is free in it.
# Needs root (unshare). The command's exit status is the script's.
set -euo pipefail

if [ -z "${ARBORLY_IN_NETWORK_NAMESPACE:-}" ]; then
    exec unshare --net --mount --fork -- env ARBORLY_IN_NETWORK_NAMESPACE=1 "$0" "$@"
fi

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

ip link set lo up
ip link add wyf0 type veth peer name wyf1
ip addr add 10.231.0.1/24 dev wyf0
ip addr add 10.231.1.1/24 dev wyf1
ip link set wyf0 up
ip link set wyf1 up

# The daemon's pid file and socket go to a private tmpfs (mount namespaces are private by default).
mkdir -p /run/avahi-daemon
mount -t tmpfs tmpfs /run/avahi-daemon

cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF

cat >"$work/avahi-daemon.conf" <<CONF
[server]
host-name=arborly-test
domain-name=local
use-ipv4=yes
use-ipv6=no
allow-interfaces=wyf0,wyf1
enable-dbus=yes
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
publish-addresses=yes
CONF

# The bus prints its address once it listens: reading it is the wait.
mkfifo "$work/address"
dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile --print-address=3 3>"$work/address" &
pids+=($!)
read -r address <"$work/address"
export DBUS_SYSTEM_BUS_ADDRESS="$address"

# Clients wait for the daemon to appear on the bus (they are made not to fail without one).
avahi-daemon -f "$work/avahi-daemon.conf" --no-drop-root --no-chroot --no-rlimits --no-proc-title \
    >"$work/avahi.log" 2>&1 &
pids+=($!)

status=0
"$@" || status=$?
if [ "$status" -ne 0 ] && [ -n "${ARBORLY_SHOW_AVAHI_LOG:-}" ]; then cat "$work/avahi.log" >&2; fi
exit "$status"
