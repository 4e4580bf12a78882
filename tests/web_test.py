#!/usr/bin/python3
"""The page in a real headless Chromium, over file:// and from a local server:
every patch must come out as the native program converts it, with the same
report, the same bytes in the real download, and no download where it fails.

  tests/web_test.py IPS-HEADERLESS IPS-HEADER-CHECK PAGE.html
"""
import base64
import functools
import http.server
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

NATIVE, CHECK, PAGE = (os.path.abspath(a) for a in sys.argv[1:4])
del sys.argv[1:4]
# ips-apply, built beside the checker, where it is.
APPLY = os.path.join(os.path.dirname(CHECK), 'ips-apply')
# Whether the checker takes the other files of a patch's release.
RELEASE_EVIDENCE = subprocess.run([CHECK, '--help'], capture_output=True).returncode == 0


def be24(v):
    return bytes([v >> 16 & 255, v >> 8 & 255, v & 255])


def plain(off, payload):
    return be24(off) + len(payload).to_bytes(2, 'big') + payload


def rle(off, run, fill):
    return be24(off) + b'\0\0' + run.to_bytes(2, 'big') + bytes([fill])


def large_patch():
    p = bytearray(b'PATCH')
    for i in range(260):  # about 16 MiB
        p += plain(0x100 + i * 0xFFFF, bytes([i % 251]) * 0xFFFF)
        p += rle(0x150 + i * 0x1000, 0x300, i % 256)
    return bytes(p + b'EOF')


def one_byte_records(size):
    """A patch of about size bytes of one-byte records: a report eight times as large."""
    p = bytearray(b'PATCH')
    rec = 0
    while len(p) < size:
        p += plain(0x200 + rec % 0xFFFE00, bytes([rec & 255]))
        rec += 1
    return bytes(p + b'EOF')


def number(v):
    """A BPS or UPS number: seven bits a byte, the last byte's top bit set."""
    out = bytearray()
    while True:
        x, v = v & 0x7F, v >> 7
        if v == 0:
            return bytes(out + bytes([x | 0x80]))
        out.append(x)
        v -= 1


def with_crcs(body, source, target):
    import zlib
    body += zlib.crc32(source).to_bytes(4, 'little') + zlib.crc32(target).to_bytes(4, 'little')
    return body + zlib.crc32(body).to_bytes(4, 'little')


def bps_of(source, target):
    """A BPS patch of SourceRead where the bytes agree and TargetRead where not."""
    p = bytearray(b'BPS1' + number(len(source)) + number(len(target)) + number(0))
    i = 0
    while i < len(target):
        same = i < len(source) and source[i] == target[i]
        j = i
        while j < len(target) and (j < len(source) and source[j] == target[j]) == same:
            j += 1
        p += number((j - i - 1) << 2 | (0 if same else 1)) + (b'' if same else target[i:j])
        i = j
    return with_crcs(bytes(p), source, target)


def ups_of(source, target):
    p = bytearray(b'UPS1' + number(len(source)) + number(len(target)))
    n, i, last = max(len(source), len(target)), 0, 0
    at = lambda s, k: s[k] if k < len(s) else 0
    while i < n:
        if at(source, i) == at(target, i):
            i += 1
            continue
        p += number(i - last)
        while i < n and at(source, i) != at(target, i):
            p.append(at(source, i) ^ at(target, i))
            i += 1
        p.append(0)
        i += 1
        last = i
    return with_crcs(bytes(p), source, target)


SAMPLE = open(os.path.join(os.path.dirname(__file__), '..', 'examples', 'sample.ips'), 'rb').read()
PATCHES = {
    'sample.ips': SAMPLE,
    'no-magic.ips': b'PATCX' + plain(0x300, b'ab') + b'EOF',
    'cut.ips': b'PATCH' + plain(0x210, b'abcd') + bytes.fromhex('000300000a') + b'xy',
    'onto-eof.ips': b'PATCH' + plain(0x210, b'ab') + plain(0x455146, b'xy') + b'EOF',
    'second.ips': b'PATCH' + rle(0x180, 0x100, 0x77) + plain(0x200, b'z') + b'EOF',
    'third.ips': b'PATCH' + plain(0x1000, b'third') + b'EOF123',
    'large.ips': large_patch(),
    # an agreeing checksum and a field of the internal header (one record
    # alone never decides), 0x200 late or in their places
    'with.ips': b'PATCH' + plain(0x101DC, bytes.fromhex('1234edcb')) + plain(0x101D5, b'\x21') +
                plain(0x300, b'x') + b'EOF',
    'without.ips': b'PATCH' + plain(0x7FDC, bytes.fromhex('1234edcb')) + plain(0x7FD7, b'\x0c') +
                   plain(0x300, b'x') + b'EOF',
    'gone.ips': b'PATCH' + plain(0x300, b'x') + b'EOF',
    'ones.ips': one_byte_records(16 << 20),
    # a NES ROM's header written at 0
    'ines.ips': b'PATCH' + plain(0, b'NES\x1a\x02\x01') + plain(0x300, b'x') + b'EOF',
    # 1,421 rows fill the report's first block but for less than the line
    # that says why chunk 1,421 cannot be moved: that line straddles two
    # writes.
    'straddle.ips': b'PATCH' + b''.join(plain(0x400 + 4 * i, b'ab') for i in range(1421)) +
                    plain(0x455146, b'xy') + b'EOF',
}
LONG = 'ロム' * 40 + '.ips'  # 244 bytes, with nowhere to break a line
ROMS = {'Game (headered).sfc': 0x100200, 'Game.SMC': 0x100000, 'Odd.sfc': 0x100100, 'Game.nes': 0x40010}
# What the ROM's card says of it.
ROM_HEADERS = {'Game (headered).sfc': 'with', 'Game.SMC': 'without', 'Odd.sfc': 'unknown', 'Game.nes': 'nes'}


def write(path, data):
    with open(path, 'wb') as f:
        f.write(data)


def native(name, data):
    """What the native program prints, returns and writes for the patch."""
    with tempfile.TemporaryDirectory() as d:
        write(os.path.join(d, name), data)
        out = name[:-4] + '-headerless.ips'
        p = subprocess.run([NATIVE, name, out], cwd=d, capture_output=True)
        # An input it refuses leaves no output file.
        out = os.path.join(d, out)
        if not os.path.exists(out):
            return p.returncode, p.stdout.decode(), b''
        with open(out, 'rb') as f:
            return p.returncode, p.stdout.decode(), f.read()


def native_check(name, data, rom=None, release=()):
    """What the native checker prints and returns for the patch: release is
    [(path, bytes)], rom (name, size)."""
    status, lines, _ = native_results(name, data, rom, release)
    return status, lines


def native_results(name, data, rom=None, release=()):
    """native_check's, and the checker's results as data: its rows of fields."""
    with tempfile.TemporaryDirectory() as d:
        args = [CHECK]
        for path, data_ in release:
            os.makedirs(os.path.dirname(os.path.join(d, path)), exist_ok=True)
            write(os.path.join(d, path), data_)
            args += ['--release', path]
        os.makedirs(os.path.dirname(os.path.join(d, name)), exist_ok=True)
        write(os.path.join(d, name), data)
        args.append(name)
        if rom:
            with open(os.path.join(d, rom[0]), 'wb') as f:
                f.truncate(rom[1])
            args.append(rom[0])
        results = os.path.join(d, 'results')
        p = subprocess.run(args, cwd=d, capture_output=True, env=dict(os.environ, IPS_HEADER_CHECK_RESULTS=results))
        with open(results) as f:
            rows = [l.split('\t') for l in f.read().split('\n') if l]
        return p.returncode, [l for l in p.stdout.decode().split('\n') if l], rows


def native_apply(name, data, rom, rom_bytes, release=(), args=()):
    """What the native ips-apply returns and writes for the patch on the ROM:
    release is [(path, bytes)]; the patched ROM's bytes, or None."""
    with tempfile.TemporaryDirectory() as d:
        cmd = [APPLY]
        for path, data_ in release:
            write(os.path.join(d, path), data_)
            cmd += ['--release', path]
        write(os.path.join(d, name), data)
        write(os.path.join(d, rom), rom_bytes)
        p = subprocess.run(cmd + list(args) + [name, rom, 'out.bin'], cwd=d, capture_output=True)
        out = os.path.join(d, 'out.bin')
        if not os.path.exists(out):
            return p.returncode, None
        with open(out, 'rb') as f:
            return p.returncode, f.read()


