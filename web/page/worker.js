// The worker: the core (quillmar.js, the WebAssembly inside it) and fflate
// come before this in one script. For a request it lists and splits each
// bound file in turn, then writes the ZIP of the outputs, a folder for each
// file (zipOf). The core reads the bound file in slices as it goes
// (quillmarRead), and each output's bytes come out as they are written
// (quillmarWrite) into blocks that become Blobs, which the browser keeps
// out of the page's memory: the bound file is never whole here, nor is an
// output, but those set aside (Outputs) and, up to DEFLATE_MOST of them in
// all, those deflated. Every message back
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

// Where each entry's bytes are in the ZIP, for the page to show a file's
// start: the paths as one string, a line each, and for each its offset,
// the size there, the method and the file's size, in one array of numbers.
class Found {
  constructor() { this.paths = []; this.numbers = []; }
  push(path, at, size, method, whole) { this.paths.push(path); this.numbers.push(at, size, method, whole); }
  sent() { return { paths: this.paths.join("\n"), numbers: Float64Array.from(this.numbers) }; }
}

// The ZIP as the outputs are written, in blocks of BLOCK bytes, each block
// full a Blob: an output's local header goes in when it is first written
// (its CRC-32 and sizes in a data descriptor after its bytes, since the
// header may be a Blob by then), and its bytes after it as they come. An
// output written again once another was written after it (the list file,
// written beside each procedure's file, or a file the split appends to) is
// taken out of the blocks where its header is in the block not yet sealed,
// and kept aside, its entry written after all the others. Past a sealed
// block it is left there, unnamed by the central directory, which readers
// go by.
const BLOCK = 8 << 20;
const HEADER = 30, DESCRIPTOR = 16;
class Outputs {
  constructor() {
    this.block = new Uint8Array(BLOCK);
    this.used = 0;
    this.blobs = [];
    this.sealed = 0;       // the bytes in the Blobs
    this.entries = [];     // every output of the request, in the order opened
    this.files = null;     // the current bound file's: path -> entry
    this.current = null;   // the entry whose bytes the blocks take now
    this.taken = new Set();  // the folders given
    this.found = new Found();  // where each entry's bytes are in the ZIP
  }
  // A new bound file.
  begin() {
    this.end();
    this.files = new Map();
    this.folder = "";
  }
  position() { return this.sealed + this.used; }
  put(bytes) {
    for (let at = 0; at < bytes.length;) {
      const taken = Math.min(bytes.length - at, BLOCK - this.used);
      this.block.set(bytes.subarray(at, at + taken), this.used);
      this.used += taken;
      at += taken;
      if (this.used === BLOCK) this.seal();
    }
  }
  // The block so far becomes a Blob (which copies it), and a new one starts.
  seal() {
    if (this.used === 0) return;
    this.blobs.push(new Blob([this.block.subarray(0, this.used)]));
    this.sealed += this.used;
    this.used = 0;
  }
  // The first output of a bound file takes its folder: FOLDER, or the first
  // of "FOLDER (2)", "FOLDER (3)" ... not taken yet.
  open(path, folder) {
    if (this.files.has(path)) return;
    if (this.files.size === 0) {
      this.folder = folder;
      for (let copy = 2; this.taken.has(this.folder); copy++) this.folder = `${folder} (${copy})`;
      this.taken.add(this.folder);
    }
    // Its name as UTF-8 is made again where it is written: half a million
    // small arrays kept would cost more than the blocks.
    const entry = { path: this.folder + "/" + path, named: utf8(this.folder + "/" + path).length,
                    crc: 0xffffffff, size: 0, at: -1, inBlocks: 0, aside: null, tail: null };
    this.files.set(path, entry);
    this.entries.push(entry);
  }
  write(path, bytes) {
    const entry = this.files.get(path);
    entry.crc = crcOn(entry.crc, bytes);
    entry.size += bytes.length;
    if (entry.aside) { addAside(entry, bytes); return; }
    if (this.current !== entry) {
      this.end();
      if (entry.at >= 0) { this.setAside(entry); addAside(entry, bytes); return; }
      entry.at = this.position();
      this.put(record([[4, 0x04034b50], [2, 20], [2, 0x808], [2, 0], [2, DOS_TIME], [2, DOS_DATE],
                       [4, 0], [4, 0], [4, 0], [2, entry.named], [2, 0]]));
      this.put(utf8(entry.path));
      this.current = entry;
    }
    entry.inBlocks += bytes.length;
    this.put(bytes);
  }
  // The current entry's data descriptor.
  end() {
    const entry = this.current;
    if (!entry) return;
    this.put(record([[4, 0x08074b50], [4, (entry.crc ^ 0xffffffff) >>> 0], [4, entry.inBlocks],
                     [4, entry.inBlocks]]));
    this.current = null;
  }
  // The entry's bytes in the blocks, aside: cut out of the block not yet
  // sealed, the entries after it moved up; else read from the Blobs.
  setAside(entry) {
    const start = entry.at - this.sealed;
    const length = HEADER + entry.named + entry.inBlocks + DESCRIPTOR;
    const data = entry.at + HEADER + entry.named;
    if (start >= 0) {
      entry.aside = [this.block.slice(start + HEADER + entry.named, start + length - DESCRIPTOR)];
      this.block.copyWithin(start, start + length, this.used);
      this.used -= length;
      for (const other of this.entries) if (other.at > entry.at) other.at -= length;
    } else {
      entry.aside = [];
      for (let at = data; at < data + entry.inBlocks;) {
        const index = Math.floor(at / BLOCK), within = at - index * BLOCK;
        const until = Math.min(data + entry.inBlocks, (index + 1) * BLOCK);
        const from = index < this.blobs.length ? this.blobs[index] : null;
        entry.aside.push(from ? from.slice(within, within + until - at) :
                         this.block.slice(within, within + until - at));
        at = until;
      }
    }
    entry.at = -1;
    entry.inBlocks = 0;
  }
  // An output emptied, or taken away.
  drop(path, gone) {
    const entry = this.files.get(path);
    if (!entry) return;
    if (this.current === entry) this.end();
    if (entry.at >= 0) this.setAside(entry);
    entry.aside = [];
    entry.tail = null;
    entry.crc = 0xffffffff;
    entry.size = 0;
    if (gone) {
      this.files.delete(path);
      this.entries.splice(this.entries.indexOf(entry), 1);
    }
  }
  // How many outputs the current bound file has.
  count() { return this.files.size; }
}
const encoder = new TextEncoder();
const utf8 = (text) => encoder.encode(text);
// Bytes after an entry's parts aside, in one array that grows.
function addAside(entry, bytes) {
  let tail = entry.tail;
  if (!tail || tail.used + bytes.length > tail.bytes.length) {
    const grown = new Uint8Array(Math.max(2 * (tail ? tail.bytes.length : 0), bytes.length, 4096));
    if (tail) grown.set(tail.bytes.subarray(0, tail.used));
    entry.tail = tail = { bytes: grown, used: tail ? tail.used : 0 };
  }
  tail.bytes.set(bytes, tail.used);
  tail.used += bytes.length;
}
// An entry's parts aside: Blobs and arrays, in order.
const asideOf = (entry) => [...(entry.aside || []), ...(entry.tail ? [entry.tail.bytes.subarray(0, entry.tail.used)] : [])];
let outputs = null;
self.quillmarOpen = (path, folder) => outputs.open(path.slice(4), folder);  // "OUT/" off
self.quillmarWrite = (path, bytes) => outputs.write(path.slice(4), bytes);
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

