#!/usr/bin/env bash
# Regenerates the media of the mod folder data/corvaneTrell: the name lists, the spoken audio with
# the road list, and the pictures. The results are committed, so neither a player nor CI needs this.
# Installs what the generators need first: espeak-ng, sox, imagemagick, fonts-dejavu-core
# (and python3, which runs them).
# Usage: tools/generate_mod_folder.sh [MOD_FOLDER]   (default: data/corvaneTrell)
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh python3 espeak-ng sox imagemagick fonts-dejavu-core
folder="${1:-data/corvaneTrell}"

tools/generate_names.py "$folder"
tools/generate_audio.py "$folder"
tools/generate_pictures.py "$folder"
