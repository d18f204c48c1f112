// The page in headless Chromium, opened from file://: for each bound file it
// shows the table the command line's --list gives, and its ZIP holds, byte
// for byte and name for name, the files the command line's split writes; by
// picker and by drop, one file or several; a newer request or Cancel leaves
// nothing of the old one; the accessibility tree names what it should; a
// phone's width fits. No request leaves the page's own files.
// node test.mjs PAGE_DIR QUILLMAR CHROMIUM
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
const require = createRequire(import.meta.url);
const puppeteer = require("puppeteer-core");
const { unzipSync } = require("fflate");

const [pageDir, quillmar, chromium] = process.argv.slice(2);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "quillmar-web-"));
let passed = 0, failed = 0;
function check(what, expected, actual) {
  if (JSON.stringify(expected) === JSON.stringify(actual)) { passed++; return; }
  failed++;
  // Of two long tables of entries, the ones that differ.
  if (expected && actual && typeof expected === "object" && !Array.isArray(expected)) {
    const keys = [...new Set([...Object.keys(expected), ...Object.keys(actual)])];
    const differ = keys.filter((k) => JSON.stringify(expected[k]) !== JSON.stringify(actual[k]));
    if (differ.length < keys.length) {
      expected = Object.fromEntries(differ.slice(0, 5).map((k) => [k, expected[k]]));
      actual = Object.fromEntries(differ.slice(0, 5).map((k) => [k, actual[k]]));
      what += ` (${differ.length} of ${keys.length} differ; the first few)`;
    }
  }
  console.log(`FAIL: ${what}\n  expected ${JSON.stringify(expected)}\n  actual   ${JSON.stringify(actual)}`);
}

// The bound files: the sample, and made ones with repeated names and a
// partial block, with a name that leaves the folder, with a line too long,
// with DOS letters, and with names that the old page merged into one entry.
const stars = "*".repeat(60);
const block = (name) => `\r\n\r\n${stars}\r\n*    ${name}\r\n${stars}\r\n\r\n`;
const sample = fs.readFileSync(new URL("../examples/SAMPLE.PRG", import.meta.url));
const latin1 = (text) => Buffer.from(text, "latin1");
const made = latin1("pre\r\n" + block("A.PRG") + "PROCEDURE A\r\na1\r\n" + block("B.PRG") +
    "PROCEDURE B\r\nb\r\n" + `${stars}\r\n*    A.PRG\r\n${stars}\r\n\r\nPROCEDURE A\r\na2\r\n`);
const inputs = {
  "SAMPLE.PRG": sample,
  "MADE.PRG": made,
  "OUT.PRG": latin1("p\r\n" + block("X.PRG") + "PROCEDURE X\r\nx\r\nPROCEDURE ../UP\r\nup\r\n"),
  "LONG.PRG": latin1("p\r\nPROCEDURE A\r\n" + "y".repeat(32767) + "\r\n"),
  // A DOS letter in a name: byte 82h, the screen's é.
  "NAMES.PRG": latin1("p\r\n" + block("CAF.PRG") + "PROCEDURE CAF\x82\r\nc\r\n"),
  // Two procedures whose names differ in their last byte, FFh and a blank.
  "GLYPHS.PRG": latin1("p\r\n" + block("NA.PRG") + "PROCEDURE NA\xff\r\nff\r\n" + block("NB.PRG") +
      "PROCEDURE NA \r\nblank\r\n"),
  // Names the command line's typed-name rules would change: the page splits
  // the file chosen all the same.
  "BOUND": sample,
  " lead.prg": made,
  "trail.prg ": sample,
  "Ärger.prg": sample,
  "quillmar.lst": made,
  // LF line ends: without --lf, the split says on standard error that --lf
  // reads them.
  // Past the 32 MiB the page deflates, stored: a file of 20 MiB appended to
  // after another, its first bytes in a block of the ZIP gone by then.
  "APPENDS.PRG": latin1("p\r\n" + block("A.PRG") + "PROCEDURE A\r\n" + "a line of A\r\n".repeat(1600000) +
      block("B.PRG") + "PROCEDURE B\r\nb\r\n" + block("A.PRG") + "PROCEDURE A\r\n" +
      "more of A\r\n".repeat(2000000)),
  "LF.PRG": latin1("p\n\n\n" + stars + "\n*    A.PRG\n" + stars + "\n\nPROCEDURE A\na\r\nb\n"),
};
// The name the command line is given for a copy of the file, so that its
// rules for a typed name leave it as it is: no outer blanks, and a dot
// ("NAME." is DOS's name without an extension).
function untouched(name) {
  let copy = name.trim();
  if (/^\.*$/.test(copy)) copy = "BOUND" + copy;
  return copy.includes(".") ? copy : copy + ".";
}
// The ZIP's folder: the chosen name without its extension.
function folderOf(name) {
  const dot = name.lastIndexOf(".");
  return dot < 0 || /^[. ]*$/.test(name.slice(0, dot)) ? name : name.slice(0, dot);
}

