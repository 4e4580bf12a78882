// What a card shows, each part made by one function: the program's verdict
// with plain words beside it, the advice for the ROM, the downloads its
// words name, and what the conversion did (its counts, a picture to scale,
// the report as printed).
'use strict';

function element(tag, className, text) {
  const e = document.createElement(tag);
  if (className)
    e.className = className;
  if (text !== undefined)
    e.textContent = text;
  return e;
}

const grouped = n => n.toLocaleString('en-US');

// "512 bytes", "4 KiB", "1.5 MiB".
function sizeWords(n) {
  const [unit, per] = n >= 1 << 20 ? ['MiB', 1 << 20] : n >= 1024 ? ['KiB', 1024] : ['bytes', 1];
  return (n / per).toLocaleString('en-US', { maximumFractionDigits: 2 }) + ' ' + unit;
}

// The checker's exit status as the card's verdict.
const WAYS = ['with', 'without', 'unknown'];

// The page's plain words for each verdict, beside the program's own line.
const verdictWords = {
  with: 'Made for a ROM with the 512-byte copier header.',
  without: 'Made for a ROM without the copier header.',
  unknown: 'Its bytes, name and release do not tell whether it was made for a ROM with the copier header or without it: read its readme.',
};

// The page's plain words for the checker's advice for the ROM, the same
// table as the program's ([verdict][what the ROM's size says]), shown beside
// the program's own line.
const adviceWords = {
  with: { yes: 'Your ROM has the header: use the patch as it is.',
          no: 'Your ROM has no header: use the converted patch.',
          unknown: 'Your ROM\'s size does not tell whether it has a header.' },
  without: { yes: 'Your ROM has a header: remove it (its first 512 bytes), then use the patch as it is.',
             no: 'Your ROM has no header: use the patch as it is.',
             unknown: 'Your ROM\'s size does not tell whether it has a header.' },
  unknown: { yes: 'Your ROM has a header. If the readme says the patch is for a ROM with one, use the patch as it is; if for one without, remove the ROM\'s header first.',
             no: 'Your ROM has no header. If the readme says the patch is for a ROM with one, use the converted patch; if for one without, use it as it is.',
             unknown: 'Neither the patch nor your ROM\'s size tells.' },
};

const NES_WORDS = 'The 512-byte copier header is a SNES matter: a NES ROM needs none of this. Use the patch as it is.';

// The verdict: the plain words, the program's line as it printed it, and
// its clues, those that point the verdict's way marked.
function verdictPart(check) {
  const part = element('div', 'verdict-part');
  const way = WAYS[check.status];
  if (way)
    part.append(element('p', 'verdict', verdictWords[way]));
  const said = element('p', 'said');
  said.append(element('code', '', check.lines[0] || 'ips-header-check said nothing'));
  part.append(said);
  const clues = check.lines.slice(1).filter(l => /^\s/.test(l));
  if (clues.length) {
    const list = element('ul', 'evidence');
    for (const line of clues) {
      const li = element('li', '', line.trim());
      if (way && way !== 'unknown' && line.trim().startsWith(way + ':'))
        li.className = 'decided';
      list.append(li);
    }
    part.append(list);
  }
  return part;
}

// The advice for the ROM on the page: the page's words, then the program's
// "ROM" and "for this ROM" lines as printed.
function advicePart(check, rom, nes, cutRomLink) {
  const part = element('div', 'advice');
  const way = WAYS[check.status];
  if (nes) {
    part.append(element('p', 'advice-words', (rom && rom.kind === 'nes' ? 'For ' + rom.name + ': ' : '') + NES_WORDS));
    return part;
  }
  const lines = check.lines.filter(l => /^(ROM |for this ROM:)/.test(l));
  if (!rom || !way || !lines.length)
    return null;
  const words = element('p', 'advice-words', 'For ' + rom.name + ': ' + adviceWords[way][rom.header]);
  if (cutRomLink)
    words.append(' ', cutRomLink);
  part.append(words);
  for (const l of lines) {
    const p = element('p', 'said');
    p.append(element('code', '', l));
    part.append(p);
  }
  return part;
}

// The downloads the card's words name: [{ kind, main, when }], kind
// 'converted' or 'original'. The page's own choice, from the checker's
// verdict and the ROM's size as the checker reads it: it offers what the
// advice says to use, as the main one, and nothing that the words say
// would break the ROM.
function downloadsFor(way, romHeader, nes, convertedOk) {
  const conv = when => ({ kind: 'converted', main: false, when });
  const orig = when => ({ kind: 'original', main: false, when });
  const main = d => Object.assign(d, { main: true });
  if (nes)
    return [main(orig('for the NES ROM it was made for'))];
  const out = [];
  if (way === 'with') {
    if (romHeader === 'yes')
      out.push(main(orig('for your ROM, which has the header')));
    else if (romHeader === 'unknown')
      out.push(orig('if your ROM has the header'));
    if (convertedOk && romHeader === 'unknown')
      out.push(conv('if your ROM has no header'));
    else if (convertedOk)
      out.push(romHeader === 'yes' ? conv('for a ROM without the header') : main(conv('for a ROM without the header')));
    if (!romHeader)
      out.push(orig('for a ROM with the header'));
  } else if (way === 'without') {
    out.push(main(orig(romHeader === 'yes' ? 'after removing your ROM\'s header' : 'for a ROM without the header')));
  } else if (way === 'unknown') {
    if (convertedOk)
      out.push(conv('if the readme says the patch is for a ROM with the header, and your ROM has none'));
    out.push(orig('if the readme says the patch is for a ROM without the header, or your ROM has the header it was made for'));
  }
  return out;
}

