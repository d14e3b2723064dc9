#!/usr/bin/env python3
"""Draw History Curves as a user waits for it: the application on an X server.

Starts Xvfb, opens a sample file of 100000 records with 8 value columns in
the real application (`vantrel FILE`, a 100000-row page), waits until the
window is idle, opens the View menu and picks Draw History Curves with its
key, as a user's keyboard would, and times from that key to the last paint of
the curve chart or the overview strip under it. The application says when it
paints: with VANTREL_PAINT_LOG set, each paint of the curve view writes a
line with the monotonic clock and the window thread's CPU time to stderr. The
last change is the last such line before the window falls idle again.

Figures of each run: wall time from the key to the last paint, the window
thread's CPU time over the same span (its CPU clock read from /proc before
the key, and with each paint), and the time the thread waited for a core
(the run-queue wait from /proc's schedstat), which on a shared machine is
most of the gap between the two. In turns with each run, the offscreen
benchmark (`vantrel_gui_bench curves`) gives its figure for building and
first painting the same curves, so both see the same load.

  bench/gui/curves_on_x11.py [--build-dir build] [--runs 5] [--screenshot DIR]
                             [--verify] [--no-offscreen]

--verify also watches the screen (xwd every few milliseconds) and reports when
it last changed, beside the paint log's figure; the watching takes a core, so
its wall times are not the benchmark's.

Needs Xvfb, xdotool, and for --verify or --screenshot xwd and ImageMagick's
import: `scripts/install-deps.sh --bench`.
"""

import argparse
import hashlib
import os
import re
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

ROWS = 100000
VALUE_COLUMNS = 8
# The window must stay this long without using a core before the key goes.
IDLE_SECONDS = 1.0
# After the last paint, this long without another one ends a run.
QUIET_SECONDS = 2.0
RUN_TIMEOUT = 60.0
PAINT_LINE = re.compile(r"^vantrel-paint (\S+) ([0-9.]+) ([0-9.]+)$")


def die(message):
    print("curves_on_x11: " + message, file=sys.stderr)
    sys.exit(1)


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def schedstat(pid):
    """CPU time and run-queue wait of the thread `pid`, in seconds."""
    with open(f"/proc/{pid}/task/{pid}/schedstat") as f:
        run, wait, _ = f.read().split()
    return int(run) / 1e9, int(wait) / 1e9


def process_cpu(pid):
    """CPU time of every thread of process `pid`, in seconds."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return total / 1e9


def process_ticks(pid):
    """User and system clock ticks of every thread of process `pid`."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def wait_idle(pid, seconds, timeout=RUN_TIMEOUT):
    """Waits until process `pid` has used no more than a tick of CPU for `seconds`."""
    deadline = time.monotonic() + timeout
    start = time.monotonic()
    ticks = process_ticks(pid)
    while time.monotonic() < deadline:
        time.sleep(0.1)
        now = process_ticks(pid)
        if now - ticks > 1:
            ticks = now
            start = time.monotonic()
        elif time.monotonic() - start >= seconds:
            return
    die("the application did not fall idle")


def xdotool(display, *args):
    subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display), check=True,
                   stdout=subprocess.DEVNULL)


def start_xvfb():
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1600x1000x24",
                               "-nolisten", "tcp"], pass_fds=[write], stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    if not number:
        die("Xvfb did not start")
    return server, ":" + number


def sample_file(build_dir):
    """The file the offscreen benchmark reads, made by the command-line tool when missing."""
    folder = os.environ.get("VANTREL_BENCH_DIR", "/tmp/vantrel-bench")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, f"samples_{ROWS}_v{VALUE_COLUMNS}.db")
    if not os.path.exists(path):
        print(f"generating {path} ...", file=sys.stderr)
        part = path + ".part"
        subprocess.run([os.path.join(build_dir, "vantrel-cli"), "sample", "samples", part, "--rows", str(ROWS),
                        "--columns", str(VALUE_COLUMNS)], check=True, stdout=subprocess.DEVNULL)
        os.replace(part, path)
    return path


def screen_hash(display):
    shot = subprocess.run(["xwd", "-root", "-silent"], env=dict(os.environ, DISPLAY=display),
                          stdout=subprocess.PIPE, check=True).stdout
    # The pixels only: the dump's header differs from one dump to the next
    # on an unchanged screen.
    header_size, colours = struct.unpack(">I", shot[:4])[0], struct.unpack(">I", shot[76:80])[0]
    return hashlib.md5(shot[header_size + colours * 12:]).digest()


class Run:
    pass


def click_run(build_dir, display, server, file, home, screenshot=None, verify=False):
    """One start of the application, the key, and the figures of what follows."""
    env = dict(os.environ, DISPLAY=display, VANTREL_PAINT_LOG="1", XDG_CONFIG_HOME=home + "/config",
               XDG_STATE_HOME=home + "/state", XDG_CACHE_HOME=home + "/cache", XDG_RUNTIME_DIR=home + "/runtime")
    env.pop("QT_QPA_PLATFORM", None)
    log_path = os.path.join(home, "paint.log")
    with open(log_path, "w") as log:
        app = subprocess.Popen([os.path.join(build_dir, "vantrel"), file], env=env, cwd=home,
                               stdout=subprocess.DEVNULL, stderr=log)
    try:
        deadline = time.monotonic() + RUN_TIMEOUT
        while not subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Vantrel"],
                                 env=dict(os.environ, DISPLAY=display), stdout=subprocess.DEVNULL).returncode == 0:
            if time.monotonic() > deadline or app.poll() is not None:
                die("the application's window did not appear")
            time.sleep(0.1)
        wait_idle(app.pid, IDLE_SECONDS)
        # The View menu opens first, as a user's Alt+V; the timed key is the
        # item's own (Draw &History Curves).
        xdotool(display, "key", "alt+v")
        time.sleep(0.3)
        wait_idle(app.pid, 0.5)
        before_hash = screen_hash(display) if verify else None
        cpu0, wait0 = schedstat(app.pid)
        all0, server0 = process_cpu(app.pid), process_cpu(server.pid)
        t0 = time.monotonic()
        xdotool(display, "key", "h")
        screen_changes = []
        previous_start = t0
        last_seen = t0
        paints = []
        pending = ""
        with open(log_path) as log:
            while True:
                now = time.monotonic()
                if now - t0 > RUN_TIMEOUT:
                    die("the curves did not settle")
                pending += log.read()
                lines = pending.split("\n")
                pending = lines.pop()
                for line in lines:
                    m = PAINT_LINE.match(line.strip())
                    if m and float(m.group(2)) >= t0:
                        paints.append((m.group(1), float(m.group(2)), float(m.group(3))))
                        last_seen = now
                if verify:
                    # A change that a dump shows happened after the previous
                    # dump began and before this one ended.
                    start = time.monotonic()
                    h = screen_hash(display)
                    if h != before_hash:
                        screen_changes.append((previous_start, time.monotonic()))
                        before_hash = h
                    previous_start = start
                else:
                    time.sleep(0.02)
                if any(p[0] == "chart" for p in paints) and now - last_seen >= QUIET_SECONDS:
                    break
        _, wait1 = schedstat(app.pid)
        all1, server1 = process_cpu(app.pid), process_cpu(server.pid)
        if screenshot:
            subprocess.run(["import", "-window", "root", screenshot], env=dict(os.environ, DISPLAY=display),
                           check=True)
        drawn = [p for p in paints if p[0] in ("chart", "overview")]
        created = [p for p in paints if p[0] == "view-created"]
        run = Run()
        run.wall = drawn[-1][1] - t0
        run.cpu = drawn[-1][2] - cpu0
        run.wait = wait1 - wait0
        run.created = created[0][1] - t0 if created else float("nan")
        run.first_chart = next(p[1] for p in drawn if p[0] == "chart") - t0
        run.paints = len(drawn)
        run.all_threads = all1 - all0
        run.server = server1 - server0
        run.screen = ((screen_changes[-1][0] - t0, screen_changes[-1][1] - t0) if screen_changes
                      else (float("nan"), float("nan")))
        return run
    finally:
        app.send_signal(signal.SIGTERM)
        try:
            app.wait(10)
        except subprocess.TimeoutExpired:
            app.kill()
            app.wait()


OFFSCREEN_LINE = re.compile(r"^curves built, with their first paint\s+([0-9.]+) ms\s+([0-9.]+) ms")