// What the command line gives for a copy of the file, its outputs in a
// folder of their own, names as --utf8-names writes them.
function commandLine(name, bytes, flags = []) {
  const dir = fs.mkdtempSync(path.join(scratch, "cli-"));
  const copy = untouched(name);
  fs.writeFileSync(path.join(dir, copy), bytes);
  const args = ["-d", "OUT", "--utf8-names", ...flags, copy];
  const list = spawnSync(quillmar, ["-l", ...args], { cwd: dir, encoding: "utf8", maxBuffer: 1 << 30 });
  const split = spawnSync(quillmar, args, { cwd: dir, input: "", encoding: "utf8", maxBuffer: 1 << 30 });
  const files = {};
  const out = path.join(dir, "OUT");
  for (const f of fs.existsSync(out) ? fs.readdirSync(out) : [])
    files[f] = fs.readFileSync(path.join(out, f)).toString("latin1");
  const lines = list.stdout.split("\n").filter((l) => l && !l.startsWith("Folder: "));
  // The page's table ends at the totals: the lines under them, --check's
  // verdict on each bound file, would cost the page a third reading.
  const totals = lines.findIndex((l) => l.startsWith("Total: "));
  if (totals >= 0) lines.splice(totals + 1);
  return { table: lines, err: split.stderr, status: split.status, files };
}
// The names and flags of a ZIP's local headers.
function localHeaders(zip) {
  const headers = [];
  for (let at = 0; at + 30 <= zip.length; at++) {
    if (zip.readUInt32LE(at) !== 0x04034b50) continue;
    const length = zip.readUInt16LE(at + 26);
    headers.push({ flags: zip.readUInt16LE(at + 6),
                   name: zip.subarray(at + 30, at + 30 + length).toString("utf8") });
  }
  return headers;
}
function entriesOf(zipBytes) {
  const got = {};
  let entries;
  try {
    entries = unzipSync(zipBytes);
  } catch (e) {
    return { "no ZIP": String(e) };
  }
  for (const [entry, bytes] of Object.entries(entries)) got[entry] = Buffer.from(bytes).toString("latin1");
  return Object.fromEntries(Object.entries(got).sort());
}
function wantedEntries(folder, files) {
  const want = {};
  for (const [f, bytes] of Object.entries(files)) want[folder + "/" + f] = bytes;
  return Object.fromEntries(Object.entries(want).sort());
}
function fileOf(name, bytes) {
  const dir = fs.mkdtempSync(path.join(scratch, "in-"));
  fs.writeFileSync(path.join(dir, name), bytes);
  return path.join(dir, name);
}

const browser = await puppeteer.launch({
  executablePath: chromium, headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run"],
});
const downloads = path.join(scratch, "downloads");
fs.mkdirSync(downloads);
const requests = [];
// Downloads, for every page, told by the browser.
const browserCdp = await browser.target().createCDPSession();
await browserCdp.send("Browser.setDownloadBehavior",
  { behavior: "allowAndName", downloadPath: downloads, eventsEnabled: true });
