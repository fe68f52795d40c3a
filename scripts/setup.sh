#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
# clang and its runtime libraries (libFuzzer, sanitizers) build the fuzz targets;
# xmllint (libxml2-utils) checks the HTML the tests write; Lua 5.4 compiles
# stored scripts; FreeType, fontconfig and cairo with the Liberation and
# DejaVu faces measure and draw measured pages, which poppler-utils
# (pdftotext, pdfinfo, pdffonts) read back in tests; libpng, libjpeg-turbo, giflib,
# libxml2 and zlib read and write images; libzip writes graph archives; ICU
# (libicu-dev) gives the line-break classes of text. Chromium loads the HTML reports in
# the tests (headless); Node's npm (part of nodejs) installs html-validate,
# which checks them; Jinja2 renders the HTML bench's template. The spreadsheet
# tests read workbooks back with openpyxl and LibreOffice (headless), and the
# spreadsheet bench compares with a libxlsxwriter program.
packages=(cmake ninja-build libzip-dev g++ libgtest-dev libgmock-dev googletest libbenchmark-dev clang
          libclang-rt-dev libxml2-utils liblua5.4-dev libfreetype-dev libfontconfig1-dev
          libcairo2-dev fonts-dejavu-core fonts-liberation2 poppler-utils pkg-config libpng-dev
          libjpeg62-turbo-dev libgif-dev libxml2-dev zlib1g-dev libicu-dev chromium nodejs python3-jinja2
          python3-openpyxl python3-pil libreoffice-calc-nogui libxlsxwriter-dev)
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
# html-validate from npm, at a fixed version, in the tree's .tools folder.
validator=.tools/node_modules/.bin/html-validate
if [ ! -x "$validator" ]; then
  npm install --silent --no-audit --no-fund --prefix .tools html-validate@10.17.0
fi
