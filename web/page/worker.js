// The worker: the core (quillmar.js, the WebAssembly inside it) and fflate
// come before this in one script. For a request it lists and splits each
// bound file in turn, then writes the ZIP of the outputs, a folder for each
// file (zipOf). The core reads the bound file in slices as it goes
// (quillmarRead), and each output's bytes come out as they are written
// (quillmarWrite) into blocks that become Blobs, which the browser keeps
// out of the page's memory: no file is ever whole here. Every message back
// carries the request's id: the page drops what answers a request it has
// given up. Names cross to the core and back as UTF-8, in toCore and the
// core's own calls alone (entry.cpp says what the core does).
"use strict";
const core = Quillmar();

let progressOf = null;  // where the core's progress goes: the current file's
self.quillmarProgress = (done) => { if (progressOf) progressOf(done); };

// The file the core reads now.
let reading = null;
const reader = new FileReaderSync();
self.quillmarRead = (at, size) => new Uint8Array(reader.readAsArrayBuffer(reading.slice(at, at + size)));

// The outputs' bytes, in the order written, in blocks of BLOCK bytes: each
// block full becomes a Blob, and each output is the list of its pieces of
// the blocks, with its CRC-32 and size as they grow.
const BLOCK = 8 << 20;
class Outputs {
  constructor() {
    this.block = new Uint8Array(BLOCK);
    this.used = 0;
    this.blobs = [];
    this.files = new Map();  // the current bound file's outputs: path -> {crc, size, pieces}
  }
  write(path, bytes) {
    let file = this.files.get(path);
    if (!file) this.files.set(path, file = { crc: 0xffffffff, size: 0, pieces: [] });
    file.crc = crcOn(file.crc, bytes);
    file.size += bytes.length;
    for (let at = 0; at < bytes.length;) {
      const taken = Math.min(bytes.length - at, BLOCK - this.used);
      this.block.set(bytes.subarray(at, at + taken), this.used);
      const last = file.pieces[file.pieces.length - 1];
      if (last && last[0] === this.blobs.length && last[1] + last[2] === this.used) last[2] += taken;
      else file.pieces.push([this.blobs.length, this.used, taken]);
      this.used += taken;
      at += taken;
      if (this.used === BLOCK) this.seal();
    }
  }
  drop(path, gone) {
    if (gone) this.files.delete(path);
    else if (this.files.has(path)) this.files.set(path, { crc: 0xffffffff, size: 0, pieces: [] });
  }
  // The block so far becomes a Blob (which copies it), and a new one starts.
  seal() {
    if (this.used === 0) return;
    this.blobs.push(new Blob([this.block.subarray(0, this.used)]));
    this.used = 0;
  }
  // The current bound file's outputs, in the order first written, as
  // [path, {crc, size, pieces}], and a new bound file's start.
  take() {
    this.seal();
    const taken = [];
    for (const [path, file] of this.files)
      taken.push([path, { crc: (file.crc ^ 0xffffffff) >>> 0, size: file.size, pieces: file.pieces }]);
    this.files = new Map();
    return taken;
  }
  // An output's bytes, as a Blob of its pieces.
  blobOf(file) {
    return new Blob(file.pieces.map(([blob, at, size]) => this.blobs[blob].slice(at, at + size)));
  }
  // An output's bytes, read back from the blocks, each block read once.
  bytesOf(file) {
    this.read = this.read || [];
    const bytes = new Uint8Array(file.size);
    let to = 0;
    for (const [blob, at, size] of file.pieces) {
      if (!this.read[blob]) this.read[blob] = new Uint8Array(reader.readAsArrayBuffer(this.blobs[blob]));
      bytes.set(this.read[blob].subarray(at, at + size), to);
      to += size;
    }
    return bytes;
  }
}
let outputs = null;
self.quillmarWrite = (path, bytes) => outputs.write(path.slice(4), bytes);  // "OUT/" off
self.quillmarDrop = (path, gone) => outputs.drop(path.slice(4), gone);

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

function splitOne(M, file, options) {
  const namePtr = toCore(M, file.name);
  reading = file;
  try {
    const status = M._quillmar_run(namePtr, file.size, options);
    return {
      status, files: outputs.take(),
      table: fromCore(M, M._quillmar_table()),
      explanation: fromCore(M, M._quillmar_explanation()),
      folder: fromCore(M, M._quillmar_folder()),
    };
  } finally {
    reading = null;
    M._free(namePtr);
  }
}

async function answer({ id, files, options }) {
  const M = await core;
  const entries = [];
  const taken = new Set();
  let first = "";
  outputs = new Outputs();
  for (let index = 0; index < files.length; index++) {
    progressOf = (done) => self.postMessage({ id, index, progress: done });
    const one = splitOne(M, files[index], options);
    progressOf = null;
    if (index === 0) first = one.folder;
    const folder = one.files.length > 0 ? freeFolder(one.folder, taken) : "";
    for (const [name, data] of one.files) entries.push([folder + "/" + name, data]);
    self.postMessage({ id, index, status: one.status, table: one.table, explanation: one.explanation,
                       folder, written: one.files.length });
  }
  // Outer blanks off the download's name, which browsers would change.
  const zipName = (files.length > 1 ? `${first}-and-${files.length - 1}-more` : first).trim() + ".zip";
  const written = outputs;
  outputs = null;
  if (entries.length === 0) {
    self.postMessage({ id, done: true, entries: 0 });
    return;
  }
  const zip = zipOf(entries, written, (done) => self.postMessage({ id, zipping: done }));
  self.postMessage({ id, done: true, entries: entries.length, zipName, zip });
}

