// The page: every chosen or dropped patch gets a card at once and a place
// in the queue; the worker checks and converts one at a time with the
// programs, and the card shows what they said, with plain words beside it,
// and the downloads its words name. A release's .zip is opened here and
// each patch in it judged with the release's other files; readmes dropped
// beside patches are theirs too. A ROM is known by its name and used by its
// size alone.
'use strict';

const results = document.getElementById('results');
const roms = document.getElementById('roms');
const statusLine = document.getElementById('status');
const tally = document.getElementById('tally');

const ROM_NAME = /\.(sfc|smc|swc|fig|pce|nes)$/i;
const README_NAME = /\.(txt|md|nfo|doc)$/i;

let rom = null; // { file, name, size, kind: 'snes' | 'nes', header: 'yes' | 'no' | 'unknown' }
const cards = [];
const queue = [];
let running = null;
let nextId = 0;

// ---- The worker, made again when a running job is cancelled ----

let worker = null;
function startWorker() {
  worker = new Worker(URL.createObjectURL(new Blob([WORKER_SOURCE], { type: 'text/javascript' })));
  worker.onmessage = ({ data }) => {
    if (running && data.id === running.jobId)
      hear(running, data);
  };
}
startWorker();

// The ROM as the checker is given it: only its name and size, and only a
// SNES ROM, as the header is a SNES matter.
const checkerRom = () => rom && rom.kind === 'snes' ? { name: rom.name, size: rom.size } : null;

function pump() {
  if (running || !queue.length)
    return;
  const c = running = queue.shift();
  c.jobId = nextId++;
  c.started = performance.now();
  c.checkedRom = rom;
  setState(c, 'reading…');
  worker.postMessage({ id: c.jobId, patch: { path: c.path, file: c.file }, release: c.release,
                       rom: checkerRom(), convert: !c.done });
}

// A card whose patch was checked and converted, to be checked again when
// the ROM changes.
const recheckable = c => c.finished && !c.cancelled && c.check && c.check.status <= 2 && c.done;

function finishJob(c) {
  running = null;
  c.cancel.hidden = true;
  // A ROM chosen while it ran: the verdict again, with it.
  if (recheckable(c) && c.checkedRom !== rom)
    queue.push(c);
  pump();
}

// ---- A card's life: queued, reading, checking, converting, done ----

function setState(c, words) {
  c.state.textContent = words;
  c.state.hidden = !words;
}

const percent = d => d.total ? ' ' + Math.floor(100 * d.done / d.total) + '%' : '';

function hear(c, d) {
  if (d.type === 'progress') {
    setState(c, (d.step === 'check' ? 'checking…' : 'converting…') + percent(d));
  } else if (d.type === 'verdict') {
    c.check = { status: d.status, lines: d.lines };
    c.nes = d.lines.some(l => /iNES/.test(l));
    c.section.dataset.verdict = WAYS[d.status] || 'trouble';
    showVerdict(c);
  } else if (d.type === 'checked') {
    setState(c, '');
    showActions(c);
    finishJob(c);
  } else if (d.type === 'done') {
    c.done = d;
    c.converted = d.status === 0 ? d.output : null;
    setState(c, '');
    showResult(c);
    showActions(c);
    // A card that offers nothing failed, whatever the reason.
    finish(c, downloads(c).length > 0, d.status === 0 ? 'converted, ' + summaryWords(d.counts) : plainFailure(d.lastLine));
    finishJob(c);
  } else if (c.finished) {
    // A check again, with a new ROM, that could not run: the card keeps
    // what it showed.
    setState(c, 'It could not be checked again with the ROM: ' + (d.message || 'the file could not be read') + '.');
    finishJob(c);
  } else if (d.type === 'unreadable') {
    fail(c, 'This file could not be read: it may have been moved or removed, or be a folder.', 'could not be read');
    finishJob(c);
  } else {
    fail(c, 'The page could not run the programs: ' + d.message, 'failed');
    finishJob(c);
  }
}

function finish(c, ok, words) {
  c.section.classList.remove('queued');
  c.section.classList.add(ok ? 'ok' : 'failed');
  c.finished = true;
  if (c.started !== undefined && c.done)
    c.section.append(element('p', 'time', 'Checked ' + (c.done.status === 0 ? 'and converted ' : '') + 'in ' +
      grouped(Math.round(performance.now() - c.started)) + ' ms, reading the file included.'));
  updateTally();
  statusLine.textContent = c.name + ': ' + words;
}

