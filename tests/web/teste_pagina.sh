#!/bin/sh
# The page in headless Chromium (teste_pagina.js). Exits 77 (skipped) when Chromium, Node.js,
# the test's npm packages or the built page are missing.
# Usage: teste_pagina.sh SUSP PAGE_DIR SPRITES_DIR FONT.psf.gz
set -eu
DIR=$(dirname "$0")
CHROMIUM=${CHROMIUM:-$(command -v chromium || true)}
[ -n "$CHROMIUM" ] || { echo "SKIP: chromium not installed"; exit 77; }
command -v node >/dev/null 2>&1 || { echo "SKIP: node not installed"; exit 77; }
[ -d "$DIR/node_modules/playwright-core" ] || { echo "SKIP: run npm ci in $DIR"; exit 77; }
[ -f "$2/susp.wasm" ] || { echo "SKIP: page not built (make web)"; exit 77; }
# The sanitizer build's native runs keep their leak checks; Chromium is not under them.
export CHROMIUM
exec node "$DIR/teste_pagina.js" "$@"
