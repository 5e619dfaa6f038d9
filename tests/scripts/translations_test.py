#!/usr/bin/env python3
"""The catalogue check (scripts/translations) on a small catalogue: a German and a French text
that keep a number on one line with its unit, and French signs on one line with the words
before them, pass; each way of letting a line break there is named, and so is a text in the
familiar register."""
import importlib.machinery
import importlib.util
import os
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "translations")
loader = importlib.machinery.SourceFileLoader("translations", SCRIPT)
spec = importlib.util.spec_from_loader("translations", loader)
translations = importlib.util.module_from_spec(spec)
loader.exec_module(translations)

NBSP = "\u00a0"


def catalogue(pairs):
    messages = "".join(
        "<message><source>%s</source><translation>%s</translation></message>" % (source, text)
        for source, text in pairs)
    handle, path = tempfile.mkstemp(suffix=".ts")
    with os.fdopen(handle, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="utf-8"?><TS version="2.1"><context><name>C</name>%s</context></TS>'
                % messages)
    return path


class TypographyTest(unittest.TestCase):
    def problems(self, language, pairs):
        path = catalogue(pairs)
        self.addCleanup(os.remove, path)
        return translations.problems_of(path, True, language)

    def test_no_break_spaces_pass(self):
        self.assertEqual([], self.problems("de", [("%1 minutes remaining", "Noch %1" + NBSP + "Minuten"),
                                                  ("at least 5 Mbps", "mindestens 5" + NBSP + "Mbit/s"),
                                                  ("Extracting %1...", "%1 wird entpackt ...")]))
        self.assertEqual([], self.problems("fr", [("%1KB/s", "%1" + NBSP + "Ko/s"),
                                                  ("Region:", "Région" + NBSP + ":"),
                                                  ("'%1'", "«" + NBSP + "%1" + NBSP + "»"),
                                                  ("Password:", "Mot de passe" + NBSP + ":")]))

    def test_each_breaking_blank_is_named(self):
        rows = [
            ("de", "%1 minutes remaining", "Noch %1 Minuten", ["'%1 Minuten'"]),
            ("de", "%1GB", "%1 GB", ["'%1 GB'"]),
            ("fr", "at least 5 Mbps", "au moins 5 Mbit/s", ["'5 Mbit'"]),
            ("fr", "Less than 15 seconds remaining", "Moins de 15 secondes restantes", ["'15 secondes'"]),
            ("fr", "Continue?", "Continuer ?", ["' ?'"]),
            ("fr", "Error!", "Erreur !", ["' !'"]),
            ("fr", "Region:", "Région :", ["' :'"]),
            ("fr", "'%1'", "« %1 »", ["'« '", "' »'"]),
        ]
        for language, source, text, named in rows:
            with self.subTest(text=text):
                found = self.problems(language, [(source, text)])
                self.assertEqual(len(named), len(found), found)
                for name, problem in zip(named, found):
                    self.assertIn("a line may break inside " + name, problem)

    def test_the_familiar_register_is_named(self):
        self.assertEqual([], self.problems("de", [("Please read", "Bitte lesen Sie")]))
        self.assertEqual([], self.problems("fr", [("Please read", "Veuillez lire attentivement")]))
        for language, text, word in [("de", "Bitte lies dies, bevor du spielst.", "du"),
                                     ("de", "Dein Konto", "Dein"),
                                     ("fr", "Tu peux jouer.", "Tu"),
                                     ("fr", "Ton compte", "Ton")]:
            with self.subTest(text=text):
                found = self.problems(language, [("source", text)])
                self.assertEqual(1, len(found), found)
                self.assertIn("familiar register %r" % word, found[0])

    def test_english_keeps_its_own_blanks(self):
        self.assertEqual([], self.problems("en", [("%1 minutes remaining", "%1 minutes remaining")]))


if __name__ == "__main__":
    unittest.main()
