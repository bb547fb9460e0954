#!/usr/bin/env python3
"""Start-up time and memory of the windowed game on a virtual display (Xvfb).

    bench/memory/startup_memory.py path/to/mossbell [--menu-scene NAME] [--runs 5] ...

Runs the game in a window, as a player would start it, three times over per round, in one
data directory made new for the round:

  first  the very first start (loading screen, then the main menu, which gives the first-start
         coins and opens the help screen), for --menu-frames frames;
  menu   a returning player's start (the same data directory: loading screen, then
         --menu-scene), for --menu-frames frames;
  game   a classic game with the built-in player on (--scene game --autoplay), for
         --game-frames frames.

While a run goes on, /proc/PID/status (VmRSS, VmHWM) and /proc/PID/smaps_rollup (the
"Anonymous:" total, which is that of /proc/PID/smaps summed) are read every --poll seconds;
a run's figures are the largest of the samples taken in its last second before it printed
its summary (VmHWM: the last sample, so the peak of the whole run, loading included). The
launch-to-screen time is the summary's scene_wall_ms of the first and menu runs. CPU per frame is the
process's CPU time (all threads) over the game run's steady part, divided by the frames
drawn meanwhile. Each figure is the median over --runs rounds.

Without a DISPLAY the script starts itself again under xvfb-run. Audio goes to SDL's dummy
driver, so the sound card does not count. Extra environment for the game (a renderer to
compare, say) is passed with --env NAME=VALUE.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

MIB = 1024 * 1024


def read_kb_fields(path, names):
    """The named "Key:   123 kB" fields of a /proc file, in bytes."""
    out = {}
    try:
        with open(path) as f:
            for line in f:
                key, _, rest = line.partition(":")
                if key in names:
                    out[key] = int(rest.split()[0]) * 1024
    except (FileNotFoundError, ProcessLookupError, PermissionError):
        return None
    return out


def anonymous_bytes(pid):
    rollup = read_kb_fields(f"/proc/{pid}/smaps_rollup", {"Anonymous"})
    if rollup is not None and "Anonymous" in rollup:
        return rollup["Anonymous"]
    # Older kernels: sum the mappings one by one.
    total = 0
    try:
        with open(f"/proc/{pid}/smaps") as f:
            for line in f:
                if line.startswith("Anonymous:"):
                    total += int(line.split()[1]) * 1024
    except (FileNotFoundError, ProcessLookupError):
        return None
    return total


def cpu_seconds(pid):
    """utime + stime of the whole process (every thread)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rpartition(")")[2].split()
    except (FileNotFoundError, ProcessLookupError):
        return None
    # Fields 14 and 15 of stat; the split starts at field 3.
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Sampler(threading.Thread):
    def __init__(self, pid, interval):
        super().__init__(daemon=True)
        self.pid = pid
        self.interval = interval
        self.samples = []  # (monotonic time, rss, hwm, anonymous, cpu seconds)
        self.stop = threading.Event()

    def run(self):
        while not self.stop.is_set():
            t = time.monotonic()
            status = read_kb_fields(f"/proc/{self.pid}/status", {"VmRSS", "VmHWM"})
            anon = anonymous_bytes(self.pid)
            cpu = cpu_seconds(self.pid)
            if status and "VmRSS" in status and anon is not None and cpu is not None:
                self.samples.append((t, status["VmRSS"], status["VmHWM"], anon, cpu))
            self.stop.wait(self.interval)


def run_once(exe, args, env, interval, data):
    """One windowed run with its data in data: its summary and its samples up to the summary,
    times from launch."""
    launch = time.monotonic()
    proc = subprocess.Popen([exe] + args + ["--data-dir", data], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, env=env, text=True)
    sampler = Sampler(proc.pid, interval)
    sampler.start()
    summary, summary_time = None, None
    for line in proc.stdout:
        line = line.strip()
        if line.startswith("{"):
            summary_time = time.monotonic()
            summary = json.loads(line)
    sampler.stop.set()
    sampler.join()
    proc.wait()
    if proc.returncode != 0 or summary is None:
        sys.exit(f"startup_memory: '{' '.join([exe] + args)}' failed (status {proc.returncode})")
    # Nothing from the shut-down after the summary.
    samples = [(t - launch, *rest) for (t, *rest) in sampler.samples if t <= summary_time]
    return summary, summary_time - launch, samples


def figures(summary, end, samples, cpu_from):
    """Memory near the end of a run, its peak, and CPU ms per frame after cpu_from seconds."""
    last = [s for s in samples if s[0] >= end - 1.0] or samples[-1:]
    if not last:
        sys.exit("startup_memory: no sample of the running game was taken; poll more often")
    out = {
        "rss": max(s[1] for s in last),
        "hwm": samples[-1][2],
        "anon": max(s[3] for s in last),
    }
    steady = [s for s in samples if s[0] >= cpu_from]
    frames, elapsed = summary.get("frames", 0), summary.get("elapsed", 0)
    if len(steady) >= 2 and frames > 0 and elapsed > 0:
        # A window run's elapsed is its wall time from the first frame on, so this is its rate.
        rate = frames / elapsed
        span = steady[-1][0] - steady[0][0]
        if span > 0:
            out["cpu_ms"] = (steady[-1][4] - steady[0][4]) * 1000 / (span * rate)
    out["slowest_ms"] = summary.get("slowest_step_ms", 0)
    out["missing"] = summary.get("missing_frames", 0)
    return out


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("exe", help="the mossbell executable")
    p.add_argument("--menu-scene", default="main_menu",
                   help="the screen the loading screen opens (default main_menu)")
    p.add_argument("--runs", type=int, default=5, help="rounds; figures are their medians")
    p.add_argument("--menu-frames", type=int, default=150, help="frames of the menu run")
    p.add_argument("--game-frames", type=int, default=1200, help="frames of the game run")
    p.add_argument("--size", default="450x800", help="window size (the game's default)")
    p.add_argument("--poll", type=float, default=0.05, help="seconds between samples")
    p.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                   help="extra environment for the game")
    p.add_argument("--skip-game", action="store_true", help="only the menu run")
    opts = p.parse_args()

    if not os.environ.get("DISPLAY"):
        xvfb = shutil.which("xvfb-run")
        if not xvfb:
            sys.exit("startup_memory: no DISPLAY and no xvfb-run (Debian package xvfb)")
        os.execv(xvfb, [xvfb, "-a", "-s", "-screen 0 1280x1024x24", sys.executable] + sys.argv)

    env = dict(os.environ, SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="x11")
    for pair in opts.env:
        name, _, value = pair.partition("=")
        env[name] = value
    exe = os.path.abspath(opts.exe)
    menu_args = ["--frames", str(opts.menu_frames), "--size", opts.size]
    game_args = ["--scene", "game", "--autoplay", "--frames", str(opts.game_frames), "--size", opts.size]

    rounds = {"first": [], "menu": [], "game": []}
    first_scene = None
    for i in range(opts.runs):
        data = tempfile.mkdtemp(prefix="mossbell-bench-")
        try:
            # A first start opens the help screen over the menu; whatever it ends on is its
            # screen.
            summary, end, samples = run_once(exe, menu_args, env, opts.poll, data)
            first_scene = summary.get("scene")
            f = figures(summary, end, samples, summary["scene_wall_ms"] / 1000 + 0.2)
            f["launch_ms"] = summary["scene_wall_ms"]
            rounds["first"].append(f)
            summary, end, samples = run_once(exe, menu_args, env, opts.poll, data)
            if summary.get("scene") != opts.menu_scene:
                sys.exit(f"startup_memory: the returning player's menu run ended on "
                         f"'{summary.get('scene')}', not '{opts.menu_scene}' (see --menu-scene)")
            f = figures(summary, end, samples, summary["scene_wall_ms"] / 1000 + 0.2)
            f["launch_ms"] = summary["scene_wall_ms"]
            rounds["menu"].append(f)
            if not opts.skip_game:
                summary, end, samples = run_once(exe, game_args, env, opts.poll, data)
                # The steady part of play: after the first two seconds of the game.
                rounds["game"].append(figures(summary, end, samples, summary["scene_wall_ms"] / 1000 + 2.0))
        finally:
            shutil.rmtree(data, ignore_errors=True)
        print(f"round {i + 1}/{opts.runs} done", file=sys.stderr)

    def med(run, key, scale=1.0):
        values = [r[key] for r in rounds[run] if key in r]
        return statistics.median(values) / scale if values else float("nan")

    def worst(run, key):
        values = [r[key] for r in rounds[run] if key in r]
        return max(values) if values else float("nan")

    print(f"median of {opts.runs}, window {opts.size}, "
          f"renderer hint {env.get('SDL_RENDER_DRIVER', '(none)')}")
    print(f"first start, launch to the first frame of '{first_scene}': {med('first', 'launch_ms'):.0f} ms "
          f"(runs: {', '.join('%.0f' % r['launch_ms'] for r in rounds['first'])})")
    print(f"returning player, launch to the first frame of '{opts.menu_scene}': "
          f"{med('menu', 'launch_ms'):.0f} ms (runs: {', '.join('%.0f' % r['launch_ms'] for r in rounds['menu'])})")
    for run, label in (("first", f"first ({first_scene})"), ("menu", opts.menu_scene), ("game", "game (autoplay)")):
        if not rounds[run]:
            continue
        print(f"{label:>16}: VmRSS {med(run, 'rss', MIB):6.1f} MiB  VmHWM {med(run, 'hwm', MIB):6.1f} MiB  "
              f"anonymous {med(run, 'anon', MIB):6.1f} MiB  CPU/frame {med(run, 'cpu_ms'):5.2f} ms  "
              f"slowest frame {med(run, 'slowest_ms'):6.1f} ms (worst {worst(run, 'slowest_ms'):.1f})  "
              f"missing frames {worst(run, 'missing')}")


if __name__ == "__main__":
    main()
