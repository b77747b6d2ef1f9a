"""Checks the built documentation site: every internal link and anchor resolves, and every page,
opened in headless Chromium, shows all its pictures; takes screenshots of the start page and the
reference page.

    python3 tests/docs/check_site.py SITE_DIR SHOTS_DIR

Chromium is driven over its DevTools pipe (file descriptors 3 and 4), so no driver or network is
needed. Exits 1 with a list of the faults found.
"""
import base64
import fcntl
import html.parser
import json
import os
import pathlib
import select
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

SHOTS = {"index.html": "start.png", "reference/columns.html": "reference.png"}
TIMEOUT = 60  # seconds for any one answer of the browser


class PageParser(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.ids = set()
        self.refs = []  # (tag, attribute, value)

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name in ("id", "name") and value:
                self.ids.add(value)
            if value and (name == "href" and tag in ("a", "link") or name == "src" and tag in ("img", "script")):
                self.refs.append((tag, name, value))


def f_parse(path):
    parser = PageParser()
    parser.feed(path.read_text(encoding="utf-8"))
    return parser


def f_link_faults(site):
    """Internal links and pictures that point at no file, and anchors that name no element."""
    pages = {p: f_parse(p) for p in site.rglob("*.html")}
    faults = []
    for page, parsed in pages.items():
        for tag, attr, value in parsed.refs:
            url = urllib.parse.urlsplit(value)
            if url.scheme or value.startswith("//"):
                continue  # external: the site is checked without the network
            path = urllib.parse.unquote(url.path)
            if not path:
                target = page
            elif path.startswith("/"):
                target = (site / path.lstrip("/")).resolve()  # the 404 page's links, from the site's root
            else:
                target = (page.parent / path).resolve()
            if target.is_dir():
                target = target / "index.html"
            where = f"{page.relative_to(site)}: <{tag} {attr}=\"{value}\">"
            if not target.is_file():
                faults.append(f"{where}: no such file")
            elif url.fragment and target.suffix == ".html":
                ids = pages[target].ids if target in pages else f_parse(target).ids
                if urllib.parse.unquote(url.fragment) not in ids:
                    faults.append(f"{where}: no such anchor")
    return sorted(pages), faults


class Browser:
    """Headless Chromium over the DevTools pipe."""

    def __init__(self, profile):
        # Both ends kept above 4, so that the child's dup2 onto 3 and 4 never meets one of them.
        self.to_read, self.to_browser = (self._high(fd) for fd in os.pipe())
        self.from_browser, self.to_write = (self._high(fd) for fd in os.pipe())
        chromium = shutil.which("chromium") or shutil.which("chromium-browser")
        if not chromium:
            raise SystemExit("check_site: chromium not found (Debian: apt-get install chromium)")
        flags = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}",
                 "--remote-debugging-pipe", "--hide-scrollbars"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium's sandbox refuses to start as root
        # Chromium reads commands from descriptor 3 and writes answers to descriptor 4.
        self.process = subprocess.Popen([chromium, *flags, "about:blank"], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, close_fds=False,
                                        preexec_fn=self._descriptors)
        os.close(self.to_read)
        os.close(self.to_write)
        self.next_id = 0
        self.buffer = b""
        self.events = []

    @staticmethod
    def _high(fd):
        moved = fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10)
        os.close(fd)
        return moved

    def _descriptors(self):
        os.dup2(self.to_read, 3)
        os.dup2(self.to_write, 4)

    def _message(self):
        while b"\0" not in self.buffer:
            ready, _, _ = select.select([self.from_browser], [], [], TIMEOUT)
            if not ready:
                raise TimeoutError("chromium did not answer")
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise EOFError("chromium closed its pipe")
            self.buffer += chunk
        text, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(text)

    def call(self, method, session=None, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        while True:
            answer = self._message()
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError(f"{method}: {answer['error']}")
                return answer["result"]
            self.events.append(answer)

    def wait_event(self, method, session):
        while True:
            for k, event in enumerate(self.events):
                if event.get("method") == method and event.get("sessionId") == session:
                    del self.events[k]
                    return event
            self.events.append(self._message())

    def close(self):
        try:
            self.call("Browser.close")
        except (OSError, EOFError, TimeoutError, RuntimeError):
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)


# Waits until every picture has loaded or failed, then names those that show nothing.
MISSING_PICTURES = """
Promise.all(Array.from(document.images).map(i => i.complete ? null
    : new Promise(done => { i.addEventListener('load', done); i.addEventListener('error', done); })))
  .then(() => Array.from(document.images).filter(i => i.naturalWidth === 0).map(i => i.getAttribute('src')))
"""


def f_browser_faults(site, pages, shots):
    faults = []
    with tempfile.TemporaryDirectory(prefix="varnexa-chromium-") as profile:
        browser = Browser(profile)
        try:
            target = browser.call("Target.createTarget", url="about:blank")["targetId"]
            session = browser.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
            browser.call("Page.enable", session)
            browser.call("Emulation.setDeviceMetricsOverride", session, width=1400, height=1000,
                         deviceScaleFactor=1, mobile=False)
            for page in pages:
                name = page.relative_to(site).as_posix()
                if name == "404.html":
                    continue  # its links start at the server's root, which a file address lacks
                browser.call("Page.navigate", session, url=page.as_uri())
                browser.wait_event("Page.loadEventFired", session)
                missing = browser.call("Runtime.evaluate", session, expression=MISSING_PICTURES, awaitPromise=True,
                                       returnByValue=True)["result"].get("value", [])
                faults += [f"{name}: picture not shown: {src}" for src in missing]
                if name in SHOTS:
                    data = browser.call("Page.captureScreenshot", session, format="png")["data"]
                    (shots / SHOTS[name]).write_bytes(base64.b64decode(data))
        finally:
            browser.close()
    return faults


def main():
    site = pathlib.Path(sys.argv[1]).resolve()
    shots = pathlib.Path(sys.argv[2])
    shots.mkdir(parents=True, exist_ok=True)
    pages, faults = f_link_faults(site)
    for name in SHOTS:
        if site / name not in pages:
            faults.append(f"{name}: the page is missing")
    faults += f_browser_faults(site, pages, shots)
    for name, shot in SHOTS.items():
        png = shots / shot
        if not png.is_file() or png.stat().st_size < 10000:
            faults.append(f"{name}: no screenshot, or a blank one ({png})")
    print(f"check_site: {len(pages)} pages, screenshots in {shots}: {', '.join(SHOTS.values())}")
    if faults:
        print("\n".join(faults), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
