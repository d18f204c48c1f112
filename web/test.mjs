// The page in headless Chromium, opened from file://: for each bound file it
// shows the table the command line's --list gives in an empty folder, and its
// ZIP holds, byte for byte, the files the command line's split writes there;
// no request leaves the page's own files.
// node test.mjs PAGE_DIR QUILLMAR CHROMIUM
import { execFileSync, spawnSync } from "node:child_process";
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
  console.log(`FAIL: ${what}\n  expected ${JSON.stringify(expected)}\n  actual   ${JSON.stringify(actual)}`);
}

// The bound files: the sample, and made ones with repeated names and a
// partial block, with a name that leaves the folder, with a line too long.
const stars = "*".repeat(60);
const block = (name) => `\r\n\r\n${stars}\r\n*    ${name}\r\n${stars}\r\n\r\n`;
const inputs = {
  "SAMPLE.PRG": fs.readFileSync(new URL("../examples/SAMPLE.PRG", import.meta.url)),
  "MADE.PRG": Buffer.from("pre\r\n" + block("A.PRG") + "PROCEDURE A\r\na1\r\n" + block("B.PRG") +
      "PROCEDURE B\r\nb\r\n" + `${stars}\r\n*    A.PRG\r\n${stars}\r\n\r\nPROCEDURE A\r\na2\r\n`, "latin1"),
  "OUT.PRG": Buffer.from("p\r\n" + block("X.PRG") + "PROCEDURE X\r\nx\r\nPROCEDURE ../UP\r\nup\r\n", "latin1"),
  "LONG.PRG": Buffer.from("p\r\nPROCEDURE A\r\n" + "y".repeat(32767) + "\r\n", "latin1"),
  // A DOS letter in a name: byte 82h, the screen's é.
  // FFh is the no-break space in a name, not the screen's blank: two files.
  "NAMES.PRG": Buffer.from("p\r\n" + block("CAF.PRG") + "PROCEDURE CAF\x82\r\nc\r\n" +
      block("A.PRG") + "PROCEDURE A\xFFB\r\nf\r\n" + block("B.PRG") + "PROCEDURE A B\r\ns\r\n", "latin1"),
  // LF line ends, split with --lf and without it (which hints at --lf).
  "LF.PRG": Buffer.from("p\n\n\n" + stars + "\n*    A.PRG\n" + stars + "\n\nPROCEDURE A\na\r\nb\n", "latin1"),
  "LFNOT.PRG": Buffer.from("p\n\n\n" + stars + "\n*    A.PRG\n" + stars + "\n\nPROCEDURE A\na\n", "latin1"),
};
// The inputs split with the page's --lf, as the command line's.
const withLf = new Set(["LF.PRG"]);
// The page shows and names files with DOS letters as the screen shows them,
// as --utf8-names writes them.
const dosLetters = (text) => text.replaceAll("\x82", "é").replaceAll("\xFF", "\u00A0");

