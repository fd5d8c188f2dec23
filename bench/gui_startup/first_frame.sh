#!/usr/bin/env bash
# Saves the desktop application's first frame at 1100x700 and 1280x800 under
# Xvfb, for a user who has seen the welcome box, in an empty workspace:
#   bench/gui_startup/first_frame.sh OUTPUT_DIR [BUILD_DIR]
# writes OUTPUT_DIR/first-frame-1100x700.png and first-frame-1280x800.png.
# To check that a start-up change leaves the picture alone, take the frames
# before and after it and compare them pixel by pixel:
#   BUILD_DIR/bench/gui_startup/gui_image_diff before/first-frame-1280x800.png after/first-frame-1280x800.png
# The schedule field shows a time three hours ahead, so take both sets within
# the same hour.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${1:?usage: first_frame.sh OUTPUT_DIR [BUILD_DIR]}
BUILD=${2:-build}
ninja -C "$BUILD" gui_first_frame_shot gui_image_diff >&2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/.quillcast" "$work/root" "$out"
: > "$work/home/.quillcast/.welcomed"
export HOME="$work/home" PUBLISHER_LOCAL_HOME="$work/root" QT_QPA_PLATFORM=xcb
for size in 1100x700 1280x800; do
  xvfb-run -a -s "-screen 0 1920x1080x24" \
    "$BUILD/bench/gui_startup/gui_first_frame_shot" "$out/first-frame-$size.png" "$size" 2>/dev/null
done
