#!/usr/bin/env bash
# Right after a build, the program in the build folder runs on its own: the build made
# bin/data.rar beside it (the same bytes as a fresh quillmark-mkdata run), so the hack started
# from bin/ with first-run settings ("Path" is the program's folder) reaches its frame loop.
# Usage: build_tree_test.sh BUILD_DIR (under an X server: run it through run-under-xvfb.sh).
set -u
build=$1
work=$(mktemp -d /tmp/qm-build-tree.XXXXXX)
pid=""
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

[ -f "$build/bin/data.rar" ] || fail "the build made no bin/data.rar"
"$build/bin/quillmark-mkdata" "$work/fresh.rar" >/dev/null || fail "quillmark-mkdata"
cmp -s "$work/fresh.rar" "$build/bin/data.rar" || fail "bin/data.rar is not what the generator makes now"

export XDG_CONFIG_HOME=$work/config
trace=$work/trace
QM_HACK_TRACE=$trace "$build/bin/quillmark" -root -no-music -no-sounds 2>"$work/stderr" &
pid=$!
for _ in $(seq 1 600); do
  [ -s "$trace" ] && break
  kill -0 "$pid" 2>/dev/null || { cat "$work/stderr"; fail "the hack in bin/ ended during start-up"; }
  sleep 0.05
done
[ -s "$trace" ] || fail "the hack in bin/ did not reach its frame loop"
kill -TERM "$pid"
wait "$pid"
status=$?
pid=""
[ "$status" -eq 0 ] || { cat "$work/stderr"; fail "exit status $status after SIGTERM"; }
echo "bin/ runs on its own"
