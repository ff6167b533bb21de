#!/usr/bin/env bash
# Installs what the Windows build and its tests under Wine need: the i686 mingw-w64 compilers of
# the posix thread model, Wine with its 32-bit loader, and GoogleTest built with that toolchain
# into build/deps/i686-w64-mingw32 (with the header-only libraries the build finds there too).
# Idempotent: does nothing when everything is already there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

# wine32 is the 32-bit loader: without it Wine runs a 32-bit executable as nothing, exit 0.
packages=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386 googletest)
added_i386=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "setup-windows: adding the i386 architecture"
  $sudo dpkg --add-architecture i386
  added_i386=1
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -ne 0 ]; then
  echo "setup-windows: installing ${missing[*]}"
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq -o DPkg::Lock::Timeout=600 "${missing[@]}"
elif [ $added_i386 -eq 1 ]; then
  $sudo apt-get update -qq
fi

# GoogleTest from Debian's sources, built once per version of the googletest package and of
# the compiler: a change of either builds it again.
triple=i686-w64-mingw32
deps=build/deps/$triple
toolchain=$PWD/cmake/toolchains/$triple.cmake
stamp="googletest $(dpkg-query -W -f='${Version}' googletest); $($triple-g++-posix --version | head -1)"
if [ ! -f "$deps/.stamp" ] || [ "$(cat "$deps/.stamp")" != "$stamp" ]; then
  echo "setup-windows: building GoogleTest for $triple"
  rm -rf "$deps"
  cmake -S /usr/src/googletest -B "$deps/googletest-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PWD/$deps" -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$deps/googletest-build" >/dev/null
  cmake --install "$deps/googletest-build" >/dev/null
  rm -rf "$deps/googletest-build"
  # nlohmann-json and CLI11 are header-only: their headers and CMake packages, copied where the
  # cross build looks (it never searches the host's /usr/include).
  mkdir -p "$deps/include" "$deps/share/cmake"
  cp -r /usr/include/nlohmann /usr/include/CLI "$deps/include/"
  cp -r /usr/share/cmake/nlohmann_json /usr/share/cmake/CLI11 "$deps/share/cmake/"
  echo "$stamp" > "$deps/.stamp"
fi
