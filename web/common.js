// Shared by the page and its worker: the names of what the page hands out,
// how a name is shown, and the kinds of record in the report.
// Chromium on Linux cancels the download of a name past 244 bytes, and
// other browsers and file systems stop at 255: 240 leaves room for the
// " (1)" a browser adds to a name it already saved.
export const NAME_LIMIT = 240;

// stem + tail within NAME_LIMIT bytes of UTF-8, the stem cut at a
// character's boundary, so that the tail (the extension, and what the page
// adds before it) is always kept whole.
export function fitName(stem, tail) {
  const utf8 = new TextEncoder();
  let room = NAME_LIMIT - utf8.encode(tail).length;
  let out = '';
  for (const ch of stem) {
    room -= utf8.encode(ch).length;
    if (room < 0)
      break;
    out += ch;
  }
  return out + tail;
}

// name's stem and its extension (".ips"), or the whole name and "".
export function splitName(name) {
  const m = /^(.+)(\.[^.\s]{1,8})$/.exec(name);
  return m ? [m[1], m[2]] : [name, ''];
}

// "Game.ips" as downloaded: within the limit, its extension kept.
export function downloadName(name, suffix = '') {
  const [stem, ext] = splitName(name);
  return fitName(stem, suffix + ext);
}

// The converted patch's name: "-headerless" before ".ips".
export function outputName(name) {
  const [stem, ext] = splitName(name);
  return /^\.ips$/i.test(ext) ? fitName(stem, '-headerless' + ext) : fitName(name, '-headerless.ips');
}

// A name or a line as the page shows it: what would break the line or hide
// what the name is written as an escape, as the programs write it (\n, \t,
// \r, or \xNN for each byte of UTF-8), and the controls that reorder the
// text around them too (U+202E would show "gpj.exe" for "exe.jpg").
const HIDING = /[\u0000-\u001f\u007f-\u009f\u2028\u2029\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/gu;
const SHORT = { '\n': '\\n', '\t': '\\t', '\r': '\\r' };
export const shownName = text => text.replace(HIDING, ch => SHORT[ch] ||
  Array.from(new TextEncoder().encode(ch), b => '\\x' + b.toString(16).padStart(2, '0')).join(''));

// The copier header's size, which the page needs to read the report's rows
// by (the program's own is named in detop.h).
export const HEADER_SIZE = 0x200;

// What the conversion does with a record, by where it lay: moved whole, cut
// at the header's end, or dropped inside it; bit marks the kind in the
// picture's bins.
export const KINDS = [{ name: 'moved', bit: 1 }, { name: 'cut', bit: 2 }, { name: 'dropped', bit: 4 }];

export function kindOf(first, last) {
  return KINDS[first >= HEADER_SIZE ? 0 : last >= HEADER_SIZE ? 1 : 2];
}

