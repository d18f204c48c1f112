// The worker: the core (quillmar.js, the WebAssembly inside it) and fflate
// come before this in one script. For a request it lists and splits each
// bound file in turn, then zips the outputs, a folder for each file, into
// one ZIP (zipOf). Every message back carries the request's id: the page drops what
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
  const zip = zipOf(entries, (done) => self.postMessage({ id, zipping: done }));
  self.postMessage({ id, done: true, entries: count, zipName, zip });
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) c = CRC_TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// Little-endian fields into a new record.
function record(fields) {
  const size = fields.reduce((sum, [width]) => sum + width, 0);
  const bytes = new Uint8Array(size);
  const view = new DataView(bytes.buffer);
  let at = 0;
  for (const [width, value] of fields) {
    if (width === 2) view.setUint16(at, value, true);
    else if (width === 4) view.setUint32(at, value, true);
    else view.setBigUint64(at, BigInt(value), true);
    at += width;
  }
  return bytes;
}

// The ZIP of `entries` (path: bytes) as a Blob of its parts, told to
// `progress` as it goes: each entry
// deflated, or stored where deflating saves nothing; names in UTF-8, said
// by flag 800h; the time of the split. Past 65,535 entries or 4 GiB of
// offsets the ZIP64 records carry the counts and offsets, and the classic
// fields that cannot hold them say FFFFh or FFFFFFFFh, as unzip, Python's
// zipfile and fflate read them.
function zipOf(entries, progress) {
  const now = new Date();
  const time = (now.getHours() << 11) | (now.getMinutes() << 5) | (now.getSeconds() >> 1);
  const date = ((now.getFullYear() - 1980) << 9) | ((now.getMonth() + 1) << 5) | now.getDate();
  const parts = [], central = [];
  let offset = 0, count = 0;
  const all = Object.entries(entries);
  const step = Math.max(1, Math.floor(all.length / 100));  // a message each hundredth
  for (const [path, data] of all) {
    if (count % step === 0) progress(count / all.length);
    const name = new TextEncoder().encode(path);
    const deflated = fflate.deflateSync(data, { level: 6 });
    const stored = deflated.length >= data.length;
    const body = stored ? data : deflated;
    const crc = crc32(data);
    const far = offset >= 0xffffffff;
    parts.push(record([[4, 0x04034b50], [2, 20], [2, 0x800], [2, stored ? 0 : 8], [2, time], [2, date],
                       [4, crc], [4, body.length], [4, data.length], [2, name.length], [2, 0]]), name, body);
    central.push(record([[4, 0x02014b50], [2, 45], [2, far ? 45 : 20], [2, 0x800], [2, stored ? 0 : 8],
                         [2, time], [2, date], [4, crc], [4, body.length], [4, data.length],
                         [2, name.length], [2, far ? 12 : 0], [2, 0], [2, 0], [2, 0], [4, 0],
                         [4, far ? 0xffffffff : offset]]), name);
    if (far) central.push(record([[2, 0x0001], [2, 8], [8, offset]]));
    offset += 30 + name.length + body.length;
    count++;
  }
  const centralSize = central.reduce((sum, part) => sum + part.length, 0);
  const wide = count > 0xffff || offset >= 0xffffffff || centralSize >= 0xffffffff;
  const end = [];
  if (wide) {
    const at = offset + centralSize;
    end.push(record([[4, 0x06064b50], [8, 44], [2, 45], [2, 45], [4, 0], [4, 0], [8, count], [8, count],
                     [8, centralSize], [8, offset]]),
             record([[4, 0x07064b50], [4, 0], [8, at], [4, 1]]));
  }
  const small = (value, most) => (wide && value >= most ? most : value);
  end.push(record([[4, 0x06054b50], [2, 0], [2, 0], [2, small(count, 0xffff)], [2, small(count, 0xffff)],
                   [4, small(centralSize, 0xffffffff)], [4, small(offset, 0xffffffff)], [2, 0]]));
  return new Blob([...parts, ...central, ...end], { type: "application/zip" });
}

