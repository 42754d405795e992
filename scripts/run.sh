#!/usr/bin/env bash
# Installs what is missing, builds the program (not the tests: scripts/test.sh builds those), and
# starts it (under Xvfb when no display is present).
# Without arguments it opens the example analysis (examples/two-species).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh talvorn sounds
[ $# -eq 0 ] && set -- "$PWD/examples/two-species/twospecies.talvorn"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  exec xvfb-run -a ./build/talvorn "$@"
fi
exec ./build/talvorn "$@"
