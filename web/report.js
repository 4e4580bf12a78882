// The worker's reading of a report as the program writes it, block by
// block, without holding more of it than it must: the whole in blobs, its
// start as text, its last line, and from its rows the counts and the
// picture of where the records lie.
import { KINDS, kindOf } from './common.js';
import { joined } from './convert.js';

const REPORT_LIMIT = 1 << 20;
const BINS = 512;

// The whole of what the program writes: Blobs may keep what they hold
// outside the worker's memory, and a report of hundreds of MiB goes into one
// every 32 MiB.
export function wholeKeeper(type = 'text/plain') {
  const k = { chunks: [], size: 0, held: 0 };
  k.put = block => {
    k.chunks.push(block);
    k.size += block.length;
    k.held += block.length;
    if (k.held >= 32 << 20) {
      k.chunks = [new Blob(k.chunks)];
      k.held = 0;
    }
  };
  k.blob = () => new Blob(k.chunks, { type });
  return k;
}

// Its first REPORT_LIMIT bytes.
function headKeeper() {
  const h = { parts: [], size: 0 };
  h.put = block => {
    if (h.size >= REPORT_LIMIT)
      return;
    const part = block.subarray(0, REPORT_LIMIT - h.size);
    h.parts.push(part);
    h.size += part.length;
  };
  h.text = () => new TextDecoder().decode(joined(h.parts));
  return h;
}

// Whole lines to line(bytes, start, end), however the blocks cut them, read
// as bytes, in each block as it comes: a report of millions of rows is
// never made into strings. A line longer than any row is no row, and is
// not kept. The last 4 KiB are kept for the last line.
const LONGEST_ROW = 128;

function lineReader(line) {
  const r = { carry: null, skipping: false, tail: new Uint8Array(0) };
  r.put = block => {
    let start = 0;
    if (r.carry || r.skipping) {
      const nl = block.indexOf(10);
      const upTo = nl < 0 ? block.length : nl;
      if (!r.skipping && r.carry.length + upTo <= LONGEST_ROW) {
        const joinedLine = joined([r.carry, block.subarray(0, upTo)]);
        if (nl < 0)
          r.carry = joinedLine;
        else
          line(joinedLine, 0, joinedLine.length);
      } else {
        r.carry = null;
        r.skipping = nl < 0;
      }
      if (nl < 0) {
        r.keepTail(block);
        return;
      }
      r.carry = null;
      r.skipping = false;
      start = nl + 1;
    }
    for (let e = block.indexOf(10, start); e >= 0; start = e + 1, e = block.indexOf(10, start))
      line(block, start, e);
    if (start < block.length) {
      if (block.length - start <= LONGEST_ROW)
        r.carry = block.slice(start);
      else
        r.skipping = true;
    }
    r.keepTail(block);
  };
  r.keepTail = block => {
    r.tail = block.length >= 4096 ? block.slice(-4096) : joined([r.tail, block]).slice(-4096);
  };
  r.lastLine = () => {
    const lines = new TextDecoder().decode(r.tail).split('\n').filter(l => l !== '');
    return lines.length ? lines[lines.length - 1] : '';
  };
  return r;
}

// Where the records lie: bins over [0, span), a record past span doubling
// it and merging bins; and the first 4 KiB, with the header, in bins of 16
// bytes.
function picture() {
  const p = { span: 0x400, bins: new Uint8Array(BINS), startBins: new Uint8Array(256), extent: 0 };
  p.mark = (first, last, bit) => {
    while (last >= p.span) {
      for (let i = 0; i < BINS / 2; i++)
        p.bins[i] = p.bins[2 * i] | p.bins[2 * i + 1];
      p.bins.fill(0, BINS / 2);
      p.span *= 2;
    }
    const per = p.span / BINS;
    for (let b = Math.floor(first / per); b <= Math.floor(last / per); b++)
      p.bins[b] |= bit;
    for (let b = first >> 4; b <= Math.min(last >> 4, p.startBins.length - 1); b++)
      p.startBins[b] |= bit;
    p.extent = Math.max(p.extent, last + 1);
  };
  return p;
}

// The end marker's place, which no record may be moved to.
const EOF_OFFSET = 0x454F46;

// A row, "    0 | 000210 - 000211 | 000010 - 000011 | N", read from its
// bytes into row (BEFORE's first and last, AFTER's first): false for a
// line that is not a row (the heading, a failure). No string or closure is
// made for it: a report has millions of rows.
const HEX = new Int8Array(256).fill(-1);
for (let c = 0; c < 16; c++)
  HEX['0123456789abcdef'.charCodeAt(c)] = c;
