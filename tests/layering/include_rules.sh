#!/usr/bin/env bash
# The include graph of src/ as the Layout section of the README draws it:
# each rule names a folder and the folders it must never include. A rule
# broken prints the offending lines and fails.
#   include_rules.sh SOURCE_DIR
set -uo pipefail
src="$1/src"
core="util store csv xlsx merge i18n alarms"
window="docview app document report curves analysis"
failed=0

forbid() {
    local from="$1"
    shift
    for to in "$@"; do
        if hits=$(grep -rnE "#include \"$to/" "$src/$from" 2>/dev/null); then
            echo "$from/ must not include $to/:"
            echo "$hits"
            failed=1
        fi
    done
}

for area in $core; do
    forbid "$area" print chart cli $window
done
forbid print chart cli $window
# The chart knows no document and no window: the curve view and the
# command line hand it its data.
forbid chart print cli $window
# The command line draws with the core, the printed report and the chart.
forbid cli $window
for area in docview document report curves analysis chart print cli; do
    forbid "$area" app
done
forbid docview document report curves analysis

exit $failed
