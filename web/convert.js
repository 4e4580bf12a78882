// Runs the programs' own mains on one patch at a time, each in one instance
// of its WebAssembly module, made at its first call. The patch goes in
// through a device of this script's own, which tells how far the program
// has read; the report and the converted patch come out of two more, in the
// large blocks the program writes.
'use strict';

const utf8 = new TextEncoder();

// The name of the converted patch: "-headerless" before ".ips", within the
// 255 bytes that file systems allow a name, so that a browser never cancels
// its download: a long stem is cut at a character's boundary.
function outputName(name) {
  const m = /^(.*)(\.ips)$/i.exec(name);
  let stem = m ? m[1] : name;
  const tail = '-headerless' + (m ? m[2] : '.ips');
  while (utf8.encode(stem + tail).length > 255)
    stem = Array.from(stem).slice(0, -1).join('');
  return stem + tail;
}

function joined(chunks) {
  const out = new Uint8Array(chunks.reduce((n, c) => n + c.length, 0));
  let at = 0;
  for (const c of chunks) {
    out.set(c, at);
    at += c.length;
  }
  return out;
}

// A device that hands each block written to it to sink(block).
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

// A device that reads from source.bytes, telling source.read(done) how far.
function readable(FS, minor, source) {
  const dev = FS.makedev(64, minor);
  FS.registerDevice(dev, {
    open: stream => { stream.at = 0; },
    close: () => {},
    read: (stream, buffer, offset, length) => {
      const n = Math.min(length, source.bytes.length - stream.at);
      buffer.set(source.bytes.subarray(stream.at, stream.at + n), offset);
      stream.at += n;
      source.read(stream.at);
      return n;
    },
  });
  return dev;
}

const instances = new Map();

// The module, with its folder and devices, and standard output on the
// report's device: the stream on descriptor 1 is closed, and the lowest free
// descriptor is 1 again.
async function instance(createModule) {
  const it = { report: { put: () => {} }, output: { put: () => {} }, input: { bytes: new Uint8Array(0), read: () => {} } };
  it.m = await createModule({ print: () => {}, printErr: () => {} });
  const FS = it.FS = it.m.FS;
  FS.mkdir('/work');
  FS.chdir('/work');
  const sink = which => ({ put: b => it[which].put(b) });
  it.reportDev = writable(FS, 0, sink('report'));
  it.outputDev = writable(FS, 1, sink('output'));
  it.inputDev = readable(FS, 2, { get bytes() { return it.input.bytes; }, read: n => it.input.read(n) });
  FS.mkdev('/dev/report', it.reportDev);
  FS.close(FS.getStream(1));
  if (FS.open('/dev/report', 'w').fd !== 1)
    throw new Error('standard output could not be collected');
  return it;
}

// Runs main with args, the named files made as devices first and removed
// after; an instance that aborted is not used again.
async function runMain(createModule, args, files) {
  if (!instances.has(createModule))
    instances.set(createModule, instance(createModule));
  let it;
  try {
    it = await instances.get(createModule);
  } catch (e) {
    instances.delete(createModule);
    throw e;
  }
  for (const [name, dev] of files(it))
    it.FS.mkdev(name, dev);
  try {
    return it.m.callMain(args);
  } catch (e) {
    instances.delete(createModule);
    throw e;
  } finally {
    for (const [name] of files(it))
      try { it.FS.unlink(name); } catch (e) { /* never made */ }
  }
}

// Converts bytes, the patch called name, into the patch called outName.
// Resolves to the exit status, the report exactly as printed (unless
// opts.report takes its blocks as they come), the output's bytes, and the
// time taken in milliseconds from opts.start. opts.progress(done, total)
// hears how far the program has read.
async function convertPatch(createModule, name, bytes, outName = outputName(name), opts = {}) {
  const start = opts.start ?? performance.now();
  const report = [], output = [];
  const status = await runMain(createModule, [name, outName], it => {
    it.report = opts.report ?? { put: b => report.push(b) };
    it.output = { put: b => output.push(b) };
    it.input = { bytes, read: done => opts.progress && opts.progress(done, bytes.length) };
    return [[name, it.inputDev], [outName, it.outputDev]];
  });
  return {
    status,
    report: opts.report ? null : new TextDecoder().decode(joined(report)),
    output: joined(output),
    outName,
    ms: performance.now() - start,
  };
}

// Runs ips-header-check on the patch: its exit status and its lines.
async function checkPatch(createCheck, name, bytes) {
  const said = [];
  const status = await runMain(createCheck, [name], it => {
    it.report = { put: b => said.push(b) };
    it.input = { bytes, read: () => {} };
    return [[name, it.inputDev]];
  });
  return { status, lines: new TextDecoder().decode(joined(said)).split('\n').filter(l => l !== '') };
}

if (typeof module !== 'undefined')
  module.exports = { convertPatch, checkPatch, outputName };
