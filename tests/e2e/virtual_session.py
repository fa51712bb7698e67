#!/usr/bin/python3
"""Runs a command in a session of its own: a virtual X screen (Xvfb) and,
inside it, a D-Bus session bus for accessibility.

  virtual_session.py [--screen 1280x800x24] -- COMMAND ARGS...

The X server picks a free display number itself (-displayfd), so that
sessions started one after the other, or side by side, never meet on the
same display; it is stopped, and waited for, when the command ends. The
command's exit status is returned.
"""

import os
import subprocess
import sys


def main(argv):
    screen = "1280x800x24"
    if len(argv) > 2 and argv[0] == "--screen":
        screen, argv = argv[1], argv[2:]
    if not argv or argv[0] != "--" or len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    command = argv[1:]

    read_end, write_end = os.pipe()
    # -noreset: by default the server resets whenever its last client leaves,
    # and a client connecting during that reset is turned away.
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen,
                               "-nolisten", "tcp", "-noreset"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    # The server writes its display number once it accepts clients.
    with os.fdopen(read_end) as numbers:
        number = numbers.readline().strip()
    if not number:
        server.wait()
        print("virtual_session: Xvfb did not start (status %s)" % server.returncode, file=sys.stderr)
        return 1
    try:
        env = dict(os.environ, DISPLAY=":" + number)
        env.pop("XAUTHORITY", None)
        return subprocess.call(["dbus-run-session", "--"] + command, env=env)
    finally:
        server.terminate()
        try:
            server.wait(10)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
