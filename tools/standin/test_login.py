"""The login pages as a browser uses them: the form posted the way a browser
posts it, the cookie on the host the private albums check, the status page."""
import http.client
import unittest
import urllib.parse

from test_photo import Server


class LoginPagesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.srv = Server()
        cls.port = cls.srv.port

    @classmethod
    def tearDownClass(cls):
        cls.srv.stop()

    def setUp(self):
        self.srv.cookies.clear()

    def url(self, host, path):
        return "http://%s:%d%s" % (host, self.port, path)

    def post_form(self, fields):
        """Posts the login form as a browser does; (status, headers)."""
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        body = urllib.parse.urlencode(fields)
        try:
            conn.request("POST", "/login", body=body, headers={
                "Host": "login.localhost:%d" % self.port,
                "Content-Type": "application/x-www-form-urlencoded",
                "Origin": "http://login.localhost:%d" % self.port,
            })
            resp = conn.getresponse()
            text = resp.read().decode("gbk", "replace")
            return resp.status, {k.lower(): v for k, v in resp.getheaders()}, text
        finally:
            conn.close()

    def status_text(self):
        status, hdrs, _, text = self.srv.get(self.url("photo.localhost", "/login/status"))
        self.assertEqual(status, 200)
        self.assertIn("charset=GBK", hdrs["content-type"])
        return text

    def test_form_carries_the_fields_a_page_script_fills(self):
        _, _, _, text = self.srv.get(self.url("login.localhost", "/"))
        for needle in ('<form id="login" method="post" action="/login">', 'id="user" name="user"',
                       'id="pass" name="pass" type="password"', 'id="submit" type="submit"', '<meta charset="gbk"/>'):
            self.assertIn(needle, text)

    def test_posted_form_logs_in_on_the_main_photo_host(self):
        self.assertIn('<p id="status">未登录</p>', self.status_text())
        status, hdrs, _ = self.post_form({"user": "demo", "pass": "demo"})
        self.assertEqual(status, 302)
        hop = hdrs["location"]
        self.assertTrue(hop.startswith(self.url("photo.localhost", "/login/session?token=")), hop)
        # The hop sets a host cookie on the main photo host (without Domain),
        # the one a browser and libcurl both keep.
        status, hdrs, _, _ = self.srv.get(hop)
        self.assertEqual(status, 302)
        self.assertEqual(hdrs["set-cookie"], "NTES_SESS=corvina-demo-session-7f3a; Path=/")
        self.assertEqual(hdrs["location"], self.url("login.localhost", "/welcome"))
        _, _, _, text = self.srv.get(hdrs["location"])
        self.assertIn("登录成功", text)
        self.assertIn(self.url("photo.localhost", "/login/status"), text)
        self.assertIn('<p id="status">已登录</p>', self.status_text())
        _, _, _, text = self.srv.get(self.url("photo.localhost", "/demo/list/"))
        self.assertIn("已登录", text)
        # The private album's list is there now.
        _, _, _, text = self.srv.get(self.url("photo.localhost", "/photo/demo/pl/105.js"))
        self.assertEqual(text.count("{id:"), 3)

    def test_wrong_or_missing_fields_show_the_form_again(self):
        for fields, message in (({"user": "demo", "pass": "nope"}, "用户名或密码错误"),
                                ({"user": "", "pass": ""}, "用户名或密码错误"),
                                ({"other": "x"}, "请登录")):
            with self.subTest(fields=fields):
                status, hdrs, text = self.post_form(fields)
                self.assertEqual(status, 200)
                self.assertNotIn("set-cookie", hdrs)
                self.assertIn(message, text)
                self.assertIn('<form id="login"', text)
        self.assertIn("未登录", self.status_text())


class RegistrableNamesTest(unittest.TestCase):
    """The same service under *.svc.localhost, the names real browsers keep
    cookies for: every address and cookie domain of an answer stays there."""

    @classmethod
    def setUpClass(cls):
        cls.srv = Server()
        cls.port = cls.srv.port

    @classmethod
    def tearDownClass(cls):
        cls.srv.stop()

    def url(self, host, path):
        return "http://%s:%d%s" % (host, self.port, path)

    def login(self, fields):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        try:
            conn.request("POST", "/login", body=urllib.parse.urlencode(fields), headers={
                "Host": "login.svc.localhost:%d" % self.port,
                "Content-Type": "application/x-www-form-urlencoded"})
            resp = conn.getresponse()
            resp.read()
            return resp.status, {k.lower(): v for k, v in resp.getheaders()}
        finally:
            conn.close()

    def test_login_stays_under_the_long_names(self):
        for remember, tail in (("", ""), ("1", "; Max-Age=864000")):
            with self.subTest(remember=remember):
                status, hdrs = self.login({"user": "demo", "pass": "demo", "remember": remember})
                self.assertEqual(status, 302)
                self.assertEqual(hdrs["set-cookie"],
                                 "NTES_SESS=corvina-demo-session-7f3a; Path=/; Domain=.svc.localhost" + tail)
                hop = hdrs["location"]
                self.assertTrue(hop.startswith(self.url("photo.svc.localhost", "/login/session?token=")), hop)
                status, hdrs, _, _ = self.srv.get(hop)
                self.assertEqual(hdrs["set-cookie"], "NTES_SESS=corvina-demo-session-7f3a; Path=/" + tail)
                self.assertEqual(hdrs["location"], self.url("login.svc.localhost", "/welcome"))

    def test_pages_name_the_long_hosts_and_pictures_are_left_alone(self):
        _, _, _, page = self.srv.get(self.url("photo.svc.localhost", "/demo"))
        self.assertIn("http://photo.svc.localhost:%d/photo/demo/albums.js" % self.port, page)
        self.assertNotIn("photo.localhost", page)
        _, _, _, short = self.srv.get(self.url("photo.localhost", "/demo"))
        self.assertNotIn("svc", short)
        status, hdrs, body, _ = self.srv.get(self.url("img12.ph.svc.localhost", "/photo/demo/101/p1.jpg"))
        self.assertEqual(status, 200)
        self.assertEqual(len(body), 40000)
        # The favicon a browser asks for sets no cookie.
        status, hdrs, _, _ = self.srv.get(self.url("login.svc.localhost", "/favicon.ico"))
        self.assertEqual(status, 404)
        self.assertNotIn("set-cookie", hdrs)


if __name__ == "__main__":
    unittest.main()
