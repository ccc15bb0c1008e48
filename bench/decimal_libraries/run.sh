#!/bin/sh
# Accuracy and cost of the candidate decimal libraries for 34-digit values: Intel's decimal128
# (every function, 2000 random 34-digit arguments each, errors measured by mpmath at 300 bits)
# and MPFR at 128 bits with decimal conversions (cost only).
set -eu
cd "$(dirname "$0")"
missing=""
for p in libintelrdfpmath-dev libmpfr-dev python3-mpmath g++; do
    dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
[ -z "$missing" ] || apt-get -o DPkg::Lock::Timeout=300 install -y --no-install-recommends $missing
out=$(mktemp -d)
g++ -O2 -std=c++20 intel_bid128.cpp -o "$out/intel" -l:libbidgcc000.a
g++ -O2 -std=c++20 mpfr_128.cpp -o "$out/mpfr" -lmpfr -lgmp
echo "Intel decimal128, time per call:"
(cd "$out" && ./intel >results.txt)
echo "Intel decimal128, error against mpmath:"
(cd "$out" && /usr/bin/python3 "$OLDPWD/errors.py")
echo "MPFR at 128 bits with decimal conversions, time per call:"
"$out/mpfr"
rm -rf "$out"
