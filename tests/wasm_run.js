// Runs a program's WebAssembly build as a command, for the tests of the
// native one: node tests/wasm_run.js MODULE.js ARG...
// The files of the folder it is run in are copied into the module's memory,
// and what the program leaves there, new, changed or removed, is copied back,
// so that a test checks the folder as it would after the native program.
'use strict';
const fs = require('fs');
const path = require('path');

async function main() {
  const [modulePath, ...args] = process.argv.slice(2);
  const create = require(path.resolve(modulePath));
  const m = await create({ print: s => process.stdout.write(s + '\n'), printErr: s => process.stderr.write(s + '\n') });
  m.FS.mkdir('/run');
  m.FS.chdir('/run');
  const before = new Map();
  for (const name of fs.readdirSync('.')) {
    const st = fs.statSync(name);
    if (st.isFile()) {
      const bytes = fs.readFileSync(name);
      m.FS.writeFile(name, bytes);
      before.set(name, bytes);
    } else if (st.isDirectory()) {
      m.FS.mkdir(name);
    }
  }
  let status;
  try {
    status = m.callMain(args);
  } catch (e) {
    status = typeof e.status === 'number' ? e.status : 1;
  }
  for (const name of m.FS.readdir('.')) {
    if (!m.FS.isFile(m.FS.stat(name).mode))
      continue;
    const bytes = Buffer.from(m.FS.readFile(name));
    if (!before.has(name) || !bytes.equals(before.get(name)))
      fs.writeFileSync(name, bytes);
  }
  for (const name of before.keys())
    if (!m.FS.analyzePath(name).exists)
      fs.unlinkSync(name);
  process.exitCode = status;
}

main();
