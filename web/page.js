// The page: hands every chosen or dropped patch to the program and shows
// what it said, with a download of the converted patch where it succeeded.
'use strict';

const results = document.getElementById('results');
let queue = Promise.resolve();

function element(tag, className, text) {
  const e = document.createElement(tag);
  if (className)
    e.className = className;
  if (text !== undefined)
    e.textContent = text;
  return e;
}

async function show(file) {
  const result = element('section', 'result');
  result.dataset.file = file.name;
  result.append(element('h2', '', file.name));
  results.append(result);
  const r = await convertPatch(createIpsHeaderless, file.name, new Uint8Array(await file.arrayBuffer()));
  const report = element('pre', 'report', r.report);
  if (r.status === 0) {
    const link = element('a', 'download', 'Download ' + r.outName);
    link.download = r.outName;
    link.href = URL.createObjectURL(new Blob([r.output], { type: 'application/octet-stream' }));
    const p = element('p');
    p.append(link);
    result.append(p);
  } else {
    // The program's last line says what went wrong.
    const lines = r.report.split('\n').filter(l => l !== '');
    const error = element('p', 'error', lines.length ? lines[lines.length - 1] : 'The conversion failed.');
    error.setAttribute('role', 'alert');
    result.append(error);
  }
  result.append(report, element('p', 'time', 'Converted in ' + Math.round(r.ms) + ' ms.'));
  result.classList.add(r.status === 0 ? 'ok' : 'failed');
}

// One file at a time, in the order given.
function convertAll(files) {
  for (const file of files)
    queue = queue.then(() => show(file)).catch(e => console.error(e));
}

document.getElementById('pick').addEventListener('change', e => {
  convertAll(Array.from(e.target.files));
  e.target.value = '';
});
document.addEventListener('dragover', e => {
  e.preventDefault();
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
document.addEventListener('drop', e => {
  e.preventDefault();
  document.body.classList.remove('dragging');
  convertAll(Array.from(e.dataTransfer.files));
});