async function openPage(viewport) {
  const page = await browser.newPage();
  if (viewport) await page.setViewport(viewport);
  page.on("request", (r) => requests.push(r.url()));
  page.on("pageerror", (e) => console.log("page error:", e.message));
  const cdp = await page.createCDPSession();
  await page.goto("file://" + path.resolve(pageDir, "index.html"));
  page.cdp = cdp;
  return page;
}
const requestOf = (page) => page.evaluate(() => Number(document.body.dataset.request || 0));
// Waits for the answer to a request newer than `before`.
async function answerAfter(page, before, timeout = 30000) {
  await page.waitForFunction((b) => Number(document.body.dataset.request || 0) > b &&
      /^(done|failed|stopped)$/.test(document.body.dataset.state), { timeout }, before);
}
async function pick(page, files) {
  const before = await requestOf(page);
  await (await page.$("#pick")).uploadFile(...files);
  await answerAfter(page, before);
}
// A drop of the files on the drop zone, as a file manager's drag gives it.
async function dropOn(page, files) {
  const before = await requestOf(page);
  const given = files.map((f) => ({ name: path.basename(f), data: fs.readFileSync(f).toString("base64") }));
  await page.evaluate((given) => {
    const moved = new DataTransfer();
    for (const f of given)
      moved.items.add(new File([Uint8Array.from(atob(f.data), (c) => c.charCodeAt(0))], f.name));
    const zone = document.getElementById("drop");
    zone.dispatchEvent(new DragEvent("dragover", { dataTransfer: moved, bubbles: true, cancelable: true }));
    zone.dispatchEvent(new DragEvent("drop", { dataTransfer: moved, bubbles: true, cancelable: true }));
  }, given);
  await answerAfter(page, before);
}
// Each file's outcome, notes and table rows as drawn, each row's cells laid
// out again as the list prints them.
async function shownOf(page) {
  return page.evaluate(() => [...document.querySelectorAll("#tables .file")].map((section) => {
    const index = section.dataset.index;
    const said = document.querySelector(`.file-outcome[data-index="${index}"]`);
    const rows = [...section.querySelectorAll(".row")].sort((a, b) => parseFloat(a.style.top) - parseFloat(b.style.top));
    return {
      said: said.querySelector(".said").textContent,
      notes: said.querySelector(".notes").textContent,
      rows: rows.map((row) => {
        const c = [...row.children].map((cell) => cell.textContent);
        return c.length === 1 ? c[0] : c[0].padEnd(9) + c[1].padStart(9) + c[2].padStart(13) + "  " + c[3];
      }),
    };
  }));
}
// The download "Split" gives: the name the page gives it, and its bytes,
// once the browser says it is complete.
async function download(page) {
  const done = new Promise((resolve) => {
    let name = "";
    const begin = (e) => { name = e.suggestedFilename; };
    const progress = (e) => {
      if (e.state === "inProgress") return;
      browserCdp.off("Browser.downloadWillBegin", begin);
      browserCdp.off("Browser.downloadProgress", progress);
      resolve({ name, state: e.state, guid: e.guid });
    };
    browserCdp.on("Browser.downloadWillBegin", begin);
    browserCdp.on("Browser.downloadProgress", progress);
  });
  await page.click("#split");
  const got = await Promise.race([done, new Promise((r) => setTimeout(() => r({ name: "none", state: "none" }), 30000))]);
  if (got.state !== "completed") return { name: got.name, bytes: Buffer.alloc(0) };
  const file = path.join(downloads, got.guid);
  const bytes = fs.readFileSync(file);
  fs.unlinkSync(file);
  return { name: got.name, bytes };
}
// Bytes as the DOS screen shows them, by Python's code page 437.
const asDosScreen = (bytes) => spawnSync("python3", ["-c",
  "import sys; sys.stdout.buffer.write(sys.stdin.buffer.read().decode('cp437').encode('utf-8'))"],
  { input: bytes, encoding: "utf8" }).stdout;