def broken(rows):
    """Whether the checker's data says the patch itself is broken."""
    return any(r[0] == 'failure' and r[1] in ('not-ips', 'patch-unreadable', 'patch-unopened') or
               r[0] == 'clue' and r[3] == 'cut' for r in rows)


def nes(rows):
    return any(r[0] == 'clue' and r[3] == 'iNES header' for r in rows)


def raw_zip(members):
    """A zip written field by field, to say what no packer would: members
    are (name, method, crc, stated size, stored bytes)."""
    import struct
    body, central = b'', b''
    for name, method, crc, size, data in members:
        n = name.encode()
        fields = struct.pack('<HHHHHIII', 20, 0, method, 0, 0x21, crc, len(data), size)
        central += struct.pack('<IH', 0x02014b50, 20) + fields + struct.pack('<HHHHHII', len(n), 0, 0, 0, 0, 0, len(body)) + n
        body += struct.pack('<I', 0x04034b50) + fields + struct.pack('<HH', len(n), 0) + n + data
    end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, len(members), len(members), len(central), len(body), 0)
    return body + central + end


def deflated(data):
    import zlib
    z = zlib.compressobj(9, zlib.DEFLATED, -15)
    return z.compress(data) + z.flush()


def docx(*paragraphs):
    """A Word 2007 document of the paragraphs, as Word lays one out."""
    import io
    import zipfile
    body = ''.join('<w:p><w:r><w:t>%s</w:t></w:r></w:p>' % p for p in paragraphs)
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/'
                   'package/2006/content-types"/>')
        z.writestr('word/document.xml', '<?xml version="1.0"?><w:document xmlns:w="http://schemas.openxmlformats.org/'
                   'wordprocessingml/2006/main"><w:body>%s</w:body></w:document>' % body)
    return buf.getvalue()


