#!/usr/bin/env bash
# Sourced by the test script: starts a private PulseAudio server with a null sink, a
# remapped monitor source (so recording tests hear what playback tests play) and a
# low-latency keep-alive stream. Exports PULSE_SERVER and TRESSEL_PULSE_PIDS.
pulse_start() {
  local dir
  dir=$(mktemp -d /tmp/tressel-pulse-XXXXXX)
  export PULSE_RUNTIME_PATH=$dir/runtime XDG_RUNTIME_DIR=$dir/runtime PULSE_STATE_PATH=$dir/state
  mkdir -p "$PULSE_RUNTIME_PATH" "$PULSE_STATE_PATH"
  chmod 700 "$PULSE_RUNTIME_PATH"
  export PULSE_SERVER=unix:$dir/native
  cat > "$dir/default.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/native
load-module module-null-sink sink_name=tressel_sink rate=44100 channels=2
load-module module-remap-source source_name=tressel_mic master=tressel_sink.monitor
set-default-sink tressel_sink
set-default-source tressel_mic
PA
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    --system=false -F "$dir/default.pa" >"$dir/pulse.log" 2>&1 &
  local pulse_pid=$!
  local i
  for i in $(seq 1 50); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  if ! pactl info >/dev/null 2>&1; then
    echo "PulseAudio did not start:" >&2
    cat "$dir/pulse.log" >&2
    kill "$pulse_pid" 2>/dev/null
    return 1
  fi
  pacat --playback --latency-msec=20 --device=tressel_sink </dev/zero >/dev/null 2>&1 &
  local keepalive_pid=$!
  export TRESSEL_PULSE_PIDS="$keepalive_pid $pulse_pid"
  export TRESSEL_PULSE_DIR=$dir
  sleep 2
}

pulse_stop() {
  local pid
  for pid in ${TRESSEL_PULSE_PIDS:-}; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  [ -n "${TRESSEL_PULSE_DIR:-}" ] && rm -rf "$TRESSEL_PULSE_DIR"
  return 0
}
