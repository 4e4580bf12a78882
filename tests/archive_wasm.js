// The checker's WebAssembly, as the page's build makes it, against the
// native program on release archives: the same output byte for byte and the
// same exit status.
//   node tests/archive_wasm.js NATIVE MODULE.js [ARCHIVE...]
// With no archive, it makes a few in a temporary folder: stored and
// deflated zips (node's zlib) with patches, readmes and a .docx.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { spawnSync } = require('child_process');

function crc32(buf) {
  let c = ~0;
  for (const b of buf) {
    c ^= b;
    for (let k = 0; k < 8; k++)
      c = (c >>> 1) ^ (0xEDB88320 & -(c & 1));
  }
  return ~c >>> 0;
}

// A zip of [name, bytes, deflated] members.
function zipOf(members) {
  const body = [], dir = [];
  let at = 0;
  for (const [name, bytes, deflated] of members) {
    const data = deflated ? zlib.deflateRawSync(bytes) : bytes, n = Buffer.from(name);
    const common = Buffer.alloc(26);
    common.writeUInt16LE(20, 0);
    common.writeUInt16LE(deflated ? 8 : 0, 4);
    common.writeUInt32LE(crc32(bytes), 10);
    common.writeUInt32LE(data.length, 14);
    common.writeUInt32LE(bytes.length, 18);
    common.writeUInt16LE(n.length, 22);
    const local = Buffer.concat([Buffer.from('PK\x03\x04', 'latin1'), common, n, data]);
    const central = Buffer.alloc(46);
    central.write('PK\x01\x02', 0, 'latin1');
    central.writeUInt16LE(20, 4);
    common.copy(central, 6);
    central.writeUInt32LE(at, 42);
    dir.push(central, n);
    body.push(local);
    at += local.length;
  }
  const d = Buffer.concat(dir), end = Buffer.alloc(22);
  end.write('PK\x05\x06', 0, 'latin1');
  end.writeUInt16LE(members.length, 8);
  end.writeUInt16LE(members.length, 10);
  end.writeUInt32LE(d.length, 12);
  end.writeUInt32LE(at, 16);
  return Buffer.concat([...body, d, end]);
}

function made(dir) {
  const patch = (off) => Buffer.concat([Buffer.from('PATCH'), Buffer.from([off >> 16, off >> 8 & 255, off & 255, 0, 4]),
                                        Buffer.from([0x12, 0x34, 0xED, 0xCB]), Buffer.from('EOF')]);
  const readme = Buffer.from('Apply this patch only to an unheadered ROM.\n'.repeat(3));
  const docx = zipOf([['[Content_Types].xml', Buffer.from('<Types/>'), false],
                      ['word/document.xml', Buffer.from('<w:p><w:r><w:t>For a headered ROM.</w:t></w:r></w:p>'), true]]);
  const archives = {
    'one.zip': zipOf([['Game.ips', patch(0x123456), true], ['readme.txt', readme, true]]),
    'twins.zip': zipOf([['a/x_H.ips', patch(0x101DC), false], ['b/x_NH.ips', patch(0x7FDC), true],
                        ['b/readme.txt', readme, false]]),
    'docx.zip': zipOf([['p.ips', patch(0x123456), true], ['Read me.docx', docx, false]]),
    'none.zip': zipOf([['readme.txt', readme, true]]),
  };
  return Object.entries(archives).map(([name, bytes]) => {
    fs.writeFileSync(path.join(dir, name), bytes);
    return path.join(dir, name);
  });
}

async function main() {
  const [native, modulePath, ...given] = process.argv.slice(2);
  const create = require(path.resolve(modulePath));
  const dir = given.length ? null : fs.mkdtempSync(path.join(os.tmpdir(), 'ips-archive-wasm-'));
  const archives = given.length ? given : made(dir);
  let failed = 0;
  for (const file of archives) {
    const name = path.basename(file);
    const mine = spawnSync(path.resolve(native), [name], { cwd: path.dirname(file), encoding: 'utf8' });
    let out = '';
    const m = await create({ print: (s) => { out += s + '\n'; }, printErr: () => {} });
    m.FS.writeFile('/' + name, fs.readFileSync(file));
    m.FS.chdir('/');
    let status;
    try {
      status = m.callMain([name]);
    } catch (e) {
      status = e.status;
    }
    if (out !== mine.stdout || status !== mine.status) {
      failed++;
      console.log(`${name}: the WebAssembly said (status ${status}):\n${out}the native program (status ${mine.status}):\n${mine.stdout}`);
    }
  }
  if (dir)
    fs.rmSync(dir, { recursive: true });
  console.log(`${archives.length - failed} of ${archives.length} archives: the same verdicts, words and status`);
  process.exitCode = failed ? 1 : 0;
}

main();