// The heading and text a click on the row of the file at `path` (in the
// ZIP) shows; by the keyboard, Enter on the row, when `byKeys`.
async function startOf(page, path, byKeys = false) {
  const found = await page.evaluate((path, byKeys) => {
    document.getElementById("start").hidden = true;
    const row = [...document.querySelectorAll("#tables .row[data-path]")].find((r) => r.dataset.path === path);
    if (!row) return false;
    if (!byKeys) { row.click(); return true; }
    row.focus();
    return true;
  }, path, byKeys);
  if (!found) return { heading: "no row", text: "" };
  if (byKeys) await page.keyboard.press("Enter");
  await page.waitForFunction(() => !document.getElementById("start").hidden, { timeout: 10000 });
  return page.evaluate(() => ({ heading: document.getElementById("start-name").textContent,
                                text: document.getElementById("start-text").textContent }));
}
// The page's text whose contrast with what is behind it is under WCAG AA:
// 4.5:1, or 3:1 for large text (24 px, or 18.66 px bold). Behind is the
// first background color up the ancestors, white at the top; each color
// with its alpha laid over what is behind it.
async function lowContrast(page) {
  return page.evaluate(() => {
    const rgba = (text) => {
      const [r, g, b, a = 1] = text.match(/[\d.]+/g).map(Number);
      return { r, g, b, a };
    };
    const over = (top, under) => ({
      r: top.r * top.a + under.r * (1 - top.a), g: top.g * top.a + under.g * (1 - top.a),
      b: top.b * top.a + under.b * (1 - top.a), a: 1,
    });
    const behind = (element) => {
      const layers = [];
      for (let at = element; at; at = at.parentElement) layers.push(rgba(getComputedStyle(at).backgroundColor));
      return layers.reverse().reduce((under, layer) => over(layer, under), { r: 255, g: 255, b: 255, a: 1 });
    };
    const luminance = ({ r, g, b }) => {
      const [R, G, B] = [r, g, b].map((v) => {
        const c = v / 255;
        return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * R + 0.7152 * G + 0.0722 * B;
    };
    const low = [];
    for (const element of document.querySelectorAll("body *")) {
      const text = [...element.childNodes].filter((n) => n.nodeType === 3).map((n) => n.textContent).join("").trim();
      if (!text || element.closest("[hidden]") || element.getClientRects().length === 0) continue;
      const style = getComputedStyle(element);
      if (style.visibility === "hidden") continue;
      const back = behind(element);
      const fore = over(rgba(style.color), back);
      const [light, dark] = [luminance(fore), luminance(back)].sort((a, b) => b - a);
      const ratio = (light + 0.05) / (dark + 0.05);
      const size = parseFloat(style.fontSize), bold = Number(style.fontWeight) >= 700;
      const large = size >= 24 || (bold && size >= 18.66);
      if (ratio < (large ? 3 : 4.5))
        low.push({ text: text.slice(0, 40), color: style.color, behind: `rgb(${back.r}, ${back.g}, ${back.b})`,
                   ratio: Math.round(ratio * 100) / 100 });
    }
    return low;
  });
}
const plainWords = (text) => !/Folder: \/|exit status/.test(text);

try {
  const page = await openPage();
  check("the page says its names are UTF-8", true,
    await page.evaluate(() => document.body.innerText.includes("names in the ZIP are UTF-8")));

  // One file at a time, by picker: the table, the notes, the ZIP's name,
  // its folder and every entry against the command line. A page of its own
  // for each: the browser holds back a tab's downloads after ten or so.
  for (const [name, bytes] of Object.entries(inputs)) {
    const expected = commandLine(name, bytes);
    const page = await openPage();
    await pick(page, [fileOf(name, bytes)]);
    const [shown] = await shownOf(page);
    check(`${name}: the table's rows, outcome and totals`, expected.table, shown.rows);
    check(`${name}: the notes are standard error's lines`, expected.err, shown.notes);
    const written = Object.keys(expected.files).length;
    check(`${name}: the outcome in plain words`, expected.status === 0 ?
      `${name}: split into ${written} files.` :
      `${name}: the split stopped at a failure; the ZIP holds the ${written} files written before it.`,
      shown.said);
    const label = await page.evaluate(() => document.getElementById("split").textContent);
    const zipName = folderOf(name).trim() + ".zip";
    check(`${name}: the button names the download, and a failure`,
      expected.status === 0 ? `Download ${zipName}` : `Download ${zipName}: what was written before the failure`, label);
    check(`${name}: no folder line, no exit status`, true,
      plainWords(await page.evaluate(() => document.body.innerText)));
    const got = await download(page);
    check(`${name}: the download's name`, zipName, got.name);
    check(`${name}: every name in the ZIP that is not ASCII has the UTF-8 flag`, [],
      localHeaders(got.bytes).filter((h) => /[^\x00-\x7f]/.test(h.name) && !(h.flags & 0x800)));
    check(`${name}: the ZIP holds the command line's files, name for name, byte for byte`,
      wantedEntries(folderOf(name), expected.files), entriesOf(got.bytes));
    // A click on the row of the first file written shows its start, as
    // the DOS screen shows its bytes.
    const [first] = Object.keys(expected.files);
    const shownStart = await startOf(page, `${folderOf(name)}/${first}`);
    const start = Buffer.from(expected.files[first], "latin1");
    check(`${name}: a click on a row shows the start of its file`, {
      heading: start.length > 4096 ? `The start of ${folderOf(name)}/${first}: its first 4096 of ${start.length} bytes` :
        `${folderOf(name)}/${first}: all its ${start.length} bytes`,
      text: asDosScreen(start.subarray(0, 4096)),
    }, shownStart);
    await page.close();
  }
  // An option splits again: the table and the ZIP are the option's, as the
  // command line's; ticked off, it splits again without it.
  async function anOptionSplitsAgain(id, flag, name, bytes, folder) {
    const expected = commandLine(name, bytes, [flag]);
    await pick(page, [fileOf(name, bytes)]);
    const before = await requestOf(page);
    await page.click("#" + id);
    await answerAfter(page, before);
    check(`${flag} ticked: the table is the option's`, expected.table, (await shownOf(page))[0].rows);
    check(`${flag} ticked: the ZIP is the option's`, wantedEntries(folder, expected.files),
      entriesOf((await download(page)).bytes));
    await page.click("#" + id);
    await answerAfter(page, before + 1);
  }
  await anOptionSplitsAgain("original", "--original-names", "MADE.PRG", made, "MADE");
  // --lf: each line back with the end it had.
  await anOptionSplitsAgain("lf", "--lf", "LF.PRG", inputs["LF.PRG"], "LF");
  // A file whose first 64 KiB end lines in LF alone, and never in CR LF:
  // --lf is ticked by itself, with a note, and the split is --lf's; a file
  // of CR LF ends after it unticks it again.
  {
    const lfOnly = latin1("p\n\n\n" + stars + "\n*    A.PRG\n" + stars + "\n\nPROCEDURE A\na\nb\n");
    const expected = commandLine("LFONLY.PRG", lfOnly, ["--lf"]);
    await pick(page, [fileOf("LFONLY.PRG", lfOnly)]);
    check("LF ends alone: --lf ticked by itself, with a note", [true, "Ticked by itself: the file's lines end in LF alone, as files from git have them."],
      await page.evaluate(() => [document.getElementById("lf").checked, document.getElementById("lf-note").textContent]));
    check("LF ends alone: the table is --lf's", expected.table, (await shownOf(page))[0].rows);
    check("LF ends alone: the ZIP is --lf's", wantedEntries("LFONLY", expected.files),
      entriesOf((await download(page)).bytes));
    check("LF ends alone: Enter on a row shows the start of its file",
      { heading: "LFONLY/A: all its 4 bytes", text: "a\nb\n" }, await startOf(page, "LFONLY/A", true));
    await pick(page, [fileOf("SAMPLE.PRG", sample)]);
    check("CR LF ends after it: --lf unticked, no note", [false, ""],
      await page.evaluate(() => [document.getElementById("lf").checked, document.getElementById("lf-note").textContent]));
    check("CR LF ends after it: the split is the plain one", commandLine("SAMPLE.PRG", sample).table,
      (await shownOf(page))[0].rows);
  }
  // The same file chosen again runs again.
  {
    const file = fileOf("SAMPLE.PRG", sample);
    await pick(page, [file]);
    const before = await requestOf(page);
    await pick(page, [file]);
    check("the same file chosen again runs again", before + 1, await requestOf(page));
  }

  // Several files, by picker and by drop: one ZIP named for the first and
  // the count, a folder for each (the second of one name with " (2)"), and
  // each file's own table and outcome.
  const several = [fileOf("SAMPLE.PRG", sample), fileOf("MADE.PRG", made), fileOf("SAMPLE.PRG", made)];
  const separately = [commandLine("SAMPLE.PRG", sample), commandLine("MADE.PRG", made), commandLine("SAMPLE.PRG", made)];
  const folders = ["SAMPLE", "MADE", "SAMPLE (2)"];
  for (const [how, give] of [["picker", pick], ["drop", dropOn]]) {
    await give(page, several);
    const shown = await shownOf(page);
    check(`several by ${how}: each file's own table`, separately.map((e) => e.table), shown.map((s) => s.rows));
    check(`several by ${how}: each file's own outcome`,
      separately.map((e, i) => `${path.basename(several[i])}: split into ${Object.keys(e.files).length} files.`),
      shown.map((s) => s.said));
    const got = await download(page);
    check(`several by ${how}: the ZIP's name`, "SAMPLE-and-2-more.zip", got.name);
    const want = Object.assign({}, ...separately.map((e, i) => wantedEntries(folders[i], e.files)));
    check(`several by ${how}: a folder for each, with the command line's files`,
      Object.fromEntries(Object.entries(want).sort()), entriesOf(got.bytes));
  }

  // 33 rows: the outcome and the download come before the table, on the
  // first screen.
  {
    let text = "pre\r\n";
    for (let n = 0; n < 28; n++) text += block(`P${n}.PRG`) + `PROCEDURE P${n}\r\nbody\r\n`;
    await pick(page, [fileOf("ROWS.PRG", latin1(text))]);
    const at = await page.evaluate(() => ({
      button: document.getElementById("split").getBoundingClientRect().bottom,
      outcome: document.getElementById("outcome").getBoundingClientRect().bottom,
      table: document.querySelector("#tables .box").getBoundingClientRect().top,
      screen: window.innerHeight,
    }));
    check("a table shown: every text meets WCAG AA contrast", [], await lowContrast(page));
    check("33 rows: the table has them", 33, commandLine("ROWS.PRG", latin1(text)).table.length);
    check("33 rows: outcome and download above the table, on the first screen", [true, true, true],
      [at.outcome <= at.table, at.button <= at.table, at.button <= at.screen]);
  }

  // 100,000 rows: the box draws only the rows in sight, and its last row,
  // scrolled to, is the totals line.
  {
    let text = "pre\r\n";
    for (let n = 0; n < 99995; n++) text += block(`Q${n}.PRG`) + `PROCEDURE Q${n}\r\nq\r\n`;
    const bytes = latin1(text);
    const expected = commandLine("MANY.PRG", bytes);
    await page.evaluate(() => {
      window.phases = [];
      new MutationObserver(() => window.phases.push(document.getElementById("phase").textContent))
        .observe(document.getElementById("phase"), { childList: true });
      window.mostRows = 0;
      new MutationObserver(() => {
        window.mostRows = Math.max(window.mostRows, document.querySelectorAll("#tables .row").length);
      }).observe(document.getElementById("tables"), { childList: true, subtree: true });
    });
    const before = await requestOf(page);
    await (await page.$("#pick")).uploadFile(fileOf("MANY.PRG", bytes));
    await answerAfter(page, before, 60000);
    const rows = await page.evaluate(async () => {
      const box = document.querySelector("#tables .box");
      box.scrollTop = box.scrollHeight;
      box.draw();
      const drawn = [...box.querySelectorAll(".row")].sort((a, b) => parseFloat(a.style.top) - parseFloat(b.style.top));
      return { most: window.mostRows, last: drawn[drawn.length - 1].textContent };
    });
    check("100,000 rows: the list has them", 100000, expected.table.length);
    check("100,000 rows: the words by the bar say the split, then the ZIP's writing",
      ["Splitting MANY.PRG", "Writing the ZIP", ""], await page.evaluate(() => window.phases));
    check("100,000 rows: at most a screen's rows and a few are drawn", true, rows.most > 10 && rows.most < 60);
    check("100,000 rows: the last row scrolled to is the totals", expected.table[expected.table.length - 1], rows.last);
    // 99,997 entries, past the 65,535 the classic end record holds: the
    // ZIP64 records, read by fflate, unzip and Python's zipfile.
    const got = await download(page);
    check("99,997 entries: fflate reads the command line's files", wantedEntries("MANY", expected.files),
      entriesOf(got.bytes));
    const zipFile = path.join(scratch, "MANY.zip");
    fs.writeFileSync(zipFile, got.bytes);
    const tested = spawnSync("unzip", ["-tqq", zipFile], { encoding: "utf8" });
    const listed = spawnSync("unzip", ["-Z1", zipFile], { encoding: "utf8", maxBuffer: 1 << 30 });
    check("99,997 entries: unzip tests them all, and lists them", [0, 99997],
      [tested.status, listed.stdout.split("\n").filter((l) => l).length]);
    const python = spawnSync("python3", ["-c",
      "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\nprint(len(z.infolist()), z.testzip())", zipFile],
      { encoding: "utf8" });
    check("99,997 entries: Python's zipfile reads and tests them all", "99997 None\n", python.stdout);
  }

  // 100 MB of procedures: the worker splits it while the page answers, and
  // the progress bar moves; the bar is named in the accessibility tree, and
  // the old table is gone while the new answer is awaited.
  const big = path.join(scratch, "BIG.PRG");
  {
    const body = "* a line of a procedure's body, as long as many are\r\n".repeat(40);
    const parts = [];
    for (let n = 0, size = 0; size < 100 * 1024 * 1024; n++) {
      parts.push(block(`P${n}.PRG`) + `PROCEDURE P${n}\r\n` + body);
      size += parts[parts.length - 1].length;
    }
    fs.writeFileSync(big, parts.join(""), "latin1");
  }
  const running = async () => page.waitForFunction(() => {
    const bar = document.getElementById("progress");
    return !bar.hidden && bar.value > 0 && bar.value < 1;
  }, { timeout: 60000 });
  const seen = async () => page.evaluate(() => ({
    tables: document.querySelectorAll("#tables .file").length,
    offered: !document.getElementById("split").disabled,
  }));
  await pick(page, [fileOf("SAMPLE.PRG", sample)]);
  // Every outcome ever shown, with the request it answered.
  await page.evaluate(() => {
    window.outcomes = [];
    new MutationObserver((changes) => {
      for (const c of changes)
        for (const n of c.addedNodes)
          if (n.classList && n.classList.contains("file-outcome"))
            window.outcomes.push({ request: n.dataset.request, state: document.body.dataset.state });
    }).observe(document.getElementById("outcome"), { childList: true });
  });
  {
    const before = await requestOf(page);
    await (await page.$("#pick")).uploadFile(big);
    await running();
    check("while a split runs: no old table, nothing offered", { tables: 0, offered: false }, await seen());
    check("100 MB: the page answers while the worker splits", 2, await page.evaluate(() => 1 + 1));
    const { nodes } = await page.cdp.send("Accessibility.getFullAXTree");
    const named = (role) => nodes.filter((n) => n.role && n.role.value === role && !n.ignored)
      .map((n) => n.name && n.name.value);
    check("the progress bar is named", ["How far the split has gone"], named("progressbar"));
    await answerAfter(page, before, 120000);
    check("100 MB: the split ends", "BIG.PRG: split into", (await shownOf(page))[0].said.slice(0, 19));
    // Stored, as the outputs were written, the list file set aside.
    const expected = commandLine("BIG.PRG", fs.readFileSync(big));
    const got = await download(page);
    check("100 MB: the ZIP holds the command line's files", wantedEntries("BIG", expected.files),
      entriesOf(got.bytes));
    // Stored with data descriptors, the list file's entry last: unzip and
    // Python's zipfile read it as fflate does.
    const zipFile = path.join(scratch, "BIG.zip");
    fs.writeFileSync(zipFile, got.bytes);
    const files = Object.keys(expected.files).length;
    check("100 MB: unzip tests every entry", 0, spawnSync("unzip", ["-tqq", zipFile]).status);
    check("100 MB: Python's zipfile reads and tests every entry", `${files} None\n`, spawnSync("python3", ["-c",
      "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\nprint(len(z.infolist()), z.testzip())", zipFile],
      { encoding: "utf8" }).stdout);
    fs.unlinkSync(zipFile);
  }
  // A newer request supersedes a split under way: an option ticked, then
  // another file chosen; only the last answer is ever shown.
  {
    await page.evaluate(() => { window.outcomes = []; });
    const first = await requestOf(page);
    await (await page.$("#pick")).uploadFile(big);
    await running();
    await page.click("#whole");
    await running();
    check("an option ticked during a split: nothing offered", { tables: 0, offered: false }, await seen());
    const expected = commandLine("SAMPLE.PRG", sample, ["--whole-sources"]);
    await pick(page, [fileOf("SAMPLE.PRG", sample)]);
    const last = await requestOf(page);
    check("three requests, three ids", first + 3, last);
    check("only the last request's answer was shown", [{ request: String(last), state: "running" }],
      await page.evaluate(() => window.outcomes));
    check("the last answer is the option's", expected.table, (await shownOf(page))[0].rows);
    await page.click("#whole");
    await answerAfter(page, last);
  }
  // Cancel stops a split: nothing shown, nothing offered, and no answer of
  // it comes later.
  {
    await page.evaluate(() => { window.outcomes = []; });
    const before = await requestOf(page);
    await (await page.$("#pick")).uploadFile(big);
    await running();
    await page.click("#cancel");
    await answerAfter(page, before);
    check("Cancel: stopped, said in words, nothing offered",
      { state: "stopped", said: "Stopped: nothing was split.", tables: 0, offered: false },
      await page.evaluate(() => ({ state: document.body.dataset.state, said: document.getElementById("outcome").textContent,
        tables: document.querySelectorAll("#tables .file").length, offered: !document.getElementById("split").disabled })));
    await pick(page, [fileOf("SAMPLE.PRG", sample)]);
    check("Cancel: the stopped split never answers", [String(before + 2)],
      await page.evaluate(() => window.outcomes.map((o) => o.request)));
  }

  // A file past the page's 2 GiB: said in words, with the command line as
  // the way out, and what was shown before goes. (Sparse: nothing is read.)
  {
    await pick(page, [fileOf("SAMPLE.PRG", sample)]);
    const huge = path.join(scratch, "HUGE.PRG");
    fs.writeFileSync(huge, "");
    fs.truncateSync(huge, 2 ** 31 + 2 ** 29);
    await pick(page, [huge]);
    check("past 2 GiB: said, the way out named, nothing else shown", {
      state: "failed", tables: 0, offered: false,
      problem: "HUGE.PRG is 2.5 GiB: the page splits files of up to 2 GiB. " +
        "The command line splits files of any size: quillmar -d FOLDER FILE.",
    }, await page.evaluate(() => ({
      state: document.body.dataset.state, tables: document.querySelectorAll("#tables .file").length,
      offered: !document.getElementById("split").disabled, problem: document.getElementById("problem").textContent,
    })));
    fs.unlinkSync(huge);
  }

  // A file that cannot be read any more when its turn comes: the page says
  // so, and what the files before it showed goes.
  {
    const gone = fileOf("GONE.PRG", sample);
    await page.evaluate(() => { window.outcomes = []; });
    const before = await requestOf(page);
    await (await page.$("#pick")).uploadFile(big, gone);
    await running();
    fs.unlinkSync(gone);
    await answerAfter(page, before, 60000);
    check("a failure: the first file's outcome was shown", [String(before + 1)],
      await page.evaluate(() => window.outcomes.map((o) => o.request)));
    check("a failure clears what was shown, and says so", {
      state: "failed", tables: 0, outcome: "", offered: false,
      problem: "The page could not split these files: ",
    }, await page.evaluate(() => ({
      state: document.body.dataset.state, tables: document.querySelectorAll("#tables .file").length,
      outcome: document.getElementById("outcome").textContent, offered: !document.getElementById("split").disabled,
      problem: document.getElementById("problem").textContent.slice(0, 38),
    })));
    check("a failure shown: its text meets WCAG AA contrast", [], await lowContrast(page));
    await pick(page, [fileOf("SAMPLE.PRG", sample)]);
    check("after a failure the page splits again", "SAMPLE.PRG: split into 5 files.", (await shownOf(page))[0].said);
  }

  // The accessibility tree: the input and the drop zone named by their
  // purpose, the outcome a live region, the errors an alert; focus shows.
  {
    const { nodes } = await page.cdp.send("Accessibility.getFullAXTree");
    const find = (role, name) => nodes.some((n) => !n.ignored && n.role && n.role.value === role &&
      n.name && n.name.value === name);
    check("the file input is named by its purpose", true, find("button", "Choose bound files to split"));
    check("the drop zone is named by its purpose", true, find("region", "Drop bound files here to split them"));
    check("the options are named in plain words, the flag aside", [true, true, true],
      [find("checkbox", "Start a file only at a whole separator block (--whole-sources)"),
       find("checkbox", "Name each file as its block's heading names it (--original-names)"),
       find("checkbox", "End a line at an LF alone too, as files from git have them, and give each line back with its own end (--lf)")]);
    const live = nodes.filter((n) => !n.ignored && n.role && ["status", "alert"].includes(n.role.value))
      .map((n) => [n.role.value, (n.properties || []).find((p) => p.name === "live")?.value.value]);
    check("the outcome and the errors are live regions", [["alert", "assertive"], ["status", "polite"]], live.sort());
    // Tab from the page's heading: where focus was last (a row, since
    // rows take it) is where the browser's Tab would go on from.
    await page.evaluate(() => {
      const heading = document.querySelector("h1");
      heading.tabIndex = -1;
      heading.focus();
      heading.removeAttribute("tabindex");
    });
    let focused = "";
    for (let i = 0; i < 5 && focused !== "pick"; i++) {
      await page.keyboard.press("Tab");
      focused = await page.evaluate(() => document.activeElement.id);
    }
    check("Tab reaches the file input, and its focus shows", ["pick", "solid"],
      [focused, await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle)]);
  }
  await page.close();

  // A phone: the page is laid out at its width, and the Name column is in
  // sight.
  {
    const phone = await openPage({ width: 375, height: 667, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
    await pick(phone, [fileOf("SAMPLE.PRG", sample)]);
    const fit = await phone.evaluate(() => {
      const box = document.querySelector("#tables .box").getBoundingClientRect();
      const names = [...document.querySelectorAll("#tables .row")].filter((r) => r.children.length === 4)
        .map((r) => r.children[3].getBoundingClientRect());
      return {
        width: window.innerWidth,
        page: document.documentElement.scrollWidth,
        names: names.every((n) => n.left >= box.left && n.right <= box.right && n.width > 0),
      };
    });
    check("a phone: laid out at 375 px, nothing wider, every name in sight", { width: 375, page: 375, names: true }, fit);
    await phone.close();
  }

  const elsewhere = requests.filter((u) => !u.startsWith("file://") && !u.startsWith("blob:") && !u.startsWith("data:"));
  check("no request leaves the page's files", [], elsewhere);
} finally {
  await browser.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
