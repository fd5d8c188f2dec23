#!/usr/bin/env bash
# Cross-builds Quillcast for 64-bit Windows and runs its tests under Wine.
#
#   scripts/windows-check.sh            everything: tools, Qt, build, tests, zip
#   scripts/windows-check.sh --qt-only  only the cached Qt for Windows
#   scripts/windows-check.sh --no-tests build and the zip, without the tests
#
# A failing test does not stop the zip from being made and tried; the script
# then ends with the tests' failure.
# Qt for Windows is not packaged by Debian, so the Qt modules Quillcast uses are
# built once from Debian's own Qt source into QUILLCAST_QT_CACHE (default
# ~/.cache/quillcast/qt-windows, outside the repository); later runs reuse it.
# The Windows build goes to build-windows/. Browser tests need a Windows
# browser and are not built for Windows; the summary says so.
#
# Environment: QUILLCAST_QT_CACHE       Qt cache folder
#              QUILLCAST_JOBS          parallel build jobs (default 2)
#              QUILLCAST_WINEPREFIX    Wine prefix of the tests (default ~/.cache/quillcast/wine)
#              QUILLCAST_WINDOWS_LAYERS  layers to build (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."
REPO=$(pwd)

QT_CACHE=${QUILLCAST_QT_CACHE:-$HOME/.cache/quillcast/qt-windows}
JOBS=${QUILLCAST_JOBS:-2}
QT_VERSION=6.4.2
# The Qt modules Quillcast links, with the Windows platform plugin and the
# offscreen one the widget tests run on under Wine (Wine has no display here);
# everything else is switched off to keep the first build short. Core comes
# first: the command-line program needs nothing else.
QT_CORE_TARGETS=(Core)
QT_DESKTOP_TARGETS=(Gui Widgets Sql Test QWindowsIntegrationPlugin QOffscreenIntegrationPlugin)
QT_MODULE_TARGETS=("${QT_CORE_TARGETS[@]}" "${QT_DESKTOP_TARGETS[@]}")
QT_TREE="$QT_CACHE/qtbase-$QT_VERSION-mingw"
BUILD_DIR="$REPO/build-windows"
TOOLCHAIN="$REPO/cmake/mingw-w64-x86_64.cmake"
HOST_QT_CMAKE=/usr/lib/x86_64-linux-gnu/cmake

say() { printf '== %s\n' "$*" >&2; }
elapsed() { printf '%dm%02ds' $((SECONDS / 60)) $((SECONDS % 60)); }

install_tools() {
  local packages=(cmake ninja-build perl dpkg-dev zip unzip
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine64
    qt6-base-dev qt6-base-dev-tools nlohmann-json3-dev libcli11-dev libgtest-dev libgmock-dev
    fonts-dejavu-core fonts-noto-cjk fonts-noto-color-emoji)
  local missing=() package
  for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  say "installing: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# apt-get source needs a deb-src entry beside the deb one.
ensure_source_entry() {
  if grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return 0
  fi
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  say "adding a deb-src entry for Debian's Qt source"
  $sudo tee /etc/apt/sources.list.d/quillcast-debian-src.sources >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  $sudo apt-get update -q
}

fetch_qt_source() {
  local source_dir="$QT_CACHE/src"
  if compgen -G "$source_dir/qt6-base-*/CMakeLists.txt" >/dev/null; then
    return 0
  fi
  ensure_source_entry
  mkdir -p "$source_dir"
  say "fetching Debian's qt6-base source"
  (cd "$source_dir" && apt-get source -q --download-only qt6-base &&
     dpkg-source -x --no-check qt6-base_*.dsc)
}

qt_source_dir() { compgen -G "$QT_CACHE/src/qt6-base-*/CMakeLists.txt" | head -1 | xargs dirname; }

# Qt 6.4's Windows platform plugin refers to the dynamic OpenGL context even
# when OpenGL is switched off; the guard gains the OpenGL condition. Runs on
# every build, changing the file only the first time.
patch_qt_source() {
  local file
  file="$(qt_source_dir)/src/plugins/platforms/windows/qwindowswindow.cpp"
  grep -q 'QT_CONFIG(dynamicgl) && QT_CONFIG(opengl)' "$file" && return 0
  sed -i 's/#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' "$file"
}

# A no-prefix Qt build: the build tree is the usable Qt, so each module can be
# used as soon as it is built and nothing is copied twice.
build_qt() {
  local stamp="$QT_TREE/.quillcast-modules"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "${QT_MODULE_TARGETS[*]}" ]; then
    say "Qt for Windows: cached in $QT_TREE"
    return 0
  fi
  fetch_qt_source
  patch_qt_source
  local source
  source=$(qt_source_dir)
  if [ ! -f "$QT_TREE/build.ninja" ]; then
    say "configuring Qt $QT_VERSION for Windows in $QT_TREE"
    # Debian's source drops the bundled SQLite and the Wintab header: the SQLite
    # driver and tablet events are off (Quillcast reads the browser's cookie
    # database through the browser itself on Windows).
    cmake -S "$source" -B "$QT_TREE" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
      -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$QT_TREE" \
      -DQT_HOST_PATH=/usr \
      -DQt6HostInfo_DIR="$HOST_QT_CMAKE/Qt6HostInfo" \
      -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
      -DFEATURE_sql_sqlite=OFF -DFEATURE_sql_odbc=OFF -DFEATURE_tabletevent=OFF \
      -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF \
      -DFEATURE_xml=OFF -DFEATURE_printsupport=OFF -DFEATURE_opengl=OFF \
      -DFEATURE_vulkan=OFF -DFEATURE_accessibility=ON \
      -DINPUT_openssl=no -DFEATURE_icu=OFF -DFEATURE_system_zlib=OFF \
      -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
      -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
      -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF
  fi
  say "building Qt Core for Windows (first run only)"
  nice -n 19 cmake --build "$QT_TREE" -j "$JOBS" --target "${QT_CORE_TARGETS[@]}"
  say "building Qt ${QT_DESKTOP_TARGETS[*]} for Windows (first run only)"
  nice -n 19 cmake --build "$QT_TREE" -j "$JOBS" --target "${QT_DESKTOP_TARGETS[@]}"
  echo "${QT_MODULE_TARGETS[*]}" >"$stamp"
}

