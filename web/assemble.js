// Makes the one self-contained page: the template with the page's scripts
// inlined, the worker's scripts inside them as a string that the page turns
// into a worker, and a Content-Security-Policy that allows exactly that
// script, that style, that worker and the compiling of the WebAssembly.
//   node assemble.js TEMPLATE OUT.html --worker SCRIPT.js... --page SCRIPT.js...
'use strict';
const fs = require('fs');
const crypto = require('crypto');

const [template, out, ...rest] = process.argv.slice(2);
const at = rest.indexOf('--page');
const workerFiles = rest.slice(1, at), pageFiles = rest.slice(at + 1);
const read = files => files.map(f => fs.readFileSync(f, 'utf8')).join('\n');
const hash = s => "'sha256-" + crypto.createHash('sha256').update(s, 'utf8').digest('base64') + "'";
// "<" as an escape, so that no "</script" can end the page's script early.
const worker = JSON.stringify(read(workerFiles)).replace(/</g, '\\u003c');
const script = 'const WORKER_SOURCE = ' + worker + ';\n' + read(pageFiles);
if (script.includes('</script'))
  throw new Error('a script holds "</script"');
let page = fs.readFileSync(template, 'utf8');
const style = /<style>([\s\S]*?)<\/style>/.exec(page)[1];
// The module fetches its WebAssembly from a data: URL inside the page: that
// reads the page itself, never the network. The worker is made from a blob:
// of the page's own script.
const csp = ["default-src 'none'", "connect-src data:", `script-src ${hash(script)} 'wasm-unsafe-eval'`,
             "worker-src blob:", `style-src ${hash(style)}`, "img-src data: blob:", "base-uri 'none'",
             "form-action 'none'"].join('; ');
page = page.replace('@CSP@', csp).split('@SCRIPT@').join(script);
fs.writeFileSync(out, page);
