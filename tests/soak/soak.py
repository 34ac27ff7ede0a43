#!/usr/bin/python3
"""Long-run soak of the whole suite against the governor simulator.

governor-sim serves COM1 (and a second one on COM2 for the rogue client's own connections);
the tool runs a monitor for the whole run and a loop of read / change one value / write /
check the simulator's registers; the simulator's line faults are switched on and off at random;
a rogue client is killed holding message slots and a connection; torvex is killed and comes
back. At the end: no message slot or connection record leaked, memory flat, every write either
verified against the simulator or reported as failed with the parameters named, no command
hung. Prints a report and exits non-zero on any failure.

    soak.py --bin BUILD/bin [--minutes 30] [--tool auto|kelmora|standin] [--seed N]
"""

import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

PARAMETERS = 40001
MINIMUMS = 40401
MAXIMUMS = 40501
HEADER_LINES = 6
COMMAND_TIMEOUT_S = 300          # any single tool command; longer is a hang
RECLAIM_WAIT_S = 10              # a dead holder's slots are freed within two 2 s sweeps
SAMPLE_PERIOD_S = 5
RSS_WARMUP_S = 30                # samples before this age of a process are not judged
RSS_MIN_SPAN_S = 120             # a process sampled for less is too short to judge
RSS_GROWTH_LIMIT_KB = 4096       # growth past warm-up that, together with the slope, fails
RSS_SLOPE_LIMIT_KB_MIN = 128
FAULTS = ["silent", "badcrc", "late", "exception 2", "exception 4", "wrongslave"]


def signed(value):
    return value - 65536 if value >= 32768 else value


class Report:
    """Counters and failures, shared by the worker threads."""

    def __init__(self):
        self.lock = threading.Lock()
        self.counts = {}
        self.failures = []

    def count(self, name, step=1):
        with self.lock:
            self.counts[name] = self.counts.get(name, 0) + step

    def fail(self, text):
        with self.lock:
            self.failures.append(text)
        log("FAILURE: " + text)

    def get(self, name):
        with self.lock:
            return self.counts.get(name, 0)


START = time.monotonic()


def log(text):
    print("[%7.1f] %s" % (time.monotonic() - START, text), flush=True)


