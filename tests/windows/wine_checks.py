"""Runs the Windows probes under Wine: the embedded browser's arguments
variable, the default window icon, and the open action through a recording
handler.

Environment: PROBE_DIR (the cross build), ICON_FILE (the icon the real probe
carries), WINEPREFIX (made here once, when it does not exist yet), WINE.
"""
import os
import pathlib
import subprocess
import tempfile
import time
import unittest
import urllib.parse

import fixture_icons
from icon_files import decode_png_rgba, ico_images

PROBE_DIR = pathlib.Path(os.environ["PROBE_DIR"])
PREFIX = pathlib.Path(os.environ["WINEPREFIX"])
WINE = os.environ.get("WINE", "wine")

BROWSER_ARGUMENTS_VARIABLE = "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"
BROWSER_ARGUMENTS = "--enable-gpu-rasterization --enable-zero-copy --disable-features=CalculateNativeWinOcclusion"

# No Mono or Gecko download prompts while the prefix is made; no debug chatter.
WINE_ENV = {"WINEPREFIX": str(PREFIX), "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="}


def windows_path(path):
    return "Z:" + str(pathlib.Path(path).resolve()).replace("/", "\\")


def wine(program, *arguments, env=None, log, timeout=120):
    """Runs a Windows program. Output goes to a file, not a pipe: a handler
    the program starts inherits it and would hold a pipe open."""
    full_env = {**os.environ, **WINE_ENV, **(env or {})}
    with open(log, "ab") as out:
        return subprocess.run([WINE, str(program), *arguments], env=full_env, stdin=subprocess.DEVNULL,
                              stdout=out, stderr=subprocess.STDOUT, timeout=timeout).returncode


def ensure_prefix(log):
    """One prefix per build tree, with the recording handler as the open
    action of https: and mailto: URLs."""
    handler = windows_path(PROBE_DIR / "record_handler.exe")
    ready = PREFIX / "varnel-ready"
    if ready.exists() and ready.read_text() == handler:
        return
    if not (PREFIX / "system.reg").exists():
        assert wine("wineboot", "--init", env={"WINEARCH": "win64"}, log=log, timeout=600) == 0, "wineboot failed"
    command = f'"{handler}" "%1"'.replace("\\", "\\\\").replace('"', '\\"')
    # Machine-wide classes: Wine 8's open action does not read the per-user ones.
    lines = ["Windows Registry Editor Version 5.00", ""]
    for scheme in ("https", "mailto"):
        lines += [f"[-HKEY_CLASSES_ROOT\\{scheme}\\shell\\open\\ddeexec]",
                  f"[HKEY_CLASSES_ROOT\\{scheme}\\shell\\open\\command]", f'@="{command}"', ""]
    registry = PREFIX / "varnel-handlers.reg"
    registry.write_text("\r\n".join(lines))
    assert wine("reg", "import", windows_path(registry), log=log) == 0, "reg import failed"
    ready.write_text(handler)


def read_probe_icon(path):
    """((metric width, metric height), None or (width, height, rgba)) from an icon probe."""
    data = path.read_bytes()
    metric_line, rest = data.split(b"\n", 1)
    metric = tuple(int(n) for n in metric_line.split()[1:])
    image_line, pixels = rest.split(b"\n", 1)
    if image_line == b"none":
        return metric, None
    width, height = (int(n) for n in image_line.split()[1:])
    return metric, (width, height, pixels)


def differing_pixels(actual, expected):
    return sum(actual[i:i + 4] != expected[i:i + 4] for i in range(0, len(expected), 4))


def wait_for(path, seconds=30):
    deadline = time.monotonic() + seconds
    while not path.exists():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.02)
    return True


