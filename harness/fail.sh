# How a test script fails, and how it waits. A failure is one line on standard error,
# "FAIL: <script> line <n>: <what>", that names the script and the line of it that failed, so
# that among many tests' output a failure points at its row; where that line is in a function
# of the script's own, the lines that called it follow ("line 40, from line 88"). Sourced by the
# test scripts of tests/ and bench/, by way of desktop.sh or on its own.

# The checkout, whose paths the failures name relative to it.
FAIL_TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Where the script is on its way to the caller: "tests/e2e/close_paths.sh line 61, from line 88",
# innermost first. Another script's function in between (desktop.sh's) is passed over.
where() {
    local script=${BASH_SOURCE[-1]} i lines=()
    for ((i = 1; i < ${#BASH_SOURCE[@]}; i++)); do
        [ "${BASH_SOURCE[i]}" != "$script" ] || lines+=("${BASH_LINENO[i - 1]}")
    done
    script=$(realpath -s "$script" 2>/dev/null || echo "$script")
    script=${script#"$FAIL_TOP"/}
    local text="$script line ${lines[0]:-?}"
    for ((i = 1; i < ${#lines[@]}; i++)); do text+=", from line ${lines[i]}"; done
    echo "$text"
}

die() { echo "FAIL: $(where): $*" >&2; exit 1; }

# Polls a command until it succeeds, for at most $1 seconds: a wait for a condition, bounded, so
# that a hang fails with the caller's message.
wait_until() {
    local seconds=$1; shift
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}
