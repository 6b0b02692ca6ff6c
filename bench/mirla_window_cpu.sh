#!/usr/bin/env bash
# CPU use of mirla's window at real-time speed under Xvfb, sound on SDL's
# dummy driver: the APF at its BASIC prompt (the image changes only when the
# cursor blinks) and the "Q.Lumen II" board (its LEDs shown 50 times a
# second). Measures the process's CPU time (user + system, from
# /proc/PID/stat) over 20 s each, as a percentage of one core.
#
#   bench/mirla_window_cpu.sh [build folder] [machine...]   (default build/, APF QLumen2)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build}")"
shift || true
machines=("$@")
[ ${#machines[@]} -gt 0 ] || machines=(APF QLumen2)
mirla="$build/mirla/app/mirla"

if [ -z "${MIRLA_CPU_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" env MIRLA_CPU_DISPLAY=1 "$0" "$build" "${machines[@]}"
fi

work="$(mktemp -d)"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }

for machine in "${machines[@]}"; do
  # A fresh user folder each time: default settings, the data folder made anew.
  XDG_CONFIG_HOME="$work/$machine/config" XDG_DATA_HOME="$work/$machine/data" \
    QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy "$mirla" "$machine" > "$work/$machine.log" 2>&1 &
  pid=$!
  sleep 4
  before="$(cpu_ticks)"
  sleep 20
  after="$(cpu_ticks)"
  awk -v m="$machine" -v t="$((after - before))" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "mirla window, %s, real time, dummy sound: %.2f %% of one core\n", m, t / hz / 20 * 100 }'
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
done
