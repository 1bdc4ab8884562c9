#!/usr/bin/env bash
# A made disk, the Windows output of zelk disk build (our zonatrak.exe with
# the disk's items after it), run under Wine as our disk is
# (run_disk_wine.sh): two songs of our own making with texts of their own
# (made_disk.sh); it starts with its own title, plays, shows F1's and F2's
# now-playing lines as zonatrak-shot --disk draws them and ends on Escape
# with status 0.
#   run_made_disk_wine.sh ZELK ZONATRAK_SHOT EXAMPLE_SOURCE
# zelk finds the Windows runtime in the runtimes of its build folder, where
# this build put it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/preamble.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/made_disk.sh"
trap 'echo "FAIL: a command failed at line $LINENO" >&2' ERR
made_disk "$1" "$2" "$3" windows
ZT_DISK_TITLE="Two Tunes" ZT_DISK_SONGS=2 \
  bash "$(dirname "${BASH_SOURCE[0]}")/run_disk_wine.sh" "$made" "$work/shot"
