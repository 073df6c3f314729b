#!/usr/bin/env bash
# Configures and builds with one of the presets of CMakePresets.json:
# QD_PRESET (default dev: the Linux program, tools and tests into build/).
# Arguments name the targets to build; without any, the preset's targets
# (everything, for most presets) are built. Extra configure options come from
# QD_CONFIGURE (space separated); QD_BUILD_DIR puts the build into another
# folder than the preset's.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${QD_PRESET:-dev}"
read -r -a extra <<<"${QD_CONFIGURE:-}"
targets=()
for t in "$@"; do targets+=(--target "$t"); done
if [[ -n "${QD_BUILD_DIR:-}" ]]; then
  cmake --preset "$preset" -B "$QD_BUILD_DIR" "${extra[@]}" >/dev/null
  cmake --build "$QD_BUILD_DIR" -j"$(nproc)" "${targets[@]}"
else
  cmake --preset "$preset" "${extra[@]}" >/dev/null
  cmake --build --preset "$preset" -j"$(nproc)" "${targets[@]}"
fi
