#!/usr/bin/env bash
# A barcode scanner without a scanner: a pseudo-terminal that Tolvane opens as the
# station's serial scanner port, and whatever you type (or pipe, or give as arguments) sent
# into it as scans, each ended by CR LF as a scanner ends it.
#
#   ./scripts/scan.sh                  type scans, one per line; Ctrl+D ends
#   ./scripts/scan.sh --sample         the demo plant's sample barcode
#   ./scripts/scan.sh 'RBH          80310012150009041' ...
#   some-program | ./scripts/scan.sh   every line piped in is a scan
#
# The links <folder>/ttyS0 ... ttyS8 all lead to the terminal, so whichever port COM1 to COM9
# the station names is this scanner. Start Tolvane with the device pattern the script
# prints (TOLVANE_SCANNER_DEVICE=<folder>/ttyS), log in at a station with a scanner (the
# demo's PACK1) and press "&Scan Test": each scan is sent once the screen has the port
# open. The scanner stays until Tolvane closes the port after the last scan, or Ctrl+C.
set -euo pipefail

read -r -d '' PROGRAM <<'PY' || true
import os, select, signal, sys, termios, time

SAMPLE = "RBH          80310012150009041"

def usage():
    sys.stderr.write("usage: scan.sh [--sample] [--folder DIR] [TEXT ...]\n")
    sys.exit(2)

args = sys.argv[1:]
scans, folder = [], os.path.join(os.environ.get("XDG_RUNTIME_DIR") or "/tmp", "tolvane-scanner")
while args:
    a = args.pop(0)
    if a == "--sample":
        scans.append(SAMPLE)
    elif a == "--folder" and args:
        folder = args.pop(0)
    elif a in ("-h", "--help"):
        usage()
    elif a.startswith("--"):
        usage()
    else:
        scans.append(a)

master, slave = os.openpty()  # the slave stays open: the terminal lives as long as we do
device = os.ttyname(slave)
os.makedirs(folder, exist_ok=True)
for n in range(9):
    link = os.path.join(folder, "ttyS%d" % n)
    if os.path.islink(link) or os.path.exists(link):
        os.remove(link)
    os.symlink(device, link)

def say(text):
    sys.stderr.write(text + "\n")
    sys.stderr.flush()

say("Scanner ready on %s (COM1 to COM9 all lead to it)." % device)
say("Start Tolvane with this scanner, e.g. on the demo plant:")
say("  TOLVANE_SCANNER_DEVICE=%s/ttyS ./scripts/run.sh -STATION:PACK1" % folder)
say("then log in and press \"Scan Test\".")

def port_open():
    # Tolvane's port puts the terminal in raw mode when it opens it, and restores it on close.
    return not (termios.tcgetattr(slave)[3] & termios.ICANON)

def wait_for_port():
    if port_open():
        return
    say("Waiting for Tolvane to open the scanner port...")
    while not port_open():
        time.sleep(0.1)

def send(text):
    wait_for_port()
    data = text.encode("utf-8", "surrogateescape") + b"\r\n"
    os.write(master, data)
    say("sent: %s" % text)

def drain_echo():
    # Nothing comes back from a scanner port in raw mode; keep the master readable anyway.
    while select.select([master], [], [], 0)[0]:
        try:
            os.read(master, 4096)
        except OSError:
            return

signal.signal(signal.SIGINT, lambda *_: sys.exit(0))
for text in scans:
    send(text)
if not scans or not sys.stdin.isatty():
    if sys.stdin.isatty():
        say("Type a scan and press Enter; Ctrl+D ends.")
    for line in sys.stdin.buffer:
        send(line.rstrip(b"\r\n").decode("utf-8", "surrogateescape"))
        drain_echo()

# A scanner that vanished while the port is open is an error to Tolvane: stay until the
# scan screen closes the port (or Ctrl+C).
if port_open():
    say("Done; the scanner stays until the scan screen is closed (Ctrl+C to leave now).")
    while port_open():
        time.sleep(0.2)
PY

exec python3 -c "$PROGRAM" "$@"