function fail(c, words, short) {
  c.section.append(element('p', 'plain', words));
  setState(c, '');
  finish(c, false, short);
}

function cancel(c) {
  if (c.finished)
    return;
  const at = queue.indexOf(c);
  if (at >= 0)
    queue.splice(at, 1);
  if (running === c) {
    // The program runs to its end once started: only a new worker stops it.
    worker.terminate();
    startWorker();
    running = null;
  }
  c.cancel.hidden = true;
  c.cancelled = true;
  c.section.dataset.verdict = c.section.dataset.verdict || 'cancelled';
  fail(c, 'Cancelled: nothing was made of it.', 'cancelled');
  pump();
}

// ---- Cards ----

function makeCard(file, path, parent, level, release = [], releaseName = null) {
  const section = element('section', 'result queued');
  section.dataset.file = path;
  if (releaseName !== null)
    section.dataset.release = releaseName;
  section.append(element('h' + level, '', path));
  const c = { file, path, name: path.replace(/.*[/\\]/, ''), release, section, urls: new Map() };
  c.state = element('p', 'state', 'queued');
  c.state.setAttribute('aria-live', 'off');
  c.cancel = element('button', 'cancel', 'Cancel');
  c.cancel.type = 'button';
  c.cancel.setAttribute('aria-label', 'Cancel ' + path);
  c.cancel.addEventListener('click', () => cancel(c));
  const bar = element('div', 'state-bar');
  bar.append(c.state, c.cancel);
  c.verdictBox = element('div');
  c.adviceBox = element('div');
  c.actionsBox = element('div', 'actions');
  c.resultBox = element('div');
  section.append(c.verdictBox, c.adviceBox, c.actionsBox, bar, c.resultBox);
  parent.append(section);
  cards.push(c);
  return c;
}

function enqueue(c) {
  queue.push(c);
  pump();
}

// A link that downloads blob as name, its URL made once per card and key.
function link(c, key, blob, name, text, className) {
  if (!c.urls.has(key))
    c.urls.set(key, URL.createObjectURL(blob));
  const a = element('a', 'download' + (className ? ' ' + className : ''), text);
  a.href = c.urls.get(key);
  a.download = name;
  return a;
}

function showVerdict(c) {
  c.verdictBox.replaceChildren(verdictPart(c.check));
}

const nesCard = c => c.nes || (rom && rom.kind === 'nes');

// The downloads the words name; none for a patch that is itself broken.
function downloads(c) {
  if (!c.check || c.check.status > 2 || (c.done && brokenPatch(c.done.lastLine)))
    return [];
  const header = rom && rom.kind === 'snes' && c.checkedRom === rom ? rom.header : null;
  return downloadsFor(WAYS[c.check.status], header, nesCard(c), !!c.converted);
}

// The advice for the ROM the patch was checked with, and the downloads.
function showActions(c) {
  const checkedWith = c.checkedRom === rom ? rom : null;
  const header = checkedWith && checkedWith.kind === 'snes' ? checkedWith.header : null;
  const cutLink = header === 'yes' && c.check.status === 1 && !nesCard(c)
    ? link({ urls: romUrls }, 'cut', rom.file.slice(HEADER_SIZE), downloadName(rom.name, '-headerless'),
           'Download ' + downloadName(rom.name, '-headerless') + ': your ROM without its first 512 bytes', 'secondary cut-rom')
    : null;
  const advice = advicePart(c.check, checkedWith, nesCard(c), cutLink);
  c.adviceBox.replaceChildren(...(advice ? [advice] : []));
  const items = downloads(c).sort((a, b) => b.main - a.main);
  c.actionsBox.replaceChildren();
  c.actionsBox.classList.toggle('both', items.length > 1 && !items.some(d => d.main));
  for (const d of items) {
    const a = d.kind === 'converted'
      ? link(c, 'converted', c.converted, c.done.outName, 'Download ' + c.done.outName, d.main ? 'primary' : 'secondary')
      : link(c, 'original', c.file, downloadName(c.name), 'Download ' + c.name + ' as it is', d.main ? 'primary' : 'secondary');
    a.dataset.kind = d.kind;
    const p = element('p', 'action');
    p.append(a, ' ', element('span', 'when', d.when));
    c.actionsBox.append(p);
  }
  updateTally();
}

