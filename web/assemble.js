// Makes the one self-contained page: the template with the scripts inlined,
// and a Content-Security-Policy that allows exactly that script, that style
// and the compiling of the WebAssembly inside it.
//   node assemble.js TEMPLATE OUT.html SCRIPT.js...
'use strict';
const fs = require('fs');
const crypto = require('crypto');

const [template, out, ...scripts] = process.argv.slice(2);
const hash = s => "'sha256-" + crypto.createHash('sha256').update(s, 'utf8').digest('base64') + "'";
const script = scripts.map(f => fs.readFileSync(f, 'utf8')).join('\n');
if (script.includes('</script'))
  throw new Error('a script holds "</script"');
let page = fs.readFileSync(template, 'utf8');
const style = /<style>([\s\S]*?)<\/style>/.exec(page)[1];
// The module fetches its WebAssembly from a data: URL inside the page: that
// reads the page itself, never the network.
const csp = ["default-src 'none'", "connect-src data:", `script-src ${hash(script)} 'wasm-unsafe-eval'`,
             `style-src ${hash(style)}`, "base-uri 'none'", "form-action 'none'"].join('; ');
page = page.replace('@CSP@', csp).split('@SCRIPT@').join(script);
fs.writeFileSync(out, page);
