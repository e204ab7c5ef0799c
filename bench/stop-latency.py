#!/usr/bin/env python3
"""Prints how soon a command-line join ends after SIGTERM, in each phase of the join:
while files are read, and while the rows are written. The large corpus of
run-bench.py is used (made when missing). Figures only: machines are noisy.

usage: bench/stop-latency.py [BUILD_DIR]       (default: build)
"""
import os
import runpy
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build"))
ORRINDALE = os.path.join(BUILD, "bin", "orrindale")


def corpus():
    """The large corpus, made by run-bench.py's own routine when missing."""
    sys.argv = [sys.argv[0], BUILD]  # run-bench.py reads its build folder from here
    run_bench = runpy.run_path(os.path.join(HERE, "run-bench.py"))
    return run_bench["corpus"](100, 1, 2000, 10)


def stop_after(files, trigger, delay):
    """Starts a --sheet join, waits for the progress line `trigger`, then `delay`
    seconds more, sends SIGTERM: seconds until the program has ended, its status."""
    env = dict(os.environ, ORRINDALE_OFFICE="headless")
    with tempfile.TemporaryDirectory() as out:
        process = subprocess.Popen(
            [ORRINDALE, "--sheet", "--output", os.path.join(out, "joined.ods")] + files,
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env, text=True)
        for line in process.stderr:
            if line.startswith(trigger):
                break
        time.sleep(delay)
        sent = time.monotonic()
        process.send_signal(signal.SIGTERM)
        process.stderr.read()
        status = process.wait()
        return time.monotonic() - sent, status, os.path.exists(os.path.join(out, "joined.ods"))


def main():
    files = corpus()
    last = "[%d/%d]" % (len(files), len(files))
    print("SIGTERM to the end of the program, 100 files x 2,000 rows x 10 columns, --sheet:")
    for phase, trigger, delay in [("reading files", "[10/", 0.0),
                                  ("writing rows", last, 2.0)]:
        for _ in range(3):
            seconds, status, stored = stop_after(files, trigger, delay)
            print("  %-14s %.2f s  (exit %d, output %s)"
                  % (phase, seconds, status, "stored" if stored else "not stored"))


if __name__ == "__main__":
    main()
