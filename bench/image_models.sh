#!/usr/bin/env bash
# Measures image-heavy models: writes them with bench/make_image_models.py into MODELS_DIR (unless
# it holds them already) and renders each with every executable given, printing exit status,
# processor and wall-clock seconds, peak memory and the first line of standard error per case
# (bench/hostile_models.sh does the measuring; AS and CPU default to 16 GiB and 600 s here so that
# an old executable's peak is measured rather than cut off).
#
#   bench/image_models.sh MODELS_DIR EXECUTABLE [EXECUTABLE ...]
#
# Environment: AS, CPU, CASES as for bench/hostile_models.sh.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 MODELS_DIR EXECUTABLE [EXECUTABLE ...]" >&2; exit 2; }
here="$(dirname "$0")"
models="$1"
shift
if [ ! -f "$models/three-spellings/model.usda" ]; then
  python3 "$here/make_image_models.py" "$models"
fi
AS="${AS:-17179869184}" CPU="${CPU:-600}" "$here/hostile_models.sh" "$models" "$@"
