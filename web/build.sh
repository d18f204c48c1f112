#!/usr/bin/env bash
# Builds the page (web/build.sh OUT): the program's core compiled by
# emscripten with the in-memory host, and the page's files, which need no
# server and make no request beyond themselves, into OUT/quillmar-VERSION-web/
# and the release's OUT/quillmar-VERSION-web.zip.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(mkdir -p "${1:?the build folder}" && cd "$1" && pwd)
cd "$root"
version=$(sed -n 's/^project(quillmar VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
out=$build/quillmar-$version-web
rm -rf "$out" && mkdir -p "$out"
# The sources of the program without its host, as CMakeLists.txt lists them.
sources=$(sed -n '/add_library(quillmar_portable STATIC/,/)/p' CMakeLists.txt | grep -o 'src/[a-z0-9_/]*\.cpp')
# Debian's emscripten finds its node modules (acorn) there.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
exports=_malloc,_free,_quillmar_run,_quillmar_table,_quillmar_explanation,_quillmar_folder
em++ -std=c++20 -O2 -Werror -fexceptions -Isrc -Itests $sources tests/fake_host/memory_host.cpp web/entry.cpp \
  -o "$out/quillmar.js" -sMODULARIZE=1 -sEXPORT_NAME=Quillmar -sSINGLE_FILE=1 \
  -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=2GB -sENVIRONMENT=worker,node \
  -sEXPORTED_FUNCTIONS=$exports -sEXPORTED_RUNTIME_METHODS=UTF8ToString,HEAPU8
# The page needs fflate alone; the browser test's own packages are its devDependencies.
[ -d "$here/node_modules/fflate" ] || (cd "$here" && npm ci --omit=dev --no-audit --no-fund > /dev/null)
# The worker is made from one script, from a Blob: a page opened from
# file:// may start no worker from a file.
node -e '
  const fs = require("fs");
  const [fflate, core, worker, out] = process.argv.slice(1);
  const source = [fflate, core, worker].map((f) => fs.readFileSync(f, "utf8")).join("\n;\n");
  fs.writeFileSync(out, "const QUILLMAR_WORKER = " + JSON.stringify(source) + ";\n");
' "$here/node_modules/fflate/umd/index.js" "$out/quillmar.js" "$here/page/worker.js" \
  "$out/worker_bundle.js"
cp "$here/page/index.html" "$here/page/app.js" "$out/"
rm "$out/quillmar.js"
(cd "$build" && rm -f "quillmar-$version-web.zip" &&
  cmake -E tar cf "quillmar-$version-web.zip" --format=zip "quillmar-$version-web")
echo "$out"
