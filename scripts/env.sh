# Shared set-up for the project's commands: installs what is missing, configures and builds, and keeps
# an X display and one wineserver up for the run. Sourced by scripts/main, scripts/test and scripts/fuzz.
# -E: the ERR trap fires inside functions too, where most of the work runs.
set -Eeuo pipefail

# The failed command with its variable references ($NAME, ${NAME}) replaced by their values, longest
# names first so that one name's value never lands inside another's.
warden_expanded() {
    local text=$1 name
    for name in $(grep -oE '\$\{?[A-Za-z_][A-Za-z0-9_]*' <<<"$text" | tr -d '${' | awk '{ print length, $0 }' |
        sort -rn | cut -d' ' -f2 | uniq); do
        text=${text//"\${$name}"/${!name-}}
        text=${text//"\$$name"/${!name-}}
    done
    printf '%s' "$text"
}
# Called with the status, the command and the arguments of the script or function it failed in, which
# stand for its "$@".
warden_failed() {
    local status=$1 text
    text=$(warden_expanded "$2")
    shift 2
    local arguments=""
    [ $# -eq 0 ] || arguments=$(printf '%q ' "$@")
    text=${text//'"$@"'/${arguments% }}
    echo "failed (exit $status): $text" >&2
}
trap 'warden_failed $? "$BASH_COMMAND" "$@"' ERR

WARDEN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
WARDEN_BUILD=${WARDEN_BUILD:-$WARDEN_ROOT/build}

warden_packages=(
    g++-mingw-w64-i686 cmake make googletest
    wine wine32:i386 xvfb xauth
    libgl1-mesa-dri:i386 libglx-mesa0:i386 libgl1:i386 mesa-vulkan-drivers:i386
    libstb-dev libz-mingw-w64-dev
    clang lld llvm
)

warden_sudo() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

warden_missing_packages() {
    local pkg
    for pkg in "${warden_packages[@]}"; do
        dpkg-query -W -f='${db:Status-Status}\n' "$pkg" 2>/dev/null | grep -qx installed || echo "$pkg"
    done
}

warden_install() {
    local missing updated=0
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        warden_sudo dpkg --add-architecture i386
        warden_sudo apt-get update -qq
        updated=1
    fi
    missing=$(warden_missing_packages)
    [ -z "$missing" ] && return 0
    [ "$updated" -eq 1 ] || warden_sudo apt-get update -qq
    echo "Installing: $missing"
    # shellcheck disable=SC2086
    warden_sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null
}

# Configures and builds the targets named, or everything.
warden_build() {
    local targets=()
    [ $# -eq 0 ] || targets=(--target "$@")
    cmake -S "$WARDEN_ROOT" -B "$WARDEN_BUILD" \
        -DCMAKE_TOOLCHAIN_FILE="$WARDEN_ROOT/cmake/mingw-w64-i686.cmake" \
        -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$WARDEN_BUILD" --parallel "$(nproc)" "${targets[@]}"
}

warden_xvfb_pid=
warden_wine_started=
warden_host_pid=

# Runs the example host with the arguments given and returns its exit status. It runs in the
# background, waited for, so that warden_stop, which runs however the script ends (Ctrl-C among it),
# knows it and ends it before the display it draws on.
warden_run_host() {
    local status=0
    wine "$WARDEN_BUILD/examples/host/example_host.exe" "$@" &
    warden_host_pid=$!
    wait "$warden_host_pid" || status=$?
    warden_host_pid=
    return "$status"
}

# A host still running gets Ctrl-C (under Wine a SIGINT is a console event), on which it writes what
# the run has and ends within a second; only then do its wineserver and display go.
warden_stop_host() {
    [ -n "$warden_host_pid" ] || return 0
    kill -INT "$warden_host_pid" 2>/dev/null || true
    local tenths=0 state
    # Until it has ended: gone, or a zombie the shell has not reaped yet.
    while state=$(ps -o stat= -p "$warden_host_pid" 2>/dev/null) && [ "${state:0:1}" != Z ] && [ "$tenths" -lt 50 ]; do
        sleep 0.1
        tenths=$((tenths + 1))
    done
    warden_host_pid=
}

warden_stop() {
    warden_stop_host
    if [ -n "$warden_wine_started" ]; then wineserver -k 2>/dev/null || true; fi
    if [ -n "$warden_xvfb_pid" ]; then kill "$warden_xvfb_pid" 2>/dev/null || true; fi
}

warden_start_display() {
    [ -n "${DISPLAY:-}" ] && return 0
    local fifo display
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    # The GL driver a run chooses (GALLIUM_DRIVER=zink, say) is the tests' own: Xvfb's GLX would load
    # it too, fail, and offer Wine no visual for a window with an OpenGL pixel format (error 1400).
    # A session of its own: Ctrl-C in the terminal, which X servers end on, reaches the script and the
    # host but not the display, which warden_stop ends after the host.
    env -u GALLIUM_DRIVER -u LIBGL_ALWAYS_SOFTWARE -u MESA_LOADER_DRIVER_OVERRIDE \
        -u MESA_GL_VERSION_OVERRIDE -u MESA_EXTENSION_OVERRIDE \
        setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 9>&- &
    warden_xvfb_pid=$!
    read -r display <"$fifo"
    rm -f "$fifo"
    export DISPLAY=":$display"
}

# One Wine prefix inside the build folder and one persistent wineserver for the whole run, so that
# each test process starts in about a second instead of booting Wine again.
warden_start_wine() {
    export WINEPREFIX="$WARDEN_BUILD/wineprefix" WINEARCH=win32 WINEDEBUG=-all
    # opengl32=n,b: Wine prefers its builtin opengl32 even over one next to the executable; this
    # lets the simulated driver in tests/sim load, while other folders still get Wine's (Mesa).
    export WINEDLLOVERRIDES="mscoree,mshtml=;opengl32=n,b"
    # The persistent server comes first: once any other Wine process has started one for this
    # prefix, "wineserver -p" refuses. One that a Wine command outside the project's (a "wine reg" that
    # sets the log's switch, say) left for its few seconds of grace is waited for.
    mkdir -p "$WINEPREFIX"
    wineserver -p 9>&- 2>/dev/null || { wineserver -w && wineserver -p 9>&-; }
    warden_wine_started=1
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot -i >/dev/null 2>&1 9>&-
        # A new prefix links the user's folders (Documents among them) to $HOME: make them folders of
        # their own, so that Warden.log stays inside this build. A crashing test exits at once
        # instead of waiting at Wine's crash dialog.
        find "$WINEPREFIX/drive_c/users" -mindepth 2 -maxdepth 2 -type l -exec sh -c 'rm "$1" && mkdir "$1"' _ {} \;
        wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 </dev/null
    fi
    # Start Wine's own services now, detached from our output: a service started by the first test
    # process would inherit CTest's pipes and keep CTest waiting after the test has ended.
    wine cmd /c exit >/dev/null 2>&1 </dev/null 9>&-
}

# One command at a time per clone: they share build/, its Wine prefix and one persistent wineserver,
# which a second one would refuse to start. The servers started for the run do not inherit the lock,
# so that one outliving the run does not hold it.
warden_lock() {
    mkdir -p "$WARDEN_BUILD"
    exec 9>"$WARDEN_BUILD/.command.lock"
    if ! flock -n 9; then
        echo "another of the project's commands is running in this clone (it holds $WARDEN_BUILD/.command.lock); wait for it to end" >&2
        exit 1
    fi
}

warden_prepare() {
    warden_lock
    trap warden_stop EXIT
    warden_install
    warden_build
    warden_start_display
    warden_start_wine
}