// What the conversion did: its counts and picture, or its failure, and the
// report as printed.
function showResult(c) {
  const d = c.done;
  const box = c.resultBox;
  if (d.status === 0) {
    box.append(element('p', 'summary', summaryWords(d.counts)));
    box.append(...strip(d.picture, rom && rom.kind === 'snes' ? rom.size : 0));
  } else {
    box.append(element('p', 'plain', plainFailure(d.lastLine)));
    const error = element('p', 'error', d.lastLine || 'The conversion failed.');
    error.setAttribute('role', 'alert');
    box.append(error);
  }
  const whole = d.truncated ? link(c, 'report', d.whole, downloadName(d.outName.replace(/\.ips$/i, ''), '-report.txt'),
                                   'Download the whole report', 'secondary') : null;
  box.append(reportPart(d, whole));
}

// ---- The .zip of every card's main download, made when asked for ----

function mains() {
  const out = [];
  for (const c of cards) {
    const d = c.finished && downloads(c).find(x => x.main);
    if (d && d.kind === 'converted')
      out.push({ kind: d.kind, name: c.done.outName, blob: c.converted });
    else if (d)
      out.push({ kind: d.kind, name: downloadName(c.name), blob: c.file });
  }
  return out;
}

function zipWords(files) {
  const conv = files.filter(f => f.kind === 'converted').length, orig = files.length - conv;
  const parts = [];
  if (conv)
    parts.push(conv + (conv === 1 ? ' converted patch' : ' converted patches'));
  if (orig)
    parts.push(orig + (orig === 1 ? ' patch as it is' : ' patches as they are'));
  return 'Download the ' + files.length + ' main downloads (.zip): ' + parts.join(' and ');
}

async function downloadZip(button) {
  const files = mains();
  const names = new Set();
  for (const f of files) {
    const base = f.name;
    for (let k = 2; names.has(f.name); k++)
      f.name = base.replace(/(\.[^.]*)?$/, ' (' + k + ')$1');
    names.add(f.name);
  }
  button.disabled = true;
  button.textContent = 'Making the .zip…';
  try {
    const url = URL.createObjectURL(await zipStored(files));
    const a = element('a');
    a.href = url;
    a.download = 'ips-headerless.zip';
    a.click();
    // The download holds the blob from here on: the page lets it go.
    setTimeout(() => URL.revokeObjectURL(url), 0);
  } finally {
    button.disabled = false;
    updateTally();
  }
}

function updateTally() {
  const finished = cards.filter(c => c.finished);
  tally.textContent = '';
  if (!finished.length)
    return;
  const failed = finished.filter(c => c.section.classList.contains('failed')).length;
  tally.append(grouped(finished.length - failed) + ' done, ' + grouped(failed) + ' failed');
  const files = mains();
  if (files.length >= 2) {
    const button = element('button', 'zip', zipWords(files));
    button.type = 'button';
    button.addEventListener('click', () => downloadZip(button));
    tally.append(' ', button);
  }
}

// ---- The ROM ----

const romUrls = new Map();

// The page's own reading of a ROM's size, for its card before any check:
// the checker's rule (a whole number of KiB plus 512 is a copier header),
// whose own lines each patch's card then shows.
const romHeader = size => size % 1024 === HEADER_SIZE ? 'yes' : size % 1024 === 0 ? 'no' : 'unknown';

