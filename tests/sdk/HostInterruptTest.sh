#!/usr/bin/env bash
# Ctrl-C reaching the example host while an effect does not return (Troublemaker's stall): the host
# alone ends with exit status 130 and writes what the run has; started as scripts/main starts it
# (scripts/env.sh's functions), Ctrl-C to the whole job, as a terminal sends it, does not reach the
# display, and the scripts' stop ends the host before the display. The wineserver is the suite's,
# which the stop is not asked to end.
#   HostInterruptTest.sh <scripts/env.sh> <Troublemaker.dll>
set -euo pipefail
envsh=$1 effect=$2
host=$WARDEN_BUILD/examples/host/example_host.exe
work=$(mktemp -d)
display=

# What a failed check leaves running: the display's stand-in, the job's group and any host of this
# test (a stalled one would run for ten minutes).
clean_up() {
    [ -z "$display" ] || kill "$display" 2>/dev/null || true
    local pid
    for pid in $(pgrep -f "example_host[.]exe .*$work"); do kill -INT "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap clean_up EXIT

fail() {
    echo "$1" >&2
    [ ! -f "$2" ] || cat "$2" >&2
    exit 1
}

# Until frames.csv in the folder has a row of a frame, for at most a minute.
await_a_frame() {
    local tenths=0
    until [ -f "$1/frames.csv" ] && [ "$(wc -l <"$1/frames.csv")" -ge 2 ]; do
        [ "$tenths" -lt 600 ] || fail "no frame was done in $1" "$2"
        sleep 0.1
        tenths=$((tenths + 1))
    done
}

# Waits for the child to end and puts its exit status in the named variable; one still running after
# half a minute is ended and fails the test (the stalled effect would hold the host for ten minutes).
await_end() {
    local tenths=0 state
    while state=$(ps -o stat= -p "$1") && [ "${state:0:1}" != Z ]; do
        if [ "$tenths" -ge 300 ]; then
            kill -KILL "$1"
            fail "Ctrl-C did not end $1 within half a minute" "$3"
        fi
        sleep 0.1
        tenths=$((tenths + 1))
    done
    local exit_status=0
    wait "$1" || exit_status=$?
    printf -v "$2" '%s' "$exit_status"
}

stalling_run() {
    echo --size 32x24 --frames 4 --clips 2 --effects "$effect" --param Troublemaker.mode=9 \
        --param Troublemaker.on_call=3 --out "$1"
}

# The host alone.
wine "$host" $(stalling_run "$work/alone") >"$work/alone.txt" 2>&1 &
job=$!
await_a_frame "$work/alone" "$work/alone.txt"
kill -INT "$job"
await_end "$job" status "$work/alone.txt"
[ "$status" = 130 ] || fail "the host ended with $status after Ctrl-C, not 130" "$work/alone.txt"
grep -q "example_host: interrupted" "$work/alone.txt" || fail "the host did not say it was interrupted" "$work/alone.txt"
grep -q "still in Troublemaker's RenderEffect" "$work/alone.txt" ||
    fail "the host did not name the effect its clip was left in" "$work/alone.txt"
[ -s "$work/alone/report.html" ] || fail "no report.html after Ctrl-C" "$work/alone.txt"

# As scripts/main runs it, in a process group of its own as a terminal's job is, on a display
# warden_start_display starts: Ctrl-C to the job reaches the host but not the display (X servers end
# on it), and the stop ends the display once the host has ended.
out=$work/job
setsid bash -c 'source "$1"; shift; unset DISPLAY; warden_start_display; echo "$warden_xvfb_pid" >"$1/xvfb.pid"
    shift; trap warden_stop EXIT; warden_run_host "$@"' _ "$envsh" "$work" $(stalling_run "$out") >"$work/job.txt" 2>&1 &
job=$!
await_a_frame "$out" "$work/job.txt"
xvfb=$(cat "$work/xvfb.pid")
[ "$(ps -o pgid= -p "$xvfb" | tr -d ' ')" != "$job" ] || fail "the display is in the job's process group" "$work/job.txt"
kill -INT -- "-$job"
await_end "$job" status "$work/job.txt"
[ "$status" = 130 ] || fail "the job ended with $status after Ctrl-C, not 130" "$work/job.txt"
grep -q "example_host: interrupted" "$work/job.txt" || fail "the host did not say it was interrupted" "$work/job.txt"
tenths=0
while ps -p "$xvfb" >/dev/null; do
    [ "$tenths" -lt 50 ] || fail "the job left its display running" "$work/job.txt"
    sleep 0.1
    tenths=$((tenths + 1))
done

# The script alone ended (a timeout's SIGTERM, say), which the host does not get: its stop ends the host
# before the display, here a stand-in that notes, as it is ended, whether the host still runs.
out=$work/ended
bash -c 'trap "if pgrep -f \"example_host[.]exe .*$1\" >/dev/null; then echo alive; else echo gone; fi >\"$2\"; exit 0" TERM
    while :; do sleep 0.1; done' _ "$out" "$work/display" &
display=$!
bash -c 'source "$1"; warden_xvfb_pid=$2; trap warden_stop EXIT; shift 2; warden_run_host "$@"' \
    _ "$envsh" "$display" $(stalling_run "$out") >"$work/ended.txt" 2>&1 &
job=$!
await_a_frame "$out" "$work/ended.txt"
kill -TERM "$job"
await_end "$job" status "$work/ended.txt"
await_end "$display" status "$work/ended.txt"
display=
[ "$(cat "$work/display" 2>/dev/null)" = gone ] ||
    fail "the display was ended while the host still ran, or not at all: $(cat "$work/display" 2>/dev/null)" "$work/ended.txt"
grep -q "example_host: interrupted" "$work/ended.txt" || fail "the stop did not interrupt the host" "$work/ended.txt"
echo "Ctrl-C ended the host (exit 130) with what the run had written, reached no display, and the scripts' stop ended the host before the display"
