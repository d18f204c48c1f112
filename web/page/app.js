// The page: the bound files go to a Web Worker that runs the program's own
// list and split over an in-memory host, one file after another; each file's
// outcome and table come back as it ends, the ZIP of them all at the end.
// Each request has an id: a newer one, or Cancel, ends the worker (the core
// runs to its end once started) and the page drops what an old one answers,
// so nothing is offered that is not the answer to what is asked now.
"use strict";
const $ = (id) => document.getElementById(id);
const ROW = 22;  // px, a table row's height (index.html: .row)

// The worker's script, made once: a page opened from file:// may start no
// worker from a file.
const workerScript = URL.createObjectURL(new Blob([QUILLMAR_WORKER], { type: "text/javascript" }));
let worker = null;
let asked = null;   // the current request: {id, files, results}
let lastId = 0;
let chosen = [];    // the files chosen last, split again when an option changes
let zip = null;     // the current answer's ZIP: {name, blob, found: path -> [at, size, method, whole]}
                    // (found made from what the worker sent, `sent`, when first needed)
let lfByItself = false;  // --lf was ticked by the page, not by the user

function startWorker() {
  if (worker) worker.terminate();
  worker = new Worker(workerScript);
  worker.onmessage = (event) => { if (asked && event.data.id === asked.id) answered(event.data); };
  worker.onerror = (event) => {
    event.preventDefault();
    if (asked) answered({ id: asked.id, failed: event.message || "the worker stopped" });
  };
}

function setState(state) { document.body.dataset.state = state; }

// Everything an earlier answer showed goes, before anything new is asked.
function clearShown() {
  zip = null;
  $("split").disabled = true;
  $("split").textContent = "Download the sources as a ZIP";
  $("problem").textContent = "";
  $("outcome").replaceChildren();
  $("tables").replaceChildren();
  $("start").hidden = true;
}

// The largest file the page splits: the core counts in 32 bits here.
const MOST = 2 ** 31;
const inWords = (bytes) => bytes >= 2 ** 30 ? `${+(bytes / 2 ** 30).toFixed(1)} GiB` :
    `${+(bytes / 2 ** 20).toFixed(1)} MiB`;

function run() {
  if (chosen.length === 0) return;
  if (asked) startWorker();  // the core cannot be stopped inside a split
  clearShown();
  const over = chosen.find((file) => file.size > MOST);
  if (over) {
    document.body.dataset.request = String(++lastId);
    $("problem").textContent = `${over.name} is ${inWords(over.size)}: the page splits files of up to ` +
        `${inWords(MOST)}. The command line splits files of any size: quillmar -d FOLDER FILE.`;
    finish("failed");
    return;
  }
  const options =
    ($("whole").checked ? 1 : 0) | ($("original").checked ? 2 : 0) | ($("lf").checked ? 4 : 0);
  asked = { id: ++lastId, files: chosen, results: [] };
  document.body.dataset.request = String(asked.id);
  setState("running");
  $("progress").hidden = false;
  $("progress").value = 0;
  $("cancel").hidden = false;
  const many = chosen.length > 1 ? ` and ${chosen.length - 1} more` : "";
  $("outcome").textContent = `Splitting ${chosen[0].name}${many} …`;
  worker.postMessage({ id: asked.id, files: chosen, options });
}

function finish(state) {
  asked = null;
  $("progress").hidden = true;
  $("phase").textContent = "";
  $("cancel").hidden = true;
  setState(state);
}

function answered(m) {
  const files = asked.files;
  // The bar goes over the files' splits, then again over the ZIP's writing,
  // with the words beside it saying which.
  if ("progress" in m) {
    const phase = files.length > 1 ? `Splitting ${files[m.index].name} (${m.index + 1} of ${files.length})` :
        `Splitting ${files[0].name}`;
    if ($("phase").textContent !== phase) $("phase").textContent = phase;
    $("progress").value = (m.index + m.progress) / files.length;
    return;
  }
  if ("zipping" in m) {
    if ($("phase").textContent !== "Writing the ZIP") $("phase").textContent = "Writing the ZIP";
    $("progress").value = m.zipping;
    return;
  }
  if ("failed" in m) {
    const name = files.length === 1 ? files[0].name : "these files";
    clearShown();
    $("problem").textContent = `The page could not split ${name}: ${m.failed}. ` +
        "The command line splits files of any size: quillmar -d FOLDER FILE.";
    finish("failed");
    startWorker();
    return;
  }
  if (m.done) {
    offer(m);
    finish("done");
    return;
  }
  if (m.index === 0) $("outcome").replaceChildren();
  asked.results[m.index] = m;
  showFile(files[m.index].name, m);
}