MINGW_DLL_DIRS=(/usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib)
WINE=$(command -v wine64 || echo /usr/lib/wine/wine64)
export WINEPREFIX=${QUILLCAST_WINEPREFIX:-$HOME/.cache/quillcast/wine}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko install prompts

# The tests find Qt's and MinGW's DLLs through WINEPATH (Windows' PATH).
wine_path() {
  local out="" dir
  for dir in "$QT_TREE/bin" "${MINGW_DLL_DIRS[@]}"; do out+="${out:+;}Z:$dir"; done
  printf '%s' "$out"
}

prepare_wine_prefix() {
  [ -f "$WINEPREFIX/system.reg" ] && return 0
  say "creating the Wine prefix $WINEPREFIX (first run only)"
  mkdir -p "$WINEPREFIX"
  "$WINE" wineboot --init >/dev/null 2>&1 || true
  "$(dirname "$WINE")/wineserver" --wait 2>/dev/null || true
}

build_quillcast() {
  local layers=${QUILLCAST_WINDOWS_LAYERS:-"core;materials;pagedriver;adapters;publishing;cli;gui"}
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  say "configuring Quillcast for Windows in $BUILD_DIR (layers: $layers)"
  cmake -S "$REPO" -B "$BUILD_DIR" -G Ninja "${launcher[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release \
    -DQUILLCAST_QT_WINDOWS="$QT_TREE" \
    -DQt6_DIR="$QT_TREE/lib/cmake/Qt6" \
    -DQT_HOST_PATH=/usr -DQt6HostInfo_DIR="$HOST_QT_CMAKE/Qt6HostInfo" \
    -Dnlohmann_json_DIR=/usr/share/cmake/nlohmann_json -DCLI11_DIR=/usr/share/cmake/CLI11 \
    -DQUILLCAST_LAYERS="$layers" \
    -DPAGEDRIVER_WEBSOCKET_TRANSPORT=OFF -DQUILLCAST_BROWSER_TESTS=OFF \
    -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST >/dev/null
  say "cross-building Quillcast"
  nice -n 19 cmake --build "$BUILD_DIR" -j "$JOBS"
}

# Qt's offscreen platform on Windows reads fonts from one folder only: the
# widget tests get the Latin, Chinese and emoji fonts the Linux tests draw with.
prepare_test_fonts() {
  local folder="$BUILD_DIR/test-fonts" font
  mkdir -p "$folder"
  for font in /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf \
              /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc /usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc \
              /usr/share/fonts/truetype/noto/NotoColorEmoji.ttf; do
    [ -f "$font" ] && ln -sf "$font" "$folder/"
  done
  printf 'Z:%s' "$folder"
}

