// Times the page's own script under node against the native program on the
// same patches: median of ROUNDS runs each, the module's start included.
//   node web/tools/bench.js MODULE.js NATIVE ROUNDS PATCH...
import fs from 'fs';
import path from 'path';
import { execFileSync } from 'child_process';
import { createRequire } from 'module';
import { convertPatch } from '../convert.js';

const median = v => v.sort((a, b) => a - b)[v.length >> 1];

async function main() {
  const [modulePath, native, rounds, ...patches] = process.argv.slice(2);
  const createModule = createRequire(import.meta.url)(path.resolve(modulePath));
  const out = path.join(path.dirname(patches[0]), 'web-bench-out.ips');
  console.log('input'.padEnd(16) + 'web ms'.padStart(10) + 'native ms'.padStart(10) + 'ratio'.padStart(8));
  for (const p of patches) {
    const bytes = fs.readFileSync(p);
    const web = [], nat = [];
    for (let r = 0; r < Number(rounds); r++) {
      web.push((await convertPatch(createModule, 'in.ips', bytes, 'out.ips')).ms);
      const t0 = process.hrtime.bigint();
      execFileSync(native, [p, out], { stdio: ['ignore', 'ignore', 'inherit'] });
      nat.push(Number(process.hrtime.bigint() - t0) / 1e6);
    }
    const w = median(web), n = median(nat);
    console.log(path.basename(p).padEnd(16) + w.toFixed(1).padStart(10) + n.toFixed(1).padStart(10) +
                ((w / n).toFixed(2) + 'x').padStart(8));
  }
  fs.rmSync(out, { force: true });
}

main();
