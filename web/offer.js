// What a card offers, decided from the checker's results as data, never
// from its words: shared by the page, which shows the downloads, and its
// worker, which converts a patch only where a converted patch is offered,
// and makes the patched ROM only where it is the main action.
import { splitName, fitName } from './common.js';

// The checker's results for one patch, read from its rows of data (one for
// each line it printed, in order; see src/check/main.cpp): its way (with,
// without, unknown; null for trouble), its failure's kind, its clues, what
// the ROM's size says, whether it is the ROM the release names (identity:
// null where the release names none), and each printed line in its place.
export function readCheck({ status, lines, data }) {
  const check = { status, way: null, failure: null, said: '', clues: [], rom: null, romLines: [], identity: null };
  data.forEach((row, i) => {
    const text = lines[i] ?? '';
    if (row[0] === 'verdict') {
      check.way = row[1];
      check.said = text;
    } else if (row[0] === 'clue') {
      check.clues.push({ text: text.trim(), way: row[1], weight: Number(row[2]), rule: row[3] });
    } else if (row[0] === 'rom') {
      check.rom = { size: Number(row[1]), header: row[2] };
      check.romLines.push(text);
    } else if (row[0] === 'identity') {
      check.identity = row[1] === 'match'
        ? { match: true, kind: row[2], hex: row[3], role: row[4], headerless: row[5] === 'headerless',
            zeroHeader: row[5] === 'zero-header', zeroed: row[5] === 'zeroed-header', text }
        : { match: false, crc: row[2], bare: row[3] === '-' ? null : row[3], cause: row[4], text };
    } else if (row[0] === 'advice') {
      check.romLines.push(text);
    } else if (row[0] === 'failure') {
      check.failure = row[1];
      check.said = text || lines[0] || '';
    }
  });
  if (!check.said)
    check.said = lines[0] || '';
  // The evidence that changes what may be offered, by the rule that found it.
  check.nes = check.clues.some(c => c.rule === 'iNES header');
  check.cut = check.clues.some(c => c.rule === 'cut');
  check.twin = check.clues.some(c => c.rule === 'twin 512 bytes apart' || c.rule === 'marker beside its twin');
  // A BPS or UPS patch, which names the ROM it was made from by its CRC32.
  check.delta = check.clues.some(c => c.rule === 'source size');
  // A patch that is itself broken is offered in no form.
  check.broken = check.cut || ['not-ips', 'patch-unreadable', 'patch-unopened'].includes(check.failure);
  return check;
}

// What the ROM the patch was checked with says: 'nes' for a NES ROM (by its
// name: the checker is not given it), else the checker's own reading of its
// size (with, without, unknown), or null with no ROM or one too small to be
// a SNES ROM.
export function romSays(check, romKind) {
  if (romKind === 'nes')
    return 'nes';
  return romKind === 'snes' && check.rom && check.rom.header !== 'small' ? check.rom.header : null;
}

// The downloads the card's words name: [{ kind, main, when }], kind
// 'converted' or 'original'. From the checker's verdict and the ROM's size
// as the checker reads it: it offers what the advice says to use, as the
// main one, and nothing that the words say would break the ROM; nothing at
// all for a broken patch, or where the checker could not judge.
export function downloadsFor(check, romKind, convertedOk) {
  if (!check.way || check.broken)
    return [];
  const conv = when => ({ kind: 'converted', main: false, when });
  const orig = when => ({ kind: 'original', main: false, when });
  const main = d => Object.assign(d, { main: true });
  const rom = romSays(check, romKind);
  if (check.nes || rom === 'nes')
    return [main(orig('for the NES ROM it was made for'))];
  // Its own checks fit a BPS or UPS patch to the ROM: never converted.
  if (check.delta)
    return [main(orig('for the ROM it was made from, which it names by its CRC32'))];
  const out = [];
  if (check.way === 'with') {
    if (rom === 'with')
      out.push(main(orig('for your ROM, which has the header')));
    else if (rom === 'unknown')
      out.push(orig('if your ROM has the header'));
    if (convertedOk && rom === 'unknown')
      out.push(conv('if your ROM has no header'));
    else if (convertedOk)
      out.push(rom === 'with' ? conv('for a ROM without the header') : main(conv('for a ROM without the header')));
    if (!rom)
      out.push(orig('for a ROM with the header'));
  } else if (check.way === 'without') {
    out.push(main(orig(rom === 'with' ? 'after removing your ROM\'s header' : 'for a ROM without the header')));
  } else {
    if (convertedOk)
      out.push(conv('if the readme says the patch is for a ROM with the header, and your ROM has none'));
    out.push(orig('if the readme says the patch is for a ROM without the header, or your ROM has the header it was made for'));
  }
  return out;
}

// Whether the card would offer a converted patch, were one made: the only
// cards whose patch is converted.
export const offersConverted = (check, romKind) => downloadsFor(check, romKind, true).some(d => d.kind === 'converted');

// Whether the card's main action is the patched ROM, made with ips-apply:
// with a SNES ROM whose size tells its header, for a patch judged either
// way that is no NES patch nor broken, and a ROM that is not one the
// release says it is not; for a BPS or UPS patch, with the ROM it names;
// and with a NES ROM, for any patch that is not broken.
export function makesPatched(check, romKind) {
  if (check.delta)
    return !check.broken && !!(check.identity && check.identity.match);
  const rom = romSays(check, romKind);
  // A NES ROM takes its patch as it is: the header is a SNES matter.
  if (rom === 'nes')
    return !!check.way && !check.broken;
  return (check.way === 'with' || check.way === 'without') && !check.broken && !check.nes &&
    (rom === 'with' || rom === 'without') && !(check.identity && !check.identity.match);
}

// Whether the patched ROM may be made on a click that says what it risks:
// 'force' for a ROM the release does not name, 'made-for' where the
// evidence cannot tell and the readme must; else null.
export function patchedOnAsk(check, romKind) {
  const rom = romSays(check, romKind);
  if (check.delta || check.broken || check.nes || !check.way || (rom !== 'with' && rom !== 'without'))
    return null;
  if (check.way === 'unknown')
    return 'made-for';
  return check.identity && !check.identity.match ? 'force' : null;
}

// The patched ROM's name: the patch's, with the ROM's extension.
export function patchedName(patchPath, romName) {
  const [stem] = splitName(patchPath.replace(/.*[/\\]/, ''));
  const [, ext] = splitName(romName);
  return fitName(stem, ext || '.sfc');
}
