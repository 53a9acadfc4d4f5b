# Sourced by the benchmark scripts, after scripts/setup.sh: `bench_build TARGET...` builds
# the targets named in Release without the tests, in $build
# (TOLVANE_BENCH_BUILD_DIR, by default build-bench; TOLVANE_BUILD_JOBS jobs, by default one
# per core).
build=${TOLVANE_BENCH_BUILD_DIR:-build-bench}

bench_build() {
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOLVANE_BUILD_BENCH=ON \
    -DTOLVANE_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j "${TOLVANE_BUILD_JOBS:-$(nproc)}" --target "$@" >/dev/null
}
