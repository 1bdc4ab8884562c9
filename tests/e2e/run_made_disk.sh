#!/usr/bin/env bash
# A made disk, the Linux output of zelk disk build, run as our disk is run
# (run_disk.sh): two songs of our own making with texts of their own
# (made_disk.sh); it starts with its own title, plays, shows F2's
# now-playing line as zonatrak-shot --disk draws it and ends on Escape with
# status 0.
#   run_made_disk.sh ZELK ZONATRAK_SHOT EXAMPLE_SOURCE
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/preamble.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/made_disk.sh"
trap 'echo "FAIL: a command failed at line $LINENO" >&2' ERR
made_disk "$1" "$2" "$3" linux
ZT_DISK_TITLE="Two Tunes" ZT_DISK_SONGS=2 ZT_DISK_KEY=2 \
  bash "$(dirname "${BASH_SOURCE[0]}")/run_disk.sh" "$made" "$work/shot"
