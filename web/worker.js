// The page's worker: opens a release's archive with ips-header-check's own
// reader, checks one patch at a time with ips-header-check, and
// converts it with ips-headerless where the card will offer a converted
// patch, off the page's thread, so that the page answers while a large
// patch converts. The page sends files as they are (File or Blob: the
// worker reads them, the page never does). The worker tells the page how
// far each step has read, then the verdict, then the conversion's result:
// the report as report.js keeps it, the converter's summary, and the
// converted patch, as a Blob.
// The two programs' modules come before this script, as the globals
// createIpsHeaderCheck and createIpsHeaderless (see tools/assemble.js).
import { outputName } from './common.js';
import { checkPatch, convertPatch, unpackRelease, applyPatch } from './convert.js';
import { readCheck, offersConverted, makesPatched, patchedName } from './offer.js';
import { readSummary, reportSink, wholeKeeper } from './report.js';

const read = async blob => new Uint8Array(await blob.arrayBuffer());
// Whether a ROM begins with a NES ROM's iNES header ("NES" 1A), as one
// named .nes but without it is no NES ROM ips-apply patches as it is.
const beginsInes = async file => (await read(file.slice(0, 4))).join() === '78,69,83,26';
const utf8 = s => new TextEncoder().encode(s);

// A message at each MiB read, and at the end.
function teller(id, step) {
  let told = -Infinity;
  return (done, total) => {
    if (done - told >= 1 << 20 || done === total) {
      told = done;
      postMessage({ id, type: 'progress', step, done, total });
    }
  };
}

// The words of what went wrong: the file system's own errors carry only a
// number.
const said = e => e && typeof e.errno === 'number' ? 'the page\'s file system refused the file (errno ' + e.errno + ')'
                                              : String(e && e.message || e);

// Both modules are made as the page opens and run once on a made-up patch
// of a few thousand records, so that the first patch chosen waits for no
// compiling: the browser compiles a module's hot code better only once it
// has run a while.
const warmed = (async () => {
  const records = 4096, patch = new Uint8Array(5 + records * 21 + 3);
  patch.set(utf8('PATCH'));
  for (let i = 0, at = 5; i < records; i++, at += 21) {
    const off = 0x8000 + i * 32;
    patch.set([off >> 16, off >> 8 & 255, off & 255, 0, 16], at);
  }
  patch.set(utf8('EOF'), patch.length - 3);
  await checkPatch(createIpsHeaderCheck, 'warm.ips', patch);
  await convertPatch(createIpsHeaderless, 'warm.ips', patch, 'warm-out.ips', { report: reportSink(), output: wholeKeeper() });
})().catch(() => {});

// The whole report, asked for: the patch converted again, its report kept.
async function wholeReport(id, patch) {
  try {
    const bytes = await read(patch.file), whole = wholeKeeper();
    const name = patch.path.replace(/.*[/\\]/, '');
    await convertPatch(createIpsHeaderless, name, bytes, outputName(name), { report: whole, output: { put: () => {} } });
    postMessage({ id, type: 'report', whole: whole.blob() });
  } catch (e) {
    postMessage({ id, type: 'report', message: said(e) });
  }
}

// A release's archive, opened by the checker's reader here, never on the
// page's thread: the checker's refusal, or its files as Blobs.
async function openArchive(id, archive) {
  try {
    const r = await unpackRelease(createIpsHeaderCheck, archive.name, archive.file, teller(id, 'open'));
    const files = r.files.map(f => ({ path: f.path, unread: f.unread, ips: f.ips, file: f.bytes && new Blob([f.bytes]) }));
    postMessage({ id, type: 'unpacked', status: r.status, lines: r.lines, data: r.data, files });
  } catch (e) {
    postMessage({ id, type: e && e.name === 'NotReadableError' ? 'unreadable' : 'error', message: said(e) });
  }
}

// The patched ROM, made with ips-apply: its lines, its results as data and
// the ROM as a Blob, as the message of type 'patched'.
// A failure to run it is the card's patched ROM's, not the card's.
async function patched(id, patch, bytes, files, rom, how = {}) {
  try {
    const r = await applyPatch(createIpsApply, patch.path, bytes, rom, patchedName(patch.path, rom.name),
                               { release: files, ...how });
    postMessage({ id, type: 'patched', status: r.status, lines: r.lines, data: r.data, outName: r.outName,
                  output: r.output && new Blob([r.output], { type: 'application/octet-stream' }), how });
  } catch (e) {
    postMessage({ id, type: 'patched', status: -1, lines: [said(e)], data: [], how });
  }
}

// The patched ROM asked for with a click: made the way the readme says
// (madeFor), or for a ROM the release does not name (force).
async function askedPatched(id, job) {
  try {
    const bytes = await read(job.patch.file);
    const files = await Promise.all(job.release.map(async f => ({ path: f.path, bytes: await read(f.file) })));
    await patched(id, job.patch, bytes, files, job.rom, { madeFor: job.madeFor, force: job.force });
  } catch (e) {
    postMessage({ id, type: 'patched', status: -1, lines: [said(e)], data: [], how: {} });
  }
}

// job: { id, patch: { path, file }, release: [{ path, file }], rom: { name,
// size, file } or null, nesRom: the same for a NES ROM, which only ips-apply
// is given, romKind: 'snes', 'nes' or null, convert: whether
// the card may still want a converted patch }; or { id, patch, wholeReport:
// true }; or { id, archive: { name, file } }; or { id, apply: { patch,
// release, rom, madeFor, force } }.
onmessage = async ({ data: { id, patch, release, rom, nesRom, romKind, convert, wholeReport: asked, archive, apply } }) => {
  await warmed;
  if (asked)
    return wholeReport(id, patch);
  if (archive)
    return openArchive(id, archive);
  if (apply)
    return askedPatched(id, apply);
  let bytes, files;
  try {
    bytes = await read(patch.file);
    files = await Promise.all(release.map(async f => ({ path: f.path, bytes: await read(f.file) })));
  } catch (e) {
    postMessage({ id, type: 'unreadable', message: said(e) });
    return;
  }
  try {
    postMessage({ id, type: 'progress', step: 'check', done: 0, total: bytes.length });
    const verdict = await checkPatch(createIpsHeaderCheck, patch.path, bytes,
                                     { release: files, rom, progress: teller(id, 'check') });
    postMessage({ id, type: 'verdict', ...verdict });
    const target = rom || (nesRom && await beginsInes(nesRom.file) ? nesRom : null);
    if (target && target.file && makesPatched(readCheck(verdict), romKind)) {
      postMessage({ id, type: 'progress', step: 'apply', done: 0, total: target.size });
      await patched(id, patch, bytes, files, target);
    }
    files = null;
    if (!convert || !offersConverted(readCheck(verdict), romKind)) {
      postMessage({ id, type: 'checked' });
      return;
    }
    postMessage({ id, type: 'progress', step: 'convert', done: 0, total: bytes.length });
    const name = patch.path.replace(/.*[/\\]/, '');
    const sink = reportSink(), output = wholeKeeper('application/octet-stream');
    const r = await convertPatch(createIpsHeaderless, name, bytes, outputName(name),
                                 { report: sink, output, progress: teller(id, 'convert') });
    postMessage({ id, type: 'done', status: r.status, outName: r.outName, output: output.blob(), ...sink.result(),
                  ...readSummary(r.summary) });
  } catch (e) {
    // The ROM, read only as the checker reads it, may have gone since.
    postMessage({ id, type: e && e.name === 'NotReadableError' ? 'unreadable' : 'error', message: said(e) });
  }
};
