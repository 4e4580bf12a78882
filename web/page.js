// The page: hands every chosen or dropped patch to the worker, which checks
// and converts it with the programs, and shows what they said, with plain
// words beside it, a picture, and a download of the converted patch where
// the conversion succeeded. A ROM dropped beside the patches is known by its
// name and used by its size alone.
'use strict';

const results = document.getElementById('results');
const roms = document.getElementById('roms');
const statusLine = document.getElementById('status');
const tally = document.getElementById('tally');
const worker = new Worker(URL.createObjectURL(new Blob([WORKER_SOURCE], { type: 'text/javascript' })));
const pending = new Map(); // id: what the worker's messages for that patch go to
let nextId = 0;
let rom = null; // { name, size, header: 'yes' | 'no' | 'unknown' }
const cards = [];
const converted = []; // { name, bytes } of every success, for the .zip
let failures = 0;

worker.onmessage = ({ data }) => {
  const to = pending.get(data.id);
  if (to)
    to(data);
};

function element(tag, className, text) {
  const e = document.createElement(tag);
  if (className)
    e.className = className;
  if (text !== undefined)
    e.textContent = text;
  return e;
}

const grouped = n => n.toLocaleString('en-US');
const mib = n => (n / 1048576).toLocaleString('en-US', { maximumFractionDigits: 2 });

function isRom(name) {
  return /\.(sfc|smc|swc|fig|pce)$/i.test(name);
}

// What a ROM's size says: a whole number of KiB plus 512 is a copier header.
function romHeader(size) {
  return size % 1024 === 512 ? 'yes' : size % 1024 === 0 ? 'no' : 'unknown';
}

function showRom(file) {
  rom = { name: file.name, size: file.size, header: romHeader(file.size) };
  roms.textContent = '';
  const card = element('section', 'rom');
  card.dataset.file = file.name;
  card.dataset.header = rom.header;
  card.append(element('h2', '', 'ROM: ' + file.name));
  const what = rom.header === 'yes'
    ? 'It has a 512-byte copier header: ' + mib(rom.size - 512) + ' MiB of game plus 512 bytes.'
    : rom.header === 'no' ? 'It has no copier header: a whole ' + mib(rom.size) + ' MiB.'
    : 'Its size is neither a whole number of KiB nor that plus 512 bytes, so it does not tell whether it has a header.';
  card.append(element('p', '', grouped(rom.size) + ' bytes (' + mib(rom.size) + ' MiB). ' + what));
  card.append(element('p', 'note', 'Only its size is used: the page reads none of its bytes.'));
  roms.append(card);
  statusLine.textContent = 'ROM ' + file.name + ': ' + (rom.header === 'yes' ? 'with a header' : rom.header === 'no' ? 'without a header' : 'size does not tell');
  for (const c of cards)
    advise(c);
}

const verdicts = ['with', 'without', 'unknown', 'unknown'];
const verdictWords = {
  with: 'Made for a ROM with the 512-byte header: for a ROM without one, use the converted patch.',
  without: 'Made for a ROM without the header: use the patch as it is. The converted patch would most likely break the ROM.',
  unknown: 'The patch alone does not tell whether it was made for a ROM with the header: its readme should say.',
};

// What to do for the ROM on the page: [verdict][the ROM's header].
const advice = {
  with: { yes: 'Your ROM has the header: use the patch as it is, not the converted one.',
          no: 'Your ROM has no header: use the converted patch.',
          unknown: 'Your ROM\'s size does not tell whether it has a header.' },
  without: { yes: 'Your ROM has a header: remove it (its first 512 bytes), then use the patch as it is.',
             no: 'Your ROM has no header: use the patch as it is.',
             unknown: 'Your ROM\'s size does not tell whether it has a header.' },
  unknown: { yes: 'Your ROM has a header: if the patch was made for one with a header, use it as it is; if for one without, remove the ROM\'s header first.',
             no: 'Your ROM has no header: if the patch was made for one with a header, use the converted patch; if not, use it as it is.',
             unknown: 'Neither the patch nor your ROM\'s size tells.' },
};

function advise(c) {
  if (!rom || !c.verdict || c.notPatch)
    return;
  c.advice.textContent = 'For ' + rom.name + ': ' + advice[c.verdict][rom.header];
  c.advice.hidden = false;
}

