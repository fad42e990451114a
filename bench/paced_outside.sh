#!/usr/bin/env bash
# Paced runs of the real program timed from outside it (paced_outside.py), on a private X
# desktop with a screen reader's bus: the program started with --pace N for each pace, a few
# runs each, and a summary line a pace: the median run, the fastest and slowest, against the
# 5001 / N seconds it is due to take, with the machine's load. Each pace's median is held to the
# benchmark's target for a paced run, within 2 % of that, and the last line is the verdict, as
# the benchmark's is; exit code 0 if every target was met, 1 if not. With --smoke, the figures
# alone: no target is held.
# Usage: paced_outside.sh [--smoke] <path to thread-sample> [paces, as 500,2000,5000] [runs]

source "$(dirname "$0")/../harness/desktop.sh"
smoke=false
if [ "${1:-}" = --smoke ]; then
    smoke=true
    shift
fi
program=$1
paces=${2:-500,2000,5000}
runs=${3:-3}
[[ "$paces" =~ ^[1-9][0-9]*(,[1-9][0-9]*)*$ ]] || die "paces are numbers from 1 up, separated by commas: $paces"
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || die "runs is a number from 1 up: $runs"
accessible_desktop "$program"

echo "paced runs timed from outside, on xcb, load average (1 min) at the start $(cut -d' ' -f1 /proc/loadavg), $(nproc) cpus"
summary=() errors=()
for pace in ${paces//,/ }; do
    launch "$program" --pace "$pace"
    /usr/bin/python3 "$(dirname "$0")/paced_outside.py" "$APP_NAME" "$pace" "$runs" | tee "$E2E_TMP/pace-$pace.txt" ||
        die "the runs at --pace $pace were not timed"
    reader press Exit1
    wait_until 20 sh -c "! kill -0 $APP_PID 2>/dev/null" || die "the program did not end after 終了"
    due=$(awk 'NR == 1 {print $8}' "$E2E_TMP/pace-$pace.txt")
    IFS=$'\t' read -r line error < <(awk '{print $5}' "$E2E_TMP/pace-$pace.txt" | sort -n | awk -v pace="$pace" -v due="$due" '
        {ms[NR] = $1} END {
        med = NR % 2 ? ms[(NR + 1) / 2] : (ms[NR / 2] + ms[NR / 2 + 1]) / 2
        printf "--pace %-5d %d runs: median %.1f ms [%.1f - %.1f], due %.1f ms, error %+.2f %% [%+.2f - %+.2f]\t%.3f\n",
            pace, NR, med, ms[1], ms[NR], due, 100 * (med - due) / due, 100 * (ms[1] - due) / due, 100 * (ms[NR] - due) / due,
            100 * (med - due) / due
    }')
    summary+=("$line") errors+=("$pace $error")
done
echo "load average (1 min) at the end $(cut -d' ' -f1 /proc/loadavg)"
printf '%s\n' "${summary[@]}"
if $smoke; then
    exit 0
fi

# The targets, in the benchmark's own layout.
echo
printf '%-66s %-10s %12s %10s\n' target platform measured limit
met=0 not_met=()
for pace_error in "${errors[@]}"; do
    read -r pace error <<<"$pace_error"
    name="--pace $pace timed from outside: error (%)"
    if awk -v e="$error" 'BEGIN { exit !(e <= 2 && e >= -2) }'; then
        met=$((met + 1)) verdict=met
    else
        not_met+=("$name (xcb)") verdict="NOT MET"
    fi
    printf '%-66s %-10s %12.3f %10s  %s\n' "$name" xcb "$error" "+- 2" "$verdict"
done
echo
list=$(printf '%s; ' "${not_met[@]}")
echo "verdict: $met of ${#errors[@]} targets met${not_met[*]:+; not met: ${list%; }}"
[ ${#not_met[@]} -eq 0 ]
