// The worker: the core (quillmar.js, the WebAssembly inside it) and fflate
// come before this in one script. It lists and splits, then zips the outputs
// into a folder named after the bound file, names in UTF-8.
"use strict";
const core = Quillmar();

self.onmessage = async (event) => {
  try {
    await answer(event.data);
  } catch (e) {
    self.postMessage({failed: String(e)});
  }
};

async function answer({name, bytes, options}) {
  const M = await core;
  const nameBytes = new TextEncoder().encode(name + "\0");
  const namePtr = M._malloc(nameBytes.length);
  M.HEAPU8.set(nameBytes, namePtr);
  const bytesPtr = M._malloc(Math.max(bytes.length, 1));
  M.HEAPU8.set(bytes, bytesPtr);
  const status = M._quillmar_run(namePtr, bytesPtr, bytes.length, options);
  M._free(bytesPtr);
  M._free(namePtr);
  const folder = M.UTF8ToString(M._quillmar_folder());
  const entries = {};
  for (let i = 0; i < M._quillmar_file_count(); i++) {
    const at = M._quillmar_file_data(i);
    entries[folder + "/" + M.UTF8ToString(M._quillmar_file_name(i))] =
        M.HEAPU8.slice(at, at + M._quillmar_file_size(i));
  }
  const zip = fflate.zipSync(entries, {level: 6});
  self.postMessage({
    status,
    table: M.UTF8ToString(M._quillmar_table()),
    explanation: M.UTF8ToString(M._quillmar_explanation()),
    zipName: folder + ".zip",
    zip,
  }, [zip.buffer]);
}