const SPACE = 32, BAR = 124, DASH = 45, DIGIT0 = 48, DIGIT9 = 57, YES = 89, NO = 78;
const row = { first: 0, last: 0, after: 0 };
let at = 0;

function hexAt(b, end) {
  let v = 0, n = 0;
  for (let d; at < end && n < 8 && (d = HEX[b[at]]) >= 0; at++, n++)
    v = v * 16 + d;
  return n ? v : -1;
}

function sepAt(b, end, mark) {
  if (at + 3 > end || b[at] !== SPACE || b[at + 1] !== mark || b[at + 2] !== SPACE)
    return false;
  at += 3;
  return true;
}

// Whether [start, last] is spaces, then digits, the last one at last.
function leadIsChunk(b, start, last) {
  let i = last;
  while (i > start && b[i - 1] >= DIGIT0 && b[i - 1] <= DIGIT9)
    i--;
  while (i > start && b[i - 1] === SPACE)
    i--;
  return i === start;
}

// Six hex digits at i, or -1.
function hex6(b, i) {
  const v = HEX[b[i]] << 20 | HEX[b[i + 1]] << 16 | HEX[b[i + 2]] << 12 | HEX[b[i + 3]] << 8 | HEX[b[i + 4]] << 4 |
            HEX[b[i + 5]];
  return (HEX[b[i]] | HEX[b[i + 1]] | HEX[b[i + 2]] | HEX[b[i + 3]] | HEX[b[i + 4]] | HEX[b[i + 5]]) < 0 ? -1 : v;
}

function readRow(b, start, end) {
  // Most rows have offsets of six digits each: their last 40 bytes are
  // " | ffffff - ffffff | ffffff - ffffff | N", in their places.
  if (end - start >= 41 && b[end - 39] === BAR && b[end - 30] === DASH && b[end - 21] === BAR &&
      b[end - 12] === DASH && b[end - 3] === BAR && b[end - 40] === SPACE && b[end - 41] >= DIGIT0 &&
      b[end - 41] <= DIGIT9 && (b[end - 1] === YES || b[end - 1] === NO)) {
    row.first = hex6(b, end - 37);
    row.last = hex6(b, end - 28);
    row.after = hex6(b, end - 19);
    if (row.first >= 0 && row.last >= 0 && row.after >= 0 && hex6(b, end - 10) >= 0 && b[end - 38] === SPACE &&
        b[end - 31] === SPACE && b[end - 29] === SPACE && b[end - 22] === SPACE && b[end - 20] === SPACE &&
        b[end - 13] === SPACE && b[end - 11] === SPACE && b[end - 4] === SPACE && b[end - 2] === SPACE)
      return leadIsChunk(b, start, end - 41);
  }
  at = start;
  while (at < end && b[at] === SPACE)
    at++;
  const digits = at;
  while (at < end && b[at] >= DIGIT0 && b[at] <= DIGIT9)
    at++;
  if (at === digits || !sepAt(b, end, BAR) || (row.first = hexAt(b, end)) < 0 || !sepAt(b, end, DASH) ||
      (row.last = hexAt(b, end)) < 0 || !sepAt(b, end, BAR) || (row.after = hexAt(b, end)) < 0 ||
      !sepAt(b, end, DASH) || hexAt(b, end) < 0 || !sepAt(b, end, BAR))
    return false;
  return at + 1 === end && (b[at] === YES || b[at] === NO);
}

// Counts each row's record by its kind and marks it in the picture; notes
// a row whose record would be moved onto the end marker, which ends the
// conversion.
function rowCounter(pic) {
  const counts = { records: 0 };
  for (const k of KINDS)
    counts[k.name] = 0;
  const r = { counts, clash: false };
  r.line = (bytes, start, end) => {
    if (!readRow(bytes, start, end))
      return;
    const kind = kindOf(row.first, row.last);
    counts.records++;
    counts[kind.name]++;
    pic.mark(row.first, row.last, kind.bit);
    if (row.after === EOF_OFFSET)
      r.clash = true;
  };
  return r;
}

export function reportSink() {
  const whole = wholeKeeper(), head = headKeeper(), pic = picture(), rows = rowCounter(pic);
  const lines = lineReader(rows.line);
  return {
    put: block => {
      whole.put(block);
      head.put(block);
      lines.put(block);
    },
    // What the page shows of it.
    result: () => {
      const truncated = whole.size > REPORT_LIMIT;
      return {
        report: head.text(), truncated, reportSize: whole.size, whole: truncated ? whole.blob() : null,
        lastLine: lines.lastLine(), counts: rows.counts, clash: rows.clash,
        picture: { bins: pic.bins, span: pic.span, extent: pic.extent, startBins: pic.startBins },
      };
    },
  };
}