// What the command line gives in a folder that holds only the bound file.
function commandLine(name) {
  const dir = fs.mkdtempSync(path.join(scratch, "cli-"));
  fs.writeFileSync(path.join(dir, name), inputs[name]);
  const lf = withLf.has(name) ? ["--lf"] : [];
  const list = spawnSync(quillmar, [...lf, "-l", name], { cwd: dir, encoding: "latin1" });
  const split = spawnSync(quillmar, [...lf, "--utf8-names", name], { cwd: dir, input: "", encoding: "latin1" });
  const files = {};
  for (const f of fs.readdirSync(dir))
    if (f !== name) files[f] = fs.readFileSync(path.join(dir, f)).toString("latin1");
  return { table: dosLetters(list.stdout), err: dosLetters(split.stderr), status: split.status, files };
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
const rows = (table) => table.split("\n").filter((l) => l && !l.startsWith("Folder: "));

const browser = await puppeteer.launch({
  executablePath: chromium, headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run"],
});
try {
  const page = await browser.newPage();
  const requests = [];
  page.on("request", (r) => requests.push(r.url()));
  page.on("pageerror", (e) => console.log("page error:", e.message));
  const downloads = path.join(scratch, "downloads");
  fs.mkdirSync(downloads);
  const cdp = await page.createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  await page.goto("file://" + path.resolve(pageDir, "index.html"));
  for (const name of Object.keys(inputs)) {
    const expected = commandLine(name);
    const file = path.join(scratch, name);
    fs.writeFileSync(file, inputs[name]);
    await page.evaluate((lf) => {
      document.getElementById("state").textContent = "";
      document.getElementById("lf").checked = lf;
    }, withLf.has(name));
    const pick = await page.$("#pick");
    await pick.uploadFile(file);
    await page.waitForFunction(() => /Program end|failure/.test(document.getElementById("state").textContent),
                               { timeout: 5000 }).catch(async (e) => {
      console.log("state:", await page.evaluate(() => document.getElementById("state").textContent + "|" + document.getElementById("error").textContent));
      throw e;
    });
    const shown = await page.evaluate(() => ({
      table: document.getElementById("table").textContent,
      error: document.getElementById("error").textContent,
    }));
    check(`${name}: the table's rows, outcome and totals`, rows(expected.table), rows(shown.table));
    check(`${name}: the explanation`, expected.err, shown.error);
    const zipName = path.join(downloads, path.basename(name, ".PRG") + ".zip");
    if (fs.existsSync(zipName)) fs.unlinkSync(zipName);
    await page.click("#split");
    for (let i = 0; i < 200 && !fs.existsSync(zipName); i++) await new Promise((r) => setTimeout(r, 50));
    const zipBytes = fs.readFileSync(zipName);
    const entries = unzipSync(zipBytes);
    check(`${name}: every name in the ZIP that is not ASCII has the UTF-8 flag`, [],
      localHeaders(zipBytes).filter((h) => /[^\x00-\x7f]/.test(h.name) && !(h.flags & 0x800)));
    const got = {};
    for (const [entry, bytes] of Object.entries(entries)) got[entry] = Buffer.from(bytes).toString("latin1");
    const want = {};
    for (const [f, bytes] of Object.entries(expected.files)) want[path.basename(name, ".PRG") + "/" + f] = bytes;
    check(`${name}: the ZIP holds the command line's files, byte for byte`,
      Object.fromEntries(Object.entries(want).sort()), Object.fromEntries(Object.entries(got).sort()));
  }
  // 100 MB of procedures: the worker splits it while the page answers, and
  // the progress bar moves between the start and the end.
  const big = path.join(scratch, "BIG.PRG");
  const body = "* a line of a procedure's body, as long as many are\r\n".repeat(40);
  const one = (n) => block(`P${n}.PRG`) + `PROCEDURE P${n}\r\n` + body;
  let size = 0;
  const parts = [];
  for (let n = 0; size < 100 * 1024 * 1024; n++) {
    parts.push(one(n));
    size += parts[parts.length - 1].length;
  }
  fs.writeFileSync(big, parts.join(""), "latin1");
  await page.evaluate(() => { document.getElementById("state").textContent = ""; });
  await (await page.$("#pick")).uploadFile(big);
  await page.waitForFunction(() => {
    const bar = document.getElementById("progress");
    return !bar.hidden && bar.value > 0 && bar.value < 1;
  }, { timeout: 60000 });
  check("100 MB: the page answers while the worker splits", 2, await page.evaluate(() => 1 + 1));
  await page.waitForFunction(() => /Program end|failure/.test(document.getElementById("state").textContent),
                             { timeout: 120000 });
  check("100 MB: the split ends", true,
    await page.evaluate(() => document.getElementById("state").textContent.includes("Program end")));

  const elsewhere = requests.filter((u) => !u.startsWith("file://") && !u.startsWith("blob:") && !u.startsWith("data:"));
  check("no request leaves the page's files", [], elsewhere);
} finally {
  await browser.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
