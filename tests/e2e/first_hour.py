#!/usr/bin/python3
"""A new user's first hour with the real orvane-pro binary, driven from
outside through accessibility, on demo databases made by orvane-mkdb in a
temporary home folder.

Run under an X server and a D-Bus session of its own:
  virtual_session.py -- /usr/bin/python3 first_hour.py --build BUILD --shots FOLDER
Screenshots of every step go to FOLDER. Exit status 0 when every step and
every check of the files afterwards passed.
"""

import datetime
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scenario import main, rows_of, run_steps, use_build  # noqa: E402
from atspi_driver import App, Screen, UiError  # noqa: E402

USER = "Élodie Le Bihan"
NEW_CLIENT = "Crêperie Ty Gwenn\n3 place du Bouffay\n44000 Nantes"
NEW_ISSUER = "Mme Le Floc'h (accueil)"
NEW_REASON = "Prêt pendant la réparation : écran cassé, clé USB à rendre"
NEW_AGREEMENT = "PRET-900"
OPTIONS_PASSWORD = "velkandor"


def lf(text):
    return (text or "").replace("\r\n", "\n")


class FirstHour:
    def __init__(self, args):
        use_build(self, args.build)
        self.screen = Screen(args.shots)
        self.home = tempfile.mkdtemp(prefix="orvane-first-hour-")
        runtime = os.path.join(self.home, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.env = dict(os.environ, HOME=self.home,
                        XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                        XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                        XDG_RUNTIME_DIR=runtime, LANG="fr_FR.UTF-8", LC_ALL="",
                        QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.env.pop("QT_ACCESSIBILITY", None)
        folder = os.path.join(self.env["XDG_DATA_HOME"], "orvanepro")
        self.service = os.path.join(folder, "orvane2001v3.mdb")
        self.trade = os.path.join(folder, "orvane2001v3b.mdb")
        self.app = None

    # -- outside the application ----------------------------------------

    def run(self, argv):
        # Bytes, decoded by hand: text mode would turn the CR LF inside
        # values into LF.
        done = subprocess.run(argv, env=self.env, capture_output=True, timeout=60)
        if done.returncode != 0:
            raise UiError("%s failed (%d): %s" % (" ".join(argv), done.returncode,
                                                  done.stderr.decode("utf-8", "replace")))
        return done.stdout.decode("utf-8")

    def export(self, path, table, tool="jet"):
        if tool == "jet":
            return rows_of(self.run([self.jet, "export", path, table]))
        return rows_of(self.run(["mdb-export", "-D", "%d/%m/%Y %H:%M:%S", path, table]))

    def make_databases(self):
        self.run([self.mkdb, "--demo"])
        self.loans = self.export(self.service, "tablep")
        self.returns = self.export(self.service, "orvane2001")
        self.sales = self.export(self.trade, "vente")
        self.loans_before = self.export(self.service, "tablep", tool="mdb-export")
        once = [s for s in self.sales if sum(t["snvente"] == s["snvente"] for t in self.sales) == 1]
        self.covered = next(s for s in once if s["maintenance"] == "O" and s["datedebmaintenance"]
                            and s["finmaintenance"])
        self.uncovered = next(s for s in once if s["maintenance"] == "N")
        self.searched = next(r["client"] for r in self.returns if "'" in r["client"])

    # -- small steps ------------------------------------------------------

    def shot(self, label):
        self.screen.shot(label)

    def ok(self, text):
        box = self.app.alert(text)
        self.app.button("OK", within=box)
        self.app.wait(lambda: not self.app.all("alert"), "the message %r to close" % text)

    def box(self, sheet, name):
        return self.app.find("text", name, within=sheet)

    def shows(self, sheet, name, expected):
        node = self.box(sheet, name)
        self.app.wait(lambda: lf(self.app.text(node)) == lf(expected),
                      "%r to show %r (it shows %r)" % (name, expected, self.app.text(node)))

    def open_sheet(self, caption, title):
        self.app.button(caption)
        self.ok("Aucune image n'a été définie")
        return self.app.window(title)

    # -- the hour ---------------------------------------------------------

    def log_in(self, user=USER):
        self.app = App([self.app_path], self.env, self.screen, "orvane-pro")
        login = self.app.window("Orvane PRO")
        # Screen readers announce it as a window, not as a bare pane.
        if login.get_role_name() not in ("frame", "dialog"):
            self.app.fail("the login window's role is %r" % login.get_role_name())
        self.shot("login")
        self.app.type_text(self.app.find("text", "Nom d'utilisateur :", within=login), user)
        self.app.button("ok", within=login)
        self.main = self.app.window("Orvane Pro")
        self.shot("main-window")

    def browse_loans(self):
        loan = self.open_sheet("Prêt", "Pret")
        self.loan = loan
        self.app.button("Voir")
        first, last = self.loans[0], self.loans[-1]
        self.shows(loan, "N° accord", first["naccordp"])
        self.shows(loan, "Client", first["clientp"])
        self.shot("loan-sheet-voir")
        for caption, row in ((">", self.loans[1]), (">>", last), ("<", self.loans[-2]), ("<<", first)):
            self.app.button(caption, within=loan)
            self.shows(loan, "N° accord", row["naccordp"])
        self.shows(loan, "Motif du prêt", first["motifp"])
        self.shot("loan-sheet-moved")

    def refused_move(self):
        loan, first = self.loan, self.loans[0]
        sent = self.box(loan, "Date d'envoi")
        self.app.set_text(sent, "01/01/1990")
        self.app.button(">", within=loan)
        self.app.alert("Dates non valides !")
        self.shot("dates-refused")
        self.ok("Dates non valides !")
        self.shows(loan, "N° accord", first["naccordp"])
        self.shows(loan, "Date d'envoi", "01/01/1990")
        self.app.set_text(sent, first["dateenvoip"])

    def new_loan(self):
        loan = self.loan
        self.app.button("Nouveau")
        self.app.find("label", USER, within=loan)
        self.shows(loan, "N° accord", "")
        today = datetime.date.today().strftime("%d/%m/%Y")
        self.app.set_text(self.box(loan, "Emetteur"), NEW_ISSUER)
        self.app.set_text(self.box(loan, "N° accord"), NEW_AGREEMENT)
        self.app.type_text(self.box(loan, "Date d'accord"), today)
        self.app.type_text(self.box(loan, "Client"), NEW_CLIENT)
        self.app.set_text(self.box(loan, "Materiel"), self.covered["matvendu"])
        self.app.set_text(self.box(loan, "Motif du prêt"), NEW_REASON)
        self.app.set_text(self.box(loan, "Numéro de série"), self.covered["snvente"])
        self.shot("new-loan-typed")
        self.today = today

    def maintenance(self, sale, covered):
        # The lookup shows the equipment typed on the sheet, whatever the sale.
        self.app.set_text(self.box(self.loan, "Numéro de série"), sale["snvente"])
        self.app.button("maintenu ?", within=self.loan)
        window = self.app.window("Recherche de maintenance")
        def shown():
            return [self.app.text(t) for t in self.app.all("text", within=window, showing=False)]
        self.app.wait(lambda: shown()[:3] == [self.covered["matvendu"], sale["snvente"], sale["maintenance"]],
                      lambda: "the lookup of %s (window shows %r)" % (sale["snvente"], shown()))
        dates = [self.app.text(t) for t in self.app.all("text", within=window)][3:]
        if covered:
            if dates != [sale["datedebmaintenance"], sale["finmaintenance"]]:
                self.app.fail("contract dates %r shown for %r" % (dates, sale))
        elif dates:
            self.app.fail("dates %r still shown for a sale without contract" % dates)
        self.shot("maintenance-" + ("covered" if covered else "not-covered"))
        self.app.button("ok", within=window)
        self.app.wait(lambda: not self.app.all("frame", "Recherche de maintenance"),
                      "the lookup window to close")

    def store_new_loan(self):
        loan = self.loan
        self.app.button("<<", within=loan)
        self.shows(loan, "N° accord", self.loans[0]["naccordp"])
        self.app.button(">>", within=loan)
        self.shows(loan, "N° accord", NEW_AGREEMENT)
        self.shows(loan, "Client", NEW_CLIENT)
        # The box was scrolled down by the typing; the stored loan shows
        # from its first line again.
        client = self.box(loan, "Client")
        self.app.wait(lambda: self.app.first_character_shown(client),
                      "the client's first line to show")
        self.app.find("label", USER, within=loan)
        self.shot("new-loan-stored")

    def search_returns(self):
        ret = self.open_sheet("Retour", "Retour")
        self.ret = ret
        self.app.button("Rechercher")
        dialog = self.app.dialog_with("Tapez le nom du client")
        self.app.type_text(self.app.find("text", within=dialog), self.searched)
        self.shot("search-typed")
        self.app.button("OK", within=dialog)
        found = [r for r in self.returns if r["client"] == self.searched]
        self.shows(ret, "N° Accord", found[0]["naccord"])
        self.shows(ret, "Client", self.searched)
        self.app.button(">>", within=ret)
        self.shows(ret, "N° Accord", found[-1]["naccord"])
        self.shows(ret, "Client", self.searched)
        self.shot("search-found")

    def pending_returns(self):
        ret = self.ret
        pending = [r for r in self.returns if r["dateretourclient"] == ""]
        self.app.button("En Cours")
        self.shows(ret, "N° Accord", pending[0]["naccord"])
        self.shows(ret, "Date de retour client", "")
        self.app.button(">>", within=ret)
        self.shows(ret, "N° Accord", pending[-1]["naccord"])
        self.shows(ret, "Date de retour client", "")
        self.shot("pending-returns")

    def options(self):
        item = self.app.find("menu item", "Option", showing=False)
        self.app.press(item)
        window = self.app.window("Mot de passe")
        field = self.app.find("password text", within=window)
        self.app.set_text(field, "oups", secret=True)
        self.app.button("ok", within=window)
        self.ok("mot de passe incorrect, ré-essayer !")
        self.app.set_text(field, OPTIONS_PASSWORD, secret=True)
        self.app.button("ok", within=window)
        options = self.app.window("options Orvane v3.00")
        self.app.button("Location - Vente", within=options)
        check = self.app.find("check box", "Utilisation de la feuile de location", within=options)
        self.app.press(check)
        self.app.wait(lambda: not self.app.checked(check), "the box to be cleared")
        self.shot("options-flag-cleared")
        self.app.button("ok", within=options)
        self.app.gone("push button", "Location")
        self.app.find("push button", "Vente")
        self.shot("toolbar-without-location")

    def quit(self):
        self.app.button("Quitter")
        status = self.app.ended()
        if status != 0:
            raise UiError("the application ended with status %d" % status)

    def next_morning(self):
        # The flag outlives the run: the next login's toolbar has no
        # "Location" either.
        self.log_in("Gaëlle Rio")
        self.app.find("push button", "Vente")
        if self.app.all("push button", "Location"):
            self.app.fail("the cleared flag was forgotten")
        self.shot("next-morning")
        self.quit()

    # -- the files afterwards ---------------------------------------------

    def check_files(self):
        for path in (self.service, self.trade):
            self.run([self.jet, "check", path])
        dump = self.run([self.jet, "dump", self.service])
        if "Crêperie Ty Gwenn" not in dump:
            raise UiError("the new loan is not in the dump of the service database")
        after = self.export(self.service, "tablep", tool="mdb-export")
        if after[:-1] != self.loans_before:
            changed = [(a, b) for a, b in zip(self.loans_before, after) if a != b]
            raise UiError("loans changed that the user only looked at: %r" % changed[:2])
        new = after[-1]
        expected = {"emetteurp": NEW_ISSUER, "naccordp": NEW_AGREEMENT, "dateaccordp": self.today,
                    "clientp": NEW_CLIENT.replace("\n", "\r\n"), "materielp": self.covered["matvendu"],
                    "numseriepret": self.uncovered["snvente"], "motifp": NEW_REASON,
                    "nomauteurp": USER, "dateenvoip": ""}
        wrong = {k: (new.get(k), v) for k, v in expected.items() if new.get(k) != v}
        if wrong:
            raise UiError("the stored loan differs (stored, expected): %r" % wrong)
        ini = open(os.path.join(self.env["XDG_CONFIG_HOME"], "OrvanePro", "option.ini"),
                   encoding="utf-8").read()
        if "nomlocation=0" not in ini.replace(" ", ""):
            raise UiError("the cleared flag is not in the settings:\n" + ini)

    def main(self):
        steps = [self.make_databases, self.log_in, self.browse_loans, self.refused_move,
                 self.new_loan, lambda: self.maintenance(self.covered, True),
                 lambda: self.maintenance(self.uncovered, False), self.store_new_loan,
                 self.search_returns, self.pending_returns, self.options, self.quit,
                 self.check_files, self.next_morning]
        run_steps("first hour", steps, self.home, lambda: [self.app], self.screen)


if __name__ == "__main__":
    main(FirstHour)
