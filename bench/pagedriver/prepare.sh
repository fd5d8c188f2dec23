# Sourced by run.sh and conformance.sh (which set $here and $repo): builds the
# pagedriver library in release, links one bench program against it, and
# installs playwright-core into this folder (it never downloads a browser).
build="$repo/build-bench-pagedriver"

#   build_bench_program SOURCE OUTPUT
build_bench_program() {
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLCAST_LAYERS=pagedriver \
    -DQUILLCAST_BUILD_TESTS=OFF >/dev/null
  ninja -C "$build" pagedriver >/dev/null
  g++ -std=c++20 -O2 -fPIC -I "$repo/src" $(pkg-config --cflags Qt6Core) "$1" \
    "$build/src/pagedriver/libpagedriver.a" $(pkg-config --libs Qt6Core Qt6WebSockets) -lpthread -o "$2"
}

install_playwright_core() {
  if [ ! -d "$here/node_modules/playwright-core" ]; then
    (cd "$here" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm install --no-audit --no-fund >/dev/null)
  fi
}
