"""What every end-to-end scenario shares: reading a CSV export, running the
steps in order (keeping the files of a failed run for a look), and the
command line."""

import argparse
import csv
import io
import os
import shutil
import sys

from atspi_driver import UiError


def rows_of(csv_text):
    return list(csv.DictReader(io.StringIO(csv_text, newline="")))


def use_build(scenario, build):
    """Sets the paths of the built programs a scenario runs: the build folder,
    jet, orvane-mkdb and the application."""
    scenario.build = build
    scenario.jet = os.path.join(build, "jet", "jet")
    scenario.mkdb = os.path.join(build, "tools", "orvane-mkdb", "orvane-mkdb")
    scenario.app_path = os.path.join(build, "src", "orvane-pro")


def run_steps(name, steps, keep, apps, screen):
    """Runs `steps` in order. A failure leaves the folder `keep` in place and
    says where; `apps` (the applications started) are killed either way."""
    try:
        for step in steps:
            step()
    except BaseException:
        print("files of the failed run kept in %s" % keep, file=sys.stderr)
        raise
    finally:
        for app in apps():
            if app:
                app.kill()
    shutil.rmtree(keep, ignore_errors=True)
    print("%s: %d steps passed, screenshots in %s" % (name, len(steps), screen.folder))


def main(scenario):
    """Runs `scenario(args)`.main() with --build and --shots; exit status 1
    with the reason when a check fails."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--shots", required=True)
    try:
        scenario(parser.parse_args()).main()
    except UiError as e:
        print("FAILED: %s" % e, file=sys.stderr)
        sys.exit(1)
