#!/usr/bin/python3
"""The page in a real headless Chromium, over file:// and from a local server:
every patch must come out as the native program converts it, with the same
report, the same bytes in the real download, and no download where it fails.

  tests/web_test.py NATIVE-PROGRAM PAGE.html
"""
import base64
import functools
import http.server
import json
import os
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

NATIVE, PAGE = (os.path.abspath(a) for a in sys.argv[1:3])
del sys.argv[1:3]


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


SAMPLE = open(os.path.join(os.path.dirname(__file__), '..', 'examples', 'sample.ips'), 'rb').read()
PATCHES = {
    'sample.ips': SAMPLE,
    'no-magic.ips': b'PATCX' + plain(0x300, b'ab') + b'EOF',
    'cut.ips': b'PATCH' + plain(0x210, b'abcd') + bytes.fromhex('000300000a') + b'xy',
    'onto-eof.ips': b'PATCH' + plain(0x210, b'ab') + plain(0x455146, b'xy') + b'EOF',
    'second.ips': b'PATCH' + rle(0x180, 0x100, 0x77) + plain(0x200, b'z') + b'EOF',
    'third.ips': b'PATCH' + plain(0x1000, b'third') + b'EOF123',
    'large.ips': large_patch(),
    # the internal header's checksum, 0x200 late or in its place
    'with.ips': b'PATCH' + plain(0x101DC, b'abcd') + plain(0x300, b'x') + b'EOF',
    'without.ips': b'PATCH' + plain(0x7FDC, b'abcd') + plain(0x300, b'x') + b'EOF',
    'gone.ips': b'PATCH' + plain(0x300, b'x') + b'EOF',
    'ones.ips': one_byte_records(16 << 20),
}
ROMS = {'Game (headered).sfc': 0x100200, 'Game.SMC': 0x100000}


def native(name, data):
    """What the native program prints, returns and writes for the patch."""
    with tempfile.TemporaryDirectory() as d:
        open(os.path.join(d, name), 'wb').write(data)
        out = name[:-4] + '-headerless.ips'
        p = subprocess.run([NATIVE, name, out], cwd=d, capture_output=True)
        # An input it refuses leaves no output file.
        out = os.path.join(d, out)
        return p.returncode, p.stdout.decode(), open(out, 'rb').read() if os.path.exists(out) else b''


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
            open(os.path.join(cls.inputs, name), 'wb').write(data)
        for name, size in ROMS.items():
            with open(os.path.join(cls.inputs, name), 'wb') as f:
                f.truncate(size)
        cls.want = {name: native(name, data) for name, data in PATCHES.items() if name != 'ones.ips'}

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

    def check(self, result, name):
        status, report, output = self.want[name]
        self.assertEqual(result.get_attribute('data-file'), name)
        self.assertIn('ok' if status == 0 else 'failed', result.get_attribute('class').split())
        got = self.driver.execute_script('return arguments[0].querySelector("pre.report").textContent', result)
        self.assertEqual(got, report)
        links = result.find_elements(By.CSS_SELECTOR, 'a[download]')
        if status == 0:
            self.assertEqual(len(links), 1)
            out = name[:-4] + '-headerless.ips'
            self.assertEqual(links[0].get_attribute('download'), out)
            self.assertEqual(self.download(links[0], out), output)
        else:
            self.assertEqual(links, [], 'a failed conversion offers no download')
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
                names = ['sample.ips', 'no-magic.ips', 'cut.ips', 'onto-eof.ips', 'large.ips']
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


    def test_verdict_on_every_patch(self):
        self.open_page(self.urls()[0])
        names = ['with.ips', 'without.ips', 'sample.ips', 'no-magic.ips']
        self.pick(*names)
        results = self.results(len(names))
        for result, name, verdict in zip(results, names, ['with', 'without', 'unknown', 'unknown']):
            with self.subTest(name=name):
                self.check(result, name)
                self.assertEqual(result.get_attribute('data-verdict'), verdict)
                first = result.find_element(By.CSS_SELECTOR, 'h2 + *')
                self.assertIn('verdict', first.get_attribute('class'), 'the verdict comes first')
        without = results[1]
        self.assertIn('would most likely break', without.find_element(By.CSS_SELECTOR, '.verdict').text)
        link = without.find_element(By.CSS_SELECTOR, 'a[download]')
        self.assertIn('secondary', link.get_attribute('class'), 'not the main action')
        evidence = results[0].find_element(By.CSS_SELECTOR, '.evidence').text
        self.assertIn('checksum', evidence)

    def test_rom_cards_and_their_advice(self):
        self.open_page(self.urls()[0])
        self.pick('Game (headered).sfc', 'with.ips', 'without.ips')
        results = self.results(2)
        card = self.driver.find_element(By.CSS_SELECTOR, 'section.rom')
        self.assertEqual(card.get_attribute('data-header'), 'yes')
        self.assertIn('1,049,088 bytes', card.text)
        self.assertIn('reads none of its bytes', card.text)
        advice = [r.find_element(By.CSS_SELECTOR, '.advice').text for r in results]
        self.assertIn('use the patch as it is, not the converted one', advice[0])
        self.assertIn('remove it', advice[1])
        self.pick('Game.SMC')
        card = self.driver.find_element(By.CSS_SELECTOR, 'section.rom')
        self.assertEqual(card.get_attribute('data-header'), 'no')
        advice = [r.find_element(By.CSS_SELECTOR, '.advice').text for r in results]
        self.assertIn('use the converted patch', advice[0])
        self.assertIn('use the patch as it is', advice[1])
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR, 'section.result')), 2)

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
            self.assertTrue(state is None or state.startswith('converting'))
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

    def test_one_zip_of_several(self):
        import io
        import zipfile
        self.open_page(self.urls()[0])
        names = ['sample.ips', 'second.ips', 'no-magic.ips', 'third.ips']
        self.pick(*names)
        self.results(len(names))
        tally = self.driver.find_element(By.ID, 'tally')
        self.assertTrue(tally.text.startswith('3 converted, 1 failed'), tally.text)
        link = tally.find_element(By.CSS_SELECTOR, 'a[download]')
        z = zipfile.ZipFile(io.BytesIO(self.download(link, link.get_attribute('download'))))
        self.assertIsNone(z.testzip())
        for name in ['sample.ips', 'second.ips', 'third.ips']:
            self.assertEqual(z.read(name[:-4] + '-headerless.ips'), self.want[name][2])

    def test_long_names_download_within_255_bytes(self):
        name = 'ロム' * 50 + '.ips'  # 300 bytes of UTF-8
        self.open_page(self.urls()[0])
        self.drop_bytes(name, SAMPLE)
        result = self.results(1)[0]
        link = result.find_element(By.CSS_SELECTOR, 'a[download]')
        got = link.get_attribute('download')
        self.assertLessEqual(len(got.encode()), 255)
        self.assertTrue(got.endswith('-headerless.ips'))

    def test_phone_width_and_dark_mode(self):
        shots = os.environ.get('IPS_SCREENSHOTS', self.tmp.name)
        try:
            for scheme in ['light', 'dark']:
                self.driver.set_window_size(390, 900)
                self.driver.execute_cdp_cmd('Emulation.setEmulatedMedia', {
                    'features': [{'name': 'prefers-color-scheme', 'value': scheme}]})
                self.open_page(self.urls()[0])
                self.pick('Game (headered).sfc', 'sample.ips', 'without.ips', 'no-magic.ips')
                results = self.results(3)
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