class Simulator:
    """governor-sim driven through its standard input: one command line, one answer line."""

    def __init__(self, bin_dir, port, env, log_path):
        self.port = port
        self.lock = threading.Lock()
        self.errors = open(log_path, "w")
        self.process = subprocess.Popen(
            [os.path.join(bin_dir, "governor-sim"), "--model", "current", "--port", str(port)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.errors, env=env,
            text=True, bufsize=1)
        ready = self.process.stdout.readline()
        if not ready.startswith("ready"):
            raise RuntimeError("governor-sim on COM%d did not start: %r" % (port, ready))

    def command(self, line):
        with self.lock:
            self.process.stdin.write(line + "\n")
            self.process.stdin.flush()
            answer = self.process.stdout.readline().strip()
        if not answer.startswith("ok"):
            raise RuntimeError("simulator: %s -> %s" % (line, answer))
        return answer

    def registers(self, register, count):
        return [signed(int(v)) for v in self.command("get %d %d" % (register, count)).split()[1:]]

    def stop(self):
        try:
            self.command("quit")
        except (RuntimeError, OSError, ValueError):
            pass
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class Tool:
    """The tool's command line (kelmora) or the stand-in soak-tool, run under a watchdog."""

    def __init__(self, name, bin_dir, work_dir, env, report):
        self.program = os.path.join(bin_dir, "kelmora" if name == "kelmora" else "soak-tool")
        self.name = name
        self.work_dir = work_dir
        self.env = env
        self.report = report
        self.serial = 0
        self.serial_lock = threading.Lock()

    def args(self, command, *rest):
        return [self.program, command, "--port", "COM1" if self.name == "kelmora" else "1", *rest]

    def run(self, command, *rest, timeout=COMMAND_TIMEOUT_S):
        """(exit status, output). A command still running at the time-out is killed and counted
        as a hang. Output goes through a file: a server that the tool starts may inherit it."""
        with self.serial_lock:
            self.serial += 1
            out_path = os.path.join(self.work_dir, "cmd-%d.out" % self.serial)
        argv = self.args(command, *rest)
        with open(out_path, "w") as out:
            process = subprocess.Popen(argv, stdout=out, stderr=subprocess.STDOUT,
                                       cwd=self.work_dir, env=self.env)
            try:
                status = process.wait(timeout)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
                self.report.fail("hang: '%s' did not end within %d s" % (" ".join(argv), timeout))
                status = None
        with open(out_path, errors="replace") as out:
            text = out.read()
        os.unlink(out_path)
        return status, text

    def start_monitor(self, out_path):
        out = open(out_path, "w")
        return subprocess.Popen(self.args("monitor"), stdout=out, stderr=subprocess.STDOUT,
                                cwd=self.work_dir, env=self.env)


def detect_tool(bin_dir, env):
    """kelmora when its command line answers --help with the monitor command, else the stand-in."""
    kelmora = os.path.join(bin_dir, "kelmora")
    if not os.access(kelmora, os.X_OK):
        return "standin"
    try:
        result = subprocess.run([kelmora, "--help"], capture_output=True, text=True, timeout=20,
                                env=dict(env, QT_QPA_PLATFORM="offscreen"),
                                stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        return "standin"
    text = result.stdout + result.stderr
    return "kelmora" if "monitor" in text and "write" in text else "standin"


def read_proc(pid, name):
    try:
        with open("/proc/%d/%s" % (pid, name), "rb") as f:
            return f.read()
    except OSError:
        return None


def rss_kb(pid):
    status = read_proc(pid, "status")
    if status is None:
        return None
    match = re.search(rb"VmRSS:\s+(\d+)", status)
    return int(match.group(1)) if match else None


def torvex_pids(bin_dir, runtime_dir):
    """Live torvex processes of this run's runtime folder."""
    program = os.path.realpath(os.path.join(bin_dir, "torvex"))
    marker = ("KELMORA_RUNTIME_DIR=" + runtime_dir).encode()
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.path.realpath("/proc/%s/exe" % entry) != program:
                continue
        except OSError:
            continue
        environ = read_proc(int(entry), "environ")
        stat = read_proc(int(entry), "stat")
        if environ and marker in environ.split(b"\0") and stat and b") Z" not in stat:
            pids.append(int(entry))
    return pids


def slope_kb_per_min(samples):
    """Least-squares slope of (seconds, kB) samples, in kB per minute."""
    n = len(samples)
    mean_t = sum(t for t, _ in samples) / n
    mean_v = sum(v for _, v in samples) / n
    var = sum((t - mean_t) ** 2 for t, _ in samples)
    if var == 0:
        return 0.0
    return sum((t - mean_t) * (v - mean_v) for t, v in samples) / var * 60.0


class Soak:
    def __init__(self, options):
        self.options = options
        self.bin = os.path.abspath(options.bin)
        self.report = Report()
        self.stop = threading.Event()
        self.random = random.Random(options.seed)
        self.random_lock = threading.Lock()
        self.end_time = START + options.minutes * 60
        self.rss = {}          # "torvex <pid>" / "monitor": [(seconds, kB)]
        self.max_slots_taken = 0
        self.restart_times = []
        self.last_restart_monitor_lines = 0
        self.rogue = None

        self.root = tempfile.mkdtemp(prefix="kelmora-soak-")
        self.runtime = os.path.join(self.root, "runtime")
        dirs = {"KELMORA_RUNTIME_DIR": self.runtime,
                "XDG_RUNTIME_DIR": os.path.join(self.root, "xdg"),
                "KELMORA_COM_DIR": os.path.join(self.root, "com"),
                "TORVEX_CONFIG_DIR": os.path.join(self.root, "config")}
        for path in list(dirs.values()) + [os.path.join(self.root, "work")]:
            os.makedirs(path, mode=0o700, exist_ok=True)
        self.env = dict(os.environ, **dirs)
        self.env.setdefault("QT_QPA_PLATFORM", "offscreen")
        self.work = os.path.join(self.root, "work")

    # ---- helpers -------------------------------------------------------------------------

    def rand(self, low, high):
        with self.random_lock:
            return self.random.uniform(low, high)

    def choice(self, items):
        with self.random_lock:
            return self.random.choice(items)

    def pace(self, seconds):
        """Waits, or less when the run is ending. False once it is."""
        return not self.stop.wait(seconds)

    def fast(self):
        return self.options.minutes < 5

    def inspect(self):
        result = subprocess.run([os.path.join(self.bin, "soak-leftovers")], capture_output=True,
                                text=True, env=self.env, timeout=30)
        return result.returncode, result.stdout

    # ---- workers -------------------------------------------------------------------------

    def read_write_loop(self):
        file_path = os.path.join(self.work, "soak-setup.txt")
        while not self.stop.is_set():
            self.read_write_cycle(file_path)
            self.pace(self.rand(0.5, 3))

    def read_write_cycle(self, file_path):
        report = self.report
        report.count("reads")
        status, output = self.tool.run("read", file_path)
        if status != 0:
            report.count("reads failed")
            log("read failed (status %s): %s" % (status, " | ".join(output.strip().splitlines()[:3])))
            return
        report.count("reads ok")
        try:
            with open(file_path, newline="") as f:
                lines = f.read().split("\r\n")
        except OSError as error:
            report.fail("read reported success but left no file: %s" % error)
            return
        if lines and lines[-1] == "":
            lines.pop()
        values = lines[HEADER_LINES:]
        if len(values) != self.param_count:
            report.fail("read wrote %d values for %d parameters" % (len(values), self.param_count))
            return
        current = self.simulator.registers(PARAMETERS, self.param_count)
        for p, text in enumerate(values):
            if text != "-" and int(text) != current[p]:
                report.fail("read: parameter %d is %s in the file but %d in the governor"
                            % (p + 1, text, current[p]))
                return
        candidates = [p for p, text in enumerate(values)
                      if text != "-" and self.minimums[p] < self.maximums[p]]
        if not candidates:
            return
        p = self.choice(candidates)
        new_value = int(self.rand(self.minimums[p], self.maximums[p] + 1))
        new_value = min(max(new_value, self.minimums[p]), self.maximums[p])
        wanted = [None if t == "-" else int(t) for t in values]
        wanted[p] = new_value
        lines[HEADER_LINES + p] = str(new_value)
        with open(file_path, "w", newline="") as f:
            f.write("".join(line + "\r\n" for line in lines))

        before = self.simulator.registers(PARAMETERS, self.param_count)
        report.count("writes")
        status, output = self.tool.run("write", file_path)
        after = self.simulator.registers(PARAMETERS, self.param_count)
        self.check_write(status, output, wanted, before, after)

    def check_write(self, status, output, wanted, before, after):
        """A write is verified against the registers, or failed; a failed write that changed the
        governor must name every parameter that did not get its value. A register holding
        neither the old nor the new value is corrupt."""
        report = self.report
        wrong = [p for p, value in enumerate(wanted) if value is not None and after[p] != value]
        changed = [p for p in range(len(after)) if after[p] != before[p]]
        for p in changed:
            if wanted[p] is None or after[p] != wanted[p]:
                report.fail("write: parameter %d holds %d, neither the old %d nor the written %s"
                            % (p + 1, after[p], before[p], wanted[p]))
        if status == 0:
            if wrong:
                report.fail("write reported success but parameters %s differ from the file "
                            "(governor %s, file %s)"
                            % ([p + 1 for p in wrong], [after[p] for p in wrong],
                               [wanted[p] for p in wrong]))
                report.count("writes silently wrong")
            else:
                report.count("writes ok, verified")
                log("write verified against the governor")
            return
        if status is None:
            report.count("writes hung")
            return
        report.count("writes failed")
        log("write failed (status %s): %s" % (status, " | ".join(output.strip().splitlines()[:4])))
        if not changed:
            report.count("writes failed, governor unchanged")
            return
        named = {int(n) for n in re.findall(r"[Pp]arameter (\d+)", output)}
        unnamed = [p + 1 for p in wrong if p + 1 not in named]
        if unnamed:
            report.fail("write failed (status %s) and changed the governor without naming "
                        "parameters %s that did not get their value; output: %s"
                        % (status, unnamed, output.strip()[:400]))
        else:
            report.count("writes failed, parameters named")

    def fault_loop(self):
        # A Write All with its reads takes 20 to 40 s: quiet spells must often be longer.
        quiet = (8, 20) if self.fast() else (30, 90)
        hold = (1, 3) if self.fast() else (2, 8)
        while self.pace(self.rand(*quiet)):
            fault = self.choice(FAULTS)
            self.simulator.command("fault " + fault)
            log("fault %s" % fault)
            self.report.count("faults injected")
            self.report.count("fault " + fault)
            self.pace(self.rand(*hold))
            self.simulator.command("fault none")
            log("fault none")

    def torvex_kill_loop(self):
        gap = (20, 40) if self.fast() else (90, 240)
        # The last stretch runs without kills: the tool shows it recovered, and one server lives
        # long enough for its memory to be judged.
        calm_from = self.end_time - max(gap[0], self.options.minutes * 60 / 4)
        while self.pace(self.rand(*gap)):
            if time.monotonic() > calm_from:
                continue
            pids = torvex_pids(self.bin, self.runtime)
            if not pids:
                continue
            for pid in pids:
                os.kill(pid, signal.SIGKILL)
            self.report.count("torvex kills")
            log("torvex %s killed" % pids)
            self.restart_times.append(time.monotonic())
            self.last_restart_monitor_lines = self.monitor_lines()[1]
            deadline = time.monotonic() + 15
            while time.monotonic() < deadline and not self.stop.is_set():
                if torvex_pids(self.bin, self.runtime):
                    self.report.count("torvex restarts by the tool")
                    break
                time.sleep(0.2)
            else:
                if not self.stop.is_set():
                    self.start_torvex()
                    self.report.count("torvex restarts by the soak")

    def start_torvex(self):
        subprocess.Popen([os.path.join(self.bin, "torvex"), "--hidden"], env=self.env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         start_new_session=True)

    def rogue_loop(self):
        gap = (5, 12) if self.fast() else (20, 60)
        while self.pace(self.rand(*gap)):
            self.run_rogue()

    def run_rogue(self):
        slots = int(self.rand(0, 12))
        requests = int(self.rand(0, 6))
        out_path = os.path.join(self.work, "rogue.out")
        with open(out_path, "w") as out:
            self.rogue = subprocess.Popen(
                [os.path.join(self.bin, "soak-rogue"), "--slots", str(slots),
                 "--requests", str(requests), "--connect", "2"],
                stdout=out, stderr=subprocess.STDOUT, env=self.env)
        line = ""
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and self.rogue.poll() is None:
            with open(out_path) as f:
                line = f.read()
            if line.startswith("holding"):
                break
            time.sleep(0.1)
        time.sleep(self.rand(0, 1.5))
        if self.rogue.poll() is not None:
            self.report.fail("rogue client ended by itself (status %s): %s"
                             % (self.rogue.returncode, line.strip()))
            return
        self.rogue.kill()
        self.rogue.wait()
        self.report.count("rogue clients killed")
        log("rogue killed: %s" % line.strip())
        match = re.search(r"connection (-?\d+)", line)
        if not match:
            self.report.fail("rogue client did not report what it holds: %r" % line)
        elif int(match.group(1)) < 1:
            self.report.fail("rogue client got no connection record (records of killed "
                             "processes not reclaimed?)")
        else:
            self.report.count("rogue connections")

    def sample_loop(self):
        while self.pace(SAMPLE_PERIOD_S):
            self.sample()

    def sample(self):
        now = time.monotonic() - START
        for pid in torvex_pids(self.bin, self.runtime):
            value = rss_kb(pid)
            if value is not None:
                self.rss.setdefault("torvex %d" % pid, []).append((now, value))
        if self.monitor.poll() is None:
            value = rss_kb(self.monitor.pid)
            if value is not None:
                self.rss.setdefault("monitor", []).append((now, value))
        status, text = self.inspect()
        match = re.search(r"slots-taken (\d+)", text)
        if match:
            self.max_slots_taken = max(self.max_slots_taken, int(match.group(1)))

    def monitor_lines(self):
        """(lines, lines that report values) of the monitor's output so far."""
        try:
            with open(self.monitor_out, errors="replace") as f:
                lines = f.read().splitlines()
        except OSError:
            return 0, 0
        good = [line for line in lines
                if not line.startswith("kelmora:")  # link status changes, not values
                and not re.search(r"fail|error|no reply|not", line, re.I)]
        return len(lines), len(good)

    # ---- the run -------------------------------------------------------------------------

    def setup(self):
        report = self.report
        self.simulator = Simulator(self.bin, 1, self.env, os.path.join(self.root, "sim1.err"))
        self.simulator2 = Simulator(self.bin, 2, self.env, os.path.join(self.root, "sim2.err"))
        self.param_count = self.simulator.registers(40904, 1)[0]
        self.minimums = self.simulator.registers(MINIMUMS, self.param_count)
        self.maximums = self.simulator.registers(MAXIMUMS, self.param_count)
        tool = self.options.tool
        if tool == "auto":
            tool = detect_tool(self.bin, self.env)
        self.tool = Tool(tool, self.bin, self.work, self.env, report)
        log("tool: %s; %d parameters; folder %s" % (self.tool.program, self.param_count, self.root))
        status, output = self.tool.run("identify")
        if status != 0:
            raise RuntimeError("the first identify failed: %s" % output.strip())
        self.monitor_out = os.path.join(self.root, "monitor.out")
        self.monitor = self.tool.start_monitor(self.monitor_out)

    def run(self):
        self.setup()
        workers = [threading.Thread(target=target, name=target.__name__, daemon=True)
                   for target in (self.read_write_loop, self.fault_loop, self.torvex_kill_loop,
                                  self.rogue_loop, self.sample_loop)]
        for worker in workers:
            worker.start()
        while time.monotonic() < self.end_time:
            time.sleep(1)
            if self.monitor.poll() is not None:
                self.report.fail("the monitor ended during the run (status %s)"
                                 % self.monitor.returncode)
                break
        log("run time over: stopping the workers")
        self.stop.set()
        for worker in workers:
            worker.join(COMMAND_TIMEOUT_S * 2 + 30)
            if worker.is_alive():
                self.report.fail("hang: worker %s did not stop" % worker.name)
        self.finish()

    def finish(self):
        report = self.report
        self.simulator.command("fault none")
        if self.rogue and self.rogue.poll() is None:
            self.rogue.kill()
            self.rogue.wait()
        self.sample()
        lines, good = self.monitor_lines()
        self.monitor_summary = (lines, good)
        if self.restart_times and good <= self.last_restart_monitor_lines and lines > 0:
            report.fail("the monitor reported no values after the last torvex restart")
        if self.monitor.poll() is None:
            self.monitor.terminate()
            try:
                self.monitor.wait(10)
            except subprocess.TimeoutExpired:
                report.fail("hang: the monitor did not end on SIGTERM")
                self.monitor.kill()
                self.monitor.wait()

        # One more rogue: a fresh process still gets a connection record, and what it is killed
        # holding must be given back like the rest.
        self.run_rogue()
        status, output = self.tool.run("read", os.path.join(self.work, "final.txt"))
        if status != 0:
            report.fail("the final read after the run failed: %s" % output.strip()[:300])

        # Every client has ended: what is still taken was leaked, once the server has had time to
        # free what dead processes held.
        time.sleep(RECLAIM_WAIT_S)
        status, self.final_inspection = self.inspect()
        if status != 0:
            report.fail("soak-leftovers failed: %s" % self.final_inspection)
        self.judge_inspection(self.final_inspection)
        self.judge_memory()

        for pid in torvex_pids(self.bin, self.runtime):
            os.kill(pid, signal.SIGTERM)
        self.simulator.stop()
        self.simulator2.stop()

    def judge_inspection(self, text):
        report = self.report
        servers = torvex_pids(self.bin, self.runtime)
        if not re.search(r"^server \d+ live$", text, re.M):
            report.fail("no live server window in the region at the end")
        self.leaked_slots = re.findall(r"^slot .*$", text, re.M)
        if self.leaked_slots:
            report.fail("message slots leaked: %s" % "; ".join(self.leaked_slots))
        self.records = re.findall(r"^record (\d+) owner (\d+) (live|gone)$", text, re.M)
        live_foreign = [r for r in self.records if r[2] == "live" and int(r[1]) not in servers]
        if live_foreign:
            report.fail("connection records held by processes other than torvex: %s" % live_foreign)
        held_by_server = [r for r in self.records if r[2] == "live" and int(r[1]) in servers]
        if len(held_by_server) > 1:
            report.fail("torvex holds %d connection records for its one open channel"
                        % len(held_by_server))

    def judge_memory(self):
        report = self.report
        self.memory_lines = []
        for name, samples in sorted(self.rss.items()):
            first_t = samples[0][0]
            judged = [(t, v) for t, v in samples if t - first_t >= RSS_WARMUP_S]
            values = [v for _, v in samples]
            line = "%-14s samples %4d  first %6d kB  last %6d kB  max %6d kB" % (
                name, len(samples), values[0], values[-1], max(values))
            if len(judged) >= 3 and judged[-1][0] - judged[0][0] >= RSS_MIN_SPAN_S:
                slope = slope_kb_per_min(judged)
                growth = judged[-1][1] - judged[0][1]
                line += "  slope %+7.1f kB/min over %4.0f s" % (slope, judged[-1][0] - judged[0][0])
                if slope > RSS_SLOPE_LIMIT_KB_MIN and growth > RSS_GROWTH_LIMIT_KB:
                    report.fail("memory of %s grows: %+d kB after warm-up, %.0f kB/min"
                                % (name, growth, slope))
            else:
                line += "  (too short to judge)"
            self.memory_lines.append(line)

    def print_report(self):
        report = self.report
        c = report.get
        print()
        print("==== soak report ====")
        print("run: %.1f min, tool %s, seed %s, folder %s"
              % ((time.monotonic() - START) / 60, self.tool.name, self.options.seed, self.root))
        print("reads:  %d  ok %d  failed %d" % (c("reads"), c("reads ok"), c("reads failed")))
        print("writes: %d  ok and verified %d  failed %d (governor unchanged %d, changed with the rest named %d)"
              "  silently wrong %d  hung %d"
              % (c("writes"), c("writes ok, verified"), c("writes failed"),
                 c("writes failed, governor unchanged"), c("writes failed, parameters named"),
                 c("writes silently wrong"), c("writes hung")))
        faults = ", ".join("%s %d" % (f, c("fault " + f)) for f in FAULTS)
        print("faults injected: %d (%s)" % (c("faults injected"), faults))
        print("torvex kills: %d  restarts by the tool %d  by the soak %d"
              % (c("torvex kills"), c("torvex restarts by the tool"),
                 c("torvex restarts by the soak")))
        print("rogue clients killed: %d (each with a connection record: %d)"
              % (c("rogue clients killed"), c("rogue connections")))
        lines, good = self.monitor_summary
        print("monitor: %d lines, %d with values" % (lines, good))
        print("most slots taken at a sample: %d" % self.max_slots_taken)
        print("memory (VmRSS):")
        for line in self.memory_lines:
            print("  " + line)
        gone = [r for r in self.records if r[2] == "gone"]
        print("leaks: slots %s; connection records held by live processes %d, left by killed "
              "processes (free for the next connect) %d"
              % (len(self.leaked_slots) or "none", len([r for r in self.records if r[2] == "live"]),
                 len(gone)))
        if report.failures:
            print("FAILED: %d failure(s)" % len(report.failures))
            for failure in report.failures:
                print("  - " + failure)
        else:
            print("PASSED")
        return 1 if report.failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, help="folder of the built programs")
    parser.add_argument("--minutes", type=float, default=30)
    parser.add_argument("--tool", choices=["auto", "kelmora", "standin"], default="auto")
    parser.add_argument("--seed", type=int, default=int(time.time()))
    options = parser.parse_args()
    soak = Soak(options)
    try:
        soak.run()
    except RuntimeError as error:
        log("soak could not run: %s" % error)
        return 2
    status = soak.print_report()
    if status == 0:
        shutil.rmtree(soak.root, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