function showRom(file) {
  for (const url of romUrls.values())
    URL.revokeObjectURL(url);
  romUrls.clear();
  const kind = /\.nes$/i.test(file.name) ? 'nes' : 'snes';
  rom = { file, name: file.name, size: file.size, kind, header: romHeader(file.size) };
  const card = element('section', 'rom');
  card.dataset.file = file.name;
  card.dataset.header = kind === 'nes' ? 'nes' : rom.header;
  card.append(element('h2', '', 'ROM: ' + file.name));
  const what = kind === 'nes'
    ? 'It is a NES ROM. ' + NES_WORDS.replace(' Use the patch as it is.', ' Use each patch as it is.')
    : rom.header === 'yes' ? 'It has a 512-byte copier header: ' + sizeWords(rom.size - HEADER_SIZE) + ' of game plus 512 bytes.'
    : rom.header === 'no' ? 'It has no copier header: a whole ' + sizeWords(rom.size) + '.'
    : 'Its size is neither a whole number of KiB nor that plus 512 bytes, so it does not tell whether it has a header.';
  card.append(element('p', '', grouped(rom.size) + ' bytes. ' + what));
  card.append(element('p', 'note', 'Only its size is used: the page reads none of its bytes.'));
  roms.replaceChildren(card);
  statusLine.textContent = 'ROM ' + file.name + ': ' + (kind === 'nes' ? 'a NES ROM'
    : rom.header === 'yes' ? 'with a header' : rom.header === 'no' ? 'without a header' : 'size does not tell');
  // Each checked patch is checked again with it.
  for (const c of cards)
    if (recheckable(c) && !queue.includes(c) && running !== c)
      queue.push(c);
  pump();
}

// ---- What was chosen or dropped ----

// A release's .zip: a heading with the entries that are not patches on one
// line, and a card for each patch, judged with the others.
async function openRelease(file) {
  const group = element('section', 'release');
  group.dataset.release = file.name;
  group.append(element('h2', '', file.name));
  const line = element('p', 'others', 'opening…');
  group.append(line);
  results.append(group);
  let entries;
  try {
    entries = await zipEntries(file);
  } catch (e) {
    group.remove();
    const c = makeCard(file, file.name, results);
    c.cancel.hidden = true;
    fail(c, 'This .zip could not be opened: ' + (e instanceof ZipError ? e.message : 'it could not be read') + '.', 'not opened');
    return;
  }
  const patches = entries.filter(e => /\.ips$/i.test(e.path));
  const others = entries.filter(e => !/\.ips$/i.test(e.path));
  line.textContent = others.length ? 'Also in it: ' + others.map(e => e.path +
    (unreadable(e) ? ' (not read: ' + unreadable(e) + ')' : '')).join(', ') : 'Nothing else in it.';
  if (!patches.length)
    line.textContent += ' It holds no .ips patch.';
  const blobs = new Map();
  for (const e of entries) {
    try {
      blobs.set(e, await entryBlob(file, e));
    } catch (err) {
      blobs.set(e, err);
    }
  }
  const release = entries.filter(e => blobs.get(e) instanceof Blob).map(e => ({ path: e.path, file: blobs.get(e) }));
  for (const e of patches) {
    const blob = blobs.get(e);
    const c = makeCard(blob instanceof Blob ? blob : null, e.path, group, 3,
                       release.filter(r => r.path !== e.path), file.name);
    if (blob instanceof Blob) {
      enqueue(c);
    } else {
      c.cancel.hidden = true;
      fail(c, 'This patch could not be taken out of the .zip: ' + (blob instanceof ZipError ? blob.message : 'it could not be read') + '.',
           'not taken out');
    }
  }
}

// ROMs first, so that every patch of the same choice is checked with them;
// a card for every patch at once; the readmes beside them are their
// release's.
function take(files) {
  const roms_ = files.filter(f => ROM_NAME.test(f.name));
  if (roms_.length)
    showRom(roms_[roms_.length - 1]);
  const readmes = files.filter(f => README_NAME.test(f.name)).map(f => ({ path: f.name, file: f }));
  const rest = files.filter(f => !ROM_NAME.test(f.name) && !README_NAME.test(f.name));
  for (const f of rest) {
    if (/\.zip$/i.test(f.name))
      openRelease(f).catch(e => console.error(e));
    else
      enqueue(makeCard(f, f.name, results, 2, readmes));
  }
  if (readmes.length && !rest.length)
    statusLine.textContent = 'A readme alone is read only beside the patches it came with: choose them together.';
}

document.getElementById('pick').addEventListener('change', e => {
  take(Array.from(e.target.files));
  e.target.value = '';
});
document.addEventListener('dragover', e => {
  e.preventDefault();
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
document.addEventListener('drop', e => {
  e.preventDefault();
  document.body.classList.remove('dragging');
  take(Array.from(e.dataTransfer.files));
});
