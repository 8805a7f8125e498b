"""Tests of the "ledger<name>" members and their controls: run with
`python3 -m unittest` in tools/standin."""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import photo_data as D  # noqa: E402


class LedgerMemberTest(unittest.TestCase):
    def test_members_are_separate_and_change_at_run_time(self):
        a, b = D.member("ledgerunit-a"), D.member("ledgerunit-b")
        self.assertIs(a, D.member("ledgerunit-a"))
        self.assertIsNone(D.member("nobody"))
        path = "/photo/ledgerunit-a/700000001/3.jpg"
        self.assertEqual(D.picture_for(path).behaviour, "404")
        self.assertTrue(a.heal("700000001", 3))
        self.assertFalse(a.heal("700000001", 3))
        self.assertEqual(D.picture_for(path).behaviour, "ok")
        self.assertEqual(D.picture_for("/photo/ledgerunit-b/700000001/3.jpg").behaviour, "404")

        self.assertIsNone(D.picture_for("/photo/ledgerunit-a/700000002/4.jpg"))
        self.assertTrue(a.grow("700000002", 2))
        self.assertEqual(D.picture_for("/photo/ledgerunit-a/700000002/5.jpg").size, 8000 + 5 * 37)
        self.assertIn("count:5,", D.album_list_text(a, 1))
        self.assertIn("count:3,", D.album_list_text(b, 1))
        self.assertEqual(len(a.album("700000002").photos), 5)
        self.assertIsNone(a.album("1"))

    def test_added_albums_come_last_with_their_pictures(self):
        m = D.member("ledgerunit-add")
        self.assertEqual(m.add_album(4), "700000011")
        self.assertEqual(m.add_album(1), "700000012")
        self.assertEqual([a.name for a in m.album_list()][-2:], ["账本新1", "账本新2"])
        self.assertEqual(D.picture_for("/photo/ledgerunit-add/700000011/4.jpg").behaviour, "ok")
        self.assertIsNone(D.picture_for("/photo/ledgerunit-add/700000011/5.jpg"))
        self.assertEqual(len(D.member("ledgerunit-other").album_list()), 3)

    def test_odd_members_add_albums_whose_photo_lists_cannot_be_read(self):
        odd = D.member("ledgeroddunit")
        kinds = {a.name: (a.photolist, a.login, a.purl) for a in odd.album_list()}
        self.assertEqual(len(kinds), 7)
        self.assertEqual(kinds["坏列表"], ("404", False, "direct"))
        self.assertEqual(kinds["空列表"], ("empty", False, "direct"))
        self.assertEqual(kinds["好友相册"], ("ok", True, "none"))
        self.assertEqual(kinds["私密相册"], ("ok", True, "none"))
        self.assertIn("au:4,", D.album_list_text(odd, 1))
        self.assertEqual(len(D.member("ledgerplain").album_list()), 3)
        self.assertEqual(odd.add_album(1), "700000011")
        self.assertTrue(odd.break_list("700000002", "404"))
        self.assertFalse(odd.break_list("700000002", "reset"))
        self.assertEqual(odd.album("700000002").photolist, "404")


if __name__ == "__main__":
    unittest.main()
