// The page's downloads as one .zip of stored files (names in UTF-8, no
// compression, which the patches hardly need). A release's archive is read
// by the checker, not here.

const crcTable = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++)
      c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

// The CRC-32 of bytes, continuing from crc.
function crc32(bytes, crc = 0) {
  let c = crc ^ 0xFFFFFFFF;
  for (let i = 0; i < bytes.length; i++)
    c = crcTable[(c ^ bytes[i]) & 0xFF] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}

// files: [{ name, blob }]; a Blob of the .zip. Each file is read once, for
// its CRC, and the .zip holds the blob itself, not a copy of its bytes.
export async function zipStored(files) {
  const parts = [], central = [];
  let offset = 0;
  const head = (sig, size) => {
    const h = new DataView(new ArrayBuffer(size));
    h.setUint32(0, sig, true);
    return h;
  };
  for (const f of files) {
    const name = new TextEncoder().encode(f.name);
    const crc = crc32(new Uint8Array(await f.blob.arrayBuffer())), size = f.blob.size;
    const local = head(0x04034b50, 30);
    local.setUint16(4, 20, true);     // version needed
    local.setUint16(6, 0x0800, true); // names in UTF-8
    local.setUint16(12, 0x21, true);  // 1980-01-01
    local.setUint32(14, crc, true);
    local.setUint32(18, size, true);
    local.setUint32(22, size, true);
    local.setUint16(26, name.length, true);
    parts.push(local, name, f.blob);
    const entry = head(0x02014b50, 46);
    entry.setUint16(4, 20, true);
    entry.setUint16(6, 20, true);
    entry.setUint16(8, 0x0800, true);
    entry.setUint16(14, 0x21, true);
    entry.setUint32(16, crc, true);
    entry.setUint32(20, size, true);
    entry.setUint32(24, size, true);
    entry.setUint16(28, name.length, true);
    entry.setUint32(42, offset, true);
    central.push(entry, name);
    offset += 30 + name.length + size;
  }
  const size = central.reduce((n, p) => n + p.byteLength, 0);
  const end = head(0x06054b50, 22);
  end.setUint16(8, files.length, true);
  end.setUint16(10, files.length, true);
  end.setUint32(12, size, true);
  end.setUint32(16, offset, true);
  return new Blob([...parts, ...central, end], { type: 'application/zip' });
}
