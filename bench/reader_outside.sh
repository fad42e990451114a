#!/usr/bin/env bash
# The real program and the peer (thread-sample-peer, the same job written directly on Qt) as a
# screen reader meets them, each time on a private X desktop and session of its own
# (reader_outside.py): the events a full run sends a screen reader, and the real Orca's answer
# to Tab right after a full run. A summary line a figure and contender: the median, smallest
# and largest. Figures only: nothing here fails a run but a fault of the measurement.
# Usage: reader_outside.sh <path to thread-sample> <path to thread-sample-peer> [repetitions] [bound s]

source "$(dirname "$0")/../harness/desktop.sh"
source "$(dirname "$0")/../harness/orca.sh"

# One measurement on a desktop of its own: events <program> <runs> | answer <program> <bound>.
if [ "${1:-}" = --one ]; then
    figure=$2 program=$3 number=$4
    accessible_desktop "$program"
    caption=$Button1_Caption
    [[ "$(basename "$program")" == *peer* ]] && Form1_Caption="Qt peer"  # the peer's own title
    [ "$figure" = answer ] && start_orca
    launch "$program"
    [ "$figure" = answer ] && { orca_speech wait "$Form1_Caption" --seconds 60 >/dev/null || die "Orca did not name the window"; }
    /usr/bin/python3 "$(dirname "$0")/reader_outside.py" "$figure" "$APP_NAME" "$caption" "$number"
    exit
fi

product=$1 peer=$2
# The bound on Orca's answer: the program's comes within a few seconds even on a heavily
# loaded machine, and after the peer's flood of events Orca says nothing for more than a
# minute, so a longer bound would only wait longer for the same "no answer within the bound".
reps=${3:-5} bound=${4:-20}
[[ "$reps" =~ ^[1-9][0-9]*$ ]] || die "repetitions is a number from 1 up: $reps"
[[ "$bound" =~ ^[1-9][0-9]*$ ]] || die "the bound is a number of seconds from 1 up: $bound"
read_form "$product"  # the sample's form, which the peer's captions are too (SAMPLE_FORM)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
one() { "$0" --one "$@"; }

echo "a screen reader's figures, from outside, on xcb, Orca $(orca --version 2>/dev/null | awk '{print $NF}'), load average (1 min) at the start $(cut -d' ' -f1 /proc/loadavg), $(nproc) cpus"
summary=()
for program in "$product" "$peer"; do
    name=$(basename "$program")
    one events "$program" "$reps" | tee "$out/events" || die "the events of $name were not counted"
    : >"$out/answer"
    for _ in $(seq "$reps"); do
        one answer "$program" "$bound" | tee -a "$out/answer" || die "Orca's answer in $name was not timed"
    done
    for figure in events answer; do
        over=$(grep -c ' >' "$out/$figure" || true)
        summary+=("$(awk -v f="$figure" '$1 == f || $1 == f "-ms" {v = $2; sub(/^>/, "", v); sub(/;.*/, "", v); print v}' "$out/$figure" | sort -n |
            awk -v what="$name $figure" -v over="$over" '{v[NR] = $1} END {
            printf "%-28s %d: median %s [%s - %s]%s\n", what, NR, v[int((NR + 1) / 2)], v[1], v[NR],
                (over > 0 ? ", " over " with no answer within the bound" : "")
        }')")
    done
done
echo "load average (1 min) at the end $(cut -d' ' -f1 /proc/loadavg)"
printf '%s\n' "${summary[@]}"
