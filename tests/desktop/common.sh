# Sourced by the desktop checks: starting the window manager and Zirpax on the virtual
# X server, and waiting for Zirpax to end.

# Skips the check (exit code 77) unless every tool a desktop check uses is installed.
desktop_tools_or_skip() {
  local tool
  for tool in Xvfb openbox xdotool xwininfo xprop; do
    if ! command -v "$tool" >/dev/null; then
      echo "skipped: $tool is not installed"
      exit 77
    fi
  done
}

# Whether openbox runs and manages the screen, or has given up (then it is started
# again, three times at most).
openbox_up() {
  window_manager_runs && return 0
  kill -0 "$wm_pid" 2>/dev/null && return 1
  wait "$wm_pid" 2>/dev/null || true
  [ "$wm_tries" -ge 3 ] && return 1
  wm_tries=$((wm_tries + 1))
  openbox --sm-disable >"$wm_log" 2>&1 &
  wm_pid=$!
  return 1
}

# Starts openbox and waits until it manages the screen: a window mapped before the
# window manager runs is not managed by it. Sets wm_pid.
start_openbox() {
  wm_log=$(mktemp)
  wm_tries=1
  openbox --sm-disable >"$wm_log" 2>&1 &
  wm_pid=$!
  if await openbox_up; then
    rm -f "$wm_log"
    return 0
  fi
  echo "openbox did not start ($wm_tries tries); it said:" >&2
  cat "$wm_log" >&2
  rm -f "$wm_log"
  return 1
}

# Polls until "$@" holds, 60 seconds at most: what the X server reports, not a pause;
# the bound is there only so that a moment that never comes fails the check.
await() {
  local _
  for _ in $(seq 600); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# Whether a window manager runs: the root names its check window, and that window is
# there still (the name outlives a window manager that was stopped).
window_manager_runs() {
  local id
  id=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '/window id/ {print $NF}')
  [ -n "$id" ] && xwininfo -id "$id" >/dev/null 2>&1
}

# Whether window $1 is shown, and, where a window manager runs, framed by it.
shown() {
  xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable' || return 1
  window_manager_runs || return 0
  xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q ' = '
}

# Starts Zirpax ($1) with its standard error into $2 and waits until its window is
# shown. Sets zirpax_pid and zirpax_wid.
start_zirpax() {
  "$1" 2>"$2" >/dev/null &
  zirpax_pid=$!
  zirpax_wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Das Zirpax$' | head -n 1)
  [ -n "$zirpax_wid" ] || { echo "no window appeared" >&2; return 1; }
  await shown "$zirpax_wid" || { echo "the window was never shown" >&2; return 1; }
}

# Waits up to $2 seconds for process $1, a child of this shell, to end. Sets end_code
# to its exit code, or to "running".
wait_end() {
  local pid=$1 seconds=$2
  end_code=running
  for _ in $(seq $((seconds * 10))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      end_code=0
      wait "$pid" || end_code=$?
      return 0
    fi
    sleep 0.1
  done
}

# The client area's size of window $1, as WIDTHxHEIGHT.
window_size() {
  xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'
}

# Runs "$@" on an X server of its own, 1024 x 768: Xvfb takes a free display number
# itself and writes it to the FIFO once it listens, so checks started together, by this
# suite or another on the machine, never share a display, and none waits for another.
# Returns what "$@" returned.
on_own_display() {
  local fifo_dir display code=0
  fifo_dir=$(mktemp -d)
  mkfifo "$fifo_dir/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo_dir/display" 2>"$fifo_dir/err" &
  local xvfb_pid=$!
  if read -r display <"$fifo_dir/display"; then
    DISPLAY=:$display "$@" || code=$?
  else
    echo "Xvfb did not start:" >&2
    cat "$fifo_dir/err" >&2
    code=1
  fi
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$fifo_dir"
  return "$code"
}
