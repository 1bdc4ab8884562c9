#!/usr/bin/env bash
# Every option a tool's --help lists is described in its manual page and
# offered by its bash completion, so neither falls behind the tool.
#   options_documented_test.sh SOURCE ZELK ILBM ZONATRAK_SHOT
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/preamble.sh"
source=$1 zelk=$2 ilbm=$3 shot=$4
failures=0

# check TOOL HELP_FILE: the options of the help text against the page and
# the completion of TOOL.
check() {
  local tool=$1 help=$2 page completion option
  page=$(ls "$source"/docs/man/"$tool".[16])
  completion=$source/packaging/completions/$tool
  for option in $(grep -oE -- '(^|[[ ])--?[a-z][a-z-]*' "$help" | grep -oE -- '--?[a-z][a-z-]*' | sort -u); do
    grep -qF -- "${option//-/\\-}" "$page" || { echo "FAILED: $tool $option is not in $(basename "$page")" >&2; failures=$((failures + 1)); }
    [ "$option" = -h ] && continue # completions offer the long form
    grep -qE -- "(^|[ \"])$option([ \"]|$)" "$completion" ||
      { echo "FAILED: $tool $option is not offered by its completion" >&2; failures=$((failures + 1)); }
  done
}

{
  "$zelk" --help
  for command in bank render info play compile decompile; do "$zelk" "$command" --help; done
  for command in init check build; do "$zelk" disk "$command" --help; done
  "$zelk" video --help 2>/dev/null || true # when zelk-video is built
} >"$work/zelk.txt"
check zelk "$work/zelk.txt"
{ "$ilbm" --help; for command in topng info; do "$ilbm" "$command" --help; done; } >"$work/ilbm.txt"
check ilbm "$work/ilbm.txt"
"$shot" --help >"$work/shot.txt"
check zonatrak-shot "$work/shot.txt"

[ "$failures" -eq 0 ] || exit 1
echo "every option of zelk, ilbm and zonatrak-shot is in its manual page and its completion"
