// The page: the bound file goes to a Web Worker that runs the program's own
// split over an in-memory host; the list comes back at once, the ZIP at "Split".
"use strict";
const worker = new Worker(URL.createObjectURL(new Blob([QUILLMAR_WORKER], {type: "text/javascript"})));
const $ = (id) => document.getElementById(id);
let bound = null;  // {name, bytes}
let zip = null;    // the last split's ZIP: {name, bytes}

function run() {
  if (!bound) return;
  zip = null;
  $("split").disabled = true;
  $("error").textContent = "";
  $("state").textContent = "Reading " + bound.name + " ...";
  $("progress").hidden = false;
  $("progress").value = 0;
  const options =
    ($("whole").checked ? 1 : 0) | ($("original").checked ? 2 : 0) | ($("lf").checked ? 4 : 0);
  worker.postMessage({name: bound.name, bytes: bound.bytes.slice(0), options});
}

worker.onmessage = (event) => {
  const m = event.data;
  if ("progress" in m) {
    $("progress").value = m.progress;
    return;
  }
  if ("failed" in m) {
    $("progress").hidden = true;
    $("state").textContent = "The page could not run the split: " + m.failed;
    return;
  }
  $("progress").hidden = true;
  $("table").hidden = false;
  $("table").textContent = m.table;
  $("error").textContent = m.explanation;
  $("state").textContent = m.status === 0 ? "The split ends with \"Program end\"." :
      "The split stops with a failure (exit status " + m.status + "); the ZIP holds what it wrote.";
  zip = {name: m.zipName, bytes: m.zip};
  $("split").disabled = false;
};

function take(file) {
  file.arrayBuffer().then((buffer) => {
    bound = {name: file.name, bytes: new Uint8Array(buffer)};
    run();
  });
}

$("pick").addEventListener("change", () => { if ($("pick").files[0]) take($("pick").files[0]); });
$("whole").addEventListener("change", run);
$("original").addEventListener("change", run);
$("lf").addEventListener("change", run);
const drop = $("drop");
drop.addEventListener("dragover", (e) => { e.preventDefault(); drop.classList.add("over"); });
drop.addEventListener("dragleave", () => drop.classList.remove("over"));
drop.addEventListener("drop", (e) => {
  e.preventDefault();
  drop.classList.remove("over");
  if (e.dataTransfer.files[0]) take(e.dataTransfer.files[0]);
});
$("split").addEventListener("click", () => {
  if (!zip) return;
  const a = document.createElement("a");
  a.href = URL.createObjectURL(new Blob([zip.bytes], {type: "application/zip"}));
  a.download = zip.name;
  document.body.appendChild(a);
  a.click();
  a.remove();
});
