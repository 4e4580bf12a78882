// The WebAssembly build as a command, through the page's own script:
//   node web/cli.js MODULE.js IN.ips OUT.ips
// prints the report, writes OUT.ips and exits with the program's status, so
// that the tests of the native program can run against it.
'use strict';
const fs = require('fs');
const path = require('path');
const { convertPatch } = require('./convert.js');

async function main() {
  const [modulePath, input, output] = process.argv.slice(2);
  const createModule = require(path.resolve(modulePath));
  const r = await convertPatch(createModule, path.basename(input), fs.readFileSync(input),
                               path.basename(output));
  process.stdout.write(r.report);
  fs.writeFileSync(output, r.output);
  process.exitCode = r.status;
}

main();
