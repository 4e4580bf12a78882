// The page: every chosen or dropped patch gets a card at once and a place
// in the queue; the worker checks one at a time with the checker, and
// converts it where the card offers a converted patch; the card shows what
// the programs said, with plain words beside it, and the downloads its
// words name. A release's archive is opened in the worker by the checker's
// own reader, as a job of the queue that can be cancelled, and each patch
// in it judged with the release's other files; readmes dropped beside
// patches are theirs too. A ROM is known by its name and used by its size alone. Each card can
// be removed, and its downloads with it; "Clear all" empties the page.
import { WORKER_SOURCE } from 'worker-source';
import { HEADER_SIZE, downloadName, shownName } from './common.js';
import { readCheck, downloadsFor, offersConverted, romSays, makesPatched, patchedOnAsk } from './offer.js';
import { element, grouped, sizeWords, NES_WORDS, SMALLEST_ROM, TOO_SMALL, verdictPart, advicePart,
         troubleWords, conversionFailure, summaryWords, strip, reportPart } from './card.js';
import { zipStored } from './zip.js';

const results = document.getElementById('results');
const roms = document.getElementById('roms');
const statusLine = document.getElementById('status');
const tally = document.getElementById('tally');
const chosen = document.getElementById('chosen');
const now = document.getElementById('now');

const ROM_NAME = /\.(sfc|smc|swc|fig|pce|nes)$/i;
const README_NAME = /\.(txt|md|nfo|doc|docx|odt)$/i;
const ARCHIVE_NAME = /\.(zip|7z|rar)$/i;

let rom = null; // { file, name, size, kind: 'snes' | 'nes', header: 'with' | 'without' | 'unknown' | 'small' }
let cards = [];
let queue = [];
let running = null;
let nextId = 0;

// ---- The worker, made again when a running job is cancelled ----

let worker = null;
function startWorker() {
  worker = new Worker(URL.createObjectURL(new Blob([WORKER_SOURCE], { type: 'text/javascript' })));
  worker.onmessage = ({ data }) => {
    if (data.type === 'report')
      gotReport(data);
    else if (asked.has(data.id))
      gotPatched(data);
    else if (running && data.id === running.jobId)
      hear(running, data);
  };
  // A whole report or a patched ROM being made is lost with the worker
  // that made it.
  for (const [id, c] of reports)
    gotReport({ id, message: 'it was stopped' });
  for (const id of asked.keys())
    gotPatched({ id, status: -1, lines: ['it was stopped'], data: [], how: {} });
}

// The whole reports asked for, by their job's id: the program writes one
// again when it is wanted, as the page keeps only a report's start.
const reports = new Map();

function askReport(c, b) {
  const id = 'report ' + nextId++;
  reports.set(id, c);
  c.reportButton = b;
  b.disabled = true;
  b.textContent = 'Making the whole report…';
  worker.postMessage({ id, patch: { path: c.path, file: c.file }, wholeReport: true });
}

function gotReport(d) {
  const c = reports.get(d.id);
  reports.delete(d.id);
  if (!c || !c.section.isConnected)
    return;
  const b = c.reportButton;
  b.disabled = false;
  b.textContent = 'Download the whole report';
  if (!d.whole) {
    b.after(' ', element('span', 'note', 'It could not be made: ' + d.message + '.'));
    return;
  }
  const a = link(c, 'report', d.whole, downloadName(c.done.outName.replace(/\.ips$/i, ''), '-report.txt'),
                 'Download the whole report', 'secondary');
  b.replaceWith(a);
  a.click();
}

// The patched ROMs asked for with a click, by their job's id: { card, ROM,
// button }.
const asked = new Map();

function askPatched(c, how, b) {
  const id = 'patched ' + nextId++;
  asked.set(id, { c, rom: checkedWith(c), b });
  b.disabled = true;
  b.textContent = 'Making the patched ROM…';
  worker.postMessage({ id, apply: { patch: { path: c.path, file: c.file }, release: c.release,
                                    rom: checkerRom(rom), ...how } });
}

