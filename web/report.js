// The worker's keeping of a report as the program writes it, block by
// block, without holding more of it than it must: its start as text, its
// last line, or the whole in blobs when that is asked for; and the
// converter's summary of what it did, as data: the counts and the picture
// of where the records lie.
import { KINDS } from './common.js';
import { joined } from './convert.js';

const REPORT_LIMIT = 1 << 20;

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

// The last 4 KiB, for the last line: a failure's.
function tailKeeper() {
  const t = { tail: new Uint8Array(0) };
  t.put = block => {
    t.tail = block.length >= 4096 ? block.slice(-4096) : joined([t.tail, block]).slice(-4096);
  };
  t.lastLine = () => {
    const lines = new TextDecoder().decode(t.tail).split('\n').filter(l => l !== '');
    return lines.length ? lines[lines.length - 1] : '';
  };
  return t;
}

// What the converter summarized (src/summary.h): how it ended, its counts of
// each kind, and the picture of where the records lay, its bins' bits
// those of KINDS.
export function readSummary(text) {
  const fields = new Map(text.split('\n').filter(l => l).map(l => [l.slice(0, l.indexOf(' ')), l.slice(l.indexOf(' ') + 1)]));
  const number = name => Number(fields.get(name) || 0);
  const bins = name => Uint8Array.from(fields.get(name) || '', c => c.charCodeAt(0) - 48);
  const counts = { records: number('records') };
  for (const k of KINDS)
    counts[k.name] = number(k.name);
  return {
    ending: fields.get('ending') || null, clash: fields.get('ending') === 'clash', counts,
    picture: { bins: bins('bins'), span: number('span'), extent: number('extent'), startBins: bins('start') },
  };
}

// The report as the program writes it, handed on in its blocks, never read
// row by row: its start, its size and its last line. The whole of a report
// past the limit is not kept (it may be many times the patch's size): the
// page asks for it when it is wanted, and the program writes it again.
export function reportSink() {
  const head = headKeeper(), tail = tailKeeper();
  let size = 0;
  return {
    put: block => {
      size += block.length;
      head.put(block);
      tail.put(block);
    },
    // What the page shows of it.
    result: () => ({ report: head.text(), truncated: size > REPORT_LIMIT, reportSize: size, lastLine: tail.lastLine() }),
  };
}
