#!/usr/bin/env bash
# The golden recording replayed with --timedemo: the replay must follow the recorded game to its
# end (zept checks every key event, clock reading and the end as it goes, and exits 1 where the
# run leaves the recording), and the figures line must give the recording's frames and hashes.
# Usage: golden_test.sh ZEPT_BINARY RECORDING
set -euo pipefail
zept=${1:?usage: golden_test.sh ZEPT_BINARY RECORDING}
recording=${2:?usage: golden_test.sh ZEPT_BINARY RECORDING}

exit_line=$(tail -1 "$recording")
if [[ ! "$exit_line" =~ exit\ frames=([0-9]+)\ picture=([0-9a-f]{16})\ sound=([0-9a-f]{16}) ]]; then
  echo "FAILED: $recording has no exit line"
  exit 1
fi
frames=${BASH_REMATCH[1]} picture=${BASH_REMATCH[2]} sound=${BASH_REMATCH[3]}

figures=$("$zept" --timedemo "$recording")
echo "$figures"
if [[ ! "$figures" =~ ^frames\ $frames\ .*\ picture\ $picture\ sound\ $sound$ ]]; then
  echo "FAILED: the figures are not the recording's: frames $frames picture $picture sound $sound"
  exit 1
fi
echo "ok: the golden game replays to its $frames frames and its hashes"