class Server(http.server.SimpleHTTPRequestHandler):
    paths = []

    def log_message(self, *args):
        Server.paths.append(self.path)


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.inputs = os.path.join(cls.tmp.name, 'in')
        cls.downloads = os.path.join(cls.tmp.name, 'downloads')
        os.makedirs(cls.inputs)
        os.makedirs(cls.downloads)
        for name, data in PATCHES.items():
            write(os.path.join(cls.inputs, name), data)
        write(os.path.join(cls.inputs, LONG), PATCHES['with.ips'])
        for name, size in ROMS.items():
            with open(os.path.join(cls.inputs, name), 'wb') as f:
                f.write(bytes(range(256)) * (size // 256) + bytes(size % 256))
        cls.want = {name: native(name, data) for name, data in PATCHES.items() if name != 'ones.ips'}
        cls.want_check = {name: native_results(name, data) for name, data in PATCHES.items()}

        handler = functools.partial(Server, directory=os.path.dirname(PAGE))
        cls.server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()

        o = webdriver.ChromeOptions()
        o.binary_location = os.environ.get('CHROMIUM', '/usr/bin/chromium')
        for a in ['--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run',
                  '--disable-background-networking', '--disable-component-update', '--disable-sync',
                  '--window-size=1000,1000']:
            o.add_argument(a)
        if hasattr(os, 'geteuid') and os.geteuid() == 0:
            o.add_argument('--no-sandbox')
        o.add_experimental_option('prefs', {'download.default_directory': cls.downloads,
                                            'download.prompt_for_download': False})
        o.set_capability('goog:loggingPrefs', {'performance': 'ALL', 'browser': 'ALL'})
        cls.driver = webdriver.Chrome(service=Service(os.environ.get('CHROMEDRIVER', '/usr/bin/chromedriver')),
                                      options=o)
        cls.driver.execute_cdp_cmd('Browser.setDownloadBehavior',
                                   {'behavior': 'allow', 'downloadPath': cls.downloads})

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.shutdown()
        cls.server.server_close()
        cls.tmp.cleanup()

    def urls(self):
        return ['file://' + PAGE,
                'http://127.0.0.1:%d/%s' % (self.server.server_port, os.path.basename(PAGE))]

    def open_page(self, url):
        self.driver.get(url)
        self.driver.get_log('performance')  # what loading the page itself asked for
        self.driver.get_log('browser')

    def pick(self, *names):
        picker = self.driver.find_element(By.CSS_SELECTOR, 'input[type=file]')
        picker.send_keys('\n'.join(os.path.join(self.inputs, n) for n in names))

    def drop(self, name):
        self.drop_bytes(name, PATCHES[name])

    def drop_bytes(self, name, data):
        data = base64.b64encode(data).decode()
        self.driver.execute_script('''
            const bytes = Uint8Array.from(atob(arguments[1]), c => c.charCodeAt(0));
            const t = new DataTransfer();
            t.items.add(new File([bytes], arguments[0]));
            document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: t, bubbles: true, cancelable: true}));
        ''', name, data)

    def results(self, n):
        WebDriverWait(self.driver, 120).until(lambda d: len(d.find_elements(
            By.CSS_SELECTOR, '.result.ok, .result.failed')) >= n)
        return self.driver.find_elements(By.CSS_SELECTOR, '.result')

    def download(self, link, name):
        path = os.path.join(self.downloads, name)
        if os.path.exists(path):
            os.remove(path)
        link.click()
        deadline = time.time() + 30
        while time.time() < deadline:
            if os.path.exists(path) and not os.path.exists(path + '.crdownload'):
                time.sleep(0.2)
                with open(path, 'rb') as f:
                    return f.read()
            time.sleep(0.1)
        self.fail('no download of ' + name)

    def links(self, result):
        """The card's downloads of the patch: [(kind, main)], main first."""
        return [(a.get_attribute('data-kind'), 'primary' in a.get_attribute('class').split())
                for a in result.find_elements(By.CSS_SELECTOR, '.actions a[download]')]

    def check(self, result, name):
        """The card as the programs see the patch: the checker's line, and
        where the card converted it (it offers a converted patch), the
        report as printed and the bytes; a broken patch neither converted
        nor offered."""
        status, report, output = self.want[name]
        verdict, lines, rows = self.want_check[name]
        self.assertEqual(result.get_attribute('data-file'), name)
        self.assertEqual(result.find_element(By.CSS_SELECTOR, '.said code').text, lines[0],
                         "the checker's own line")
        reports = result.find_elements(By.CSS_SELECTOR, 'pre.report')
        if verdict == 3 or broken(rows):
            self.assertEqual(reports, [], 'a broken patch is not converted')
            self.assertEqual(self.links(result), [], 'a broken patch is offered in no form')
            self.assertEqual(result.find_elements(By.CSS_SELECTOR, '.advice'), [], 'nor advice on downloads')
            self.assertIn('failed', result.get_attribute('class').split())
            return
        if not reports:
            self.assertEqual(result.find_elements(By.CSS_SELECTOR, 'a[data-kind=converted]'), [],
                             'a converted patch offered is a converted patch made')
            self.assertNotIn('onverted', result.text, 'a card that converts nothing speaks of no conversion')
            return
        got = self.driver.execute_script('return arguments[0].querySelector("pre.report").textContent', result)
        self.assertEqual(got, report)
        converted = result.find_elements(By.CSS_SELECTOR, 'a[data-kind=converted]')
        if status == 0:
            self.assertIn('ok', result.get_attribute('class').split())
            self.assertTrue(converted, 'a conversion made is offered')
            out = name[:-4] + '-headerless.ips'
            self.assertEqual(converted[0].get_attribute('download'), out)
            self.assertEqual(self.download(converted[0], out), output)
        else:
            self.assertEqual(converted, [], 'a failed conversion offers no converted patch')
            error = result.find_element(By.CSS_SELECTOR, '.error').text
            self.assertEqual(error, report.rstrip('\n').split('\n')[-1])

    def no_requests(self, url):
        for entry in self.driver.get_log('performance'):
            msg = json.loads(entry['message'])['message']
            if msg['method'] == 'Network.requestWillBeSent':
                req = msg['params']['request']['url']
                # The page itself, and what lives inside it: downloads made in
                # the page (blob:) and the module's WebAssembly (data:).
                local = req == url or req.startswith(('blob:', 'data:'))
                self.assertTrue(local, 'the page asked for ' + req[:200])
        errors = [e for e in self.driver.get_log('browser') if e['level'] == 'SEVERE']
        self.assertEqual(errors, [])

    def test_every_case_as_the_native_program(self):
        for url in self.urls():
            with self.subTest(url=url):
                self.open_page(url)
                names = ['sample.ips', 'no-magic.ips', 'cut.ips', 'onto-eof.ips', 'large.ips', 'straddle.ips']
                self.pick(*names)
                for result, name in zip(self.results(len(names)), names):
                    with self.subTest(name=name):
                        self.check(result, name)
                self.no_requests(url)

    def test_more_files_in_one_page(self):
        # The second run in a page is where a reused module would break.
        self.open_page(self.urls()[0])
        self.pick('sample.ips', 'second.ips')
        self.results(2)
        self.pick('third.ips')
        self.drop('cut.ips')
        results = self.results(4)
        self.assertEqual(len(results), 4)
        for result, name in zip(results, ['sample.ips', 'second.ips', 'third.ips', 'cut.ips']):
            with self.subTest(name=name):
                self.check(result, name)
        self.no_requests(self.urls()[0])

    def test_server_serves_the_page_alone(self):
        Server.paths.clear()
        url = self.urls()[1] + '?alone'  # not from the browser's cache
        self.open_page(url)
        self.pick('sample.ips')
        self.check(self.results(1)[0], 'sample.ips')
        self.assertEqual([p for p in Server.paths if 'favicon' not in p],
                         ['/' + os.path.basename(PAGE) + '?alone'])

    def test_csp_forbids_connections(self):
        self.open_page(self.urls()[1])
        csp = self.driver.find_element(By.CSS_SELECTOR, 'meta[http-equiv=Content-Security-Policy]')
        self.assertIn("default-src 'none'", csp.get_attribute('content'))
        blocked = self.driver.execute_async_script('''
            const done = arguments[0];
            fetch(location.href).then(() => done(false), () => done(true));''')
        self.assertTrue(blocked, 'a request from the page was let through')


    def test_buttons_do_what_the_words_say(self):
        # Each row: a patch, the ROM beside it, and a readme picked with it.
        # What the card offers follows from the checker's results as data
        # (its verdict, its evidence's kinds) and the ROM, never from its
        # words: a readme whose name says "iNES" makes no patch a NES one.
        write(os.path.join(self.inputs, 'About iNES.txt'), b'Apply this patch to a headered ROM.\n')
        rows = [('with.ips', None, None), ('with.ips', 'Game.SMC', None), ('with.ips', 'Game (headered).sfc', None),
                ('with.ips', 'Odd.sfc', None), ('with.ips', 'Game.nes', None), ('without.ips', None, None),
                ('without.ips', 'Game (headered).sfc', None), ('sample.ips', None, None), ('sample.ips', 'Game.SMC', None),
                ('ines.ips', None, None), ('no-magic.ips', None, None), ('cut.ips', 'Game.SMC', None),
                ('with.ips', 'Game.SMC', 'About iNES.txt')]
        statuses = set()
        for name, rom, readme in rows:
            with self.subTest(name=name, rom=rom, readme=readme):
                self.open_page(self.urls()[0])
                self.pick(*([rom] if rom else []), name, *([readme] if readme else []))
                result = self.results(1)[0]
                header = ROM_HEADERS.get(rom)
                snes_rom = (rom, ROMS[rom]) if rom and header != 'nes' else None
                release = [(readme, open(os.path.join(self.inputs, readme), 'rb').read())] if readme else []
                status, lines, data = native_results(name, PATCHES[name], snes_rom, release)
                statuses.add(status)
                self.assertEqual(result.find_element(By.CSS_SELECTOR, '.said code').text, lines[0])
                if readme:
                    self.assertTrue(any('iNES' in l for l in lines), 'the words say iNES')
                    self.assertFalse(nes(data), 'the evidence is no NES header')
                is_nes = header == 'nes' or nes(data)
                want = self.offers(status, header, is_nes, self.want[name][0] == 0, broken(data))
                self.assertEqual(self.links(result), want)
                mains = result.find_elements(By.CSS_SELECTOR, '.primary')
                self.assertLessEqual(len(mains), 1, 'one main action')
                if len(want) > 1 and not mains:
                    for when in result.find_elements(By.CSS_SELECTOR, '.actions .when'):
                        self.assertTrue(when.text.startswith('if '), 'each says when to use it')
                said = [e.text for e in result.find_elements(By.CSS_SELECTOR, '.advice .said code')]
                if broken(data):
                    self.assertEqual(result.find_elements(By.CSS_SELECTOR, '.advice'), [], 'no advice on downloads')
                    self.assertIn('cut short' if name == 'cut.ips' else 'not an IPS, BPS or UPS patch', result.text)
                elif not is_nes:
                    self.assertEqual(said, [l for l in lines if l.startswith(('ROM ', 'for this ROM:'))],
                                     "the checker's own lines for the ROM")
                if is_nes:
                    self.assertIn('SNES matter', result.find_element(By.CSS_SELECTOR, '.advice').text)
                if rom:
                    card = self.driver.find_element(By.CSS_SELECTOR, 'section.rom')
                    self.assertEqual(card.get_attribute('data-header'), header)
                    self.assertIn(format(ROMS[rom], ',') + ' bytes', card.text)
                cut = result.find_elements(By.CSS_SELECTOR, 'a.cut-rom')
                self.assertEqual(bool(cut), status == 1 and header == 'with' and not is_nes)
                if cut:
                    with open(os.path.join(self.inputs, rom), 'rb') as f:
                        data_ = f.read()
                    self.assertEqual(self.download(cut[0], cut[0].get_attribute('download')), data_[512:])
                original = result.find_elements(By.CSS_SELECTOR, 'a[data-kind=original]')
                if original:
                    self.assertEqual(self.download(original[0], name), PATCHES[name])
                converted = result.find_elements(By.CSS_SELECTOR, 'a[data-kind=converted]')
                if converted:
                    self.assertEqual(self.download(converted[0], name[:-4] + '-headerless.ips'), self.want[name][2])
                elif not broken(data):
                    # Nothing converted, and no word of a conversion.
                    self.assertEqual(result.find_elements(By.CSS_SELECTOR, '.summary, pre.report'), [])
                    self.assertNotIn('and converted', result.text)
        self.assertTrue({0, 1, 2, 3} <= statuses, 'the rows cover every verdict')

    @classmethod
    def offers(cls, status, header, nes, converted, broken=False, patched=True):
        """What a card offers, [(kind, main)], main first: with a ROM whose
        size tells, for a patch judged either way, the patched ROM first, and
        what it offers without it as secondary actions."""
        if patched and status in (0, 1) and header in ('with', 'without') and not nes and not broken:
            return [('patched', True)] + [(kind, False) for kind, _ in
                                          cls.offers(status, header, nes, converted, broken, patched=False)]
        if status == 3 or broken:
            return []
        if nes:
            return [('original', True)]
        conv = [('converted', False)] if converted else []
        if status == 0:
            if header == 'with':
                return [('original', True)] + conv
            if header == 'unknown':
                return [('original', False)] + conv
            main = [('converted', True)] if converted else []
            return main + ([] if header == 'without' else [('original', False)])
        if status == 1:
            return [('original', True)]
        return conv + [('original', False)]

    def test_a_rom_chosen_later_checks_again(self):
        self.open_page(self.urls()[0])
        self.pick('with.ips', 'without.ips')
        results = self.results(2)
        self.pick('Game (headered).sfc')
        WebDriverWait(self.driver, 30).until(lambda d: len(d.find_elements(By.CSS_SELECTOR, '.advice .said')) >= 4)
        for result, name in zip(results, ['with.ips', 'without.ips']):
            status, lines = native_check(name, PATCHES[name], ('Game (headered).sfc', ROMS['Game (headered).sfc']))
            said = [e.text for e in result.find_elements(By.CSS_SELECTOR, '.advice .said code')]
            self.assertEqual(said, lines[-2:])
            self.assertEqual(self.links(result), self.offers(status, 'with', False, True))
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR, 'section.result')), 2)

    def test_what_the_roms_own_bytes_decided(self):
        # A game of 65816-like bytes and a patch made by diffing a hack of it
        # for the game without a header: its bytes say little, the ROM's all.
        r = random.Random(7)
        common = [0xA9, 0x8D, 0xAD, 0x20, 0x00, 0x60, 0x85, 0xA5, 0x01, 0x7E]
        code = lambda: r.choice(common) if r.random() < 0.7 else r.randrange(256)
        game = bytes(code() for _ in range(0x40000))
        def other(b):  # new code, never the byte it replaces
            while (c := code()) == b:
                pass
            return c
        patch = b'PATCH'
        for _ in range(150):
            at, n = r.randrange(0x1000, 0x3F000), r.randrange(1, 16)
            patch += plain(at, bytes(other(b) for b in game[at:at + n]))
        patch += b'EOF'
        write(os.path.join(self.inputs, 'Bed.sfc'), game)
        write(os.path.join(self.inputs, 'bed.ips'), patch)
        status, _ = native_check('bed.ips', patch, ('Bed.sfc', len(game)))
        self.assertEqual(status, 2, 'the patch alone cannot tell')
        self.open_page(self.urls()[0])
        self.pick('Bed.sfc', 'bed.ips')
        card = self.results(1)[0]
        self.assertEqual([e.text for e in card.find_elements(By.CSS_SELECTOR, '.rom-words')],
                         ["Your ROM's own bytes show this patch was made for it without the header."])

    def test_a_huge_report_while_the_page_answers(self):
        self.open_page(self.urls()[0])
        self.pick('ones.ips')
        slowest = 0
        deadline = time.time() + 120
        while not self.driver.find_elements(By.CSS_SELECTOR, '.result.ok, .result.failed'):
            self.assertLess(time.time(), deadline, 'no result')
            t = time.time()
            state = self.driver.execute_script('return document.querySelector(".state")?.textContent')
            slowest = max(slowest, time.time() - t)
            self.assertTrue(state is None or state == '' or state.startswith(('queued', 'reading', 'checking', 'converting')), state)
            time.sleep(0.2)
        self.assertLess(slowest, 1.0, 'the page did not answer while it converted')
        result = self.results(1)[0]
        self.assertIn('ok', result.get_attribute('class').split())
        with tempfile.TemporaryDirectory() as d:
            open(os.path.join(d, 'ones.ips'), 'wb').write(PATCHES['ones.ips'])
            p = subprocess.run([NATIVE, 'ones.ips', 'out.ips'], cwd=d, capture_output=True)
            with open(os.path.join(d, 'out.ips'), 'rb') as f:
                output = f.read()
        head = self.driver.execute_script(
            'const r = arguments[0].querySelector("pre.report"); '
            'return [r.textContent, r.hasAttribute("data-truncated")]', result)
        self.assertTrue(head[1], 'a report past the limit is marked')
        self.assertGreaterEqual(len(head[0]), 1 << 20)
        self.assertTrue(p.stdout.decode().startswith(head[0]), 'the start of what the program printed')
        self.assertIn('moved 512 bytes earlier', result.find_element(By.CSS_SELECTOR, '.summary').text)
        # The whole report, made again when asked for, as the program prints it.
        self.driver.execute_script('arguments[0].querySelector("details").open = true', result)
        result.find_element(By.CSS_SELECTOR, 'button.whole-report').click()
        path = os.path.join(self.downloads, 'ones-headerless-report.txt')
        deadline = time.time() + 120
        while not (os.path.exists(path) and not os.path.exists(path + '.crdownload')) and time.time() < deadline:
            time.sleep(0.2)
        time.sleep(0.5)
        with open(path, 'rb') as f:
            self.assertEqual(f.read(), p.stdout, 'the whole report, as printed')
        self.assertTrue(result.find_elements(By.CSS_SELECTOR, 'a[download$="-report.txt"]'))
        link = result.find_element(By.CSS_SELECTOR, 'a[download="ones-headerless.ips"]')
        self.assertEqual(self.download(link, 'ones-headerless.ips'), output)

    def test_a_file_removed_after_picking(self):
        self.open_page(self.urls()[0])
        gone = os.path.join(self.inputs, 'gone.ips')
        self.pick('large.ips', 'gone.ips')
        os.remove(gone)
        try:
            results = self.results(2)
            self.assertIn('failed', results[1].get_attribute('class').split())
            self.assertIn('could not be read', results[1].text)
            self.assertEqual(results[1].find_elements(By.CSS_SELECTOR, 'a[download]'), [])
        finally:
            open(gone, 'wb').write(PATCHES['gone.ips'])

    def test_one_zip_of_the_main_downloads(self):
        import io
        import zipfile
        self.open_page(self.urls()[0])
        names = ['with.ips', 'without.ips', 'second.ips', 'no-magic.ips', 'sample.ips']
        self.pick(*names)
        results = self.results(len(names))
        want = {}
        for result, name in zip(results, names):
            main = result.find_elements(By.CSS_SELECTOR, '.actions a.primary')
            if main:
                kind = main[0].get_attribute('data-kind')
                want[main[0].get_attribute('download')] = self.want[name][2] if kind == 'converted' else PATCHES[name]
        self.assertGreaterEqual(len(want), 2)
        button = self.driver.find_element(By.CSS_SELECTOR, '#tally button.zip')
        self.assertIn('%d main downloads' % len(want), button.text)
        z = zipfile.ZipFile(io.BytesIO(self.download(button, 'ips-headerless.zip')))
        self.assertIsNone(z.testzip())
        self.assertEqual({n: z.read(n) for n in z.namelist()}, want, 'the main download of each card, no other')

    def test_a_zip_of_seven_16_mib_patches(self):
        import zipfile
        names = []
        for i in range(7):
            name = 'big%d.ips' % i
            # made for a ROM without the header: its own bytes are the main download
            data = PATCHES['without.ips'][:-3] + b''.join(
                plain(0x400000 + k * 0x10000, bytes([i]) * 0xFFFF) for k in range(256)) + b'EOF'
            write(os.path.join(self.inputs, name), data)
            names.append(name)
        self.assertEqual(native_check(names[0], data)[0], 1)
        self.open_page(self.urls()[0])
        self.pick(*names)
        self.results(7)
        button = self.driver.find_element(By.CSS_SELECTOR, '#tally button.zip')
        self.assertIn('7 main downloads', button.text)
        path = os.path.join(self.downloads, 'ips-headerless.zip')
        if os.path.exists(path):
            os.remove(path)
        button.click()
        deadline = time.time() + 120
        while not (os.path.exists(path) and not os.path.exists(path + '.crdownload')) and time.time() < deadline:
            time.sleep(0.2)
        time.sleep(0.5)
        z = zipfile.ZipFile(path)
        self.assertIsNone(z.testzip())
        self.assertEqual(sorted(z.namelist()), names)
        self.assertEqual(z.read(names[-1]), data)

    def test_odd_names_are_only_names(self):
        names = ['-x.ips', '--help', 'dev', 'tmp', 'a b;$(c).ips', '<b>.ips']
        self.open_page(self.urls()[0])
        for name in names:
            self.drop_bytes(name, SAMPLE)
        results = self.results(len(names))
        for result, name in zip(results, names):
            with self.subTest(name=name):
                self.assertEqual(result.get_attribute('data-file'), name)
                self.assertEqual(result.find_element(By.CSS_SELECTOR, '.said code').text,
                                 self.want_check['sample.ips'][1][0])
                got = self.driver.execute_script('return arguments[0].querySelector("pre.report").textContent', result)
                self.assertEqual(got, self.want['sample.ips'][1])

    def test_download_names_within_240_bytes(self):
        for name in ['n' * 246 + '.ips', '日本語のなまえ' * 12 + '.ips']:  # 250 bytes; 84 characters
            with self.subTest(name=name[:20]):
                self.open_page(self.urls()[0])
                self.drop_bytes(name, PATCHES['with.ips'])
                result = self.results(1)[0]
                links = result.find_elements(By.CSS_SELECTOR, 'a[download]')
                self.assertTrue(links)
                for link in links:
                    got = link.get_attribute('download')
                    self.assertLessEqual(len(got.encode()), 240)
                    self.assertTrue(got.endswith('.ips'))
                    stem = got[:-len('-headerless.ips')] if got.endswith('-headerless.ips') else got[:-4]
                    self.assertTrue(name.startswith(stem), 'cut at a character')
                    self.assertTrue(self.download(link, got))

    def test_a_card_for_every_file_at_once_and_cancel(self):
        self.open_page(self.urls()[0])
        self.pick('ones.ips', 'large.ips', 'sample.ips')
        results = self.driver.find_elements(By.CSS_SELECTOR, 'section.result')
        self.assertEqual(len(results), 3, 'a card for each at once')
        self.assertEqual(results[2].find_element(By.CSS_SELECTOR, '.state').text, 'queued')
        seen = set()
        deadline = time.time() + 60
        while not any(s.startswith('converting… ') for s in seen) and time.time() < deadline:
            seen.add(results[0].find_element(By.CSS_SELECTOR, '.state').text)
            time.sleep(0.02)
        self.assertTrue(any(re.fullmatch(r'converting… \d+%', s) for s in seen), seen)
        # A queued one, then the running one.
        results[1].find_element(By.CSS_SELECTOR, 'button.cancel').click()
        results[0].find_element(By.CSS_SELECTOR, 'button.cancel').click()
        self.results(3)
        for r in results[:2]:
            self.assertIn('Cancelled', r.text)
            self.assertEqual(r.find_elements(By.CSS_SELECTOR, 'a[download]'), [])
        self.check(results[2], 'sample.ips')
        self.assertIn('2 cancelled', self.driver.find_element(By.ID, 'tally').text, 'cancelled, not failed')
        self.assertIn('0 failed', self.driver.find_element(By.ID, 'tally').text)
        self.pick('second.ips')
        self.check(self.results(4)[3], 'second.ips')

    def test_a_release_as_downloaded(self):
        import io
        import zipfile
        readme = b'Apply this patch to a ROM without a copier header.\r\n'
        twin_h = PATCHES['with.ips']
        twin_nh = PATCHES['without.ips']
        entries = [('Game_H.ips', twin_h, zipfile.ZIP_DEFLATED), ('nh/Game_NH.ips', twin_nh, zipfile.ZIP_STORED),
                   ('docs/readme.txt', readme, zipfile.ZIP_DEFLATED), ('shot.png', b'\x89PNG\r\n\x1a\n' + bytes(40), zipfile.ZIP_STORED),
                   ('huge.ips', b'PATCH' + bytes(65 << 20), zipfile.ZIP_DEFLATED)]
        buf = io.BytesIO()
        with zipfile.ZipFile(buf, 'w') as z:
            for path, data, method in entries:
                z.writestr(zipfile.ZipInfo(path), data, compress_type=method)
        write(os.path.join(self.inputs, 'Game v1.0.zip'), buf.getvalue())
        write(os.path.join(self.inputs, 'not-a.zip'), b'PK\x03\x04 but nothing more')
        # a stored entry with one byte changed after its CRC was taken
        buf = io.BytesIO()
        with zipfile.ZipFile(buf, 'w') as z:
            z.writestr(zipfile.ZipInfo('damaged.ips'), SAMPLE, compress_type=zipfile.ZIP_STORED)
        damaged = bytearray(buf.getvalue())
        damaged[damaged.index(SAMPLE) + 10] ^= 1
        write(os.path.join(self.inputs, 'Damaged.zip'), bytes(damaged))
        self.open_page(self.urls()[0])
        self.pick('Game v1.0.zip', 'not-a.zip', 'Damaged.zip')
        results = self.results(5)
        group = self.driver.find_element(By.CSS_SELECTOR, 'section.release[data-release="Game v1.0.zip"]')
        self.assertEqual(group.get_attribute('data-release'), 'Game v1.0.zip')
        self.assertIn('docs/readme.txt, shot.png', group.find_element(By.CSS_SELECTOR, '.others').text)
        cards = {r.get_attribute('data-file'): r for r in results}
        # A damaged file refuses its archive whole, as the checker does.
        self.assertEqual(set(cards), {'Game_H.ips', 'nh/Game_NH.ips', 'huge.ips', 'not-a.zip', 'Damaged.zip'})
        self.assertIn('damaged.ips is damaged: its CRC does not match', cards['Damaged.zip'].text)
        self.assertEqual(cards['Damaged.zip'].find_elements(By.CSS_SELECTOR, 'a[download]'), [])
        self.assertIn('could not be opened', cards['not-a.zip'].text)
        self.assertEqual(cards['not-a.zip'].find_element(By.CSS_SELECTOR, '.error').text,
                         native_check('not-a.zip', b'PK\x03\x04 but nothing more')[1][0])
        self.assertIn('larger than 64 MiB', cards['huge.ips'].text)
        self.assertEqual(cards['huge.ips'].find_elements(By.CSS_SELECTOR, 'a[download]'), [])
        for path, data in [('Game_H.ips', twin_h), ('nh/Game_NH.ips', twin_nh)]:
            card = cards[path]
            self.assertEqual(card.get_attribute('data-release'), 'Game v1.0.zip')
            report = self.driver.execute_script('return arguments[0].querySelector("pre.report")?.textContent', card)
            if path == 'Game_H.ips':  # the other is used as it is, and not converted
                self.assertEqual(report, native(os.path.basename(path), data)[1])
            else:
                self.assertIsNone(report)
            if RELEASE_EVIDENCE:
                others = [(p, d) for p, d, _ in entries[:4] if p != path]
                status, lines = native_check(path, data, release=others)
                shown = [card.find_element(By.CSS_SELECTOR, '.said code').text] + \
                        [li.text for li in card.find_elements(By.CSS_SELECTOR, '.evidence li')]
                self.assertEqual(shown, [lines[0]] + [l.strip() for l in lines[1:]])

    def watch_tasks(self):
        """From here on, the page's long tasks (50 ms or more) are kept."""
        self.driver.execute_script(
            'window.longTasks = []; new PerformanceObserver(l => longTasks.push(...l.getEntries().map(e => e.duration)))'
            '.observe({ type: "longtask" });')

    def longest_task(self):
        return self.driver.execute_script('return Math.max(0, ...longTasks)')

    def archive_card(self, archive, patch):
        """The card of patch from archive, as the checker judges it inside the
        archive as downloaded: its lines, and the page's."""
        with open(os.path.join(self.inputs, archive), 'rb') as f:
            status, lines = native_check(archive, f.read())
        self.assertEqual(lines[0], archive + ': ' + patch)
        card = self.driver.find_element(By.CSS_SELECTOR, 'section.result[data-file="%s"]' % patch)
        shown = [card.find_element(By.CSS_SELECTOR, '.said code').text] + \
                [li.text for li in card.find_elements(By.CSS_SELECTOR, '.evidence li')]
        return [lines[1]] + [l.strip() for l in lines[2:]], shown

    def test_bombs_and_lying_sizes_refused_in_the_worker(self):
        # 16 files of 63 MiB in 1 MB; a file that says 1,000 bytes and holds
        # 32 MiB; beside them, a release that opens, to show the queue goes on.
        big = deflated(bytes(63 << 20))
        import zlib
        crc = zlib.crc32(bytes(63 << 20))
        write(os.path.join(self.inputs, 'Bomb.zip'),
              raw_zip([('p%02d.ips' % i, 8, crc, 63 << 20, big) for i in range(16)]))
        write(os.path.join(self.inputs, 'Lying.zip'),
              raw_zip([('lying.ips', 8, 0, 1000, deflated(b'PATCH' + bytes(32 << 20)))]))
        write(os.path.join(self.inputs, 'Fine.zip'),
              raw_zip([('sample.ips', 8, zlib.crc32(SAMPLE), len(SAMPLE), deflated(SAMPLE))]))
        self.open_page(self.urls()[0])
        self.watch_tasks()
        started = time.time()
        self.pick('Bomb.zip', 'Lying.zip', 'Fine.zip')
        results = {r.get_attribute('data-file'): r for r in self.results(3)}
        took = time.time() - started
        self.assertEqual(set(results), {'Bomb.zip', 'Lying.zip', 'sample.ips'})
        for name in ['Bomb.zip', 'Lying.zip']:
            card = results[name]
            self.assertIn('failed', card.get_attribute('class').split())
            with open(os.path.join(self.inputs, name), 'rb') as f:
                status, lines = native_check(name, f.read())
            self.assertEqual(status, 3)
            self.assertEqual(card.find_element(By.CSS_SELECTOR, '.error').text, lines[0], "the checker's refusal")
            self.assertEqual(card.find_elements(By.CSS_SELECTOR, 'a[download]'), [])
        self.assertIn('more than the 256 MiB', results['Bomb.zip'].text)
        self.assertIn('holds more than the archive says', results['Lying.zip'].text)
        self.assertIn('ok', results['sample.ips'].get_attribute('class').split())
        longest = self.longest_task()
        print('\nbomb, lying size and a release: %.2f s to their cards, longest task %.0f ms' % (took, longest),
              file=sys.stderr)
        self.assertLess(longest, 1000, 'the page froze while the archives were read')

    def test_cancel_while_an_archive_opens(self):
        # 240 MiB to inflate: long enough to be cancelled while it opens.
        import zlib
        part = bytes(60 << 20)
        crc, big = zlib.crc32(part), deflated(part)
        write(os.path.join(self.inputs, 'Slow.zip'),
              raw_zip([('p%d.bin' % i, 8, crc, 60 << 20, big) for i in range(4)] +
                      [('sample.ips', 0, zlib.crc32(SAMPLE), len(SAMPLE), SAMPLE)]))
        self.open_page(self.urls()[0])
        self.watch_tasks()
        self.pick('Slow.zip')
        card = self.driver.find_element(By.CSS_SELECTOR, 'section.result[data-file="Slow.zip"]')
        WebDriverWait(self.driver, 30).until(lambda d: card.find_element(By.CSS_SELECTOR, '.state').text.startswith('opening'))
        self.assertTrue(self.driver.find_element(By.ID, 'now').is_displayed(), 'its Cancel in view')
        self.driver.find_element(By.CSS_SELECTOR, '#now button').click()
        self.results(1)
        self.assertIn('Cancelled', card.text)
        self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, 'section.release'), [], 'nothing was made of it')
        self.assertIn('1 cancelled', self.driver.find_element(By.ID, 'tally').text)
        # The worker made anew opens the next one.
        self.pick('Slow.zip')
        self.check(self.results(2)[-1], 'sample.ips')
        print('\nan archive of 240 MiB opened: longest task %.0f ms' % self.longest_task(), file=sys.stderr)

    def test_a_deflate64_zip_and_a_word_readme(self):
        sevenzip = shutil.which('7z')
        if not sevenzip:
            self.skipTest('7z is not installed: apt-get install p7zip-full')
        with tempfile.TemporaryDirectory() as d:
            write(os.path.join(d, 'Game.ips'), SAMPLE)
            write(os.path.join(d, 'readme.txt'), b'Apply this patch to a ROM without a copier header.\r\n' * 40)
            out = os.path.join(self.inputs, 'Deflate64.zip')
            if os.path.exists(out):
                os.remove(out)
            subprocess.run([sevenzip, 'a', '-tzip', '-mm=Deflate64', out, 'Game.ips', 'readme.txt'], cwd=d,
                           check=True, capture_output=True)
        import zipfile
        with zipfile.ZipFile(out) as z:
            self.assertEqual(z.getinfo('readme.txt').compress_type, 9, 'Deflate64')
        word = docx('Credits and thanks.', 'Apply this patch to an unheadered ROM.')
        import zlib
        write(os.path.join(self.inputs, 'Word.zip'),
              raw_zip([('Game.ips', 8, zlib.crc32(SAMPLE), len(SAMPLE), deflated(SAMPLE)),
                       ('readme.docx', 0, zlib.crc32(word), len(word), word)]))
        write(os.path.join(self.inputs, 'readme.docx'), word)
        self.open_page(self.urls()[0])
        self.watch_tasks()
        self.pick('Deflate64.zip')
        self.results(1)
        want, shown = self.archive_card('Deflate64.zip', 'Game.ips')
        self.assertEqual(shown, want)
        self.assertIn('readme.txt', ' '.join(shown), 'the readme inside was read')
        self.driver.find_element(By.CSS_SELECTOR, 'button.clear').click()
        # A .docx inside a release, and one chosen beside a patch.
        self.pick('Word.zip')
        self.results(1)
        want, shown = self.archive_card('Word.zip', 'Game.ips')
        self.assertEqual(shown, want)
        self.assertTrue(any('readme.docx: "Apply this patch to an unheadered ROM."' in l for l in shown), shown)
        self.driver.find_element(By.CSS_SELECTOR, 'button.clear').click()
        self.pick('sample.ips', 'readme.docx')
        result = self.results(1)[0]
        status, lines = native_check('sample.ips', SAMPLE, release=[('readme.docx', word)])
        shown = [result.find_element(By.CSS_SELECTOR, '.said code').text] + \
                [li.text for li in result.find_elements(By.CSS_SELECTOR, '.evidence li')]
        self.assertEqual(shown, [lines[0]] + [l.strip() for l in lines[1:]])
        self.assertTrue(any('readme.docx' in l for l in lines[1:]), lines)
        print('\nDeflate64 and Word releases: longest task %.0f ms' % self.longest_task(), file=sys.stderr)

    def test_the_patched_rom_as_ips_apply_writes_it(self):
        if not os.path.exists(APPLY):
            self.skipTest('no ips-apply beside the checker')
        import zlib
        with open(os.path.join(self.inputs, 'Game.SMC'), 'rb') as f:
            game = f.read()
        named = b'Your ROM should have CRC32: %08X\n' % zlib.crc32(game)
        other = b'Your ROM should have CRC32: 12345678\n'
        rows = [
            # name, ROM, patch, readme, the patched ROM main, what a click makes (its ips-apply options), the rom: line
            ('with, a ROM without the header', 'Game.SMC', 'with.ips', None, True, None, None),
            ('without, a ROM with the header', 'Game (headered).sfc', 'without.ips', None, True, None, None),
            ('the ROM the readme names', 'Game.SMC', 'with.ips', named, True, None, 'named'),
            ('not the ROM the readme names', 'Game.SMC', 'with.ips', other, False, ['--force'], 'not-named'),
            ('cannot tell: the readme says with', 'Game.SMC', 'sample.ips', None, False, ['--made-for', 'with'], None),
            ('cannot tell: the readme says without', 'Game (headered).sfc', 'sample.ips', None, False,
             ['--made-for', 'without'], None),
        ]
        for name, rom, patch, readme, main, asked, identity in rows:
            with self.subTest(name):
                with open(os.path.join(self.inputs, rom), 'rb') as f:
                    rom_bytes = f.read()
                release = [('readme.txt', readme)] if readme else []
                if readme:
                    write(os.path.join(self.inputs, 'readme.txt'), readme)
                self.open_page(self.urls()[0])
                self.pick(rom, patch, *(['readme.txt'] if readme else []))
                card = self.results(1)[0]
                want = patch[:-4] + os.path.splitext(rom)[1]
                links = card.find_elements(By.CSS_SELECTOR, 'a[data-kind=patched]')
                shown = card.find_elements(By.CSS_SELECTOR, '.identity')
                self.assertEqual([e.get_attribute('class').split()[1] for e in shown], [identity] if identity else [])
                if main:
                    self.assertEqual(len(links), 1)
                    self.assertIn('primary', links[0].get_attribute('class').split(), 'the main action')
                    self.assertEqual(card.find_elements(By.CSS_SELECTOR, 'a.primary'), links, 'the only main action')
                    self.assertEqual(links[0].get_attribute('download'), want)
                    status, out = native_apply(patch, PATCHES[patch], rom, rom_bytes, release)
                    self.assertEqual(status, 0)
                    self.assertEqual(self.download(links[0], want), out)
                    crc = card.find_element(By.CSS_SELECTOR, '.result-crc').text
                    self.assertIn('CRC32 %08X' % zlib.crc32(out), crc)
                    self.assertTrue(card.find_elements(By.CSS_SELECTOR, 'a[data-kind=original], a[data-kind=converted]'),
                                    'the patch itself stays, as a secondary action')
                    continue
                self.assertEqual(links, [], 'made only on a click that says what it risks')
                self.assertEqual([a for a in card.find_elements(By.CSS_SELECTOR, 'a.primary')
                                  if a.get_attribute('data-kind') == 'patched'], [])
                buttons = card.find_elements(By.CSS_SELECTOR, 'button.make-patched')
                if asked[0] == '--force':
                    self.assertEqual(len(buttons), 1)
                    self.assertIn('not the ROM the readme names', buttons[0].text)
                    button = buttons[0]
                else:
                    self.assertEqual([b.text for b in buttons], ['The readme says: for a ROM with the header',
                                                                 'The readme says: for a ROM without the header'])
                    button = buttons[0 if asked[1] == 'with' else 1]
                button.click()
                WebDriverWait(self.driver, 60).until(
                    lambda d: card.find_elements(By.CSS_SELECTOR, 'a[data-kind=patched]'))
                link = card.find_element(By.CSS_SELECTOR, 'a[data-kind=patched]')
                self.assertIn('secondary', link.get_attribute('class').split(), 'not the main action')
                status, out = native_apply(patch, PATCHES[patch], rom, rom_bytes, release, asked)
                self.assertEqual(status, 0)
                self.assertEqual(self.download(link, want), out)

    def test_bps_and_ups_patched_as_ips_apply_writes_them(self):
        if not os.path.exists(APPLY):
            self.skipTest('no ips-apply beside the checker')
        with open(os.path.join(self.inputs, 'Game.SMC'), 'rb') as f:
            game = f.read()
        hack = bytearray(game)
        hack[0x8000:0x8100] = b'T' * 0x100
        hack = bytes(hack) + b'\x01' * 0x8000
        write(os.path.join(self.inputs, 'Hack.bps'), bps_of(game, hack))
        write(os.path.join(self.inputs, 'Hack.ups'), ups_of(game, hack))
        rows = [
            # patch, ROM, whether the patched ROM is made, a phrase of the advice
            ('Hack.bps', 'Game.SMC', True, 'it is the ROM this patch was made from.'),
            ('Hack.bps', 'Game (headered).sfc', True, 'made from, behind its header.'),
            ('Hack.ups', 'Game (headered).sfc', True, 'made from, behind its header.'),
            ('Hack.bps', 'Odd.sfc', False, 'it is not the ROM this patch was made from'),
        ]
        for patch, rom, made, advice in rows:
            with self.subTest(patch + ' on ' + rom):
                with open(os.path.join(self.inputs, rom), 'rb') as f:
                    rom_bytes = f.read()
                with open(os.path.join(self.inputs, patch), 'rb') as f:
                    patch_bytes = f.read()
                self.open_page(self.urls()[0])
                self.pick(rom, patch)
                card = self.results(1)[0]
                self.assertIn(advice, card.find_element(By.CSS_SELECTOR, '.advice').text)
                self.assertEqual(card.find_elements(By.CSS_SELECTOR, 'a[data-kind=converted]'), [],
                                 'a BPS or UPS patch is never converted')
                links = card.find_elements(By.CSS_SELECTOR, 'a[data-kind=patched]')
                if not made:
                    self.assertEqual(links, [])
                    self.assertEqual(card.find_elements(By.CSS_SELECTOR, 'button.make-patched'), [])
                    continue
                want = patch[:-4] + os.path.splitext(rom)[1]
                self.assertEqual(len(links), 1)
                self.assertIn('primary', links[0].get_attribute('class').split(), 'the main action')
                status, out = native_apply(patch, patch_bytes, rom, rom_bytes)
                self.assertEqual(status, 0)
                self.assertEqual(out[-len(hack):], hack)
                self.assertEqual(self.download(links[0], want), out)

    def test_a_nes_rom_gets_its_patched_rom(self):
        if not os.path.exists(APPLY):
            self.skipTest('no ips-apply beside the checker')
        rom = b'NES\x1a\x02\x01' + bytes(10) + bytes(range(256)) * 0x80
        write(os.path.join(self.inputs, 'Real.nes'), rom)
        self.open_page(self.urls()[0])
        self.pick('Real.nes', 'ines.ips')
        card = self.results(1)[0]
        links = card.find_elements(By.CSS_SELECTOR, 'a[data-kind=patched]')
        self.assertEqual(len(links), 1)
        self.assertIn('primary', links[0].get_attribute('class').split(), 'the main action')
        status, out = native_apply('ines.ips', PATCHES['ines.ips'], 'Real.nes', rom)
        self.assertEqual(status, 0)
        self.assertEqual(self.download(links[0], 'ines.nes'), out)

    def test_the_downloads_zip_holds_the_patched_roms(self):
        if not os.path.exists(APPLY):
            self.skipTest('no ips-apply beside the checker')
        import io
        import zipfile
        self.open_page(self.urls()[0])
        self.pick('Game.SMC', 'with.ips', 'without.ips')
        self.results(2)
        button = self.driver.find_element(By.CSS_SELECTOR, '#tally button.zip')
        self.assertIn('2 patched ROMs', button.text)
        z = zipfile.ZipFile(io.BytesIO(self.download(button, 'ips-headerless.zip')))
        with open(os.path.join(self.inputs, 'Game.SMC'), 'rb') as f:
            game = f.read()
        for name in ['with.ips', 'without.ips']:
            self.assertEqual(z.read(name[:-4] + '.SMC'), native_apply(name, PATCHES[name], 'Game.SMC', game)[1])

    def test_the_checkers_data_is_its_lines_in_their_places(self):
        # The page pairs the checker's rows of data with its printed lines by
        # their order: one row for each line, of the line's kind.
        kinds = {'verdict': lambda l: not l.startswith((' ', 'ROM ', 'for this ROM:')),
                 'clue': lambda l: l.startswith('  '), 'rom': lambda l: l.startswith('ROM '),
                 'advice': lambda l: l.startswith('for this ROM:'), 'identity': lambda l: l.startswith('rom: '),
                 'failure': lambda l: True}
        roms = [None, ('Game.SMC', ROMS['Game.SMC']), ('Game (headered).sfc', ROMS['Game (headered).sfc']),
                ('Odd.sfc', ROMS['Odd.sfc']), ('Tiny.sfc', 100)]
        readme = [('readme.txt', b'Apply this patch to an unheadered ROM.\n')]
        for name in ['sample.ips', 'no-magic.ips', 'cut.ips', 'with.ips', 'without.ips', 'ines.ips']:
            for rom in roms:
                for release in [(), readme]:
                    with self.subTest(name=name, rom=rom, release=bool(release)):
                        status, lines, rows = native_results(name, PATCHES[name], rom, release)
                        self.assertEqual(len(rows), len(lines), rows)
                        for row, line in zip(rows, lines):
                            self.assertTrue(kinds[row[0]](line), (row, line))
                        self.assertEqual(rows[0][0], 'failure' if status == 3 else 'verdict')
                        if status < 3:
                            self.assertEqual(rows[0][1], ['with', 'without', 'unknown'][status])
                        if rom and status < 3:
                            header = [r for r in rows if r[0] == 'rom'][0][2]
                            self.assertEqual(header, 'small' if rom[1] < 32768 else
                                             ROM_HEADERS.get(rom[0], 'unknown'))

    def test_twins_with_the_rom_one_main_download(self):
        import io
        import zipfile
        # One hack for both kinds of ROM: the same records 512 bytes apart.
        twin_h = PATCHES['with.ips']
        twin_nh = b'PATCH' + plain(0xFFDC, bytes.fromhex('1234edcb')) + plain(0xFFD5, b'\x21') + plain(0x100, b'x') + b'EOF'
        buf = io.BytesIO()
        with zipfile.ZipFile(buf, 'w') as z:
            z.writestr('Game_H.ips', twin_h)
            z.writestr('Game_NH.ips', twin_nh)
        write(os.path.join(self.inputs, 'Twins.zip'), buf.getvalue())
        for path, data, other, status in [('Game_H.ips', twin_h, ('Game_NH.ips', twin_nh), 0),
                                          ('Game_NH.ips', twin_nh, ('Game_H.ips', twin_h), 1)]:
            got, _, rows = native_results(path, data, release=[other])
            self.assertEqual(got, status)
            self.assertTrue(any(r[0] == 'clue' and 'twin' in r[3] for r in rows), rows)
        # [(ROM, the card whose download is the main one, and which)]
        # With the ROM, the main one is the patched ROM.
        for rom, main, kind in [('Game.SMC', 'Game_NH.ips', 'patched'), ('Game (headered).sfc', 'Game_H.ips', 'patched'),
                                (None, None, None)]:
            with self.subTest(rom=rom):
                self.open_page(self.urls()[0])
                self.pick(*([rom] if rom else []), 'Twins.zip')
                cards = {r.get_attribute('data-file'): r for r in self.results(2)}
                mains = [(name, a.get_attribute('data-kind')) for name, r in cards.items()
                         for a in r.find_elements(By.CSS_SELECTOR, '.actions a.primary')]
                if rom:
                    self.assertEqual(mains, [(main, kind)], 'one main download: the twin that fits the ROM')
                    other = cards['Game_H.ips' if main == 'Game_NH.ips' else 'Game_NH.ips']
                    self.assertTrue(other.find_elements(By.CSS_SELECTOR, '.actions a.secondary'), 'the other one secondary')
                    self.assertIn(main + ' is the twin made for your ROM', other.text)
                else:
                    self.assertEqual(len(mains), 2, 'without the ROM, each its own')

    def test_cards_are_removed_and_their_downloads_freed(self):
        self.driver.execute_cdp_cmd('Page.setBypassCSP', {'enabled': True})
        try:
            self.open_page(self.urls()[0])
            self.pick('Game.SMC', 'with.ips', 'without.ips')
            results = self.results(2)
            href = results[0].find_element(By.CSS_SELECTOR, 'a[data-kind=converted]').get_attribute('href')
            fetched = 'const done = arguments[1]; fetch(arguments[0]).then(r => r.arrayBuffer()).then(b => done(b.byteLength), () => done(-1));'
            self.assertEqual(self.driver.execute_async_script(fetched, href), len(self.want['with.ips'][2]))
            results[0].find_element(By.CSS_SELECTOR, 'button.remove').click()
            self.assertEqual([r.get_attribute('data-file') for r in self.driver.find_elements(By.CSS_SELECTOR, 'section.result')],
                             ['without.ips'])
            self.assertEqual(self.driver.execute_async_script(fetched, href), -1, 'its download is let go')
            self.assertTrue(self.driver.find_element(By.ID, 'tally').text.startswith('1 done'))
            self.driver.find_element(By.CSS_SELECTOR, '#tally button.clear').click()
            self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, 'section'), [], 'Clear all empties the page')
            self.assertEqual(self.driver.find_element(By.ID, 'tally').text, '')
            self.pick('sample.ips')
            self.check(self.results(1)[0], 'sample.ips')
            self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, 'section.rom'), [], 'the ROM went too')
        finally:
            self.driver.execute_cdp_cmd('Page.setBypassCSP', {'enabled': False})

    def test_the_words_say_what_is_there(self):
        write(os.path.join(self.inputs, 'Empty.sfc'), b'')
        bidi = 'Game\u202espi.ips'
        write(os.path.join(self.inputs, bidi), PATCHES['without.ips'])
        self.open_page(self.urls()[0])
        self.assertNotIn('No file chosen', self.driver.find_element(By.CSS_SELECTOR, '.drop').text)
        self.pick('Empty.sfc', bidi)
        result = self.results(1)[0]
        self.assertIn('Chosen: Empty.sfc and Game\\xe2\\x80\\xaespi.ips', self.driver.find_element(By.ID, 'chosen').text)
        rom = self.driver.find_element(By.CSS_SELECTOR, 'section.rom')
        self.assertIn('too small to be a SNES ROM', rom.text)
        self.assertNotIn('no header', rom.text)
        self.assertEqual(result.find_element(By.CSS_SELECTOR, 'h2').text, 'Game\\xe2\\x80\\xaespi.ips',
                         'a control that reorders the text is shown escaped')
        self.assertNotIn('\u202e', result.text)
        # The running job's progress and Cancel stay in view, however far
        # the page is scrolled.
        self.pick('ones.ips')
        WebDriverWait(self.driver, 60).until(lambda d: d.find_element(By.ID, 'now').is_displayed())
        self.driver.execute_script('window.scrollTo(0, document.body.scrollHeight)')
        box = self.driver.execute_script('const r = document.getElementById("now").getBoundingClientRect(); '
                                         'return [r.top, r.bottom, innerHeight]')
        self.assertTrue(0 <= box[0] and box[1] <= box[2], box)
        self.driver.find_element(By.CSS_SELECTOR, '#now button').click()
        self.results(2)
        self.assertFalse(self.driver.find_element(By.ID, 'now').is_displayed())

    def test_readmes_beside_patches_are_theirs(self):
        if not RELEASE_EVIDENCE:
            self.skipTest('this ips-header-check takes no --release')
        readmes = {'readme.txt': b'Apply this patch to an unheadered ROM.\n',
                   'info.nfo': b'Header: None\n'}
        for name, data in readmes.items():
            write(os.path.join(self.inputs, name), data)
        self.open_page(self.urls()[0])
        self.pick('sample.ips', 'readme.txt', 'info.nfo')
        result = self.results(1)[0]
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR, 'section.result')), 1,
                         'a readme gets no card of its own')
        status, lines = native_check('sample.ips', SAMPLE, release=list(readmes.items()))
        shown = [result.find_element(By.CSS_SELECTOR, '.said code').text] + \
                [li.text for li in result.find_elements(By.CSS_SELECTOR, '.evidence li')]
        self.assertEqual(shown, [lines[0]] + [l.strip() for l in lines[1:]])
        self.assertEqual(result.get_attribute('data-verdict'), ['with', 'without', 'unknown'][status])

    def test_accessibility_light_and_dark(self):
        axe = self.axe_source()
        for scheme in ['light', 'dark']:
            with self.subTest(scheme=scheme):
                self.driver.execute_cdp_cmd('Emulation.setEmulatedMedia', {
                    'features': [{'name': 'prefers-color-scheme', 'value': scheme}]})
                self.driver.execute_cdp_cmd('Page.setBypassCSP', {'enabled': True})
                self.open_page(self.urls()[0])
                self.pick('Game (headered).sfc', 'with.ips', 'without.ips', 'sample.ips', 'no-magic.ips')
                self.results(4)
                self.driver.execute_script('document.querySelectorAll("details").forEach(d => d.open = true)')
                self.driver.execute_script(axe)
                found = self.driver.execute_async_script('''
                    const done = arguments[0];
                    axe.run(document, { resultTypes: ['violations'] }).then(r => done({ passes: r.passes.length,
                        violations: r.violations.map(v => ({ id: v.id, impact: v.impact,
                            nodes: v.nodes.map(n => n.target.join(' ') + ': ' + n.failureSummary) })) }));''')
                print('axe (%s): %d rules pass, %d fail' % (scheme, found['passes'], len(found['violations'])),
                      file=sys.stderr)
                found = found['violations']
                for v in found:
                    print('axe (%s): %s %s, %d: %s' % (scheme, v['impact'], v['id'], len(v['nodes']), v['nodes'][0][:300]),
                          file=sys.stderr)
                self.assertEqual([v['id'] for v in found if v['impact'] in ('serious', 'critical')], [])
        self.driver.execute_cdp_cmd('Emulation.setEmulatedMedia', {'features': []})
        self.driver.execute_cdp_cmd('Page.setBypassCSP', {'enabled': False})

    def axe_source(self):
        """axe-core, installed from npm as web/axe/package-lock.json pins it."""
        lock = os.path.join(os.path.dirname(__file__), '..', 'web', 'axe')
        d = os.path.join(self.tmp.name, 'axe')
        os.makedirs(d)
        for f in ['package.json', 'package-lock.json']:
            shutil.copy(os.path.join(lock, f), d)
        npm = ['npm', 'ci', '--prefix', d, '--no-audit', '--no-fund', '--silent']
        if not shutil.which('npm'):
            self.skipTest('npm is not installed: tools/deps lint')
        if subprocess.run(npm).returncode and subprocess.run(npm + ['--strict-ssl=false']).returncode:
            self.skipTest('axe-core could not be installed from npm')
        with open(os.path.join(d, 'node_modules', 'axe-core', 'axe.min.js')) as f:
            return f.read()

    def test_phone_width_and_dark_mode(self):
        shots = os.environ.get('IPS_SCREENSHOTS', self.tmp.name)
        try:
            for scheme in ['light', 'dark']:
                self.driver.set_window_size(390, 900)
                self.driver.execute_cdp_cmd('Emulation.setEmulatedMedia', {
                    'features': [{'name': 'prefers-color-scheme', 'value': scheme}]})
                self.open_page(self.urls()[0])
                self.pick('Game (headered).sfc', 'sample.ips', 'without.ips', 'no-magic.ips', LONG)
                results = self.results(4)
                overflow = self.driver.execute_script(
                    'return document.documentElement.scrollWidth - document.documentElement.clientWidth')
                self.assertLessEqual(overflow, 0, 'the page scrolls sideways')
                for r in results:
                    overflow = self.driver.execute_script(
                        'return arguments[0].scrollWidth - arguments[0].clientWidth', r)
                    self.assertLessEqual(overflow, 0, 'the card scrolls sideways')
                self.driver.execute_script('document.querySelector("details").open = true')
                pre = results[0].find_element(By.CSS_SELECTOR, 'pre.report')
                overflow = self.driver.execute_script(
                    'return arguments[0].scrollWidth - arguments[0].clientWidth', pre)
                self.assertLessEqual(overflow, 0, "the report's columns need sideways scrolling")
                bg = self.driver.execute_script('return getComputedStyle(document.body).backgroundColor')
                dark = sum(int(v) for v in bg[bg.index('(') + 1:-1].split(',')[:3]) < 200
                self.assertEqual(dark, scheme == 'dark', bg)
                live = self.driver.find_element(By.ID, 'status').text
                self.assertNotIn('CHUNK', live, 'the live region announces results, not reports')
                # The whole page, as tall as it is.
                shot = self.driver.execute_cdp_cmd('Page.captureScreenshot', {'captureBeyondViewport': True})
                with open(os.path.join(shots, 'page-phone-%s.png' % scheme), 'wb') as f:
                    f.write(base64.b64decode(shot['data']))
        finally:
            self.driver.execute_cdp_cmd('Emulation.setEmulatedMedia', {'features': []})
            self.driver.set_window_size(1000, 1000)


if __name__ == '__main__':
    unittest.main(verbosity=2)