function gotPatched(d) {
  const ask = asked.get(d.id);
  asked.delete(d.id);
  if (!ask || !ask.c.section.isConnected || ask.rom !== rom)
    return;
  ask.c.patched = { ...d, rom: ask.rom, key: 'patched ' + nextId++ };
  showActions(ask.c);
}
startWorker();

// The ROM as the checker is given it: its name, size and file, whose bytes
// it hashes, and only a SNES ROM, as the header is a SNES matter.
const checkerRom = r => r && r.kind === 'snes' ? { name: r.name, size: r.size, file: r.file } : null;
const romKind = r => r ? r.kind : null;
// A NES ROM, which the checker is not given, is patched as it is by ips-apply.
const nesRom = r => r && r.kind === 'nes' ? { name: r.name, size: r.size, file: r.file } : null;

function pump() {
  if (running || !queue.length)
    return;
  const c = running = queue.shift();
  c.jobId = nextId++;
  c.started = performance.now();
  c.checkedRom = rom;
  c.patched = null;
  setState(c, c.archive ? 'opening…' : 'reading…');
  if (c.archive) {
    worker.postMessage({ id: c.jobId, archive: { name: c.name, file: c.file } });
    return;
  }
  worker.postMessage({ id: c.jobId, patch: { path: c.path, file: c.file }, release: c.release,
                       rom: checkerRom(rom), nesRom: nesRom(rom), romKind: romKind(rom), convert: !c.done });
}

// A card whose patch was checked, to be checked again when the ROM changes.
const recheckable = c => c.finished && !c.cancelled && c.check && c.check.way && !c.check.broken;

function finishJob(c) {
  running = null;
  c.cancel.hidden = true;
  showNow();
  // A ROM chosen while it ran: the verdict again, with it.
  if (recheckable(c) && c.checkedRom !== rom)
    queue.push(c);
  pump();
}

// ---- A card's life: queued, reading, checking, converting, done ----

function setState(c, words) {
  c.state.textContent = words;
  c.state.hidden = !words;
  if (c === running)
    showNow();
}

// What runs now, in a bar that stays in view, with its Cancel.
function showNow() {
  now.hidden = !running;
  if (!running)
    return;
  now.querySelector('.now-words').textContent = shownName(running.path) + ': ' + running.state.textContent;
}
now.querySelector('button').addEventListener('click', () => running && cancel(running));

const WAY_WORDS = { with: 'made for a ROM with the header', without: 'made for a ROM without the header',
                    unknown: 'cannot tell' };

const percent = d => d.total ? ' ' + Math.floor(100 * d.done / d.total) + '%' : '';