// A file's outcome, in plain words, and the lines standard error would get.
function showFile(name, m) {
  const said = document.createElement("div");
  said.className = "file-outcome";
  said.dataset.index = String(m.index);
  said.dataset.request = String(m.id);
  const words = document.createElement("p");
  words.className = "said";
  const files = (n) => (n === 1 ? "1 file" : `${n} files`);
  if (m.status === 0)
    words.textContent = `${name}: split into ${files(m.written)}.`;
  else if (m.written > 0)
    words.textContent = `${name}: the split stopped at a failure; the ZIP holds the ${files(m.written)} written before it.`;
  else
    words.textContent = `${name}: the split stopped at a failure, before it wrote any file.`;
  const notes = document.createElement("pre");
  notes.className = "notes";
  notes.textContent = m.explanation;
  said.append(words, notes);
  $("outcome").append(said);

  const section = document.createElement("section");
  section.className = "file";
  section.dataset.index = String(m.index);
  const heading = document.createElement("h2");
  heading.textContent = m.folder ? `${name}: in the ZIP as ${m.folder}/` : name;
  const lines = m.table.split("\n");
  if (lines[lines.length - 1] === "") lines.pop();
  const box = tableBox(lines, `What the split writes for ${name}`, m.folder);
  section.append(heading, box);
  $("tables").append(section);
  box.draw();
}

function offer(m) {
  const failed = asked.results.some((r) => r.status !== 0);
  if (m.entries === 0) {
    $("split").textContent = "Nothing was written: no ZIP to download";
    return;
  }
  zip = { name: m.zipName, blob: m.zip, sent: m.found, found: null };
  $("split").textContent = failed ? `Download ${m.zipName}: what was written before the failure` :
      `Download ${m.zipName}`;
  $("split").disabled = false;
}

// A table row: what, lines, bytes, name, as the list lays them out
// ("%-9s%9s%13s  NAME"); any other line (a heading, an outcome, the totals)
// whole.
function cellsOf(line) {
  const what = line.slice(0, 9), lines = line.slice(9, 18), bytes = line.slice(18, 31);
  if (line.length > 33 && line.slice(31, 33) === "  " && /^[A-Za-z]+ *$/.test(what) &&
      /^ *(\d+|-|Lines)$/.test(lines) && /^ *(\d+|-|Bytes)$/.test(bytes))
    return [what.trimEnd(), lines.trim(), bytes.trim(), line.slice(33)];
  return [line];
}

function rowOf(line, index, folder) {
  const row = document.createElement("div");
  row.className = "row";
  row.dataset.line = String(index);
  row.style.top = `${index * ROW}px`;
  const cells = cellsOf(line);
  if (index === 0 && cells[0] === "What") row.classList.add("head");
  cells.forEach((text, at) => {
    const cell = document.createElement("span");
    cell.textContent = text;
    if (cells.length === 1) cell.className = "whole";
    else if (at === 1 || at === 2) cell.className = "n";
    row.append(cell);
  });
  // An output's row shows the start of its file, by a click or by the keyboard.
  if (cells.length === 4 && index > 0 && folder) {
    row.dataset.path = `${folder}/${cells[3]}`;
    row.tabIndex = 0;
    row.setAttribute("role", "button");
    row.setAttribute("aria-label", `${line.trim().replace(/ +/g, " ")}: show the start of ${cells[3]}`);
  }
  return row;
}

// The table in a box of its own that draws only the rows in sight, and a
// few around them: 100,000 rows cost what 40 do.
function tableBox(lines, label, folder) {
  const box = document.createElement("div");
  box.className = "box";
  box.tabIndex = 0;
  box.setAttribute("role", "region");
  box.setAttribute("aria-label", label);
  const rows = document.createElement("div");
  rows.className = "rows";
  rows.style.height = `${lines.length * ROW}px`;
  box.append(rows);
  const drawn = new Map();
  box.draw = () => {
    const first = Math.max(0, Math.floor(box.scrollTop / ROW) - 10);
    const last = Math.min(lines.length, Math.ceil((box.scrollTop + box.clientHeight) / ROW) + 10);
    for (const [at, row] of drawn)
      if (at < first || at >= last) { row.remove(); drawn.delete(at); }
    for (let at = first; at < last; at++)
      if (!drawn.has(at)) { const row = rowOf(lines[at], at, folder); rows.append(row); drawn.set(at, row); }
  };
  box.addEventListener("scroll", box.draw, { passive: true });
  const chosenRow = (e) => e.target.closest && e.target.closest(".row[data-path]");
  box.addEventListener("click", (e) => { if (chosenRow(e)) showStart(chosenRow(e).dataset.path); });
  box.addEventListener("keydown", (e) => {
    if ((e.key === "Enter" || e.key === " ") && chosenRow(e)) { e.preventDefault(); showStart(chosenRow(e).dataset.path); }
  });
  return box;
}

