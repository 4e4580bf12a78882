// The page's worker, after convert.js: checks and converts one patch at a time with the two
// programs, off the page's thread, so that the page answers while a large
// patch converts. It tells the page how far the program has read, then the
// verdict, then the result: the report's start (all of it up to a limit, and
// past it the whole as a blob), how many records were moved, cut and
// dropped, and where they lie, for the picture.
'use strict';

const REPORT_LIMIT = 1 << 20;
const BINS = 512;

// Takes the report as the program writes it, block by block.
function reportSink() {
  const s = {
    chunks: [], size: 0, head: [], headSize: 0, tail: '', partial: '',
    counts: { records: 0, moved: 0, cut: 0, dropped: 0 },
    span: 0x400, bins: new Uint8Array(BINS), extent: 0, startBins: new Uint8Array(256),
    decoder: new TextDecoder(),
  };
  const row = /^ *\d+ \| ([0-9a-f]+) - ([0-9a-f]+) \| [0-9a-f]+ - [0-9a-f]+ \| [YN]$/;
  // Bins over [0, span); a record past span doubles it, merging bins.
  function mark(first, last, kind) {
    while (last >= s.span) {
      for (let i = 0; i < BINS / 2; i++)
        s.bins[i] = s.bins[2 * i] | s.bins[2 * i + 1];
      s.bins.fill(0, BINS / 2);
      s.span *= 2;
    }
    const per = s.span / BINS;
    for (let b = Math.floor(first / per); b <= Math.floor(last / per); b++)
      s.bins[b] |= kind;
    // The first 4 KiB, with the header, in bins of 16 bytes.
    for (let b = first >> 4; b <= Math.min(last >> 4, 255); b++)
      s.startBins[b] |= kind;
    s.extent = Math.max(s.extent, last + 1);
  }
  function line(l) {
    const m = row.exec(l);
    if (!m)
      return;
    const first = parseInt(m[1], 16), last = parseInt(m[2], 16);
    s.counts.records++;
    // Moved whole, cut at the header's end, or dropped inside it.
    if (first >= 0x200) {
      s.counts.moved++;
      mark(first, last, 1);
    } else if (last >= 0x200) {
      s.counts.cut++;
      mark(first, last, 2);
    } else {
      s.counts.dropped++;
      mark(first, last, 4);
    }
  }
  let held = 0;
  s.put = block => {
    s.chunks.push(block);
    s.size += block.length;
    // Blobs may keep what they hold outside the worker's memory: a report
    // of hundreds of MiB goes into one every 32 MiB.
    held += block.length;
    if (held >= 32 << 20) {
      s.chunks = [new Blob(s.chunks)];
      held = 0;
    }
    if (s.headSize < REPORT_LIMIT) {
      const part = block.subarray(0, REPORT_LIMIT - s.headSize);
      s.head.push(part);
      s.headSize += part.length;
    }
    const text = s.partial + s.decoder.decode(block, { stream: true });
    const lines = text.split('\n');
    s.partial = lines.pop();
    for (const l of lines)
      line(l);
    s.tail = (s.tail + text).slice(-4096);
  };
  return s;
}

onmessage = async ({ data: { id, name, bytes } }) => {
  try {
    bytes = new Uint8Array(bytes);
    const verdict = await checkPatch(createIpsHeaderCheck, name, bytes);
    postMessage({ id, type: 'verdict', ...verdict });
    const sink = reportSink();
    let told = 0;
    const r = await convertPatch(createIpsHeaderless, name, bytes, outputName(name), {
      report: sink,
      progress: (done, total) => {
        if (done - told >= 1 << 20 || done === total) {
          told = done;
          postMessage({ id, type: 'progress', done, total });
        }
      },
    });
    const truncated = sink.size > REPORT_LIMIT;
    const lines = sink.tail.split('\n').filter(l => l !== '');
    postMessage({
      id, type: 'done', status: r.status, outName: r.outName, output: r.output,
      report: new TextDecoder().decode(joined(sink.head)), truncated, reportSize: sink.size,
      whole: truncated ? new Blob(sink.chunks, { type: 'text/plain' }) : null,
      lastLine: lines.length ? lines[lines.length - 1] : '',
      counts: sink.counts, bins: sink.bins, span: sink.span, extent: sink.extent, startBins: sink.startBins,
    }, [r.output.buffer]);
  } catch (e) {
    postMessage({ id, type: 'error', message: String(e && e.message || e) });
  }
};