function hear(c, d) {
  if (d.type === 'progress') {
    setState(c, { open: 'opening…', check: 'checking…', apply: 'making the patched ROM…', convert: 'converting…' }[d.step] +
                (d.step === 'apply' ? '' : percent(d)));
  } else if (d.type === 'patched') {
    c.patched = { ...d, rom: c.checkedRom, key: 'patched ' + nextId++ };
  } else if (d.type === 'unpacked') {
    opened(c, d);
    finishJob(c);
  } else if (d.type === 'verdict') {
    c.check = readCheck(d);
    c.section.dataset.verdict = c.check.way || 'trouble';
    c.verdictBox.replaceChildren(verdictPart(c.check));
  } else if (d.type === 'checked' || d.type === 'done') {
    if (d.type === 'done') {
      c.done = d;
      c.converted = d.status === 0 ? d.output : null;
      showResult(c);
    }
    setState(c, '');
    finish(c, downloads(c).length > 0, c.done ? (c.done.status === 0 ? 'converted, ' + summaryWords(c.done.counts)
                                                                    : conversionFailure(c.done))
                                             : troubleWords(c.check) || 'checked: ' + WAY_WORDS[c.check.way]);
    // Finished, it is a twin its release's other cards see.
    showGroup(c);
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
  c.section.classList.toggle('ok', ok);
  c.section.classList.toggle('failed', !ok);
  c.finished = true;
  c.time.textContent = c.started === undefined ? '' : (c.archive ? 'Read' : ['Checked'].concat(c.patched && c.patched.status === 0 ? ['patched'] : [],
                                              c.done ? ['converted'] : []).join(', ').replace(/, ([^,]*)$/, ' and $1')) + ' in ' +
    grouped(Math.round(performance.now() - c.started)) + ' ms, reading the file included.';
  updateTally();
  statusLine.textContent = shownName(c.name) + ': ' + words;
}

function fail(c, words, short) {
  c.resultBox.append(element('p', 'plain', words));
  setState(c, '');
  finish(c, false, short);
}

// Takes c off the queue, and stops its job where it runs: the program runs
// to its end once started, so only a new worker stops it.
function stop(c) {
  queue = queue.filter(x => x !== c);
  if (running === c) {
    worker.terminate();
    startWorker();
    running = null;
    showNow();
  }
}

function cancel(c) {
  if (c.finished)
    return;
  stop(c);
  c.cancel.hidden = true;
  c.cancelled = true;
  c.section.dataset.verdict = c.section.dataset.verdict || 'cancelled';
  c.section.classList.add('cancelled');
  fail(c, 'Cancelled: nothing was made of it.', 'cancelled');
  pump();
}

const LARGE = 64 << 20;

// Removes the card, and lets go of all it holds: its queued or running
// job, its downloads' URLs, the converted patch and the report.
function removeCard(c) {
  const ran = running === c;
  stop(c);
  // The worker lets go of a large job's memory (its copies of the patch,
  // its modules' grown heaps, its hold on the report's blobs) only when it
  // ends: a new one is made, when none runs.
  if (!ran && !running && c.file && c.file.size + (c.done && c.done.reportSize || 0) > LARGE) {
    worker.terminate();
    startWorker();
  }
  for (const url of c.urls.values())
    URL.revokeObjectURL(url);
  c.urls.clear();
  c.section.remove();
  cards = cards.filter(x => x !== c);
  c.file = c.converted = c.done = c.release = c.patched = null;
  if (c.group && !cards.some(x => x.group === c.group))
    c.group.remove();
  updateTally();
  pump();
}

function clearAll() {
  for (const c of [...cards])
    removeCard(c);
  results.replaceChildren();
  forgetRom();
  roms.replaceChildren();
  chosen.textContent = 'Nothing chosen.';
  statusLine.textContent = 'The page is empty.';
  updateTally();
}

// ---- Cards ----

function button(className, text, label, act) {
  const b = element('button', className, text);
  b.type = 'button';
  b.setAttribute('aria-label', label);
  b.addEventListener('click', act);
  return b;
}

function makeCard(file, path, parent, level, release = [], group = null) {
  const section = element('section', 'result queued');
  section.dataset.file = path;
  if (group)
    section.dataset.release = group.dataset.release;
  const c = { file, path, name: path.replace(/.*[/\\]/, ''), release, section, group, urls: new Map() };
  const head = element('div', 'card-head');
  head.append(element('h' + level, '', shownName(path)),
              button('remove', 'Remove', 'Remove ' + shownName(path), () => removeCard(c)));
  section.append(head);
  c.state = element('p', 'state', 'queued');
  c.state.setAttribute('aria-live', 'off');
  c.cancel = button('cancel', 'Cancel', 'Cancel ' + shownName(path), () => cancel(c));
  const bar = element('div', 'state-bar');
  bar.append(c.state, c.cancel);
  c.verdictBox = element('div');
  c.adviceBox = element('div');
  c.actionsBox = element('div', 'actions');
  c.makeBox = element('div', 'make');
  c.resultBox = element('div');
  c.time = element('p', 'time');
  section.append(c.verdictBox, c.adviceBox, c.actionsBox, c.makeBox, bar, c.resultBox, c.time);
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

// The ROM the card was checked with, if it is still the page's.
const checkedWith = c => c.checkedRom === rom ? rom : null;
const nesCard = c => c.check.nes || romSays(c.check, romKind(checkedWith(c))) === 'nes';

// The twin of c that fits the ROM, where the checker found c's release to
// hold its twin and the two were judged opposite ways: then only that one's
// download is the main one.
function fittingTwin(c) {
  const r = romSays(c.check, romKind(checkedWith(c)));
  if (!c.group || !c.check.twin || (r !== 'with' && r !== 'without') || c.check.way === r)
    return null;
  return cards.find(x => x !== c && x.group === c.group && x.finished && x.check && x.check.twin &&
                         x.check.way === r && checkedWith(x) && !x.check.broken) || null;
}

// The downloads the words name; for a twin that does not fit the ROM, its
// main one as a secondary one, and the words say which twin fits.
function downloads(c) {
  if (!c.check)
    return [];
  const ok = !!c.converted;
  const items = downloadsFor(c.check, romKind(checkedWith(c)), ok).filter(d => d.kind !== 'converted' || ok);
  // The patched ROM made on its own is the main action; one asked for with
  // a click is not.
  const p = patchedFor(c);
  if (p && p.status === 0) {
    const main = !p.how.force && !p.how.madeFor && makesPatched(c.check, romKind(checkedWith(c)));
    if (main)
      for (const d of items)
        d.main = false;
    items.unshift({ kind: 'patched', main, when: patchedWhen(p) });
  }
  const twin = fittingTwin(c);
  if (twin)
    for (const d of items.filter(d => d.main))
      Object.assign(d, { main: false, when: d.when + '; ' + shownName(twin.name) + ' is the twin made for your ROM' });
  return items;
}

// The card's patched ROM, made with the ROM the page has now.
const patchedFor = c => c.patched && c.patched.rom === rom && checkedWith(c) ? c.patched : null;

// When to use the patched ROM, as made.
function patchedWhen(p) {
  const how = p.how.madeFor ? 'patched as for a ROM ' + p.how.madeFor + ' the header, as you said the readme says'
    : p.how.force ? 'patched although it is not the ROM the readme names' : 'your ROM with the patch applied, the header fitted';
  return how + '; it keeps your ROM\'s form';
}

// Its CRC32, and whether it is the result the release names (or, for a BPS
// or UPS patch, its own target).
function patchedResult(p, delta) {
  const row = p.data.find(r => r[0] === 'result');
  if (!row)
    return null;
  const words = { match: delta ? '✓ It is the result the patch names.' : '✓ It is the patched result the release names.',
                  mismatch: '⚠ It is not the patched result the release names (the file is whole; the ROM may differ).',
                  unnamed: 'The release names no patched result to compare it with.' };
  return element('p', 'result-crc ' + row[1], 'Patched ROM: CRC32 ' + row[2] + '. ' + words[row[1]]);
}

// What may be wrong with a ROM that is not the one the readme names.
const CAUSE_WORDS = {
  patched: 'it has the hash of the patched result, so it may be patched already',
  revision: 'it has the hash of another revision that the release names',
  'bad-dump': 'its internal checksum does not agree with its bytes: it may be a bad dump',
  unknown: 'it may be another revision, a bad dump, or a ROM changed before',
};

// The rom: line in plain words.
function identityPart(check) {
  const id = check.identity;
  if (!id)
    return null;
  const box = element('div', 'identity ' + (id.match ? 'named' : 'not-named'));
  // A BPS or UPS patch names its ROM itself; a readme names an IPS patch's.
  const namer = check.delta ? 'the patch was made from' : 'the readme names';
  box.append(element('p', 'plain', id.match
    ? '✓ This is the ROM ' + namer + (id.headerless ? ', once its header is removed.'
      : id.zeroHeader ? ', behind a header of zeros.' : id.zeroed ? ', once its header is made zeros.' : '.')
    : '⚠ This is not the ROM ' + namer + ': ' + CAUSE_WORDS[id.cause] + ' (its CRC32 ' + id.crc +
      (id.bare ? ', without its header ' + id.bare : '') + ').'));
  const said = element('p', 'said');
  said.append(element('code', '', shownName(id.text)));
  box.append(said);
  return box;
}

const FORCE_WORDS = 'Make the patched ROM anyway: it may not work, as this is not the ROM the readme names';

// The buttons that make the patched ROM on a click that says what it risks.
function patchedButtons(c) {
  const ask = patchedOnAsk(c.check, romKind(checkedWith(c)));
  const p = patchedFor(c);
  if (!ask || (p && p.status === 0))
    return [];
  if (ask === 'force')
    return [button('secondary make-patched', FORCE_WORDS, FORCE_WORDS + ': ' + shownName(c.name),
                   e => askPatched(c, { force: true }, e.target))];
  return ['with', 'without'].map(w => {
    const words = 'The readme says: for a ROM ' + w + ' the header';
    return button('secondary make-patched', words, words + ': make the patched ROM of ' + shownName(c.name),
                  e => askPatched(c, { madeFor: w }, e.target));
  });
}

// The advice for the ROM the patch was checked with, and the downloads.
function showActions(c) {
  const r = checkedWith(c);
  const cutLink = romSays(c.check, romKind(r)) === 'with' && c.check.way === 'without' && !nesCard(c)
    ? link({ urls: romUrls }, 'cut', rom.file.slice(HEADER_SIZE), downloadName(rom.name, '-headerless'),
           'Download ' + shownName(downloadName(rom.name, '-headerless')) + ': your ROM without its first 512 bytes',
           'secondary cut-rom')
    : null;
  const items = downloads(c).sort((a, b) => b.main - a.main);
  const advice = advicePart(c.check, r, nesCard(c), cutLink, items.some(d => d.kind === 'patched' && d.main));
  const id = checkedWith(c) ? identityPart(c.check) : null;
  c.adviceBox.replaceChildren(...[advice, id].filter(x => x));
  c.actionsBox.replaceChildren();
  c.actionsBox.classList.toggle('both', items.length > 1 && !items.some(d => d.main));
  c.makeBox.replaceChildren();
  const made = patchedFor(c);
  for (const d of items) {
    if (d.kind === 'patched') {
      const a = link(c, made.key, made.output, made.outName, 'Download ' + shownName(made.outName) + ': the patched ROM',
                     d.main ? 'primary' : 'secondary');
      a.dataset.kind = 'patched';
      const line = element('p', 'action');
      line.append(a, ' ', element('span', 'when', d.when));
      c.actionsBox.append(line);
      const result = patchedResult(made, c.check.delta);
      if (result)
        c.makeBox.append(result);
      continue;
    }
    const a = d.kind === 'converted'
      ? link(c, 'converted', c.converted, c.done.outName, 'Download ' + shownName(c.done.outName), d.main ? 'primary' : 'secondary')
      : link(c, 'original', c.file, downloadName(c.name), 'Download ' + shownName(c.name) + ' as it is', d.main ? 'primary' : 'secondary');
    a.dataset.kind = d.kind;
    const p = element('p', 'action');
    p.append(a, ' ', element('span', 'when', d.when));
    c.actionsBox.append(p);
  }
  if (made && made.status !== 0) {
    const error = element('p', 'error', shownName(made.lines[made.lines.length - 1] || 'The patched ROM could not be made.'));
    c.makeBox.append(element('p', 'plain', 'The patched ROM was not made. ips-apply says:'), error);
  }
  const asks = patchedButtons(c);
  if (asks.length) {
    if (asks.length > 1)
      c.makeBox.append(element('p', 'plain', 'The patched ROM, made the way the readme says:'));
    const line = element('p', 'action asks');
    line.append(...asks);
    c.makeBox.append(line);
  }
  // What the conversion did is shown only where its patch is offered.
  c.resultBox.hidden = !!c.done && !offersConverted(c.check, romKind(r));
  updateTally();
}

// After a card's actions change, its release's twins may change theirs.
function showGroup(c) {
  showActions(c);
  if (c.group)
    for (const x of cards)
      if (x !== c && x.group === c.group && x.finished && x.check)
        showActions(x);
}

// What the conversion did: its counts and picture, or its failure, and the
// report as printed.
function showResult(c) {
  const d = c.done;
  const box = c.resultBox;
  box.replaceChildren();
  if (d.status === 0) {
    box.append(element('p', 'summary', 'Converted: ' + summaryWords(d.counts)));
    box.append(...strip(d.picture, rom && rom.kind === 'snes' ? rom.size : 0));
  } else {
    box.append(element('p', 'plain', conversionFailure(d)));
    const error = element('p', 'error', shownName(d.lastLine || 'The conversion failed.'));
    error.setAttribute('role', 'alert');
    box.append(error);
  }
  const whole = d.truncated ? button('secondary whole-report', 'Download the whole report',
                                     'Download the whole report of ' + shownName(c.name), e => askReport(c, e.target)) : null;
  box.append(reportPart(d, whole));
}

// ---- The .zip of every card's main download, made when asked for ----

function mains() {
  const out = [];
  for (const c of cards) {
    const d = c.finished && downloads(c).find(x => x.main);
    if (d && d.kind === 'patched')
      out.push({ kind: d.kind, name: c.patched.outName, blob: c.patched.output });
    else if (d && d.kind === 'converted')
      out.push({ kind: d.kind, name: c.done.outName, blob: c.converted });
    else if (d)
      out.push({ kind: d.kind, name: downloadName(c.name), blob: c.file });
  }
  return out;
}

function zipWords(files) {
  const conv = files.filter(f => f.kind === 'converted').length, roms = files.filter(f => f.kind === 'patched').length;
  const orig = files.length - conv - roms;
  const parts = [];
  if (roms)
    parts.push(roms + (roms === 1 ? ' patched ROM' : ' patched ROMs'));
  if (conv)
    parts.push(conv + (conv === 1 ? ' converted patch' : ' converted patches'));
  if (orig)
    parts.push(orig + (orig === 1 ? ' patch as it is' : ' patches as they are'));
  return 'Download the ' + files.length + ' main downloads (.zip): ' + parts.join(' and ');
}

async function downloadZip(b) {
  const files = mains();
  const names = new Set();
  for (const f of files) {
    const base = f.name;
    for (let k = 2; names.has(f.name); k++)
      f.name = base.replace(/(\.[^.]*)?$/, ' (' + k + ')$1');
    names.add(f.name);
  }
  b.disabled = true;
  b.textContent = 'Making the .zip…';
  try {
    const url = URL.createObjectURL(await zipStored(files));
    const a = element('a');
    a.href = url;
    a.download = 'ips-headerless.zip';
    a.click();
    // The download holds the blob from here on: the page lets it go.
    setTimeout(() => URL.revokeObjectURL(url), 0);
  } finally {
    b.disabled = false;
    updateTally();
  }
}

function updateTally() {
  tally.textContent = '';
  const finished = cards.filter(c => c.finished);
  const counted = [['done', c => !c.cancelled && c.section.classList.contains('ok')],
                   ['failed', c => !c.cancelled && c.section.classList.contains('failed')],
                   ['cancelled', c => c.cancelled]];
  const parts = counted.map(([words, is]) => [finished.filter(is).length, words]).filter(([n], i) => n || i < 2);
  if (finished.length)
    tally.append(parts.map(([n, words]) => grouped(n) + ' ' + words).join(', '));
  const files = mains();
  if (files.length >= 2)
    tally.append(' ', button('zip', zipWords(files), zipWords(files), () => downloadZip(tally.querySelector('.zip'))));
  if (cards.length || rom)
    tally.append(' ', button('clear', 'Clear all', 'Clear all: remove every card and the ROM', clearAll));
}

// ---- The ROM ----

const romUrls = new Map();

// The page's own reading of a ROM's size, for its card before any check:
// the checker's rule (32 KiB at least; a whole number of KiB plus 512 is a
// copier header), whose own lines each patch's card then shows.
const romHeader = size => size < SMALLEST_ROM ? 'small'
  : size % 1024 === HEADER_SIZE ? 'with' : size % 1024 === 0 ? 'without' : 'unknown';

function forgetRom() {
  for (const url of romUrls.values())
    URL.revokeObjectURL(url);
  romUrls.clear();
  rom = null;
}

function showRom(file) {
  forgetRom();
  const kind = /\.nes$/i.test(file.name) ? 'nes' : 'snes';
  rom = { file, name: file.name, size: file.size, kind, header: romHeader(file.size) };
  const card = element('section', 'rom');
  card.dataset.file = file.name;
  card.dataset.header = kind === 'nes' ? 'nes' : rom.header;
  const head = element('div', 'card-head');
  head.append(element('h2', '', 'ROM: ' + shownName(file.name)), button('remove', 'Remove', 'Remove the ROM ' + shownName(file.name), () => {
    forgetRom();
    roms.replaceChildren();
    updateTally();
    recheckAll();
  }));
  card.append(head);
  const what = kind === 'nes'
    ? 'It is a NES ROM. ' + NES_WORDS.replace(' Use the patch as it is.', ' Use each patch as it is.')
    : rom.header === 'small' ? 'It is ' + TOO_SMALL + ' (the smallest is 32 KiB).'
    : rom.header === 'with' ? 'It has a 512-byte copier header: ' + sizeWords(rom.size - HEADER_SIZE) + ' of game plus 512 bytes.'
    : rom.header === 'without' ? 'It has no copier header: a whole ' + sizeWords(rom.size) + '.'
    : 'Its size is neither a whole number of KiB nor that plus 512 bytes, so it does not tell whether it has a header.';
  card.append(element('p', '', grouped(rom.size) + ' bytes. ' + what));
  card.append(element('p', 'note', 'Its bytes are read only in this page: to tell whether it is the ROM a release names, and to make the patched ROM.'));
  roms.replaceChildren(card);
  statusLine.textContent = 'ROM ' + shownName(file.name) + ': ' + (kind === 'nes' ? 'a NES ROM'
    : { small: TOO_SMALL, with: 'with a header', without: 'without a header', unknown: 'size does not tell' }[rom.header]);
  recheckAll();
}

// Each checked patch is checked again with the page's ROM.
function recheckAll() {
  for (const c of cards)
    if (recheckable(c) && !queue.includes(c) && running !== c)
      queue.push(c);
  pump();
}

// ---- What was chosen or dropped ----

// A release's archive: a card of its own while the worker opens it, which
// can be cancelled; then a heading with the files that are not patches on
// one line, and a card for each patch, judged with the others. Which files
// are patches, and why one was not read, is the checker's reader's word.
function openRelease(file) {
  const c = makeCard(file, file.name, results, 2);
  c.archive = true;
  enqueue(c);
}

function opened(c, d) {
  if (d.status !== 0) {
    const said = d.lines[0] || 'the archive could not be read';
    c.resultBox.append(element('p', 'plain', 'This archive could not be opened, and nothing in it was checked. The checker says:'));
    const error = element('p', 'error', shownName(said));
    error.setAttribute('role', 'alert');
    c.resultBox.append(error);
    setState(c, '');
    finish(c, false, 'not opened');
    return;
  }
  const group = element('section', 'release');
  group.dataset.release = c.name;
  const head = element('div', 'card-head');
  head.append(element('h2', '', shownName(c.name)), button('remove', 'Remove', 'Remove ' + shownName(c.name) + ' and its patches', () => {
    for (const x of cards.filter(x => x.group === group))
      removeCard(x);
    group.remove();
  }));
  group.append(head);
  // A patch whose bytes could not be had still gets its card, to say why.
  const isPatch = f => f.ips || (f.unread && /\.ips$/i.test(f.path));
  const patches = d.files.filter(isPatch), others = d.files.filter(f => !isPatch(f));
  const line = element('p', 'others', others.length ? 'Also in it: ' + others.map(f => shownName(f.path) +
    (f.unread ? ' (not read: ' + f.unread + ')' : '')).join(', ') : 'Nothing else in it.');
  if (!patches.length)
    line.textContent += ' It holds no IPS, BPS or UPS patch.';
  group.append(line);
  c.section.replaceWith(group);
  cards = cards.filter(x => x !== c);
  c.file = null;
  const release = d.files.filter(f => f.file).map(f => ({ path: f.path, file: f.file }));
  for (const f of patches) {
    const p = makeCard(f.file, f.path, group, 3, release.filter(r => r.path !== f.path), group);
    if (f.file) {
      enqueue(p);
    } else {
      p.cancel.hidden = true;
      fail(p, 'This patch could not be taken out of the archive: ' + f.unread + '.', 'not taken out');
    }
  }
  updateTally();
}

// "a.ips, b.ips and 3 more"
function namesWords(files) {
  const names = files.map(f => shownName(f.name));
  return names.length <= 4 ? names.join(', ').replace(/, ([^,]*)$/, ' and $1')
    : names.slice(0, 3).join(', ') + ' and ' + (names.length - 3) + ' more';
}

// ROMs first, so that every patch of the same choice is checked with them;
// a card for every patch at once; the readmes beside them are their
// release's.
function take(files) {
  if (!files.length)
    return;
  chosen.textContent = 'Chosen: ' + namesWords(files) + '.';
  const roms_ = files.filter(f => ROM_NAME.test(f.name));
  if (roms_.length)
    showRom(roms_[roms_.length - 1]);
  const readmes = files.filter(f => README_NAME.test(f.name)).map(f => ({ path: f.name, file: f }));
  const rest = files.filter(f => !ROM_NAME.test(f.name) && !README_NAME.test(f.name));
  for (const f of rest) {
    if (ARCHIVE_NAME.test(f.name))
      openRelease(f);
    else
      enqueue(makeCard(f, f.name, results, 2, readmes));
  }
  if (readmes.length && !rest.length)
    statusLine.textContent = 'A readme alone is read only beside the patches it came with: choose them together.';
}

// The first card's code and styles are made ready while the page is idle,
// as the worker's modules are: a card of made-up results, laid out out of
// sight, then removed.
function rehearse() {
  const check = readCheck({ status: 0, lines: ['made for a ROM', '  with: a clue', 'ROM r.sfc', 'for this ROM'],
                            data: [['verdict', 'with'], ['clue', 'with', '3', '-'], ['rom', '1048576', 'without'],
                                   ['advice', 'with', 'without']] });
  const picture = { bins: new Uint8Array(512).fill(1, 0, 8), span: 0x400, extent: 0x400, startBins: new Uint8Array(256) };
  const stage = element('div', 'rehearsal');
  stage.setAttribute('aria-hidden', 'true');
  Object.assign(stage.style, { position: 'absolute', left: '-10000px', top: '0', width: '56rem', visibility: 'hidden' });
  const card = element('section', 'result ok');
  const head = element('div', 'card-head');
  head.append(element('h2', '', 'r.ips'), button('remove', 'Remove', 'Remove', () => {}));
  const a = element('a', 'download primary', 'Download');
  card.append(head, verdictPart(check), advicePart(check, { name: 'r.sfc', kind: 'snes' }, false, null), a,
              element('p', 'summary', summaryWords({ records: 1, moved: 1, cut: 0, dropped: 0 })), ...strip(picture, 0x400),
              reportPart({ report: 'CHUNK', truncated: false }), element('p', 'time', grouped(1)));
  stage.append(card);
  document.body.append(stage);
  stage.getBoundingClientRect();
  requestAnimationFrame(() => stage.remove());
}
setTimeout(rehearse, 0);

document.getElementById('pick').addEventListener('change', e => {
  take(Array.from(e.target.files));
  // The same file chosen again is a new choice.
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
