#!/usr/bin/python3
"""Times the page in headless Chromium against the native programs on the
same patches: from choosing the file to the card painted, cold (a new
browser, the page idle after it opened) and warm (the same page, its cards
cleared), against native check + convert; the longest task of the page's
thread during the first pick; and, with --memory, the browser's memory
(every Chromium process, resident) at its peak and after the card is removed.

  bench/page.py PAGE.html IPS-HEADERLESS IPS-HEADER-CHECK ROUNDS [--memory] PATCH...
"""
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

PROBE = '''
window.bench = { t0: 0, t1: 0, longest: 0, seen: 0 };
const finished = () => document.querySelectorAll('.result.ok, .result.failed').length;
new PerformanceObserver(l => {
  for (const e of l.getEntries())
    if (bench.t0 && e.startTime + e.duration >= bench.t0)
      bench.longest = Math.max(bench.longest, e.duration);
})
  .observe({ type: 'longtask' });
document.addEventListener('change', () => {
  Object.assign(bench, { t0: performance.now(), t1: 0, longest: 0, seen: finished() });
}, true);
new MutationObserver(() => {
  if (bench.t0 && !bench.t1 && finished() > bench.seen)
    requestAnimationFrame(() => setTimeout(() => { bench.t1 = bench.t1 || performance.now(); }));
}).observe(document.body, { subtree: true, attributes: true, childList: true });
'''


def browser():
    o = webdriver.ChromeOptions()
    o.binary_location = os.environ.get('CHROMIUM', '/usr/bin/chromium')
    for a in ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--window-size=1000,1000', '--js-flags=--expose-gc']:
        o.add_argument(a)
    if os.geteuid() == 0:
        o.add_argument('--no-sandbox')
    return webdriver.Chrome(service=Service(os.environ.get('CHROMEDRIVER', '/usr/bin/chromedriver')), options=o)


def open_page(d, page):
    d.get('file://' + page)
    d.execute_script(PROBE)
    time.sleep(1.5)  # the worker compiles and warms its modules


def pick(d, path):
    """Milliseconds from choosing to the card painted, and the longest task."""
    d.find_element(By.CSS_SELECTOR, 'input[type=file]').send_keys(path)
    WebDriverWait(d, 600, poll_frequency=0.05).until(lambda d: d.execute_script('return bench.t1'))
    return d.execute_script('return [bench.t1 - bench.t0, bench.longest]')


def clear(d):
    # A page without "Clear all" keeps its cards.
    for b in d.find_elements(By.CSS_SELECTOR, 'button.clear'):
        b.click()
    d.execute_script('window.gc && gc()')


def native(prog, check, path, rounds):
    times = []
    with tempfile.TemporaryDirectory() as t:
        for _ in range(rounds):
            t0 = time.perf_counter()
            subprocess.run([check, path], stdout=subprocess.DEVNULL)
            subprocess.run([prog, path, os.path.join(t, 'out.ips')], stdout=subprocess.DEVNULL)
            times.append((time.perf_counter() - t0) * 1000)
    return statistics.median(times)


def tree_rss(pid):
    """Resident KiB of pid and every process under it."""
    out = subprocess.run(['ps', '-e', '-o', 'pid=,ppid=,rss='], capture_output=True, text=True).stdout
    rows = [tuple(int(v) for v in l.split()) for l in out.splitlines() if l.strip()]
    kids, rss = {}, {}
    for p, pp, r in rows:
        kids.setdefault(pp, []).append(p)
        rss[p] = r
    total, todo = 0, [pid]
    while todo:
        p = todo.pop()
        total += rss.get(p, 0)
        todo += kids.get(p, [])
    return total


def memory(page, path):
    d = browser()
    try:
        open_page(d, page)
        pid = d.service.process.pid
        base = tree_rss(pid)
        peak = [base]
        done = threading.Event()

        def poll():
            while not done.is_set():
                peak[0] = max(peak[0], tree_rss(pid))
                time.sleep(0.05)
        t = threading.Thread(target=poll)
        t.start()
        ms, _ = pick(d, path)
        time.sleep(1)
        done.set()
        t.join()
        held = tree_rss(pid)
        clear(d)
        time.sleep(3)
        d.execute_script('window.gc && gc()')
        time.sleep(1)
        after = tree_rss(pid)
        return base, peak[0], held, after
    finally:
        d.quit()


def main():
    page, prog, check, rounds = sys.argv[1:5]
    page = os.path.abspath(page)
    rest = sys.argv[5:]
    mem = '--memory' in rest
    patches = [p for p in rest if p != '--memory']
    rounds = int(rounds)
    print('%-22s %9s %9s %9s %7s %7s %9s' % ('input', 'native', 'cold', 'warm', 'cold x', 'warm x', 'longest'))
    for p in patches:
        path = os.path.abspath(p)
        n = native(prog, check, path, rounds)
        cold, warm, longest = [], [], []
        for r in range(rounds):
            d = browser()
            try:
                open_page(d, page)
                ms, lt = pick(d, path)
                cold.append(ms)
                longest.append(lt)
                if r == 0:
                    for _ in range(rounds):
                        clear(d)
                        time.sleep(0.3)
                        warm.append(pick(d, path)[0])
            finally:
                d.quit()
        c, w = statistics.median(cold), statistics.median(warm)
        print('%-22s %9.1f %9.1f %9.1f %6.2fx %6.2fx %9.1f' % (os.path.basename(p)[:22], n, c, w, c / n, w / n,
                                                             max(longest)))
        sys.stdout.flush()
    if mem:
        for p in patches:
            base, peak, held, after = memory(page, os.path.abspath(p))
            size = os.path.getsize(p) >> 10
            print('%-22s input %d KiB; browser %d KiB idle, %d KiB at the peak, %d KiB with the card, %d KiB after '
                  'it was removed' % (os.path.basename(p)[:22], size, base, peak, held, after))


if __name__ == '__main__':
    main()
