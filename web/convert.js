// Runs the programs' own mains, each in one instance of its WebAssembly
// module, made at its first call. Each run has a folder of its own, made
// with the run's files and removed after it. The patch is a regular file
// there (the checker compares it with its twins as files), whose reads tell
// how far the program has read; the report and the converted patch come out
// of devices of this script's own, in the large blocks the program writes;
// so do the checker's results as data, which it writes where its
// environment says. The programs' modules are given to each call
// (createModule), so that the page's worker and node's tools run the same
// code.

export function joined(chunks) {
  const out = new Uint8Array(chunks.reduce((n, c) => n + c.length, 0));
  let at = 0;
  for (const c of chunks) {
    out.set(c, at);
    at += c.length;
  }
  return out;
}

// A device that hands each block written to it to sink.put(block).
function writable(FS, minor, sink) {
  const dev = FS.makedev(64, minor);
  FS.registerDevice(dev, {
    open: () => {},
    close: () => {},
    write: (stream, buffer, offset, length) => {
      sink.put(buffer.slice(offset, offset + length));
      return length;
    },
  });
  return dev;
}

const instances = new Map();
const KEEP_HEAP = 64 << 20;
const RESULTS = '/dev/results';

// The module, with its devices, and standard output on the report's device:
// the stream on descriptor 1 is closed, and the lowest free descriptor is 1
// again. The environment is set before the module's own start reads it.
async function instance(createModule, program, env) {
  const it = { runs: 0, report: { put: () => {} }, output: { put: () => {} }, results: { put: () => {} } };
  const environment = m => {
    m.ENV.IPS_HEADER_CHECK_RESULTS = m.ENV.IPS_HEADERLESS_RESULTS = m.ENV.IPS_APPLY_RESULTS = RESULTS;
    Object.assign(m.ENV, env);
  };
  it.m = await createModule({ print: () => {}, printErr: () => {}, thisProgram: program, preRun: [environment] });
  const FS = it.FS = it.m.FS;
  FS.mkdir('/work');
  const sink = which => ({ put: b => it[which].put(b) });
  it.reportDev = writable(FS, 0, sink('report'));
  it.outputDev = writable(FS, 1, sink('output'));
  FS.mkdev('/dev/report', it.reportDev);
  FS.mkdev(RESULTS, writable(FS, 2, sink('results')));
  FS.close(FS.getStream(1));
  if (FS.open('/dev/report', 'w').fd !== 1)
    throw new Error('standard output could not be collected');
  return it;
}

// One instance for each module and environment: a program reads its
// environment once, as it starts.
const key = (createModule, env) => env ? createModule.name + ' ' + JSON.stringify(env) : createModule;

export async function ready(createModule, program, env = null) {
  const k = key(createModule, env);
  if (!instances.has(k))
    instances.set(k, instance(createModule, program, env || {}));
  try {
    return await instances.get(k);
  } catch (e) {
    instances.delete(k);
    throw e;
  }
}

// A path the folder can hold: its parts, without empty ones, "." or "..".
function safePath(path) {
  const parts = path.split(/[/\\]/).filter(p => p !== '' && p !== '.' && p !== '..');
  return parts.length ? parts.join('/') : 'unnamed';
}

// Makes path in the run's folder as what says: a device's number, the
// bytes of a file, { bytes, read } for a file whose reads call read(done)
// with how far they have come, { blob, read } for a file read from the
// Blob only where and when the program reads it (in a worker, which can
// read a Blob at once), or { size } for a file whose size alone is wanted
// (its bytes are never read: the checker only asks a ROM's size). The
// folder's files hold the bytes given, never a copy.
function put(FS, path, what) {
  const at = path.lastIndexOf('/');
  if (at > 0)
    FS.mkdirTree(path.slice(0, at));
  if (typeof what === 'number') {
    FS.mkdev(path, what);
  } else if (what instanceof Uint8Array) {
    FS.writeFile(path, what, { canOwn: true });
  } else if (what.bytes) {
    FS.writeFile(path, what.bytes, { canOwn: true });
    const node = FS.lookupPath(path).node, ops = node.stream_ops;
    node.stream_ops = Object.assign({}, ops, {
      read: (stream, buffer, offset, length, position) => {
        const n = ops.read(stream, buffer, offset, length, position);
        what.read(position + n);
        return n;
      },
    });
  } else if (what.blob) {
    FS.writeFile(path, new Uint8Array(0));
    const node = FS.lookupPath(path).node, size = what.blob.size;
    node.usedBytes = size;
    node.stream_ops = Object.assign({}, node.stream_ops, {
      read: (stream, buffer, offset, length, position) => {
        const n = Math.max(0, Math.min(length, size - position));
        if (n)
          buffer.set(new Uint8Array(new FileReaderSync().readAsArrayBuffer(what.blob.slice(position, position + n))), offset);
        what.read(position + n);
        return n;
      },
    });
  } else {
    FS.writeFile(path, new Uint8Array(0));
    FS.lookupPath(path).node.usedBytes = what.size;
  }
}

