// The worker: the core (quillmar.js, the WebAssembly inside it) and fflate
// come before this in one script. For a request it lists and splits each
// bound file in turn, then zips the outputs, a folder for each file, into
// one ZIP. Every message back carries the request's id: the page drops what
// answers a request it has given up. Names cross to the core and back as
// UTF-8, in toCore and fromCore alone (entry.cpp says what the core does).
"use strict";
const core = Quillmar();

let progressOf = null;  // where the core's progress goes: the current file's
self.quillmarProgress = (done) => { if (progressOf) progressOf(done); };

self.onmessage = async (event) => {
  const { id } = event.data;
  try {
    await answer(event.data);
  } catch (e) {
    self.postMessage({ id, failed: String(e && e.message || e) });
  }
};

// A string into the core's memory as UTF-8 with its NUL; the caller frees it.
function toCore(M, text) {
  const bytes = new TextEncoder().encode(text + "\0");
  const at = M._malloc(bytes.length);
  M.HEAPU8.set(bytes, at);
  return at;
}
const fromCore = (M, at) => M.UTF8ToString(at);

// The first of NAME, "NAME (2)", "NAME (3)" ... not taken yet.
function freeFolder(name, taken) {
  let folder = name;
  for (let copy = 2; taken.has(folder); copy++) folder = `${name} (${copy})`;
  taken.add(folder);
  return folder;
}

function splitOne(M, name, bytes, options) {
  const namePtr = toCore(M, name);
  const bytesPtr = M._malloc(Math.max(bytes.length, 1));
  M.HEAPU8.set(bytes, bytesPtr);
  try {
    const status = M._quillmar_run(namePtr, bytesPtr, bytes.length, options);
    const files = [];
    for (let i = 0; i < M._quillmar_file_count(); i++) {
      const at = M._quillmar_file_data(i);
      files.push([fromCore(M, M._quillmar_file_name(i)), M.HEAPU8.slice(at, at + M._quillmar_file_size(i))]);
    }
    return {
      status, files,
      table: fromCore(M, M._quillmar_table()),
      explanation: fromCore(M, M._quillmar_explanation()),
      folder: fromCore(M, M._quillmar_folder()),
    };
  } finally {
    M._free(bytesPtr);
    M._free(namePtr);
  }
}

async function answer({ id, files, options }) {
  const M = await core;
  const entries = {};
  const taken = new Set();
  let count = 0, first = "";
  for (let index = 0; index < files.length; index++) {
    progressOf = (done) => self.postMessage({ id, index, progress: done });
    const bytes = new Uint8Array(await files[index].arrayBuffer());
    const one = splitOne(M, files[index].name, bytes, options);
    progressOf = null;
    if (index === 0) first = one.folder;
    const folder = one.files.length > 0 ? freeFolder(one.folder, taken) : "";
    for (const [name, data] of one.files) entries[folder + "/" + name] = data;
    count += one.files.length;
    self.postMessage({ id, index, status: one.status, table: one.table, explanation: one.explanation,
                       folder, written: one.files.length });
  }
  // Outer blanks off the download's name, which browsers would change.
  const zipName = (files.length > 1 ? `${first}-and-${files.length - 1}-more` : first).trim() + ".zip";
  if (count === 0) {
    self.postMessage({ id, done: true, entries: 0 });
    return;
  }
  const zip = fflate.zipSync(entries, { level: 6 });
  self.postMessage({ id, done: true, entries: count, zipName, zip }, [zip.buffer]);
}

