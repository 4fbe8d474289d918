# Sourced by the demo scripts. Under an X server without a window manager (xvfb-run),
# a dialog opened over another window may never be drawn (it stays black): start
# evilwm there when it is installed. Where a window manager already runs, evilwm
# finds the root window taken and quits at once, and nothing changes.
demo_wm=
start_demo_window_manager() {
  [ -n "${DISPLAY:-}" ] && command -v evilwm >/dev/null || return 0
  # "fixed" is the one core font every X server has, Xvfb included.
  evilwm -fn fixed >/dev/null 2>&1 &
  demo_wm=$!
  sleep 0.3
  kill -0 "$demo_wm" 2>/dev/null || demo_wm=
  trap stop_demo_window_manager EXIT
}
stop_demo_window_manager() {
  if [ -n "$demo_wm" ]; then
    kill "$demo_wm" 2>/dev/null
    wait "$demo_wm" 2>/dev/null
    demo_wm=
  fi
  return 0
}