// The program's failure lines, in plain words.
function plainFailure(line) {
  if (line.startsWith('invalid input file'))
    return 'This file is not an IPS patch: it does not begin with PATCH.';
  if (line.startsWith('input ends inside'))
    return 'The patch is cut short: download it again.';
  if (/cannot be moved to 454f46/.test(line))
    return 'One record would land where every IPS patcher reads the end of the patch, so it cannot be converted safely.';
  if (line.startsWith('cannot read input'))
    return 'The file could not be read to its end.';
  return 'The conversion failed.';
}

function summaryWords(n) {
  const parts = [];
  if (n.moved)
    parts.push(grouped(n.moved) + ' moved 512 bytes earlier');
  if (n.cut)
    parts.push(grouped(n.cut) + ' cut at the header\'s end');
  if (n.dropped)
    parts.push(grouped(n.dropped) + ' dropped (' + (n.dropped === 1 ? 'it lay' : 'they lay') + ' inside the header)');
  return grouped(n.records) + (n.records === 1 ? ' record' : ' records') + (parts.length ? ': ' + parts.join(', ') : '');
}

const SVG = 'http://www.w3.org/2000/svg';
function svg(tag, attrs) {
  const e = document.createElementNS(SVG, tag);
  for (const [k, v] of Object.entries(attrs))
    e.setAttribute(k, v);
  return e;
}

// The target file to scale: its header, and where the records lie, moved,
// cut or dropped; the ROM's size on the same scale.
function strip(d, start = false) {
  const scale = start ? 0x1000 : Math.max(d.extent, rom ? rom.size : 0, 0x400);
  const bins = start ? d.startBins : d.bins, span = start ? 0x1000 : d.span;
  const w = 1000, x = v => v / scale * w;
  const s = svg('svg', { class: 'strip', viewBox: '0 0 1000 20', preserveAspectRatio: 'none', role: 'img',
    'aria-label': 'The file to scale: the 512-byte header, then where the records lie' });
  s.append(svg('rect', { class: 'ground', x: 0, y: 4, width: w, height: 12 }));
  const per = span / bins.length;
  const kinds = [[1, 'moved'], [2, 'cut'], [4, 'dropped']];
  for (let i = 0; i < bins.length; i++)
    for (const [bit, kind] of kinds)
      if (bins[i] & bit)
        s.append(svg('rect', { class: kind, x: x(i * per), y: bit === 1 ? 4 : 0, width: Math.max(x(per), 1.5), height: bit === 1 ? 12 : 20 }));
  s.append(svg('rect', { class: 'header', x: 0, y: 0, width: Math.max(x(0x200), 3), height: 20 }));
  if (rom && rom.size <= scale)
    s.append(svg('line', { class: 'rom-end', x1: x(rom.size), x2: x(rom.size), y1: 0, y2: 20 }));
  const legend = element('p', 'legend');
  legend.append(start ? 'Its first 4 KiB, enlarged:' : '0 to ' + mib(scale) + ' MiB:');
  for (const [cls, words] of [['l-header', 'header'], ['l-moved', 'moved'], ['l-cut', 'cut'], ['l-dropped', 'dropped']])
    legend.append(element('span', cls, words));
  if (rom && rom.size <= scale)
    legend.append(element('span', 'l-rom', 'your ROM\'s end'));
  // Where the whole is too large to show the header, its start enlarged too.
  if (!start && scale > 0x8000 && d.startBins.some(b => b))
    return [s, legend, ...strip(d, true)];
  return [s, legend];
}

function updateTally() {
  tally.textContent = '';
  const ok = converted.length;
  if (ok + failures === 0)
    return;
  tally.append(grouped(ok) + ' converted, ' + grouped(failures) + ' failed');
  if (ok >= 2) {
    const link = element('a', 'download zip', 'Download all ' + ok + ' converted patches (.zip)');
    link.download = 'ips-headerless.zip';
    const names = new Set();
    const files = converted.map(f => {
      let name = f.name;
      for (let k = 2; names.has(name); k++)
        name = f.name.replace(/(\.ips)?$/i, ' (' + k + ')$1');
      names.add(name);
      return { name, bytes: f.bytes };
    });
    link.href = URL.createObjectURL(zipStored(files));
    tally.append(' ', link);
  }
}

