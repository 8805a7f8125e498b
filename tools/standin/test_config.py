"""Tests of the configuration service stand-in (routes_config.py)."""
import gzip
import http.client
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
KEYS = "f=T&t=0.1234567890123456%0A"


class ConfigServiceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.proc = subprocess.Popen([sys.executable, os.path.join(HERE, "standin.py"), "--port", "0"],
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        cls.port = int(cls.proc.stdout.readline().decode().split()[1])

    @classmethod
    def tearDownClass(cls):
        cls.proc.stdin.close()
        cls.proc.wait(timeout=10)
        cls.proc.stdout.close()

    def get(self, path, gzip_ok=False):
        """(status, text) of a GET on config.localhost; status None when the connection was reset."""
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        headers = {"Host": "config.localhost:%d" % self.port}
        if gzip_ok:
            headers["Accept-Encoding"] = "gzip, deflate"
        try:
            conn.request("GET", path, headers=headers)
            resp = conn.getresponse()
            raw = resp.read()
            if resp.getheader("Content-Encoding") == "gzip":
                raw = gzip.decompress(raw)
            return resp.status, raw.decode("utf-8")
        except (ConnectionResetError, http.client.RemoteDisconnected):
            return None, ""
        finally:
            conn.close()

    @staticmethod
    def lines(text):
        return [line.strip() for line in text.splitlines() if line.strip() and not line.startswith(";")]

    def test_service_answer_names_pages_in_order(self):
        status, text = self.get("/service/newer+short?" + KEYS)
        self.assertEqual(status, 200)
        base = "page=http://config.localhost:%d/config/" % self.port
        self.assertEqual(self.lines(text),
                         ["corvina-service", base + "newer/{id}.htm", base + "short/{id}.htm", "end"])
        # the query form of the switch, and the default page
        self.assertEqual(self.lines(self.get("/service?pages=hash&" + KEYS)[1])[1], base + "hash/{id}.htm")
        self.assertEqual(self.lines(self.get("/service?" + KEYS, gzip_ok=True)[1])[1], base + "same/{id}.htm")

    def test_service_switches(self):
        self.assertIsNone(self.get("/service/down?" + KEYS)[0])
        status, text = self.get("/service/incomplete?" + KEYS)
        self.assertEqual(status, 200)
        self.assertNotIn("end", self.lines(text))
        # without the client's keys the service answers an error page
        status, text = self.get("/service/same")
        self.assertEqual(status, 400)
        self.assertNotIn("corvina-service", text)

    def test_config_pages(self):
        cases = {
            "same": ("14.07.08.01", "QQ空间|百度相册|网易相册|新浪相册"),
            "newer": ("14.07.08.02", "QQ空间|百度相册|网易相册|新浪相册"),
            "hash": ("14.07.08.01#内测版：修正了若干问题", "QQ空间|百度相册|网易相册|新浪相册"),
            "short": ("14.07.08.01", "QQ空间|百度相册"),
            "gaps": ("14.07.08.01", "|百度相册|网易相册||新浪相册"),
            "unnamed": ("14.07.08.01", "QQ空间|百度相册||新浪相册"),
        }
        for variant, (version, sites) in cases.items():
            with self.subTest(variant=variant):
                status, text = self.get("/config/%s/corvina_2.php?%s&s=2" % (variant, KEYS), gzip_ok=True)
                self.assertEqual(status, 200)
                lines = self.lines(text)
                self.assertEqual(lines[0], "corvina-config")
                self.assertIn("version=" + version, lines)
                self.assertIn("update=http://config.localhost:%d/update.htm" % self.port, lines)
                self.assertIn("sites=" + sites, lines)
                self.assertEqual(lines[-1], "end")

    def test_config_page_faults(self):
        status, text = self.get("/config/incomplete/corvina_2.php?%s&s=2" % KEYS)
        self.assertEqual(status, 200)
        self.assertFalse(any(line.startswith("sites=") or line == "end" for line in self.lines(text)))
        self.assertIsNone(self.get("/config/down/corvina_2.php?%s&s=2" % KEYS)[0])
        # the ".htm" form, a missing site key and an unknown variant are not pages
        for path in ("/config/same/corvina_2.htm?%s&s=2" % KEYS, "/config/same/corvina_2.php?" + KEYS,
                     "/config/nosuch/corvina_2.php?%s&s=2" % KEYS):
            with self.subTest(path=path):
                self.assertEqual(self.get(path)[0], 404)

    def test_update_page(self):
        status, text = self.get("/update.htm")
        self.assertEqual(status, 200)
        self.assertIn("新版本下载", text)


if __name__ == "__main__":
    unittest.main()
