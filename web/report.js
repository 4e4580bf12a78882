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

// Whole lines to line(l), however the blocks cut them, and the last 4 KiB
// of text kept for the last line.
function lineReader(line) {
  const r = { decoder: new TextDecoder(), partial: '', tail: '' };
  r.put = block => {
    const text = r.decoder.decode(block, { stream: true });
    const lines = (r.partial + text).split('\n');
    r.partial = lines.pop();
    for (const l of lines)
      line(l);
    r.tail = (r.tail + text).slice(-4096);
  };
  r.lastLine = () => {
    const lines = r.tail.split('\n').filter(l => l !== '');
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

// Counts each row's record by its kind and marks it in the picture; notes
// a row whose record would be moved onto the end marker, which ends the
// conversion.
function rowCounter(pic) {
  const row = /^ *\d+ \| ([0-9a-f]+) - ([0-9a-f]+) \| ([0-9a-f]+) - [0-9a-f]+ \| [YN]$/;
  const counts = { records: 0 };
  for (const k of KINDS)
    counts[k.name] = 0;
  const r = { counts, clash: false };
  r.line = l => {
    const m = row.exec(l);
    if (!m)
      return;
    const first = parseInt(m[1], 16), last = parseInt(m[2], 16), kind = kindOf(first, last);
    counts.records++;
    counts[kind.name]++;
    pic.mark(first, last, kind.bit);
    if (parseInt(m[3], 16) === EOF_OFFSET)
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
