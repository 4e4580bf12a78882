// Runs the program's own main on one patch at a time, in one instance of the
// WebAssembly module, made at the first call. The patch goes in as a file;
// the report and the converted patch come out of two devices of this
// script's own, in the large blocks the program writes.
'use strict';

// A device that keeps what is written to it; opening it empties it, as
// opening a file for writing does.
function collector(FS, minor) {
  const c = { chunks: [], dev: FS.makedev(64, minor) };
  FS.registerDevice(c.dev, {
    open: () => { c.chunks = []; },
    close: () => {},
    write: (stream, buffer, offset, length) => {
      c.chunks.push(buffer.slice(offset, offset + length));
      return length;
    },
  });
  return c;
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

// The name of the converted patch: "-headerless" before ".ips".
function outputName(name) {
  const m = /^(.*)(\.ips)$/i.exec(name);
  return m ? m[1] + '-headerless' + m[2] : name + '-headerless.ips';
}

const instances = new Map();

// The module, with its folder, its two devices and standard output on the
// report's device: the stream on descriptor 1 is closed, and the lowest free
// descriptor is 1 again.
async function instance(createModule) {
  const m = await createModule({ print: () => {}, printErr: () => {} });
  const FS = m.FS;
  FS.mkdir('/work');
  FS.chdir('/work');
  const report = collector(FS, 0), output = collector(FS, 1);
  FS.mkdev('/dev/report', report.dev);
  FS.close(FS.getStream(1));
  if (FS.open('/dev/report', 'w').fd !== 1)
    throw new Error('standard output could not be collected');
  return { m, FS, report, output };
}

// Converts bytes, the patch called name, into the patch called outName.
// Resolves to the exit status, the report exactly as printed, the output's
// bytes and the time taken in milliseconds, reading the patch included.
async function convertPatch(createModule, name, bytes, outName = outputName(name), start = performance.now()) {
  if (!instances.has(createModule))
    instances.set(createModule, instance(createModule));
  let it;
  try {
    it = await instances.get(createModule);
  } catch (e) {
    instances.delete(createModule);
    throw e;
  }
  const { m, FS, report, output } = it;
  report.chunks = [];
  output.chunks = [];
  FS.writeFile(name, bytes);
  FS.mkdev(outName, output.dev);
  let status;
  try {
    status = m.callMain([name, outName]);
  } catch (e) {
    instances.delete(createModule); // an instance that aborted is not used again
    throw e;
  } finally {
    for (const f of [name, outName])
      try { FS.unlink(f); } catch (e) { /* never made */ }
  }
  return {
    status,
    report: new TextDecoder().decode(joined(report.chunks)),
    output: joined(output.chunks),
    outName,
    ms: performance.now() - start,
  };
}

if (typeof module !== 'undefined')
  module.exports = { convertPatch, outputName };