// CRC-32 by eight bytes at a time: the outputs' bytes are all summed, as
// they are written.
const CRC_TABLES = (() => {
  const tables = Array.from({ length: 8 }, () => new Int32Array(256));
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    tables[0][n] = c;
  }
  for (let n = 0; n < 256; n++)
    for (let t = 1; t < 8; t++) tables[t][n] = tables[0][tables[t - 1][n] & 0xff] ^ (tables[t - 1][n] >>> 8);
  return tables;
})();
// The running CRC `c` (before its last inversion) on after `bytes`.
function crcOn(c, bytes) {
  const [t0, t1, t2, t3, t4, t5, t6, t7] = CRC_TABLES;
  let i = 0;
  const n = bytes.length;
  for (; i + 8 <= n; i += 8) {
    const lo = c ^ (bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) | (bytes[i + 3] << 24));
    c = t7[lo & 0xff] ^ t6[(lo >>> 8) & 0xff] ^ t5[(lo >>> 16) & 0xff] ^ t4[lo >>> 24] ^
        t3[bytes[i + 4]] ^ t2[bytes[i + 5]] ^ t1[bytes[i + 6]] ^ t0[bytes[i + 7]];
  }
  for (; i < n; i++) c = t0[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return c;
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

// Up to this many bytes of outputs in all, each is deflated, or stored where
// deflating saves nothing; past it every one is stored, since deflating
// here goes at a fraction of the split's pace (doc/DEVELOPING.md, the
// page's benchmark).
const DEFLATE_MOST = 32 << 20;

// The ZIP of `entries` ([path, output] of `written`) as a Blob of its
// parts, told to `progress` as it goes: each entry deflated or stored (as
// DEFLATE_MOST says), its stored bytes the Blobs the outputs were written
// to; names in UTF-8, said by flag 800h; the time of the split. Past 65,535
// entries or 4 GiB of offsets the ZIP64 records carry the counts and
// offsets, and the classic fields that cannot hold them say FFFFh or
// FFFFFFFFh, as unzip, Python's zipfile and fflate read them.
function zipOf(entries, written, progress) {
  const now = new Date();
  const time = (now.getHours() << 11) | (now.getMinutes() << 5) | (now.getSeconds() >> 1);
  const date = ((now.getFullYear() - 1980) << 9) | ((now.getMonth() + 1) << 5) | now.getDate();
  const deflating = entries.reduce((sum, [, file]) => sum + file.size, 0) <= DEFLATE_MOST;
  const parts = [], central = [];
  let offset = 0, count = 0;
  const step = Math.max(1, Math.floor(entries.length / 100));  // a message each hundredth
  for (const [path, file] of entries) {
    if (count % step === 0) progress(count / entries.length);
    const name = new TextEncoder().encode(path);
    let body = null;
    if (deflating) {
      const bytes = written.bytesOf(file);
      const deflated = fflate.deflateSync(bytes, { level: 6 });
      body = deflated.length < bytes.length ? deflated : bytes;
    }
    const stored = body === null || body.length === file.size;
    if (body === null) body = written.blobOf(file);
    const bodySize = stored ? file.size : body.length;
    const far = offset >= 0xffffffff;
    const big = bodySize >= 0xffffffff || file.size >= 0xffffffff;
    parts.push(record([[4, 0x04034b50], [2, big ? 45 : 20], [2, 0x800], [2, stored ? 0 : 8], [2, time],
                       [2, date], [4, file.crc], [4, big ? 0xffffffff : bodySize],
                       [4, big ? 0xffffffff : file.size], [2, name.length], [2, big ? 20 : 0]]), name);
    if (big) parts.push(record([[2, 0x0001], [2, 16], [8, file.size], [8, bodySize]]));
    parts.push(body);
    const extra = (big ? 16 : 0) + (far ? 8 : 0);
    central.push(record([[4, 0x02014b50], [2, 45], [2, far || big ? 45 : 20], [2, 0x800], [2, stored ? 0 : 8],
                         [2, time], [2, date], [4, file.crc], [4, big ? 0xffffffff : bodySize],
                         [4, big ? 0xffffffff : file.size], [2, name.length], [2, extra ? extra + 4 : 0],
                         [2, 0], [2, 0], [2, 0], [4, 0], [4, far ? 0xffffffff : offset]]), name);
    if (extra) {
      const fields = [[2, 0x0001], [2, extra]];
      if (big) fields.push([8, file.size], [8, bodySize]);
      if (far) fields.push([8, offset]);
      central.push(record(fields));
    }
    offset += 30 + name.length + (big ? 20 : 0) + bodySize;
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

