// The page against the command line, side by side, on bound files of the
// sizes given (MiB; 100 and 1024 unless told): for each, the command line's
// `quillmar -d OUT FILE` (wall time and peak RSS, by GNU time), then the
// page's split of the same file in headless Chromium, from the file chosen
// to the ZIP offered (wall time, and the peak RSS of its renderer, where
// the worker runs, and of the browser process, which keeps the Blobs, each
// sampled every 20 ms from /proc), with the page's outcome in its words
// beside the files the command line wrote. Prints a table.
// node bench/page.mjs PAGE_DIR QUILLMAR CHROMIUM [MIB...]
//   (run from web/, or with NODE_PATH=web/node_modules, for puppeteer-core)
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
const require = createRequire(new URL("../web/package.json", import.meta.url));
const puppeteer = require("puppeteer-core");

const [pageDir, quillmar, chromium, ...sizes] = process.argv.slice(2);
const mibs = sizes.length > 0 ? sizes.map(Number) : [100, 1024];
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "quillmar-page-bench-"));

// N MiB of procedures of 40 lines each, as the browser test's big file.
function boundFile(mib) {
  const file = path.join(scratch, `BIG${mib}.PRG`);
  const stars = "*".repeat(60);
  const body = "* a line of a procedure's body, as long as many are\r\n".repeat(40);
  const out = fs.openSync(file, "w");
  let chunk = "";
  for (let n = 0, size = 0; size < mib * 1048576; n++) {
    const part = `\r\n\r\n${stars}\r\n*    P${n}.PRG\r\n${stars}\r\n\r\nPROCEDURE P${n}\r\n` + body;
    chunk += part;
    size += part.length;
    if (chunk.length > 1 << 24) { fs.writeSync(out, chunk, null, "latin1"); chunk = ""; }
  }
  fs.writeSync(out, chunk, null, "latin1");
  fs.closeSync(out);
  return file;
}

function commandLine(file) {
  const dir = fs.mkdtempSync(path.join(scratch, "cli-"));
  const run = spawnSync("/usr/bin/time", ["-f", "%e %M", quillmar, "-d", "OUT", file],
    { cwd: dir, input: "", encoding: "utf8", maxBuffer: 1 << 30 });
  const [seconds, kib] = run.stderr.trim().split("\n").pop().split(" ").map(Number);
  const files = fs.readdirSync(path.join(dir, "OUT")).length;
  fs.rmSync(dir, { recursive: true, force: true });
  return { seconds, mib: kib / 1024, files };
}

// The RSS of a process, in MiB; 0 once it is gone.
function rssOf(pid) {
  try {
    const line = fs.readFileSync(`/proc/${pid}/status`, "utf8").split("\n").find((l) => l.startsWith("VmRSS:"));
    return Number(line.split(/\s+/)[1]) / 1024;
  } catch {
    return 0;
  }
}
// The browser's renderer processes: those below it with --type=renderer.
function renderers(browserPid) {
  const all = execFileSync("ps", ["-eo", "pid=,ppid=,args="], { encoding: "utf8" }).split("\n").filter(Boolean)
    .map((l) => l.trim().match(/^(\d+)\s+(\d+)\s+(.*)$/)).map(([, pid, ppid, args]) => ({ pid: +pid, ppid: +ppid, args }));
  const below = new Set([browserPid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const p of all) if (below.has(p.ppid) && !below.has(p.pid)) { below.add(p.pid); grew = true; }
  }
  return all.filter((p) => below.has(p.pid) && p.args.includes("--type=renderer")).map((p) => p.pid);
}

async function page(file) {
  const browser = await puppeteer.launch({
    executablePath: chromium, headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run"],
  });
  try {
    const tab = await browser.newPage();
    await tab.goto("file://" + path.resolve(pageDir, "index.html"));
    const browserPid = browser.process().pid;
    const watched = renderers(browserPid);
    const peak = { renderer: 0, browser: 0 };
    const sample = () => {
      for (const pid of watched) peak.renderer = Math.max(peak.renderer, rssOf(pid));
      peak.browser = Math.max(peak.browser, rssOf(browserPid));
    };
    const sampler = setInterval(sample, 20);
    const start = performance.now();
    await (await tab.$("#pick")).uploadFile(file);
    await tab.waitForFunction(() => /^(done|failed|stopped)$/.test(document.body.dataset.state),
      { timeout: 0, polling: 50 });
    const seconds = (performance.now() - start) / 1000;
    clearInterval(sampler);
    sample();
    const said = await tab.evaluate(() => ({
      state: document.body.dataset.state,
      words: (document.getElementById("problem").textContent || document.querySelector(".said")?.textContent || ""),
    }));
    return { seconds, ...peak, ...said };
  } finally {
    await browser.close();
  }
}

const rows = [];
try {
  for (const mib of mibs) {
    const file = boundFile(mib);
    const cli = commandLine(file);
    const got = await page(file);
    rows.push({ mib, cli, got });
    console.log(`${mib} MiB: command line ${cli.seconds.toFixed(2)} s, ${cli.mib.toFixed(0)} MiB, ${cli.files} files;` +
      ` page ${got.seconds.toFixed(2)} s (${(got.seconds / cli.seconds).toFixed(1)}x), renderer ${got.renderer.toFixed(0)} MiB,` +
      ` browser ${got.browser.toFixed(0)} MiB; ${got.state}: ${got.words}`);
    fs.unlinkSync(file);
  }
} finally {
  fs.rmSync(scratch, { recursive: true, force: true });
}
console.log("\n| Bound file | Command line: time, peak RSS | Page: time (x the command line), renderer's peak, browser's peak | Page's outcome |");
console.log("|---|---|---|---|");
for (const { mib, cli, got } of rows)
  console.log(`| ${mib} MiB | ${cli.seconds.toFixed(2)} s, ${cli.mib.toFixed(0)} MiB | ${got.seconds.toFixed(2)} s (${(got.seconds / cli.seconds).toFixed(1)}x), ` +
    `${got.renderer.toFixed(0)} MiB, ${got.browser.toFixed(0)} MiB | ${got.state}: ${got.words.slice(0, 60)} |`);
