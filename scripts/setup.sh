#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing.
set -euo pipefail
# clang and its runtime libraries (libFuzzer, sanitizers) build the fuzz targets;
# xmllint (libxml2-utils) checks the HTML the tests write; Lua 5.4 compiles
# stored scripts; FreeType, fontconfig and cairo with the Liberation and
# DejaVu faces measure and draw measured pages, which poppler-utils
# (pdftotext, pdfinfo, pdffonts) read back in tests; pdflatex
# (texlive-latex-base) is the measured table bench's yardstick.
packages=(cmake ninja-build g++ libgtest-dev libgmock-dev googletest libbenchmark-dev clang
          libclang-rt-dev libxml2-utils liblua5.4-dev libfreetype-dev libfontconfig1-dev
          libcairo2-dev fonts-dejavu-core fonts-liberation2 poppler-utils pkg-config
          texlive-latex-base)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi
