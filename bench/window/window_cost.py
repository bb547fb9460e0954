#!/usr/bin/env python3
"""What the windowed game costs: CPU in play and on still screens, memory, frame pacing.

    bench/window/window_cost.py path/to/mossbell [--runs 3] [--play-seconds 30] ...

Runs the game in a window on a virtual display (Xvfb) with SDL's software renderer, as a
returning player (the data directory is prepared once, so no first-start help screen), at
each --size (default 640x1136 and 1024x768):

  play     a classic game with the built-in player on (--scene game --autoplay) for
           --play-seconds after --warmup seconds: CPU milliseconds per frame, VmRSS and
           anonymous memory at the end, and the interval between frames (p50, p99) from the
           frame times the game writes (MOSSBELL_FRAME_TIMES);
  paused   a classic game whose pause button is pressed, then left alone on the pause overlay:
           CPU as a share of one core;
  menu     the main menu left alone: CPU as a share of one core.

CPU is the process's utime + stime (all threads, /proc/PID/stat) between two samples taken
--warmup seconds into the steady part and at its end. Each figure is the median over --runs
runs. Pin the game with --cpus (taskset) when the machine is busy.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "memory"))
from startup_memory import Sampler  # noqa: E402

MIB = 1024 * 1024
FPS = 60


def design_to_script(x, design_y):
    """A lifted design point in script coordinates. A window keeps the game's frame at the
    design aspect, so these do not depend on the window's size."""
    return x, design_y + 88


def run(exe, args, env, cpus, seconds_from, seconds_to, frame_log):
    """Runs the game; returns (cpu seconds between the two marks, span, samples, frame times)."""
    cmd = ([shutil.which("taskset"), "-c", cpus] if cpus else []) + [exe] + args
    env = dict(env, MOSSBELL_FRAME_TIMES=frame_log)
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, text=True)
    sampler = Sampler(proc.pid, 0.05)
    sampler.start()
    out, _ = proc.communicate()
    sampler.stop.set()
    sampler.join()
    if proc.returncode != 0 or "{" not in out:
        sys.exit(f"window_cost: '{' '.join(cmd)}' failed (status {proc.returncode})")
    with open(frame_log) as f:
        times = [float(line) for line in f if line.strip()]
    if len(times) < 2:
        sys.exit("window_cost: the game wrote no frame times (an old build?)")
    start, end = times[0] + seconds_from, times[0] + seconds_to
    steady = [s for s in sampler.samples if start <= s[0] <= end]
    if len(steady) < 2:
        sys.exit("window_cost: too few samples in the steady part; run longer")
    first, last = steady[0], steady[-1]
    frames = [t for t in times if first[0] <= t <= last[0]]
    return {
        "cpu": last[4] - first[4],
        "span": last[0] - first[0],
        "frames": max(1, len(frames) - 1),
        "rss": last[1],
        "anon": last[3],
        "intervals": [(b - a) * 1000 for a, b in zip(frames, frames[1:])],
    }


def percentile(values, p):
    values = sorted(values)
    if not values:
        return float("nan")
    i = min(len(values) - 1, max(0, int(round(p / 100 * (len(values) - 1)))))
    return values[i]


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("exe", help="the mossbell executable")
    p.add_argument("--size", action="append", help="window size WxH (repeatable; default "
                   "640x1136 and 1024x768)")
    p.add_argument("--runs", type=int, default=3, help="runs of each case; figures are medians")
    p.add_argument("--play-seconds", type=float, default=30, help="measured seconds of play")
    p.add_argument("--still-seconds", type=float, default=10, help="measured seconds of a still screen")
    p.add_argument("--warmup", type=float, default=3, help="seconds before measuring")
    p.add_argument("--cpus", default="", help="taskset CPU list to pin the game to")
    p.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                   help="extra environment for the game")
    opts = p.parse_args()
    sizes = opts.size or ["640x1136", "1024x768"]

    if not os.environ.get("DISPLAY"):
        xvfb = shutil.which("xvfb-run")
        if not xvfb:
            sys.exit("window_cost: no DISPLAY and no xvfb-run (Debian package xvfb)")
        os.execv(xvfb, [xvfb, "-a", "-s", "-screen 0 1280x1280x24", sys.executable] + sys.argv)

    env = dict(os.environ, SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="x11", SDL_RENDER_DRIVER="software")
    for pair in opts.env:
        name, _, value = pair.partition("=")
        env[name] = value
    exe = os.path.abspath(opts.exe)
    work = tempfile.mkdtemp(prefix="mossbell-window-")
    try:
        data = os.path.join(work, "data")
        os.mkdir(data)
        # A returning player: the first start (its gift and help screen) is over.
        subprocess.run([exe, "--headless", "--frames", "120", "--data-dir", data], env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        log = os.path.join(work, "frames.txt")
        w_s, s_s = opts.warmup, opts.still_seconds
        print(f"median of {opts.runs}; software renderer under Xvfb; {FPS} Hz pacing")
        for size_text in sizes:
            common = ["--size", size_text, "--data-dir", data]
            play_frames = int((opts.warmup * 2 + opts.play_seconds) * FPS)
            plays = [run(exe, ["--scene", "game", "--autoplay", "--frames", str(play_frames)] + common, env,
                         opts.cpus, w_s, w_s + opts.play_seconds, log) for _ in range(opts.runs)]
            script = os.path.join(work, "pause.txt")
            x, y = design_to_script(60, 832)
            with open(script, "w") as f:
                f.write(f"30 down 0 {x:.1f} {y:.1f}\n32 up 0 {x:.1f} {y:.1f}\n")
            still_frames = int((1 + w_s * 2 + s_s) * FPS)
            paused = [run(exe, ["--scene", "game", "--script", script, "--frames", str(still_frames)] + common,
                          env, opts.cpus, 1 + w_s, 1 + w_s + s_s, log) for _ in range(opts.runs)]
            menu = [run(exe, ["--scene", "main_menu", "--frames", str(still_frames)] + common, env, opts.cpus,
                        1 + w_s, 1 + w_s + s_s, log) for _ in range(opts.runs)]

            def med(rs, f):
                return statistics.median(f(r) for r in rs)

            intervals = [i for r in plays for i in r["intervals"]]
            print(f"{size_text}:")
            print(f"  play    CPU/frame {med(plays, lambda r: r['cpu'] * 1000 / r['frames']):5.2f} ms   "
                  f"VmRSS {med(plays, lambda r: r['rss']) / MIB:6.1f} MiB   "
                  f"anonymous {med(plays, lambda r: r['anon']) / MIB:6.1f} MiB   "
                  f"frame interval p50 {percentile(intervals, 50):5.2f} ms  p99 {percentile(intervals, 99):5.2f} ms")
            for name, rs in (("paused", paused), ("menu", menu)):
                print(f"  {name:<7} CPU {med(rs, lambda r: r['cpu'] / r['span']) * 100:5.1f} % of a core   "
                      f"({med(rs, lambda r: r['cpu'] * 1000 / r['frames']):5.2f} ms a frame)")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
