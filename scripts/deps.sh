# Sourced by run.sh and test.sh: installs the Debian packages that are missing.
# Usage: ensure_packages pkg...
ensure_packages() {
  local missing=()
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get -o DPkg::Lock::Timeout=300 update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=300 install -y \
    --no-install-recommends "${missing[@]}"
}

# What every build needs: compiler, CMake, Ninja, Qt 6 and the monospace face; qt6-wayland
# so that a Wayland desktop gets a native window rather than one through XWayland; xcb,
# wayland-client and pkg-config for reading the clipboard off the UI thread; GNU MPFR (with GMP)
# for the correctly rounded functions; Intel's decimal floating-point library for the 34-digit
# decimal numbers; fontconfig's headers, to read the font configuration early at start.
BUILD_PACKAGES=(g++ cmake ninja-build qt6-base-dev qt6-wayland libgl-dev fonts-dejavu-core
  libxcb1-dev libwayland-dev pkg-config libmpfr-dev libintelrdfpmath-dev libfontconfig-dev)
