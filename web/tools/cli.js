// The WebAssembly build as a command, through the page's own modules:
//   node web/tools/cli.js MODULE.js IN.ips OUT.ips
// prints the report, writes OUT.ips and exits with the program's status, so
// that the tests of the native program can run against it.
import fs from 'fs';
import path from 'path';
import { createRequire } from 'module';
import { convertPatch } from '../convert.js';

const [modulePath, input, output] = process.argv.slice(2);
// Emscripten's module is a script of its own, not an ES module.
const createModule = createRequire(import.meta.url)(path.resolve(modulePath));
const r = await convertPatch(createModule, path.basename(input), fs.readFileSync(input), path.basename(output));
process.stdout.write(r.report);
fs.writeFileSync(output, r.output);
process.exitCode = r.status;