// The program's failure lines, in plain words.
function plainFailure(line) {
  if (line.startsWith('invalid input file'))
    return 'This file is not an IPS patch: it does not begin with PATCH.';
  if (line.startsWith('input ends inside'))
    return 'The patch is cut short: download it again.';
  if (/writes an iNES header/.test(line))
    return 'This is a patch for a NES ROM, which has no 512-byte copier header: use it as it is.';
  if (/cannot be moved to 454f46/.test(line))
    return 'One record would land where every IPS patcher reads the end of the patch, so it cannot be converted safely.';
  if (line.startsWith('cannot read input'))
    return 'The file could not be read to its end.';
  return 'The conversion failed.';
}

// Whether the converter's failure says the patch itself is broken, so that
// it is offered in no form.
const brokenPatch = line => /^(invalid input file|input ends inside|cannot read input)/.test(line);

function summaryWords(counts) {
  const words = { moved: 'moved 512 bytes earlier', cut: 'cut at the header\'s end',
                  dropped: counts.dropped === 1 ? 'dropped (it lay inside the header)' : 'dropped (they lay inside the header)' };
  const parts = KINDS.filter(k => counts[k.name]).map(k => grouped(counts[k.name]) + ' ' + words[k.name]);
  return grouped(counts.records) + (counts.records === 1 ? ' record' : ' records') +
    (parts.length ? ': ' + parts.join(', ') : '');
}

const SVG = 'http://www.w3.org/2000/svg';
function svg(tag, attrs) {
  const e = document.createElementNS(SVG, tag);
  for (const [k, v] of Object.entries(attrs))
    e.setAttribute(k, v);
  return e;
}

// The target file to scale: its header, and where the records lie, moved,
// cut or dropped; the ROM's end on the same scale. The header is the
// ground of its span, and the records are drawn over it, so that a
// dropped one shows.
function strip(pic, romSize, start = false) {
  const scale = start ? 0x1000 : Math.max(pic.extent, romSize, 0x400);
  const bins = start ? pic.startBins : pic.bins, span = start ? 0x1000 : pic.span;
  const w = 1000, x = v => v / scale * w;
  const s = svg('svg', { class: 'strip', viewBox: '0 0 1000 20', preserveAspectRatio: 'none', role: 'img',
    'aria-label': 'The file to scale: the 512-byte header, then where the records lie' });
  s.append(svg('rect', { class: 'ground', x: 0, y: 4, width: w, height: 12 }));
  s.append(svg('rect', { class: 'header', x: 0, y: 4, width: Math.max(x(HEADER_SIZE), 3), height: 12 }));
  const per = span / bins.length;
  for (let i = 0; i < bins.length; i++)
    for (const k of KINDS)
      if (bins[i] & k.bit)
        s.append(svg('rect', { class: k.name, x: x(i * per), y: k.name === 'moved' ? 4 : 0,
                               width: Math.max(x(per), 1.5), height: k.name === 'moved' ? 12 : 20 }));
  if (romSize && romSize <= scale)
    s.append(svg('line', { class: 'rom-end', x1: x(romSize), x2: x(romSize), y1: 0, y2: 20 }));
  const legend = element('p', 'legend');
  legend.append(start ? 'Its first 4 KiB, enlarged:' : '0 to ' + sizeWords(scale) + ':');
  legend.append(element('span', 'l-header', 'header'));
  for (const k of KINDS)
    legend.append(element('span', 'l-' + k.name, k.name));
  if (romSize && romSize <= scale)
    legend.append(element('span', 'l-rom', 'your ROM\'s end'));
  // Where the whole is too large to show the header, its start enlarged too.
  if (!start && scale > 0x8000 && pic.startBins.some(b => b))
    return [s, legend, ...strip(pic, romSize, true)];
  return [s, legend];
}

// The report as the program printed it, folded away: its start, past the
// limit, and the whole as a download. The report scrolls, so it takes the
// keyboard's focus too.
function reportPart(done, wholeLink) {
  const details = element('details');
  details.append(element('summary', '', 'The report, as the program printed it' +
    (done.truncated ? ' (its first ' + sizeWords(done.report.length) + ' of ' + sizeWords(done.reportSize) + ')' : '')));
  const report = element('pre', 'report', done.report);
  report.tabIndex = 0;
  report.setAttribute('aria-label', 'The report');
  details.append(report);
  if (done.truncated) {
    report.dataset.truncated = '';
    const p = element('p');
    p.append(wholeLink);
    details.append(p);
  }
  return details;
}
