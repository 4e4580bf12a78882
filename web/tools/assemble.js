// Makes the one self-contained page: the template with the page's modules
// inlined, the worker's modules inside them as a string that the page turns
// into a worker, and a Content-Security-Policy that allows exactly that
// script, that style, that worker and the compiling of the WebAssembly.
//   node assemble.js TEMPLATE OUT.html --programs MODULE.js... --worker WORKER.js --page PAGE.js
// Each of WORKER.js and PAGE.js is the root of its modules: what they
// import, and what that imports, comes in first, each module in a scope of
// its own, so that a module sees only what it imports. The programs'
// modules (Emscripten's) come first in the worker, as the globals they are.
// "worker-source" is the module that holds the worker's script.
import fs from 'fs';
import path from 'path';
import crypto from 'crypto';

// Only the forms the page's modules use: one import statement of named
// bindings from a relative path, and "export" before a declaration.
const IMPORT = /^import\s*\{([^}]*)\}\s*from\s*'([^']+)';[ \t]*$/gm;
const EXPORT = /^export\s+(?:async\s+)?(?:function\*?|const|let|class)\s+([A-Za-z_$][\w$]*)/gm;

// The modules from root, each after those it imports, as one script;
// virtual: { name: source } for modules that are not files.
export function bundle(root, virtual = {}) {
  const done = new Map(), exports = new Map(), order = [], busy = new Set();
  const id = key => '$' + (virtual[key] !== undefined ? key : path.basename(key, '.js')).replace(/[^\w$]/g, '_');
  function visit(key, from) {
    if (done.has(key))
      return;
    if (busy.has(key))
      throw new Error('modules import each other in a circle: ' + [...busy, key].join(' -> '));
    busy.add(key);
    const source = virtual[key] ?? fs.readFileSync(key, 'utf8');
    const imports = [...source.matchAll(IMPORT)].map(m => {
      const dep = virtual[m[2]] !== undefined ? m[2] : path.resolve(path.dirname(key), m[2]);
      if (virtual[m[2]] === undefined && !fs.existsSync(dep))
        throw new Error(key + ' imports ' + m[2] + ', which is not there');
      return { names: m[1], dep };
    });
    for (const i of imports) {
      visit(i.dep, key);
      for (const name of i.names.split(',').map(n => n.trim().split(/\s+as\s+/)[0]).filter(n => n))
        if (!exports.get(i.dep).includes(name))
          throw new Error(key + ' imports ' + name + ' from ' + i.dep + ', which does not export it');
    }
    const exported = [...source.matchAll(EXPORT)].map(m => m[1]);
    exports.set(key, exported);
    let body = source.replace(IMPORT, (all, names, from) => {
      const dep = virtual[from] !== undefined ? from : path.resolve(path.dirname(key), from);
      return 'const {' + names.replace(/\s+as\s+/g, ': ') + '} = ' + id(dep) + ';';
    }).replace(/^export\s+/gm, '').replace(/^'use strict';\n/m, '');
    if (/^\s*(import|export)\b/m.test(body))
      throw new Error(key + ': an import or export in a form the assembler does not read');
    order.push('const ' + id(key) + ' = (() => {\n' + body + '\nreturn { ' + exported.join(', ') + ' };\n})();');
    busy.delete(key);
    done.set(key, true);
  }
  visit(path.resolve(root));
  return "'use strict';\n" + order.join('\n');
}

function main() {
  const [template, out, ...rest] = process.argv.slice(2);
  const groups = {};
  let group = null;
  for (const a of rest)
    a.startsWith('--') ? groups[group = a] = [] : groups[group].push(a);
  const programs = groups['--programs'], [workerRoot] = groups['--worker'], [pageRoot] = groups['--page'];
  const worker = programs.map(f => fs.readFileSync(f, 'utf8')).join('\n') + '\n' + bundle(workerRoot);
  // "<" as an escape, so that no "</script" can end the page's script early.
  const workerSource = 'export const WORKER_SOURCE = ' + JSON.stringify(worker).replace(/</g, '\\u003c') + ';\n';
  const script = bundle(pageRoot, { 'worker-source': workerSource });
  if (script.includes('</script'))
    throw new Error('a script holds "</script"');
  const hash = s => "'sha256-" + crypto.createHash('sha256').update(s, 'utf8').digest('base64') + "'";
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
}

if (process.argv[1] && path.resolve(process.argv[1]) === new URL(import.meta.url).pathname)
  main();