class Wine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        PREFIX.parent.mkdir(parents=True, exist_ok=True)
        cls.scratch = tempfile.TemporaryDirectory(prefix="wine-checks-", dir=PREFIX.parent)
        cls.dir = pathlib.Path(cls.scratch.name)
        # Beside the prefix, so it outlives the run.
        cls.log = PREFIX.parent / "wine-checks.log"
        cls.log.write_bytes(b"")
        ensure_prefix(cls.log)
        cls.release_holder = cls.dir / "release-holder"
        with open(cls.log, "ab") as out:
            cls.holder = subprocess.Popen(
                [WINE, str(PROBE_DIR / "varnel_win32_probe.exe"), "hold", windows_path(cls.release_holder)],
                env={**os.environ, **WINE_ENV}, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)

    @classmethod
    def tearDownClass(cls):
        cls.release_holder.touch()
        cls.holder.wait(timeout=60)
        cls.scratch.cleanup()

    def probe(self, program, mode, *arguments, env=None):
        out = self.dir / f"{program}-{mode}-{len(list(self.dir.iterdir()))}"
        status = wine(PROBE_DIR / f"{program}.exe", mode, windows_path(out), *arguments, env=env, log=self.log)
        self.assertEqual(status, 0, f"{program} {mode} failed; see {self.log}")
        return out

    def test_browser_arguments_replace_an_inherited_value(self):
        out = self.probe("varnel_win32_probe", "environment", env={BROWSER_ARGUMENTS_VARIABLE: "--inherited --switches"})
        before, result, after, child, bad_name = out.read_text().split("\n")[:5]
        self.assertEqual(before, "--inherited --switches", "the inherited value never reached the probe")
        self.assertEqual(result, "ok")
        self.assertEqual(after, BROWSER_ARGUMENTS)
        self.assertEqual(child, BROWSER_ARGUMENTS, "a process started afterwards sees another value")
        # A refused name comes back with the system's own text.
        self.assertRegex(bad_name, r"^error: ")
        self.assertNotRegex(bad_name, r"^error: (system error \d+)?$")

    def test_default_icon_is_the_executables_icon_at_the_metric_size(self):
        (metric_width, metric_height), image = read_probe_icon(self.probe("varnel_win32_probe", "icon"))
        self.assertIsNotNone(image)
        width, height, rgba = image
        self.assertEqual((width, height),
                         (metric_width if metric_width > 0 else 32, metric_height if metric_height > 0 else 32))
        with open(os.environ["ICON_FILE"], "rb") as f:
            sources = {(w, h): png for w, h, _, png in ico_images(f.read())}
        self.assertIn((width, height), sources, "no image of the metric size to compare with")
        expected = decode_png_rgba(sources[(width, height)])
        self.assertEqual(len(rgba), len(expected))
        self.assertEqual(differing_pixels(rgba, expected), 0, "pixels differ from the icon's own RGBA image")

    def test_icon_without_alpha_takes_its_alpha_from_the_mask(self):
        metric, image = read_probe_icon(self.probe("mask_icon_probe", "icon"))
        self.assertEqual(metric, (fixture_icons.SIZE, fixture_icons.SIZE), "the fixture is drawn at 32 pixels")
        self.assertIsNotNone(image)
        width, height, rgba = image
        self.assertEqual((width, height), metric)
        expected = fixture_icons.expected_mask_rgba()
        self.assertEqual(len(rgba), len(expected))
        self.assertEqual(differing_pixels(rgba, expected), 0)

    def test_no_icon_and_start_up_goes_on(self):
        for program in ("no_icon_probe", "monochrome_icon_probe"):
            with self.subTest(program):
                # probe() also checks that the run ended normally.
                _, image = read_probe_icon(self.probe(program, "icon"))
                self.assertIsNone(image)

    def test_open_hands_the_url_over_as_one_argument(self):
        # Name, URL as the page sent it, whether the opener's encoding leaves it unchanged.
        cases = [
            # Characters a command interpreter would act on. Wine expands
            # %NAME% when NAME is a defined variable, so the name is not one.
            ("https with & | ^ and %", "https://example.com/search?q=a&b=c|d^e&f=%41%zz&g=%VARNEL_UNSET_NAME%", True),
            # Quotes and blanks would end the handler's "%1" early: the opener
            # percent-encodes them.
            ("mailto with quotes and blanks", 'mailto:someone@example.com?subject="Hello" there&body=one\ttwo', False),
        ]
        for name, url, unchanged in cases:
            with self.subTest(name):
                record = self.dir / f"record-{len(list(self.dir.iterdir()))}"
                release = pathlib.Path(str(record) + ".release")
                try:
                    # The handler stays until released: an open that waited for it would time out here.
                    out = self.probe("varnel_win32_probe", "open", url, env={"VARNEL_RECORD": windows_path(record)})
                    sent, result = out.read_text().split("\n")
                    self.assertEqual(result, "ok")
                    if unchanged:
                        self.assertEqual(sent, url)
                    else:
                        self.assertNotRegex(sent, r'["\s]')
                        self.assertEqual(urllib.parse.unquote(sent), url)
                    self.assertTrue(wait_for(record), "the handler was never started")
                    command_line, count, *arguments = record.read_text().split("\n")[:-1]
                    self.assertEqual(arguments, [sent], f"command line: {command_line}")
                    self.assertEqual(count, "1")
                finally:
                    release.touch()

    def test_a_refused_open_reports_the_systems_text(self):
        out = self.probe("varnel_win32_probe", "open", "varnel-unregistered-scheme:x")
        result = out.read_text().split("\n")[1]
        self.assertRegex(result, r"^error: .")
        self.assertNotRegex(result, r"failed with code|system error \d+$")


if __name__ == "__main__":
    unittest.main(verbosity=2)
