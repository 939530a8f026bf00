# Sourced by the desktop checks of the window's own events: each wait here ends on
# what it waits for (a window mapped or active, a size or a position reported, a
# pixel painted, a process gone) and gives up after a bound, instead of sleeping for
# a time that a busy machine may not keep.

# Runs the command $2... until it succeeds, at most $1 seconds; returns whether it did.
wait_until() {
  local seconds=$1
  shift
  local tries=$((seconds * 20))
  while ! "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.05
  done
}

# Starts Zirpax ($1) with its standard error into $2 and waits until its window is
# mapped and, where a window manager runs (start_openbox set wm_pid), framed by it.
# Sets zirpax_pid, zirpax_wid.
start_zirpax_mapped() {
  "$1" 2>"$2" >/dev/null &
  zirpax_pid=$!
  zirpax_wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Das Zirpax$' | head -n 1)
  [ -n "$zirpax_wid" ] || { echo "no window appeared" >&2; return 1; }
  if [ -n "${wm_pid:-}" ]; then
    wait_until 10 has_frame "$zirpax_wid" || { echo "the window was not framed" >&2; return 1; }
  fi
}

has_frame() {
  xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='
}

# Activates window $1 and waits until it is the active one.
activate() {
  xdotool windowactivate --sync "$1" >/dev/null 2>&1
}

# Waits up to $2 seconds for a visible window named $1; prints its id.
wait_window() {
  timeout "$2" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1
}

# Whether process $1 has ended.
gone() {
  ! kill -0 "$1" 2>/dev/null
}

# Waits up to $2 seconds for process $1, a child of this shell, to end. Sets end_code
# to its exit code, or to "running".
wait_gone() {
  end_code=running
  if wait_until "$2" gone "$1"; then
    end_code=0
    wait "$1" || end_code=$?
  fi
}

# Window $1's client area: its position on the screen and its size, as "X Y W H".
client_geometry() {
  xwininfo -id "$1" 2>/dev/null |
    awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
         /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}

# The colour of the pixel at $2,$3 of window $1's client area, as RRGGBB, read from an
# xwd dump (a 32-bit TrueColor screen).
pixel_at() {
  local file
  file=$(mktemp)
  xwd -silent -id "$1" >"$file" 2>/dev/null || { rm -f "$file"; return 1; }
  local header
  read -r -a header < <(od -An -tu1 -N100 -v "$file" | tr -s ' \n' ' ')
  be32() { echo $(((header[$1] << 24) | (header[$1 + 1] << 16) | (header[$1 + 2] << 8) | header[$1 + 3])); }
  local size colours line order
  size=$(be32 0)
  order=$(be32 28)
  line=$(be32 48)
  colours=$(be32 76)
  local bytes
  read -r -a bytes < <(od -An -tu1 -v -j $((size + colours * 12 + $3 * line + $2 * 4)) -N4 "$file")
  rm -f "$file"
  if [ "$order" = 0 ]; then
    printf '%02X%02X%02X\n' "${bytes[2]}" "${bytes[1]}" "${bytes[0]}"
  else
    printf '%02X%02X%02X\n' "${bytes[1]}" "${bytes[2]}" "${bytes[3]}"
  fi
}