function removeTree(FS, path) {
  for (const name of FS.readdir(path)) {
    if (name === '.' || name === '..')
      continue;
    const p = path + '/' + name;
    if (FS.isDir(FS.lstat(p).mode))
      removeTree(FS, p);
    else
      FS.unlink(p);
  }
  FS.rmdir(path);
}

// A file's name as an argument: one that begins with "-" would read as an
// option.
const arg = path => path.startsWith('-') ? './' + path : path;

// Runs program's main with args in a folder of its own, which make(it)
// fills first (through put); an instance that aborted is not used again.
async function runMain(createModule, program, args, make, env = null, after = null) {
  const k = key(createModule, env);
  const it = await ready(createModule, program, env);
  const dir = '/work/' + it.runs++;
  it.FS.mkdir(dir);
  it.FS.chdir(dir);
  try {
    make(it, (path, what) => put(it.FS, dir + '/' + path, what));
    let status;
    try {
      status = it.m.callMain(args);
    } catch (e) {
      instances.delete(k);
      throw e;
    }
    return after ? after(it, dir, status) : status;
  } finally {
    it.FS.chdir('/work');
    removeTree(it.FS, dir);
    // A module's memory grows and never shrinks: one that a large input
    // grew is let go, and the next call makes it anew.
    if (it.m.HEAPU8.length > KEEP_HEAP)
      instances.delete(k);
  }
}

