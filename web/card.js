// What a card shows, each part made by one function: the program's verdict
// with plain words beside it, the advice for the ROM, and what the
// conversion did (its counts, a picture to scale, the report as printed).
// Every line of the programs is shown as printed, its names as the
// programs show them; the plain words come from the checker's results as
// data (offer.js), never from the printed words.
import { HEADER_SIZE, KINDS, shownName } from './common.js';

export function element(tag, className, text) {
  const e = document.createElement(tag);
  if (className)
    e.className = className;
  if (text !== undefined)
    e.textContent = text;
  return e;
}

// "1,049,088": by hand, as the browser's first toLocaleString takes tens of
// milliseconds to load its locale.
export const grouped = n => String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ',');

// "512 bytes", "4 KiB", "1.5 MiB".
export function sizeWords(n) {
  const [unit, per] = n >= 1 << 20 ? ['MiB', 1 << 20] : n >= 1024 ? ['KiB', 1024] : ['bytes', 1];
  const [whole, part] = String(Math.round(n / per * 100) / 100).split('.');
  return grouped(whole) + (part ? '.' + part : '') + ' ' + unit;
}

// The page's plain words for each verdict, beside the program's own line.
const verdictWords = {
  with: 'Made for a ROM with the 512-byte copier header.',
  without: 'Made for a ROM without the copier header.',
  unknown: 'Its bytes, name and release do not tell whether it was made for a ROM with the copier header or without it: read its readme.',
};

// What the ROM's own bytes came to, in plain words, by the rule of the
// checker's note on them.
const romWords = {
  'rom decided': way => 'Your ROM\'s own bytes show this patch was made for it ' +
    (way === 'with' ? 'with the header.' : 'without the header.'),
  'rom agrees': () => 'Your ROM\'s own bytes agree.',
  'rom against': () => 'Your ROM\'s own bytes say otherwise than the rest of the evidence: read the readme.',
  'rom already patched': () => 'Your ROM already holds this patch: it is patched already, do not patch it again.',
};

// The page's plain words for the checker's advice for the ROM, the same
// table as the program's ([verdict][what the ROM's size says]), shown beside
// the program's own lines.
const adviceWords = {
  with: { with: 'Your ROM has the header: use the patch as it is.',
          without: 'Your ROM has no header: use the converted patch.',
          unknown: 'Your ROM\'s size does not tell whether it has a header.' },
  without: { with: 'Your ROM has a header: remove it (its first 512 bytes), then use the patch as it is.',
             without: 'Your ROM has no header: use the patch as it is.',
             unknown: 'Your ROM\'s size does not tell whether it has a header.' },
  unknown: { with: 'Your ROM has a header. If the readme says the patch is for a ROM with one, use the patch as it is; if for one without, remove the ROM\'s header first.',
             without: 'Your ROM has no header. If the readme says the patch is for a ROM with one, use the converted patch; if for one without, use it as it is.',
             unknown: 'Neither the patch nor your ROM\'s size tells.' },
};

export const NES_WORDS = 'The 512-byte copier header is a SNES matter: a NES ROM needs none of this. Use the patch as it is.';

// The smallest SNES ROM is one 32 KiB bank, as the checker says.
export const SMALLEST_ROM = 32 * 1024;
export const TOO_SMALL = 'too small to be a SNES ROM';

// The checker's failure, by its kind, in plain words.
const failureWords = {
  'not-ips': 'This file is not an IPS, BPS or UPS patch, or it is cut short.',
  'patch-unreadable': 'The file could not be read to its end.',
  'patch-unopened': 'The file could not be opened.',
  rom: 'The ROM could not be used: only its size is read, and it could not be told.',
};

// The plain words for a patch the checker could not judge or found
// broken, or null.
export function troubleWords(check) {
  if (check.cut)
    return 'The patch is cut short: download it again.';
  if (!check.way)
    return failureWords[check.failure] || 'The checker could not judge it.';
  return null;
}

// A program's line as the page shows it.
function said(line, className = 'said') {
  const p = element('p', className);
  p.append(element('code', '', shownName(line)));
  return p;
}

// The verdict: the plain words, the program's line as it printed it, and
// its clues, those that point the verdict's way marked.
export function verdictPart(check) {
  const part = element('div', 'verdict-part');
  if (check.way)
    part.append(element('p', 'verdict', verdictWords[check.way]));
  for (const clue of check.clues)
    if (romWords[clue.rule] && !check.cut)
      part.append(element('p', 'plain rom-words', romWords[clue.rule](check.way)));
  part.append(said(check.said || 'ips-header-check said nothing'));
  if (check.clues.length) {
    const list = element('ul', 'evidence');
    for (const clue of check.clues) {
      const li = element('li', '', shownName(clue.text));
      if (check.way !== 'unknown' && clue.way === check.way)
        li.className = 'decided';
      list.append(li);
    }
    part.append(list);
  }
  const trouble = troubleWords(check);
  if (trouble)
    part.append(element('p', 'plain', trouble));
  return part;
}

// For a BPS or UPS patch, whether the ROM is the one it was made from, in
// one of its forms, by the CRC32 the patch names.
function deltaWords(check) {
  const id = check.identity;
  if (id && id.match)
    return 'it is the ROM this patch was made from' + (id.headerless ? ', behind its header'
      : id.zeroHeader ? ', once a header of zeros is put in front'
      : id.zeroed ? ', once its header is made zeros' : '') + '.';
  if (id && id.cause === 'patched')
    return 'it is the patched game already: there is nothing to do.';
  return 'it is not the ROM this patch was made from: its CRC32 differs. Find the ROM the patch names.';
}

// The advice for the ROM on the page: the page's words (first of the
// patched ROM, where it is the main action), then the program's "ROM" and
// "for this ROM" lines as printed. None for a broken patch, or
// one that the checker could not judge: no download is offered for it.
export function advicePart(check, rom, nes, cutRomLink, patched = false) {
  if (!check.way || check.broken)
    return null;
  const part = element('div', 'advice');
  if (nes) {
    part.append(element('p', 'advice-words', (rom && rom.kind === 'nes' ? 'For ' + shownName(rom.name) + ': ' : '') + NES_WORDS));
    return part;
  }
  if (!rom || !check.rom)
    return null;
  const words = check.delta ? deltaWords(check) : check.rom.header === 'small'
    ? 'It is ' + TOO_SMALL + ', so there is no advice for it.'
    : adviceWords[check.way][check.rom.header];
  const p = element('p', 'advice-words', 'For ' + shownName(rom.name) + ': ' +
    (patched ? 'the patched ROM below is the patch applied to it, the header fitted' +
      (check.delta ? '; ' : '. With another IPS patcher: ') : '') + words);
  if (cutRomLink)
    p.append(' ', cutRomLink);
  part.append(p);
  for (const l of check.romLines)
    part.append(said(l));
  return part;
}

// The conversion's failure in plain words, from how the converter's summary
// says it ended (report.js), never from the words of its failure line.
export const conversionFailure = done => done.clash
  ? 'One record would land where every IPS patcher reads the end of the patch, so it cannot be converted safely.'
  : done.ending === 'ines'
    ? 'This is a patch for a NES ROM, which has no 512-byte copier header: use it as it is.'
    : 'The conversion failed.';

export function summaryWords(counts) {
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
export function strip(pic, romSize, start = false) {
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
export function reportPart(done, wholeLink) {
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
