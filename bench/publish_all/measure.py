#!/usr/bin/env python3
"""Runs a command and reports its wall time and the peak memory of its whole
process tree (the command and every process below it, browsers included),
sampled every 50 ms from /proc. PSS counts a page shared by several processes
once in total, so it is the tree's real footprint; RSS is printed beside it.
Usage: measure.py OUTPUT_FILE -- COMMAND...   (the command's standard output
goes to OUTPUT_FILE; a JSON line with the figures goes to standard output)"""
import json
import os
import subprocess
import sys
import time


def children_map():
    kids = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        fields = stat[stat.rfind(")") + 2:].split()
        kids.setdefault(int(fields[1]), []).append(int(name))
    return kids


def tree(root):
    kids = children_map()
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(kids.get(pid, []))
    return found


def memory_kb(pid):
    pss = rss = 0
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    pss = int(line.split()[1])
                elif line.startswith("Rss:"):
                    rss = int(line.split()[1])
    except OSError:
        pass
    return pss, rss


def main():
    output, command = sys.argv[1], sys.argv[sys.argv.index("--") + 1:]
    start = time.monotonic()
    with open(output, "wb") as out:
        child = subprocess.Popen(command, stdout=out, stdin=subprocess.DEVNULL)
        peak_pss = peak_rss = peak_processes = 0
        while child.poll() is None:
            pids = tree(child.pid)
            sums = [memory_kb(pid) for pid in pids]
            peak_pss = max(peak_pss, sum(s[0] for s in sums))
            peak_rss = max(peak_rss, sum(s[1] for s in sums))
            peak_processes = max(peak_processes, len(pids))
            time.sleep(0.05)
    print(json.dumps({"wall_s": round(time.monotonic() - start, 2), "exit_code": child.returncode,
                      "peak_pss_mb": round(peak_pss / 1024, 1), "peak_rss_mb": round(peak_rss / 1024, 1),
                      "peak_processes": peak_processes}))


main()