def offscreen_run(build_dir):
    """The offscreen benchmark's build-and-first-paint of 100000 rows, in seconds."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    out = subprocess.run([os.path.join(build_dir, "vantrel_gui_bench"), "curves"], env=env, check=True,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    for line in out.splitlines():
        m = OFFSCREEN_LINE.match(line)
        if m:
            return float(m.group(2)) / 1000
    die("no figure in the offscreen benchmark's output")


def spread(values, scale=1000.0, unit="ms"):
    values = sorted(values)
    return (f"{statistics.median(values) * scale:7.1f} {unit} "
            f"({values[0] * scale:.1f}–{values[-1] * scale:.1f})")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--screenshot", metavar="DIR", help="a screenshot of the curves of each run")
    parser.add_argument("--verify", action="store_true", help="also watch the screen for the last change")
    parser.add_argument("--no-offscreen", action="store_true", help="leave out the offscreen benchmark")
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build_dir)
    needed = ["Xvfb", "xdotool"] + (["xwd"] if args.verify else []) + (["import"] if args.screenshot else [])
    for tool in needed:
        if not shutil.which(tool):
            die(f"{tool} is missing: scripts/install-deps.sh --bench installs it")
    for program in ["vantrel", "vantrel-cli"] + ([] if args.no_offscreen else ["vantrel_gui_bench"]):
        if not os.access(os.path.join(build_dir, program), os.X_OK):
            die(f"{build_dir}/{program} is missing: build it first")
    file = sample_file(build_dir)
    if args.screenshot:
        os.makedirs(args.screenshot, exist_ok=True)

    server, display = start_xvfb()
    home = tempfile.mkdtemp(prefix="vantrel-x11-bench-")
    try:
        # A settings file of its own: pages of 100000 rows, English texts.
        os.makedirs(home + "/config/vantrel")
        os.makedirs(home + "/runtime", mode=0o700)
        with open(home + "/config/vantrel/RoruDize.ini", "w") as f:
            f.write(f"[MaxRowSinglePage]\nMAXROW={ROWS}\n[VantrelTool]\nLANGUAGEID=1\n")
        print(f"Draw History Curves on a {ROWS}-row page of {VALUE_COLUMNS} value columns, "
              f"Xvfb {display}; load at start {load()}")
        # The first start fills font and shader caches and the page cache.
        click_run(build_dir, display, server, file, home)
        runs, offscreen = [], []
        for i in range(args.runs):
            shot = os.path.join(args.screenshot, f"curves-{i + 1}.png") if args.screenshot else None
            run = click_run(build_dir, display, server, file, home, shot, args.verify)
            runs.append(run)
            line = (f"run {i + 1}: key to last change {run.wall * 1000:6.1f} ms wall, "
                    f"{run.cpu * 1000:6.1f} ms window-thread CPU, {run.wait * 1000:6.1f} ms waiting for a core; "
                    f"view made at {run.created * 1000:.1f} ms, first chart paint at {run.first_chart * 1000:.1f} ms, "
                    f"{run.paints} paints; until idle, all threads {run.all_threads * 1000:.1f} ms CPU, "
                    f"the X server {run.server * 1000:.1f} ms")
            if args.verify:
                line += f"; screen last changed between {run.screen[0] * 1000:.1f} and {run.screen[1] * 1000:.1f} ms"
            if not args.no_offscreen:
                offscreen.append(offscreen_run(build_dir))
                line += f"; offscreen build and first paint {offscreen[-1] * 1000:.1f} ms CPU"
            print(line, flush=True)
        print(f"\nmedians of {args.runs} runs (lowest–highest); load at end {load()}")
        print(f"key to last change, wall:          {spread([r.wall for r in runs])}")
        print(f"key to last change, window CPU:    {spread([r.cpu for r in runs])}")
        print(f"window thread waiting for a core:  {spread([r.wait for r in runs])}")
        print(f"key to first chart paint, wall:    {spread([r.first_chart for r in runs])}")
        print(f"all threads' CPU until idle:       {spread([r.all_threads for r in runs])}")
        print(f"the X server's CPU until idle:     {spread([r.server for r in runs])}")
        if args.verify:
            print(f"screen last changed, wall, before: {spread([r.screen[1] for r in runs])}")
        if offscreen:
            print(f"offscreen build and first paint:   {spread(offscreen)} (CPU)")
            wall = [r.wall / o for r, o in zip(runs, offscreen)]
            cpu = [r.cpu / o for r, o in zip(runs, offscreen)]
            print(f"wall / offscreen, paired:          {spread(wall, 1, '×')}")
            print(f"window CPU / offscreen, paired:    {spread(cpu, 1, '×')}")
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
