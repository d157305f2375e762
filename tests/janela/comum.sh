# Shared by the window tests (sourced, POSIX sh, with SUSP and SPRITES set, and XVFB_TELA,
# XVFB_OPCOES or XVFB_PREFIXO when wanted): exits 77 (skipped) when Xvfb or its tools are missing
# or XVFB_PREFIXO cannot run here, defines fail MESSAGE (the program's output shown, the last
# screenshot kept as $TMPDIR/susp-janela-fail.ppm) and sai_com_q, and starts the server
# (tools/xvfb.sh).
for t in Xvfb xdotool import python3; do
  command -v "$t" >/dev/null 2>&1 || { echo "SKIP: $t not installed"; exit 77; }
done
# shellcheck disable=SC2086 # XVFB_PREFIXO is a list of words
[ -z "${XVFB_PREFIXO:-}" ] || $XVFB_PREFIXO true 2>/dev/null ||
  { echo "SKIP: cannot run the server under $XVFB_PREFIXO here"; exit 77; }

fail() {
  echo "FAIL: $*" >&2
  [ ! -s "$T/app.out" ] || sed 's/^/  app: /' "$T/app.out" >&2
  [ ! -f "$T/shot.ppm" ] || cp "$T/shot.ppm" "${TMPDIR:-/tmp}/susp-janela-fail.ppm"
  exit 1
}

. "$(dirname "$0")/../../tools/xvfb.sh"
# Under the sanitizers, the display's own libraries (D-Bus, the GL driver) keep allocations to
# the end; leak checks stay on for every headless run, where all the memory is ours.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"; export ASAN_OPTIONS

# "q" typed: the program must end within 10 s, with status 0.
sai_com_q() {
  xdotool type -- 'q'
  i=0; while kill -0 "$APP" 2>/dev/null; do
    i=$((i + 1)); [ $i -le 100 ] || fail "did not exit after q"; sleep 0.1
  done
  rc=0; wait "$APP" || rc=$?; APP=
  [ "$rc" = 0 ] || fail "exit status $rc"
}