function finish(c, ok, words) {
  c.section.classList.add(ok ? 'ok' : 'failed');
  c.state.remove();
  if (ok)
    converted.push(c.out);
  else
    failures++;
  updateTally();
  statusLine.textContent = c.name + ': ' + words;
}

async function show(file) {
  const start = performance.now();
  const section = element('section', 'result');
  section.dataset.file = file.name;
  section.append(element('h2', '', file.name));
  const c = { name: file.name, section, state: element('p', 'state', 'converting…'), verdict: null };
  c.advice = element('p', 'advice');
  c.advice.hidden = true;
  section.append(c.state);
  results.append(section);
  cards.push(c);

  let bytes;
  try {
    bytes = await file.arrayBuffer();
  } catch (e) {
    section.dataset.verdict = 'unknown';
    section.append(element('p', 'plain', 'This file could not be read: it may have been moved or removed, or be a folder.'));
    finish(c, false, 'could not be read');
    return;
  }
  const id = nextId++;
  const progress = element('progress');
  progress.max = 1;
  progress.value = 0;
  const done = await new Promise(resolve => {
    pending.set(id, d => {
      if (d.type === 'progress') {
        if (d.total >= 4 << 20 && !progress.isConnected)
          c.state.append(' ', progress);
        progress.value = d.done / d.total;
      } else if (d.type === 'verdict') {
        c.verdict = verdicts[d.status] || 'unknown';
        c.notPatch = d.status === 3;
        section.dataset.verdict = c.verdict;
        const v = element('p', 'verdict', c.notPatch ? 'No verdict: ' + (d.lines[0] || 'the file cannot be checked') + '.'
                                                     : verdictWords[c.verdict]);
        const evidence = element('ul', 'evidence');
        for (const line of d.lines.slice(1))
          evidence.append(element('li', '', line.trim()));
        c.state.before(v, evidence, c.advice);
        advise(c);
      } else {
        resolve(d);
      }
    });
    worker.postMessage({ id, name: file.name, bytes }, [bytes]);
  });
  pending.delete(id);

  if (done.type === 'error') {
    section.append(element('p', 'plain', 'The page could not run the conversion: ' + done.message));
    finish(c, false, 'failed');
    return;
  }
  const ok = done.status === 0;
  if (ok) {
    section.append(element('p', 'summary', summaryWords(done.counts)));
    section.append(...strip(done));
    c.out = { name: done.outName, bytes: done.output };
    const link = element('a', 'download', (c.verdict === 'without' ? 'Download the converted patch anyway: ' : 'Download ') + done.outName);
    if (c.verdict === 'without')
      link.classList.add('secondary');
    link.download = done.outName;
    link.href = URL.createObjectURL(new Blob([done.output], { type: 'application/octet-stream' }));
    const p = element('p');
    p.append(link);
    section.append(p);
  } else {
    section.append(element('p', 'plain', plainFailure(done.lastLine)));
    const error = element('p', 'error', done.lastLine || 'The conversion failed.');
    error.setAttribute('role', 'alert');
    section.append(error);
  }
  const details = element('details');
  details.append(element('summary', '', 'The report, as the program printed it' +
    (done.truncated ? ' (its first ' + mib(done.report.length) + ' MiB of ' + mib(done.reportSize) + ')' : '')));
  const report = element('pre', 'report', done.report);
  details.append(report);
  if (done.truncated) {
    report.dataset.truncated = '';
    const whole = element('a', 'download secondary', 'Download the whole report');
    whole.download = done.outName.replace(/\.ips$/i, '') + '-report.txt';
    whole.href = URL.createObjectURL(done.whole);
    const p = element('p');
    p.append(whole);
    details.append(p);
  }
  section.append(details);
  if (ok)
    section.append(element('p', 'time', 'Converted in ' + grouped(Math.round(performance.now() - start)) + ' ms, reading the file included.'));
  finish(c, ok, ok ? 'converted, ' + summaryWords(done.counts) : plainFailure(done.lastLine));
}

// One file at a time, in the order given; ROMs first, so that every patch
// of the same drop is advised for them.
let queue = Promise.resolve();
function take(files) {
  for (const file of files.filter(f => isRom(f.name)))
    showRom(file);
  for (const file of files.filter(f => !isRom(f.name)))
    queue = queue.then(() => show(file)).catch(e => console.error(e));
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