// Converts bytes, the patch called name, into the patch called outName.
// Resolves to the exit status, the report exactly as printed and the
// output's bytes (unless opts.report and opts.output take their blocks as
// they come), what the converter summarized as data (src/summary.h), and
// the time taken in milliseconds. opts.progress(done, total) hears how far
// the program has read.
export async function convertPatch(createModule, name, bytes, outName, opts = {}) {
  const start = performance.now();
  const report = [], output = [], results = [];
  name = safePath(name).replace(/.*\//, '');
  const status = await runMain(createModule, 'ips-headerless', [arg(name), arg(outName)], (it, put) => {
    it.report = opts.report ?? { put: b => report.push(b) };
    it.output = opts.output ?? { put: b => output.push(b) };
    it.results = { put: b => results.push(b) };
    put(name, { bytes, read: done => opts.progress && opts.progress(done, bytes.length) });
    put(outName, it.outputDev);
  });
  return {
    status,
    report: opts.report ? null : new TextDecoder().decode(joined(report)),
    output: opts.output ? null : joined(output),
    summary: new TextDecoder().decode(joined(results)),
    outName,
    ms: performance.now() - start,
  };
}

// Runs ips-header-check on the patch at path, with the other files of its
// release (opts.release: [{ path, bytes }]) and the ROM (opts.rom: { name,
// size, file }, whose bytes it hashes, read where it reads them) if given: its exit status, its lines, and its results as
// data, one row of fields for each line (see the checker's main.cpp).
// opts.progress(done, total) hears how far it has read the patch.
export async function checkPatch(createCheck, path, bytes, opts = {}) {
  const said = [], results = [];
  path = safePath(path);
  const seen = new Set([path]);
  const release = (opts.release || []).map(f => ({ path: safePath(f.path), bytes: f.bytes }))
    .filter(f => !seen.has(f.path) && seen.add(f.path));
  const args = [];
  for (const f of release)
    args.push('--release', arg(f.path));
  args.push(arg(path));
  let rom = null;
  if (opts.rom) {
    rom = safePath(opts.rom.name).replace(/.*\//, '');
    if (rom === path || release.some(f => f.path === rom))
      rom = 'rom/' + rom;
    args.push(arg(rom));
  }
  const status = await runMain(createCheck, 'ips-header-check', args, (it, put) => {
    it.report = { put: b => said.push(b) };
    it.results = { put: b => results.push(b) };
    for (const f of release)
      put(f.path, f.bytes);
    put(path, { bytes, read: done => opts.progress && opts.progress(done, bytes.length) });
    // The ROM's bytes, which the checker hashes, where they are given.
    if (rom)
      put(rom, opts.rom.file ? { blob: opts.rom.file, read: () => {} } : { size: opts.rom.size });
  });
  const rows = text => new TextDecoder().decode(joined(text)).split('\n').filter(l => l !== '');
  return { status, lines: rows(said), data: rows(results).map(l => l.split('\t')) };
}

// Opens a release's archive (a Blob) with the checker's own reader, in the
// folder its environment names: resolves to its exit status, its lines and
// its results as data (a refusal's line, when it refused the archive), and
// its files, [{ path, bytes or null, unread, ips }], in the archive's order
// (see unpack_into in the checker's main.cpp), whose bytes are to be copied
// at once (they are the module's, and let go after this call). progress(done, total) hears
// how far it has read the archive.
const UNPACKED = 'unpacked';

export async function unpackRelease(createCheck, name, blob, progress = () => {}) {
  const said = [], results = [];
  name = safePath(name).replace(/.*\//, '');
  const env = { IPS_HEADER_CHECK_UNPACK: UNPACKED };
  return runMain(createCheck, 'ips-header-check', [arg(name)], (it, put) => {
    it.report = { put: b => said.push(b) };
    it.results = { put: b => results.push(b) };
    it.FS.mkdir(UNPACKED);
    put(name, { blob, read: done => progress(done, blob.size) });
  }, env, (it, dir, status) => {
    const rows = text => new TextDecoder().decode(joined(text)).split('\n').filter(l => l !== '');
    const files = [];
    if (status === 0) {
      const fields = new TextDecoder().decode(it.FS.readFile(dir + '/' + UNPACKED + '/list')).split('\0');
      for (let i = 0; 3 * i + 2 < fields.length; i++) {
        // ips: the patch's format (ips, bps, ups), or nothing for another file.
        const [path, unread, ips] = fields.slice(3 * i, 3 * i + 3);
        // The file's own bytes, not a copy: the caller copies them out
        // before the folder is removed.
        const node = unread ? null : it.FS.lookupPath(dir + '/' + UNPACKED + '/' + i).node;
        files.push({ path, unread, ips: ips !== '', bytes: node && (node.contents || new Uint8Array(0)).subarray(0, node.usedBytes) });
      }
    }
    return { status, lines: rows(said), data: rows(results).map(l => l.split('\t')), files };
  });
}

// Applies the patch (bytes, at path) to the ROM (rom: { name, file }, read
// where the program reads it) with ips-apply, with the other files of its
// release (opts.release: [{ path, bytes }]), opts.madeFor ('with' or
// 'without', for a patch whose evidence cannot tell) and opts.force (for a
// ROM that is not the one the release names), into outName: its exit
// status, its lines, its results as data (the result's CRC32 and whether
// it is the one the release names), and the patched ROM's bytes, or null
// where none was written.
export async function applyPatch(createApply, path, bytes, rom, outName, opts = {}) {
  const said = [], results = [];
  path = safePath(path);
  const seen = new Set([path]);
  const release = (opts.release || []).map(f => ({ path: safePath(f.path), bytes: f.bytes }))
    .filter(f => !seen.has(f.path) && seen.add(f.path));
  let romPath = safePath(rom.name).replace(/.*\//, '');
  if (seen.has(romPath) || release.some(f => f.path === romPath))
    romPath = 'rom/' + romPath;
  const out = 'out/' + safePath(outName).replace(/.*\//, '');
  const args = [];
  for (const f of release)
    args.push('--release', arg(f.path));
  if (opts.madeFor)
    args.push('--made-for', opts.madeFor);
  if (opts.force)
    args.push('--force');
  args.push(arg(path), arg(romPath), out);
  return runMain(createApply, 'ips-apply', args, (it, put) => {
    it.report = { put: b => said.push(b) };
    it.results = { put: b => results.push(b) };
    for (const f of release)
      put(f.path, f.bytes);
    put(path, bytes);
    put(romPath, { blob: rom.file, read: () => {} });
    it.FS.mkdir('out');
  }, null, (it, dir, status) => {
    const rows = text => new TextDecoder().decode(joined(text)).split('\n').filter(l => l !== '');
    let output = null;
    if (status === 0) {
      const node = it.FS.lookupPath(dir + '/' + out).node;
      output = (node.contents || new Uint8Array(0)).subarray(0, node.usedBytes);
    }
    return { status, lines: rows(said), data: rows(results).map(l => l.split('\t')), output, outName };
  });
}
