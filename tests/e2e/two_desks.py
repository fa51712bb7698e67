#!/usr/bin/python3
"""Two desks on the same database files: two real orvane-pro processes,
each with its own user settings, over one folder of demo databases made by
orvane-mkdb, driven from outside through accessibility.

  virtual_session.py -- /usr/bin/python3 two_desks.py --build BUILD --shots FOLDER

Desk B saves a new loan and desk A's "Voir" shows it; both desks then edit
the same loan: B saves first, and A's save is warned and keeps B's version
at A's choice. Afterwards both files pass "jet check". Exit status 0 when
it all passed.
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scenario import main, rows_of, run_steps, use_build  # noqa: E402
from atspi_driver import App, Screen, UiError  # noqa: E402

NEW_AGREEMENT = "PRET-B01"
NEW_CLIENT = "Brasserie du Poste B"
ISSUER_A = "Saisi au poste A"
ISSUER_B = "Saisi au poste B"
CHANGED_ELSEWHERE = ("Un autre poste a modifié cet enregistrement depuis que vous l'avez "
                     "affiché.\nGarder votre version (elle remplace la sienne) ou prendre la "
                     "sienne (votre saisie est abandonnée) ?")


class Desk:
    """One running copy of the application with its own home folder."""

    def __init__(self, owner, name, user):
        self.owner = owner
        self.name = name
        self.user = user
        home = os.path.join(owner.root, name)
        runtime = os.path.join(home, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        # The databases: one folder both desks use.
                        XDG_DATA_HOME=owner.shared, XDG_RUNTIME_DIR=runtime,
                        LANG="fr_FR.UTF-8", LC_ALL="", QT_QPA_PLATFORM="xcb",
                        QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.env.pop("QT_ACCESSIBILITY", None)
        self.app = None
        self.loan = None

    def start(self):
        app = self.app = App([self.owner.app_path], self.env, self.owner.screen, "orvane-pro " + self.name)
        login = app.window("Orvane PRO")
        app.set_text(app.find("text", "Nom d'utilisateur :", within=login), self.user)
        app.button("ok", within=login)
        app.window("Orvane Pro")
        app.button("Prêt")
        self.ok("Aucune image n'a été définie")
        self.loan = app.window("Pret")

    def ok(self, text):
        box = self.app.alert(text)
        self.app.button("OK", within=box)
        self.app.wait(lambda: not self.app.all("alert"), "the message %r to close" % text)

    def box(self, name):
        return self.app.find("text", name, within=self.loan)

    def shown(self, name):
        return (self.app.text(self.box(name)) or "").replace("\r\n", "\n")

    def shows(self, name, expected, timeout=10):
        self.app.wait(lambda: self.shown(name) == expected,
                      lambda: "%s: %r to show %r (it shows %r)" % (self.name, name, expected, self.shown(name)),
                      timeout)

    def quit(self):
        self.app.button("Quitter")
        status = self.app.ended()
        if status != 0:
            raise UiError("%s ended with status %d" % (self.name, status))


class TwoDesks:
    def __init__(self, args):
        use_build(self, args.build)
        self.screen = Screen(args.shots)
        self.root = tempfile.mkdtemp(prefix="orvane-two-desks-")
        self.shared = os.path.join(self.root, "shared")
        os.makedirs(self.shared)
        self.service = os.path.join(self.shared, "orvanepro", "orvane2001v3.mdb")
        self.trade = os.path.join(self.shared, "orvanepro", "orvane2001v3b.mdb")
        self.a = Desk(self, "A", "Anne au poste A")
        self.b = Desk(self, "B", "Bruno au poste B")

    def run(self, argv, env=None):
        done = subprocess.run(argv, env=env or self.a.env, capture_output=True, timeout=60)
        if done.returncode != 0:
            raise UiError("%s failed (%d): %s" % (" ".join(argv), done.returncode,
                                                  done.stderr.decode("utf-8", "replace")))
        return done.stdout.decode("utf-8")

    def loans(self):
        return rows_of(self.run([self.jet, "export", self.service, "tablep"]))

    # -- steps -------------------------------------------------------------

    def make_databases(self):
        self.run([self.mkdb, "--demo"])
        self.first = self.loans()[0]

    def both_desks_view(self):
        for desk in (self.a, self.b):
            desk.start()
            desk.app.button("Voir")
            desk.shows("N° accord", self.first["naccordp"])
        self.screen.shot("both-desks-voir")

    def b_saves_a_loan(self):
        b = self.b
        b.app.button("Nouveau")
        b.shows("N° accord", "")
        b.app.set_text(b.box("N° accord"), NEW_AGREEMENT)
        b.app.set_text(b.box("Client"), NEW_CLIENT)
        b.app.button(">>", within=b.loan)

        def stored():
            return [r for r in self.loans() if r["naccordp"] == NEW_AGREEMENT]
        b.app.wait(lambda: [r["clientp"] for r in stored()] == [NEW_CLIENT],
                   lambda: "desk B's loan to be stored once (stored: %r)" % stored())
        b.shows("N° accord", NEW_AGREEMENT)
        self.screen.shot("b-saved-a-loan")

    def a_sees_it(self):
        a = self.a
        a.app.button("Voir")
        a.shows("N° accord", self.first["naccordp"])
        a.app.button(">>", within=a.loan)
        a.shows("N° accord", NEW_AGREEMENT, timeout=5)
        a.shows("Client", NEW_CLIENT)
        self.screen.shot("a-sees-b-loan")

    def same_loan_twice(self):
        a, b = self.a, self.b
        for desk in (a, b):
            desk.app.button("Voir")
            desk.shows("N° accord", self.first["naccordp"])
        a.app.set_text(a.box("Emetteur"), ISSUER_A)
        b.app.set_text(b.box("Emetteur"), ISSUER_B)
        b.app.button("Enregistrer")
        self.wait_stored(ISSUER_B)
        self.screen.shot("b-saved-first")
        a.app.button("Enregistrer")
        box = a.app.alert(CHANGED_ELSEWHERE, timeout=5)
        self.screen.shot("a-warned")
        a.app.button("Prendre la sienne", within=box)
        a.app.wait(lambda: not a.app.all("alert"), "the question to close")
        a.shows("Emetteur", ISSUER_B)
        self.wait_stored(ISSUER_B)

    def wait_stored(self, issuer):
        self.a.app.wait(lambda: self.loans()[0]["emetteurp"] == issuer,
                        lambda: "the first loan's issuer to be stored as %r (stored: %r)"
                        % (issuer, self.loans()[0]["emetteurp"]))

    def quit_both(self):
        # Anything still shown as a message (an unexpected one) is closed
        # so that the quit buttons can be reached.
        for desk in (self.a, self.b):
            for box in desk.app.all("alert"):
                desk.app.fail("%s still shows a message: %r" % (desk.name, box.get_name()))
            desk.quit()

    def check_files(self):
        for path in (self.service, self.trade):
            self.run([self.jet, "check", path])
        count = sum(r["naccordp"] == NEW_AGREEMENT for r in self.loans())
        if count != 1:
            raise UiError("desk B's loan is stored %d times" % count)

    def main(self):
        steps = [self.make_databases, self.both_desks_view, self.b_saves_a_loan, self.a_sees_it,
                 self.same_loan_twice, self.quit_both, self.check_files]
        run_steps("two desks", steps, self.root, lambda: [desk.app for desk in (self.a, self.b)], self.screen)


if __name__ == "__main__":
    main(TwoDesks)
