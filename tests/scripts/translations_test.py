#!/usr/bin/env python3
"""The catalogue check (scripts/translations) on small catalogues, string tables and pages: a German
and a French text that keep a number on one line with its unit, and French signs on one line with
the words before them, pass; each way of letting a line break there is named, and so is a text in
the familiar register. A text that names a thing otherwise than the language's one term for it is
named, wherever the player reads it: a catalogue, a program's string table, a licence page."""
import importlib.machinery
import importlib.util
import os
import tempfile
import unittest
from xml.sax.saxutils import escape

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "translations")
loader = importlib.machinery.SourceFileLoader("translations", SCRIPT)
spec = importlib.util.spec_from_loader("translations", loader)
translations = importlib.util.module_from_spec(spec)
loader.exec_module(translations)

NBSP = "\u00a0"


def catalogue(pairs):
    messages = "".join(
        "<message><source>%s</source><translation>%s</translation></message>" % (escape(source), escape(text))
        for source, text in pairs)
    return temporary(".ts", '<?xml version="1.0" encoding="utf-8"?><TS version="2.1"><context><name>C</name>%s'
                            '</context></TS>' % messages)


def temporary(suffix, text):
    handle, path = tempfile.mkstemp(suffix=suffix)
    with os.fdopen(handle, "w", encoding="utf-8") as f:
        f.write(text)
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


class TermsTest(unittest.TestCase):
    """Each row: a language, a text with a variant the list forbids, the same text with the term."""
    ROWS = [
        ("fr", "Le programme d'installation a rencontré une erreur.",
         "Le logiciel d'installation a rencontré une erreur.", "programme d'installation"),
        ("fr", "Mise à jour de VeskPatch", "Mise à jour du Vesk Patcher", "VeskPatch"),
        ("fr", "Sélectionner le répertoire d'installation...", "Sélectionner le dossier d'installation...",
         "répertoire"),
        ("fr", "Options Vesk\u00a0:", "Paramètres Vesk\u00a0:", "Options"),
        ("de", "VESK Beta", "VESK (Beta)", "VESK Beta"),
        ("de", "VeskPatch muss aktualisiert werden.", "Der Vesk-Patcher muss aktualisiert werden.", "VeskPatch"),
        ("de", "Der VESK-Patcher kann P2P nutzen.", "Der Vesk-Patcher kann P2P nutzen.", "VESK-Patcher"),
        ("de", "Vesk-Optionen:", "Vesk-Einstellungen:", "Optionen"),
        ("de", "Kennwort", "Passwort", "Kennwort"),
    ]

    def catalogue_problems(self, language, text, source="source"):
        path = catalogue([(source, text)])
        self.addCleanup(os.remove, path)
        return translations.problems_of(path, True, language)

    def test_a_variant_is_named_with_the_term_and_the_term_passes(self):
        for language, variant, term, named in self.ROWS:
            with self.subTest(text=variant):
                found = self.catalogue_problems(language, variant)
                self.assertEqual(1, len(found), found)
                self.assertIn("'%s' where %s says " % (named, language), found[0])
                self.assertEqual([], self.catalogue_problems(language, term))

    def test_words_that_only_contain_a_variant_pass(self):
        for language, text in [("de", "<img src=':/veskpatchui/Resources/a.png'/> Bitte warten"),
                               ("de", "Keine Verbindung zum Patch-Server"),
                               ("fr", "si cette option est activée")]:
            with self.subTest(text=text):
                self.assertEqual([], self.catalogue_problems(language, text, source=text))

    def test_a_string_table_is_read_per_language_with_its_escapes(self):
        path = temporary(".cpp", "\n".join([
            "constexpr Row kEnglish[] = {",
            '    {kCaption, "Vesk Patcher Updating"},',
            "};",
            "constexpr Row kGerman[] = {",
            '    {kCaption, u"Vesk-Patcher wird "',
            '               u"aktualisiert"},',
            "};",
            "constexpr Row kFrench[] = {",
            '    {kCaption, "Mise \\xC3\\xA0 jour de VeskPatch"},',
            '    {kQuestion, u"Annuler\\u00a0? \\"Oui\\"\\n"},',
            "};",
        ]))
        self.addCleanup(os.remove, path)
        texts = translations.table_texts(path)
        self.assertEqual(["Vesk Patcher Updating"], [text for _, text in texts["en"]])
        self.assertEqual(["Vesk-Patcher wird aktualisiert"], [text for _, text in texts["de"]])
        self.assertEqual(["Mise \u00e0 jour de VeskPatch", "Annuler\u00a0? \"Oui\"\n"],
                         [text for _, text in texts["fr"]])
        found = translations.table_problems(path)
        self.assertEqual(1, len(found), found)
        self.assertIn("[kFrench kCaption]", found[0])
        self.assertIn("'VeskPatch' where fr says 'Vesk Patcher'", found[0])

    def test_a_table_without_a_language_is_named(self):
        path = temporary(".cpp", 'constexpr Row kEnglish[] = {\n    {kCaption, "Vesk Patcher Updating"},\n};\n')
        self.addCleanup(os.remove, path)
        found = translations.table_problems(path)
        self.assertEqual(2, len(found), found)
        self.assertIn("no German texts", found[0])
        self.assertIn("no French texts", found[1])

    def test_a_page_is_read_as_the_player_reads_it(self):
        path = temporary(".html", "<html><body><p>choisissez REFUSER et le programme\n"
                                  "d'installation se termine&nbsp;; <b>VESK</b></p></body></html>")
        self.addCleanup(os.remove, path)
        self.assertEqual("choisissez REFUSER et le programme d'installation se termine\u00a0; VESK",
                         translations.page_text(path))
        found = translations.page_problems(path, "fr")
        self.assertEqual(1, len(found), found)
        self.assertIn("'programme d'installation' where fr says 'logiciel d'installation'", found[0])


if __name__ == "__main__":
    unittest.main()
