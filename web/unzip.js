// A release's .zip, opened in the page: its entries from the central
// directory, each read as a Blob, stored or deflated (the browser inflates),
// its CRC checked. Nothing in it is run: its entries are only handed to the
// checker as bytes. Bounded: an entry past ENTRY_LIMIT is not read.
import { crc32 } from './zip.js';

const ENTRY_LIMIT = 64 << 20;

export class ZipError extends Error {}

async function bytesAt(file, at, n) {
  return new DataView(await file.slice(at, at + n).arrayBuffer());
}

// Entry names in UTF-8 when flagged so or when they read as it; else the
// Shift-JIS of Japanese releases; else windows-1252, as a stand-in for the
// old DOS code page whose letters it shares.
function entryName(raw, flags) {
  for (const label of flags & 0x800 ? ['utf-8'] : ['utf-8', 'shift_jis']) {
    try {
      return new TextDecoder(label, { fatal: true }).decode(raw);
    } catch (e) { /* the next one */ }
  }
  return new TextDecoder('windows-1252').decode(raw);
}

// The entries: [{ path, method, flags, crc, csize, size, offset }], folders
// left out; or a ZipError that says why the file is not a .zip the page
// reads.
export async function zipEntries(file) {
  const tailSize = Math.min(file.size, 22 + 0xFFFF);
  const tail = await bytesAt(file, file.size - tailSize, tailSize);
  let end = -1;
  for (let i = tailSize - 22; i >= 0 && end < 0; i--)
    if (tail.getUint32(i, true) === 0x06054b50)
      end = i;
  if (end < 0)
    throw new ZipError('it is not a .zip file (it has no central directory)');
  const count = tail.getUint16(end + 10, true), dirSize = tail.getUint32(end + 12, true);
  const dirAt = tail.getUint32(end + 16, true);
  if (count === 0xFFFF || dirAt === 0xFFFFFFFF)
    throw new ZipError('it is a ZIP64 file, which the page does not read');
  if (dirAt + dirSize > file.size)
    throw new ZipError('it is cut short or damaged (its directory lies past its end)');
  const dir = await bytesAt(file, dirAt, dirSize);
  const entries = [];
  for (let at = 0, k = 0; k < count; k++) {
    if (at + 46 > dirSize || dir.getUint32(at, true) !== 0x02014b50)
      throw new ZipError('it is damaged (its directory ends early)');
    const nameLen = dir.getUint16(at + 28, true), extraLen = dir.getUint16(at + 30, true);
    const commentLen = dir.getUint16(at + 32, true);
    const raw = new Uint8Array(dir.buffer, dir.byteOffset + at + 46, Math.min(nameLen, dirSize - at - 46));
    const e = {
      path: entryName(raw, dir.getUint16(at + 8, true)), flags: dir.getUint16(at + 8, true),
      method: dir.getUint16(at + 10, true), crc: dir.getUint32(at + 16, true),
      csize: dir.getUint32(at + 20, true), size: dir.getUint32(at + 24, true), offset: dir.getUint32(at + 42, true),
    };
    if (!/[/\\]$/.test(e.path))
      entries.push(e);
    at += 46 + nameLen + extraLen + commentLen;
  }
  return entries;
}

// Why the page will not read the entry, or null.
export function unreadable(e) {
  if (e.flags & 1)
    return 'it is encrypted';
  if (e.method !== 0 && e.method !== 8)
    return 'it is compressed in a way the page does not read (method ' + e.method + ')';
  if (e.size > ENTRY_LIMIT || e.csize === 0xFFFFFFFF)
    return 'it is larger than ' + (ENTRY_LIMIT >> 20) + ' MiB';
  return null;
}

// The entry's bytes as a Blob, or a ZipError.
export async function entryBlob(file, e) {
  const why = unreadable(e);
  if (why)
    throw new ZipError(why);
  const local = await bytesAt(file, e.offset, 30);
  if (local.byteLength < 30 || local.getUint32(0, true) !== 0x04034b50)
    throw new ZipError('the .zip is damaged where this file begins');
  const start = e.offset + 30 + local.getUint16(26, true) + local.getUint16(28, true);
  let stream = file.slice(start, start + e.csize).stream();
  if (e.method === 8)
    stream = stream.pipeThrough(new DecompressionStream('deflate-raw'));
  const parts = [];
  let size = 0, crc = 0;
  const reader = stream.getReader();
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done)
        break;
      size += value.length;
      if (size > e.size)
        throw new ZipError('it holds more than the .zip says it does');
      crc = crc32(value, crc);
      parts.push(value);
    }
  } catch (err) {
    reader.cancel().catch(() => {});
    throw err instanceof ZipError ? err : new ZipError('it is damaged (it does not inflate)');
  }
  if (size !== e.size || crc !== e.crc)
    throw new ZipError('it is damaged (its size or CRC does not match)');
  return new Blob(parts);
}
