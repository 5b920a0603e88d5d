#!/usr/bin/env bash
# One entry point for setting up, building, running, testing and benchmarking.
#   ./dev.sh run     install what is missing, build, start the application
#   ./dev.sh test    install what is missing, build with sanitizers, run every test
#                    (AddressSanitizer and UBSan, then ThreadSanitizer for the tests
#                    without windows, with cpp-httplib's Debian source, fetched once);
#                    it also builds, without running them, the benchmark programs; a
#                    compiler warning fails it; CXX=clang++ ./dev.sh test builds with clang
#   ./dev.sh bench   install what is missing, build optimised, run the benchmarks
#   ./dev.sh format  apply .clang-format to every C++ source (git ls-files)
#   ./dev.sh server  install what is missing, build and start the fake random-data server
#   ./dev.sh chains  install what is missing, build and start the fake chain services
#                    (Ethereum and BNB Smart Chain explorers, Bitcoin explorer, Solana
#                    JSON-RPC on one local port; ./dev.sh chains --port N)
# Builds and test runs use every core; ZD_JOBS=N uses N (ZD_JOBS=2 ./dev.sh test).
# Run it as your user: sudo is asked for only to install packages. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")"

BUILD_PACKAGES=(build-essential cmake ninja-build pkg-config qt6-base-dev libgl1-mesa-dev
  libcurl4-openssl-dev nlohmann-json3-dev libsodium-dev ca-certificates)
# Tests cross-check against independent implementations and fake servers and devices.
# The ThreadSanitizer tree fetches cpp-httplib's Debian source from the machine's
# configured archives with apt-get source, which checks it against the archive's signed index
# (Debian's keys: debian-archive-keyring) and unpacks and patches it with dpkg-source
# (see fetch_httplib; .ci/deb_src_list.py runs with Debian's python3).
TEST_PACKAGES=(libgtest-dev libgmock-dev libssl-dev libsecp256k1-dev libgmp-dev libcpp-httplib-dev
  python3 python3-ecdsa python3-pycryptodome python3-nacl python3-rlp python3-base58 python3-bitcoinlib
  ent openssl xvfb xauth debian-archive-keyring dpkg-dev patch xz-utils)
BENCH_PACKAGES=(libbenchmark-dev libssl-dev libsecp256k1-dev libgmp-dev)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  fi
}

# Parallel build and test jobs: ZD_JOBS when it is a positive number, else every core.
jobs() {
  if [[ "${ZD_JOBS:-}" =~ ^[1-9][0-9]*$ ]]; then
    echo "$ZD_JOBS"
  else
    if [ -n "${ZD_JOBS:-}" ]; then echo "ZD_JOBS=$ZD_JOBS is not a positive number; using every core" >&2; fi
    nproc 2>/dev/null || echo 2
  fi
}

# ccache, when the machine has it, makes rebuilds of unchanged files free.
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi

# The ThreadSanitizer tree compiles cpp-httplib (the tests' fake servers) into the tests
# from its header-only httplib.h, so that ThreadSanitizer sees how the library's threads
# share its memory; Debian ships the library compiled, without ThreadSanitizer. The header
# comes from Debian's source package of the installed libcpp-httplib-dev (the upstream code
# with Debian's patches applied, as Debian builds it), fetched with apt-get source from the
# archives that the machine's apt configuration names (its mirror, proxy or cache; no
# deb-src entry needs to be configured): .ci/deb_src_list.py turns each configured deb
# entry into the deb-src entry of the same addresses and signing key, for a private
# package index under build/ (the system's configuration stays untouched, no root rights
# are needed), and apt checks every file against the archive's signed index. It is
# unpacked once into build/third_party/cpp-httplib, and again only when the installed
# version changes. When no configured source offers it, the test command stops here,
# before building, and says how to provide it. Sets HTTPLIB_DIR to that folder.
fetch_httplib() {
  HTTPLIB_DIR="$PWD/build/third_party/cpp-httplib"
  local source version list="" parts=""
  read -r source version < <(dpkg-query -W -f='${source:Package} ${source:Version}\n' libcpp-httplib-dev)
  if [ -f "$HTTPLIB_DIR/httplib.h" ] && [ "$(cat "$HTTPLIB_DIR/debian-version" 2>/dev/null)" = "$version" ]; then
    return
  fi
  echo "Fetching Debian's source of $source $version for the ThreadSanitizer tree"
  eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"
  mkdir -p build/third_party
  local work
  work="$(mktemp -d "$PWD/build/third_party/fetch.XXXXXX")"
  (
    # Nothing half-made stays: the work folder goes, the header folder is replaced whole.
    trap 'rm -rf "$work"; rmdir "${HTTPLIB_DIR%/*}" 2>/dev/null || true' EXIT
    mkdir -p "$work/sources" "$work/lists/partial" "$work/cache" "$work/src" "$work/out"
    /usr/bin/python3 .ci/deb_src_list.py "$list" "$parts" >"$work/sources/deb-src.sources" ||
      { no_httplib_source "$source" "$version" "$list" "$parts"; exit 1; }
    apt=(apt-get -qq -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/sources"
      -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache")
    # As root, apt downloads as its user _apt, who may not write into the folder.
    if [ "$(id -u)" -eq 0 ]; then apt+=(-o APT::Sandbox::User=root); fi
    # A source that fails to update (one without source packages, say) leaves the others
    # usable; apt's account is shown only when the package is not found.
    "${apt[@]}" update >"$work/apt.log" 2>&1 || true
    cd "$work/src"
    if ! "${apt[@]}" source "$source=$version" >/dev/null 2>>"$work/apt.log"; then
      "${apt[@]}" source "$source" >/dev/null 2>>"$work/apt.log" ||
        { cat "$work/apt.log" >&2; no_httplib_source "$source" "$version" "$list" "$parts"; exit 1; }
      echo "$source $version is no longer offered; took its current version" >&2
    fi
    cp "$source"-*/httplib.h "$source"-*/LICENSE "$work/out/"
    echo "$version" >"$work/out/debian-version"
    rm -rf "$HTTPLIB_DIR"
    mv "$work/out" "$HTTPLIB_DIR"
  )
}

# What the ThreadSanitizer tree needs when no configured apt source offers it, and how to
# provide it. Arguments: source package, version, the apt source list and parts folder.
no_httplib_source() {
  {
    echo "The ThreadSanitizer tree needs Debian's source package of libcpp-httplib-dev"
    echo "($1, version $2), and no apt source configured on this machine offers it"
    echo "(apt's sources: $3 and $4)."
    echo "Provide it in one of two ways, then run the test command again:"
    echo "  - add a deb or deb-src source that carries it to the machine's apt configuration;"
    echo "  - or put its httplib.h and LICENSE, with a file debian-version holding the line"
    echo "    $2, in build/third_party/cpp-httplib."
  } >&2
}

# Builds one stand-alone program of tests/tools in the test tree and starts it in place of
# this script, with the arguments given.
start_tool() {
  local tool="$1"
  shift
  install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
  cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
    -DZD_TESTS=ON -DZD_SANITIZE=ON "${launcher[@]}"
  cmake --build build/test -j "$(jobs)" --target "$tool"
  exec "./build/test/tests/tools/$tool" "$@"
}

case "${1:-}" in
  run)
    install_missing "${BUILD_PACKAGES[@]}"
    cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=Release
    cmake --build build/app -j "$(jobs)"
    exec ./build/app/app/zaviruduza
    ;;
  test)
    install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
    # Layers, window seams and comments: fails before anything is built.
    /usr/bin/python3 .ci/check_sources.py
    fetch_httplib
    # CXX=clang++ ./dev.sh test builds with clang (apt-get install clang) in trees of its
    # own; CC follows CXX unless it is set too.
    suffix=""
    if [ -n "${CXX:-}" ]; then
      suffix="-$(basename "$CXX")"
      if [[ "$CXX" == *clang++* && -z "${CC:-}" ]]; then export CC="${CXX/clang++/clang}"; fi
    fi
    # -O1 keeps sanitizer reports precise while the cryptographic cross-checks run fast.
    # The benchmark programs are built here too (not run), so that one that stops
    # building fails the test command; so does a compiler warning (ZD_WERROR).
    cmake -S . -B "build/test$suffix" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
      -DZD_TESTS=ON -DZD_BENCH=ON -DZD_SANITIZE=ON -DZD_WERROR=ON "${launcher[@]}"
    cmake --build "build/test$suffix" -j "$(jobs)"
    export QT_QPA_PLATFORM=offscreen
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
    export LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp"
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ctest --test-dir "build/test$suffix" --output-on-failure -j "$(jobs)"

    # ThreadSanitizer: every test that needs no window, in a second tree without Qt, so
    # that a data race fails the run. The fake servers' cpp-httplib is compiled into the
    # tests there from its header (fetch_httplib), so that ThreadSanitizer sees how the
    # servers' threads share memory. Address randomisation is turned off for it where the
    # system allows, since ThreadSanitizer cannot map its shadow memory under some
    # kernels' wider randomisation.
    cmake -S . -B "build/tsan$suffix" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
      -DZD_TESTS=ON -DZD_TSAN=ON -DZD_APP=OFF -DZD_WERROR=ON -DZD_HTTPLIB_DIR="$HTTPLIB_DIR" "${launcher[@]}"
    cmake --build "build/tsan$suffix" -j "$(jobs)"
    norandom=()
    if setarch "$(uname -m)" -R true 2>/dev/null; then norandom=(setarch "$(uname -m)" -R); fi
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp" \
      "${norandom[@]}" ctest --test-dir "build/tsan$suffix" --output-on-failure -j "$(jobs)"
    ;;
  bench)
    install_missing "${BUILD_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
    cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZD_BENCH=ON -DZD_APP=OFF
    cmake --build build/bench -j "$(jobs)"
    for program in build/bench/bench/*/bench_*; do
      [ -x "$program" ] || continue
      echo "== $program"
      "$program" "${@:2}"
    done
    ;;
  format)
    # One style for the whole tree (.clang-format); the tree is formatted in one commit.
    install_missing clang-format
    git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i --style=file
    ;;
  server)
    start_tool fake_random_server "${@:2}"
    ;;
  chains)
    start_tool fake_chain_server "${@:2}"
    ;;
  *)
    echo "usage: $0 run|test|bench|format|server|chains" >&2
    exit 2
    ;;
esac
