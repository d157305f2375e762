# Shared by the real-window test and the window CPU measurement (sourced, POSIX sh).
# Sets T (a scratch directory holding copies of the sprites), XVFB and DISPLAY (a private Xvfb at
# 1280 x 1024, where the 640 x 480 screen shows at twice its size); APP is the program's pid, to
# be set by the caller. Everything is stopped and removed on exit.
# Needs SPRITES (the sprite directory) and a function fail MESSAGE. XVFB_OPCOES, when set, adds
# options to the server's command line (-extension MIT-SHM: a server without shared memory);
# XVFB_TELA, when set, is the screen's size and depth instead (1920x1440x24: the screen at three
# times its size); XVFB_PREFIXO, when set, is a command the server runs under (unshare --ipc: a
# server that cannot reach this side's shared memory).
T=$(mktemp -d); XVFB=; APP=
cleanup() {
  [ -z "$APP" ] || { kill "$APP" 2>/dev/null; wait "$APP" 2>/dev/null; } || true
  [ -z "$XVFB" ] || { kill "$XVFB" 2>/dev/null; wait "$XVFB" 2>/dev/null; } || true
  rm -rf "$T"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# A free display; -displayfd writes the number it picked.
# shellcheck disable=SC2086 # XVFB_PREFIXO and XVFB_OPCOES are lists of words
${XVFB_PREFIXO:-} Xvfb -displayfd 3 -screen 0 "${XVFB_TELA:-1280x1024x24}" -nolisten tcp ${XVFB_OPCOES:-} 3>"$T/dpy" 2>"$T/xvfb.log" &
XVFB=$!
i=0; until [ -s "$T/dpy" ]; do
  i=$((i + 1)); [ $i -le 100 ] || fail "Xvfb did not start"; sleep 0.1
done
DISPLAY=":$(cat "$T/dpy")"; export DISPLAY
unset SDL_VIDEODRIVER SDL_RENDER_SCALE_QUALITY SDL_RENDER_DRIVER
cp "$SPRITES/pneu0.bmp" "$SPRITES/pneu1.bmp" "$SPRITES/origem.bmp" "$T/"

# WIN <- the program's mapped window, within 15 s; fails early if the program ends first.
espera_janela() {
  i=0; WIN=
  while [ -z "$WIN" ]; do
    kill -0 "$APP" 2>/dev/null || { rc=0; wait "$APP" || rc=$?; APP=; fail "ended with $rc before its window"; }
    i=$((i + 1)); [ $i -le 150 ] || fail "no window named 'susp' within 15 s"
    sleep 0.1
    WIN=$(xdotool search --onlyvisible --name '^susp$' 2>/dev/null | head -1) || true
  done
}