function splitOne(M, file, options) {
  const namePtr = toCore(M, file.name);
  reading = file;
  outputs.begin();
  try {
    const status = M._quillmar_run(namePtr, file.size, options);
    outputs.end();
    return {
      status, written: outputs.count(), folder: outputs.count() > 0 ? outputs.folder : "",
      table: fromCore(M, M._quillmar_table()),
      explanation: fromCore(M, M._quillmar_explanation()),
      name: fromCore(M, M._quillmar_folder()),
    };
  } finally {
    reading = null;
    M._free(namePtr);
  }
}

// The ZIP's date and time fields: the split's.
let DOS_TIME = 0, DOS_DATE = 0;

async function answer({ id, files, options }) {
  const M = await core;
  const now = new Date();
  DOS_TIME = (now.getHours() << 11) | (now.getMinutes() << 5) | (now.getSeconds() >> 1);
  DOS_DATE = ((now.getFullYear() - 1980) << 9) | ((now.getMonth() + 1) << 5) | now.getDate();
  let first = "";
  outputs = new Outputs();
  for (let index = 0; index < files.length; index++) {
    progressOf = (done) => self.postMessage({ id, index, progress: done });
    const one = splitOne(M, files[index], options);
    progressOf = null;
    if (index === 0) first = one.name;
    self.postMessage({ id, index, status: one.status, table: one.table, explanation: one.explanation,
                       folder: one.folder, written: one.written });
  }
  const written = outputs;
  outputs = null;
  // Outer blanks off the download's name, which browsers would change.
  const zipName = (files.length > 1 ? `${first}-and-${files.length - 1}-more` : first).trim() + ".zip";
  if (written.entries.length === 0) {
    self.postMessage({ id, done: true, entries: 0 });
    return;
  }
  const zip = zipOf(written, (done) => self.postMessage({ id, zipping: done }));
  self.postMessage({ id, done: true, entries: written.entries.length, zipName, zip, found: written.found.sent() });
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
// deflating saves nothing; past it every one is stored, as the blocks hold
// it already, since deflating here goes at a fraction of the split's pace
// (doc/DEVELOPING.md, the page's benchmark).
const DEFLATE_MOST = 32 << 20;

// The ZIP of the outputs `written` as a Blob of its parts, told to
// `progress` as it goes, with where each entry's bytes are in it in
// `written.found`; names in UTF-8, said by flag 800h; the time of the
// split. Past 65,535 entries or 4 GiB of offsets the ZIP64 records carry the
// counts and offsets, and the classic fields that cannot hold them say FFFFh
// or FFFFFFFFh, as unzip, Python's zipfile and fflate read them.
function zipOf(written, progress) {
  const total = written.entries.reduce((sum, entry) => sum + entry.size, 0);
  return total <= DEFLATE_MOST ? deflatedZip(written, progress) : storedZip(written, progress);
}

// The blocks as they are, then the entries set aside, then the central
// directory.
function storedZip(written, progress) {
  written.end();
  const step = Math.max(1, Math.floor(written.entries.length / 100));  // a message each hundredth
  let count = 0;
  for (const entry of written.entries) {
    if (entry.at >= 0) continue;
    entry.at = written.position();
    entry.flags = 0x800;
    written.put(record([[4, 0x04034b50], [2, 20], [2, 0x800], [2, 0], [2, DOS_TIME], [2, DOS_DATE],
                        [4, (entry.crc ^ 0xffffffff) >>> 0], [4, entry.size], [4, entry.size], [2, entry.named],
                        [2, 0]]));
    written.put(utf8(entry.path));
    for (const part of asideOf(entry)) {
      if (!(part instanceof Blob)) { written.put(part); continue; }
      written.seal();
      written.blobs.push(part);
      written.sealed += part.size;
    }
  }
  // The central directory goes into the blocks too: half a million small
  // arrays in a Blob would cost the page more than the entries' bytes.
  const centralAt = written.position();
  for (const entry of written.entries) {
    if (count++ % step === 0) progress(count / written.entries.length);
    written.put(centralRecord(entry, entry.flags || 0x808, 0, (entry.crc ^ 0xffffffff) >>> 0, entry.size));
    written.found.push(entry.path, entry.at + HEADER + entry.named, entry.size, 0, entry.size);
  }
  const centralSize = written.position() - centralAt;
  for (const part of finish(written.entries.length, centralAt, centralSize)) written.put(part);
  written.seal();
  return new Blob(written.blobs, { type: "application/zip" });
}

// Each entry deflated, or stored where deflating saves nothing; the blocks
// read back first, all at once, which DEFLATE_MOST keeps small.
function deflatedZip(written, progress) {
  written.seal();
  const blocks = new Uint8Array(written.sealed);
  let at = 0;
  for (const blob of written.blobs) {
    blocks.set(new Uint8Array(reader.readAsArrayBuffer(blob)), at);
    at += blob.size;
  }
  const parts = [], central = [];
  let offset = 0, count = 0;
  const step = Math.max(1, Math.floor(written.entries.length / 100));
  for (const entry of written.entries) {
    if (count++ % step === 0) progress(count / written.entries.length);
    let bytes;
    if (entry.at >= 0) {
      const data = entry.at + HEADER + entry.named;
      bytes = blocks.subarray(data, data + entry.size);
    } else {
      bytes = new Uint8Array(entry.size);
      let to = 0;
      for (const part of asideOf(entry)) {
        const got = part instanceof Blob ? new Uint8Array(reader.readAsArrayBuffer(part)) : part;
        bytes.set(got, to);
        to += got.length;
      }
    }
    const deflated = fflate.deflateSync(bytes, { level: 6 });
    const stored = deflated.length >= bytes.length;
    const body = stored ? bytes : deflated;
    const crc = (entry.crc ^ 0xffffffff) >>> 0;
    entry.at = offset;
    parts.push(record([[4, 0x04034b50], [2, 20], [2, 0x800], [2, stored ? 0 : 8], [2, DOS_TIME], [2, DOS_DATE],
                       [4, crc], [4, body.length], [4, bytes.length], [2, entry.named], [2, 0]]),
               utf8(entry.path), body);
    central.push(centralRecord(entry, 0x800, stored ? 0 : 8, crc, body.length));
    written.found.push(entry.path, offset + HEADER + entry.named, body.length, stored ? 0 : 8, entry.size);
    offset += HEADER + entry.named + body.length;
  }
  const centralSize = central.reduce((sum, part) => sum + part.length, 0);
  return new Blob([...parts, ...central, ...finish(written.entries.length, offset, centralSize)],
                  { type: "application/zip" });
}

// An entry's record in the central directory, with its offset in the ZIP64
// field past 4 GiB.
function centralRecord(entry, flags, method, crc, bodySize) {
  const far = entry.at >= 0xffffffff;
  const made = record([[4, 0x02014b50], [2, 45], [2, far ? 45 : 20], [2, flags], [2, method],
                       [2, DOS_TIME], [2, DOS_DATE], [4, crc], [4, bodySize], [4, entry.size],
                       [2, entry.named], [2, far ? 12 : 0], [2, 0], [2, 0], [2, 0], [4, 0],
                       [4, far ? 0xffffffff : entry.at]]);
  const extra = far ? record([[2, 0x0001], [2, 8], [8, entry.at]]) : new Uint8Array(0);
  const bytes = new Uint8Array(made.length + entry.named + extra.length);
  bytes.set(made);
  bytes.set(utf8(entry.path), made.length);
  bytes.set(extra, made.length + entry.named);
  return bytes;
}

// The end records of a ZIP of `count` entries whose central directory,
// `centralSize` bytes, starts at `offset`.
function finish(count, offset, centralSize) {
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
  return end;
}

