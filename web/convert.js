// Runs the program's own main on one patch, in a fresh instance of the
// WebAssembly module: the program keeps state for one run only. The patch
// goes in as a file; the report and the converted patch come out of two
// devices of this script's own, in the large blocks the program writes.
'use strict';

// A device that keeps what is written to it; opening it anew empties it, as
// opening a file for writing does.
function collector(FS, minor, path) {
  const c = { chunks: [], path };
  const dev = FS.makedev(64, minor);
  FS.registerDevice(dev, {
    open: () => { c.chunks = []; },
    close: () => {},
    write: (stream, buffer, offset, length) => {
      c.chunks.push(buffer.slice(offset, offset + length));
      return length;
    },
  });
  FS.mkdev(path, dev);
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

// Converts bytes, the patch called name, into the patch called outName.
// Resolves to the exit status, the report exactly as printed, the output's
// bytes and the time taken in milliseconds.
async function convertPatch(createModule, name, bytes, outName = outputName(name)) {
  const start = performance.now();
  const m = await createModule({ print: () => {}, printErr: () => {} });
  const FS = m.FS;
  FS.mkdir('/work');
  FS.chdir('/work');
  FS.writeFile(name, bytes);
  const output = collector(FS, 1, outName);
  // Standard output becomes a collector too: the stream on descriptor 1 is
  // closed, and the lowest free descriptor is 1 again.
  const report = collector(FS, 0, '/dev/report');
  FS.close(FS.getStream(1));
  if (FS.open('/dev/report', 'w').fd !== 1)
    throw new Error('standard output could not be collected');
  const status = m.callMain([name, outName]);
  m._fflush(0); // a failure returns without flushing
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