run_tests() {
  say "running the tests under Wine (browser tests are not built: they need a Windows browser)"
  # Wine hands QT_* variables to Windows programs only when written WINEQT_*:
  # the widget tests draw on the offscreen platform, with no display, and the
  # test programs run regular expressions without JIT as quillcast.exe does
  # for itself (with it, a worker thread's match keeps the process from exiting).
  local fonts
  fonts=$(prepare_test_fonts)
  (cd "$BUILD_DIR" && WINEPATH=$(wine_path) WINEQT_QPA_PLATFORM=offscreen WINEQT_QPA_FONTDIR="$fonts" \
     WINEQT_ENABLE_REGEXP_JIT=0 ctest --output-on-failure -j "$JOBS" --timeout 300)
}

# The DLLs a Windows program or DLL imports, by name.
imported_dlls() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'; }

# Copies into folder every DLL that file needs from Qt or MinGW, recursively;
# system DLLs (kernel32, user32, ...) are found in neither and stay out.
copy_dependencies() {
  local file=$1 folder=$2 dll dir
  for dll in $(imported_dlls "$file"); do
    [ -f "$folder/$dll" ] && continue
    for dir in "$QT_TREE/bin" "${MINGW_DLL_DIRS[@]}"; do
      if [ -f "$dir/$dll" ]; then
        cp "$dir/$dll" "$folder/"
        copy_dependencies "$dir/$dll" "$folder"
        break
      fi
    done
  done
}

# quillcast-windows-x64.zip: the executable, the DLLs it needs, the Windows
# platform plugin and the README.
make_package() {
  local stage="$BUILD_DIR/package/quillcast" zip="$BUILD_DIR/quillcast-windows-x64.zip"
  rm -rf "$stage" "$zip"
  mkdir -p "$stage"
  cp "$BUILD_DIR/src/app/quillcast.exe" "$REPO/README.md" "$stage/"
  copy_dependencies "$stage/quillcast.exe" "$stage"
  if [ -f "$BUILD_DIR/src/app/quillcastw.exe" ]; then
    cp "$BUILD_DIR/src/app/quillcastw.exe" "$stage/"
    copy_dependencies "$stage/quillcastw.exe" "$stage"
  fi
  if [ -f "$QT_TREE/plugins/platforms/qwindows.dll" ]; then
    mkdir -p "$stage/platforms"
    cp "$QT_TREE/plugins/platforms/qwindows.dll" "$stage/platforms/"
    copy_dependencies "$stage/platforms/qwindows.dll" "$stage"
  fi
  (cd "$BUILD_DIR/package" && zip -qr "$zip" quillcast)
  say "package: $zip ($(du -h "$zip" | cut -f1))"
}

# Unpacks the zip into a new Wine prefix that has no WINEPATH, so a DLL
# missing from the package makes the program fail here.
run_package_in_clean_prefix() {
  local prefix workspace
  prefix=$(mktemp -d /tmp/quillcast-wine-clean.XXXXXX)
  say "running the package in the clean Wine prefix $prefix"
  WINEPREFIX="$prefix" "$WINE" wineboot --init >/dev/null 2>&1 || true
  mkdir -p "$prefix/drive_c/quillcast-test"
  unzip -q "$BUILD_DIR/quillcast-windows-x64.zip" -d "$prefix/drive_c/quillcast-test"
  workspace='C:\quillcast-test\workspace'
  local exe="$prefix/drive_c/quillcast-test/quillcast/quillcast.exe"
  WINEPREFIX="$prefix" WINEPATH= "$WINE" "$exe" --help >/dev/null
  WINEPREFIX="$prefix" WINEPATH= PUBLISHER_LOCAL_HOME="$workspace" "$WINE" "$exe" init --json
  [ -d "$prefix/drive_c/quillcast-test/workspace/tasks" ] || { say "init made no workspace in the clean prefix"; return 1; }
  "$(dirname "$WINE")/wineserver" --kill 2>/dev/null || true
  rm -rf "$prefix"
  say "the package runs in a clean prefix"
}

install_tools
build_qt
[ "${1:-}" = "--qt-only" ] && { say "Qt ready after $(elapsed)"; exit 0; }
prepare_wine_prefix
build_quillcast
tests_status=0
[ "${1:-}" = "--no-tests" ] || run_tests || tests_status=$?
make_package
run_package_in_clean_prefix
say "done after $(elapsed)"
[ "$tests_status" -eq 0 ] || say "the tests under Wine failed (see CTest's summary above)"
exit "$tests_status"