// The bytes 80h-FFh as the DOS screen shows them (code page 437).
const DOS_GLYPHS = "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ ";
const dosText = (bytes) => Array.from(bytes, (b) => (b < 0x80 ? String.fromCharCode(b) : DOS_GLYPHS[b - 0x80])).join("");
const START = 4096;  // the bytes of a file's start shown

// The start of an output, read from the ZIP: as stored, or inflated.
async function showStart(path) {
  const shown = zip;
  if (!shown) return;
  if (!shown.found) {  // made at the first click: the page holds less meanwhile
    shown.found = new Map();
    const { paths, numbers } = shown.sent;
    paths.split("\n").forEach((p, i) => shown.found.set(p, Array.from(numbers.subarray(4 * i, 4 * i + 4))));
    shown.sent = null;
  }
  const where = shown.found.get(path);
  if (!where) return;
  const [at, size, method, whole] = where;
  let bytes;
  if (method === 0) {
    bytes = new Uint8Array(await shown.blob.slice(at, at + Math.min(size, START)).arrayBuffer());
  } else {
    const inflated = shown.blob.slice(at, at + size).stream().pipeThrough(new DecompressionStream("deflate-raw"));
    const parts = [];
    let got = 0;
    for (const reader = inflated.getReader(); got < START;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      got += value.length;
    }
    bytes = new Uint8Array(got);
    parts.reduce((to, part) => (bytes.set(part, to), to + part.length), 0);
    bytes = bytes.subarray(0, START);
  }
  if (zip !== shown) return;  // a newer answer came meanwhile
  $("start-name").textContent = whole > START ? `The start of ${path}: its first ${START} of ${whole} bytes` :
      `${path}: all its ${whole} bytes`;
  $("start-text").textContent = dosText(bytes);
  $("start").hidden = false;
}

// Whether the first 64 KiB of a file end lines in LF alone, and never in
// CR LF: a file from git or a Unix system, which --lf reads as it is.
async function endsInLf(file) {
  const head = new Uint8Array(await file.slice(0, 65536).arrayBuffer());
  let lf = false;
  for (let at = 0; at < head.length; at++) {
    if (head[at] !== 0x0a) continue;
    if (at > 0 && head[at - 1] === 0x0d) return false;
    lf = true;
  }
  return lf;
}

// --lf ticked by itself when every file chosen starts with LF ends, and
// unticked again, when it ticked it, when they do not.
async function chooseLf(files) {
  const lf = (await Promise.all(files.map(endsInLf))).every(Boolean);
  if (lf && !$("lf").checked) {
    $("lf").checked = true;
    lfByItself = true;
  } else if (!lf && lfByItself) {
    $("lf").checked = false;
    lfByItself = false;
  }
  $("lf-note").textContent = lfByItself ?
      "Ticked by itself: the file's lines end in LF alone, as files from git have them." : "";
}

async function take(files) {
  if (files.length === 0) return;
  chosen = Array.from(files);
  try {
    await chooseLf(chosen);
  } catch {
    // A file that cannot be read: the split says so.
  }
  run();
}

$("pick").addEventListener("change", () => {
  take($("pick").files);
  $("pick").value = "";  // the same file chosen again runs again
});
$("whole").addEventListener("change", run);
$("original").addEventListener("change", run);
$("lf").addEventListener("change", () => {
  lfByItself = false;
  $("lf-note").textContent = "";
  run();
});
$("cancel").addEventListener("click", () => {
  if (!asked) return;
  startWorker();
  clearShown();
  finish("stopped");
  $("outcome").textContent = "Stopped: nothing was split.";
});
const drop = $("drop");
drop.addEventListener("dragover", (e) => { e.preventDefault(); drop.classList.add("over"); });
drop.addEventListener("dragleave", () => drop.classList.remove("over"));
drop.addEventListener("drop", (e) => {
  e.preventDefault();
  drop.classList.remove("over");
  take(e.dataTransfer.files);
});
$("split").addEventListener("click", () => {
  if (!zip) return;
  const a = document.createElement("a");
  a.href = URL.createObjectURL(zip.blob);
  a.download = zip.name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  // The download has its own hold on the Blob by now.
  setTimeout(() => URL.revokeObjectURL(a.href), 60000);
});
startWorker();
setState("idle");
