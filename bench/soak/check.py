#!/usr/bin/env python3
"""The checks after a soak (bench/soak/run.sh): every record of the workspace
parses and none is lost, stored tasks and their results agree, no task is run
again after it was marked published, no temporary file is left that a kill
does not explain (and none after `quillcast init`), and no lock outlives its
process. Prints the counts and every fault; exits 1 when there is a fault.

What a kill may leave, and so is not a fault: a task left "running" by a
killed run, a task record that is newer than its result when the command
that wrote both was killed between the two writes, temporary files of killed
writers (removed by the next write of the same record, or by init), and a
platform task left "running", which later queue runs pass over as queues are
meant to (running that file alone takes it up again); these are counted.
"""
import argparse
import collections
import glob
import json
import os
import re
import subprocess
import sys

TERMINAL = {"published", "drafted", "failed", "cancelled"}
PLATFORMS = ["bilibili", "douyin", "kuaishou", "xiaohongshu", "wechat_channels"]
PLATFORM_TASK_STATUSES = {"pending", "running", "success", "waiting_user", "failed"}
EPISODE_TITLE = re.compile(r"^(版本[AB]之\d+|更新\d+)$")


class Findings:
    def __init__(self):
        self.faults = []
        self.records = 0
        self.log_lines = 0
        self.notes = collections.Counter()

    def fault(self, text):
        self.faults.append(text)


def load_object(path, findings):
    """The JSON object in `path`, or None (and a fault) when it is not one."""
    findings.records += 1
    try:
        with open(path, "rb") as f:
            value = json.loads(f.read().decode("utf-8"))
    except (OSError, ValueError) as error:
        findings.fault(f"unreadable record {path}: {error}")
        return None
    if not isinstance(value, dict):
        findings.fault(f"record is not an object: {path}")
        return None
    return value


def killed_commands(kills_file):
    """(times, {task id: set of killed subcommands})."""
    times, by_task = [], collections.defaultdict(set)
    with open(kills_file, encoding="utf-8") as f:
        for line in f:
            stamp, _, command = line.rstrip("\n").partition(" ")
            times.append(float(stamp))
            words = command.split()
            if "--task-id" in words:
                by_task[words[words.index("--task-id") + 1]].add(words[0])
    return times, by_task


def read_log(path, findings):
    events = []
    with open(path, "rb") as f:
        for number, raw in enumerate(f, 1):
            findings.log_lines += 1
            try:
                events.append(json.loads(raw.decode("utf-8")))
            except ValueError:
                findings.fault(f"broken log line {path}:{number}")
    return events


def check_tasks(root, task_count, killed, findings):
    for n in range(1, task_count + 1):
        task_id = f"s{n}"
        task_path = os.path.join(root, "tasks", f"{task_id}.json")
        if not os.path.exists(task_path):
            findings.fault(f"task record lost: {task_path}")
            continue
        task = load_object(task_path, findings)
        if task is None:
            continue
        if task.get("task_id") != task_id:
            findings.fault(f"{task_path} holds task {task.get('task_id')!r}")
        status = task.get("status")
        excused = killed.get(task_id, set())
        result_path = os.path.join(root, "results", f"{task_id}.result.json")
        result = load_object(result_path, findings) if os.path.exists(result_path) else None
        log_path = os.path.join(root, "logs", f"{task_id}.jsonl")
        events = read_log(log_path, findings) if os.path.exists(log_path) else []
        saved = [e for e in events if e.get("event") == "result_saved"]
        if saved and result is None:
            findings.fault(f"result record lost: {result_path} (its log saved {len(saved)} results)")
        if result is not None:
            if result.get("task_id") != task_id or result.get("platform") != task.get("platform"):
                findings.fault(f"{result_path} belongs to {result.get('task_id')}/{result.get('platform')}")
        # Task and result agree, unless a kill explains the difference.
        if status == "running":
            if "run" in excused:
                findings.notes["tasks left running by a killed run"] += 1
            else:
                findings.fault(f"task {task_id} says running but no run of it was killed")
        elif status in TERMINAL or status == "waiting_user":
            if result is None:
                if not excused:
                    findings.fault(f"task {task_id} is {status} but has no result")
                else:
                    findings.notes["results missing after a kill"] += 1
            elif result.get("status") != status:
                if excused & {"run", "mark", "create-task"}:
                    findings.notes["results older than their task after a kill"] += 1
                else:
                    findings.fault(f"task {task_id} is {status} but its result says {result.get('status')}")
        # Never run again once marked published (until re-created).
        published = False
        for event in events:
            kind = event.get("event")
            if kind == "task_created":
                published = False
            elif kind == "result_saved" and event.get("status") == "published":
                published = True
            elif kind == "task_running" and published:
                if "create-task" in excused:
                    findings.notes["re-runs after a killed create-task"] += 1
                else:
                    findings.fault(f"task {task_id} was run again after it was marked published")
                published = False


def check_platform_tasks(root, video_count, findings):
    statuses = collections.Counter()
    for platform in PLATFORMS:
        files = glob.glob(os.path.join(root, "platforms", platform, "tasks", "*.json"))
        if len(files) != video_count:
            findings.fault(f"{platform}: {len(files)} task files, expected {video_count}")
        for path in files:
            task = load_object(path, findings)
            if task is None:
                continue
            status = task.get("status")
            statuses[status] += 1
            if status not in PLATFORM_TASK_STATUSES:
                findings.fault(f"{path}: unknown status {status!r}")
            expected = os.path.basename(path)[: -len(".json")]  # PLATFORM-S-E.json holds PLATFORM-S.E
            if str(task.get("task_id")).replace(".", "-") != expected:
                findings.fault(f"{path} holds task {task.get('task_id')!r}")
    return statuses


def check_materials(root, video_count, findings):
    files = glob.glob(os.path.join(root, "materials", "*.json"))
    if len(files) != video_count:
        findings.fault(f"materials: {len(files)} episode files, expected {video_count}")
    for path in files:
        episode = load_object(path, findings)
        if episode is None:
            continue
        if not EPISODE_TITLE.match(str(episode.get("title", ""))) or len(episode.get("tags", [])) != 5:
            findings.fault(f"episode neither an imported nor an updated version: {path}")
    load_object(os.path.join(root, "config", "config.json"), findings)
    for path in glob.glob(os.path.join(root, "logs", "*.jsonl")):
        if not re.match(r"^s\d+\.jsonl$", os.path.basename(path)):
            read_log(path, findings)


def temporary_files(root):
    found = []
    for folder, _, names in os.walk(root):
        found += [os.path.join(folder, n) for n in names if n.endswith(".tmp")]
    return found


def check_leftovers(root, quillcast, last_kill, findings):
    """Temporary files: each must be a killed writer's (not newer than the last
    kill); init then removes them all. Returns (before, after) counts."""
    before = temporary_files(root)
    for path in before:
        if os.path.getmtime(path) > last_kill + 1:
            findings.fault(f"temporary file newer than the last kill: {path}")
    locks_before = len(glob.glob(os.path.join(root, "**", "*.lock"), recursive=True))
    subprocess.run([quillcast, "init"], stdout=subprocess.DEVNULL, check=True)
    after = temporary_files(root)
    for path in after:
        findings.fault(f"temporary file left after init: {path}")
    return len(before), len(after), locks_before


def check_nothing_locked(root, quillcast, task_count, findings):
    """No killed process left a lock: every queue and task can be run now."""
    for platform in PLATFORMS:
        out = subprocess.run([quillcast, "run-platform-queue", "--root", root, "--platform", platform, "--json"],
                             capture_output=True, text=True)
        if "being run by another process" in out.stdout:
            findings.fault(f"{platform}: a queue or task lock outlived its process: {out.stdout[:300]}")
    for n in range(1, task_count + 1):
        out = subprocess.run([quillcast, "run", "--task-id", f"s{n}", "--json"], capture_output=True, text=True)
        if "being run by another process" in out.stdout:
            findings.fault(f"s{n}: its lock outlived its process")


def check_exit_codes(codes_file, unexpected_file, findings):
    codes = collections.Counter()
    by_command = collections.Counter()
    with open(codes_file, encoding="utf-8") as f:
        for line in f:
            code, _, command = line.strip().partition(" ")
            codes[int(code)] += 1
            by_command[command] += 1
    with open(unexpected_file, encoding="utf-8") as f:
        entries = f.read().split("== ")[1:]
    busy = 0
    for entry in entries:
        head, _, output = entry.partition("\n")
        code = int(head.split(":")[0])
        if code == 4 and "being run by another process" in output:
            busy += 1
            continue
        if code == 4 and re.match(r"^s\d+ (failed|cancelled): ", output):
            continue  # a run or mark whose result is failed or cancelled ends with 4 by design
        findings.fault(f"exit {head}: {output.strip()[:400]}")
    return codes, by_command, busy


def main():
    parser = argparse.ArgumentParser()
    for name in ("root", "quillcast", "kills", "codes", "unexpected"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--tasks", type=int, required=True)
    parser.add_argument("--videos", type=int, required=True)
    parser.add_argument("--elapsed", type=int, required=True)
    args = parser.parse_args()

    findings = Findings()
    kill_times, killed = killed_commands(args.kills)
    codes, by_command, busy = check_exit_codes(args.codes, args.unexpected, findings)
    check_tasks(args.root, args.tasks, killed, findings)
    statuses = check_platform_tasks(args.root, args.videos, findings)
    check_materials(args.root, args.videos, findings)
    temps_before, temps_after, locks = check_leftovers(args.root, args.quillcast, max(kill_times, default=0), findings)
    check_nothing_locked(args.root, args.quillcast, args.tasks, findings)

    print(f"mixed work:                     {args.elapsed // 60} min {args.elapsed % 60} s")
    print(f"operations:                     {sum(by_command.values())}  "
          + " ".join(f"{c}={n}" for c, n in sorted(by_command.items())))
    print(f"exit codes:                     " + " ".join(f"{c}:{n}" for c, n in sorted(codes.items()))
          + f"  (137 = killed; {busy} refusals of a task or queue being run elsewhere)")
    print(f"kills:                          {len(kill_times)}")
    print(f"records checked:                {findings.records} (and {findings.log_lines} log lines)")
    print(f"platform task statuses:         " + " ".join(f"{s}={n}" for s, n in sorted(statuses.items())))
    for note, count in sorted(findings.notes.items()):
        print(f"  {note}: {count}")
    print(f"temporary files after the work: {temps_before} (left by kills), after init: {temps_after}")
    print(f"lock files after the work:      {locks} (none held)")
    print(f"faults:                         {len(findings.faults)}")
    for fault in findings.faults[:50]:
        print("  FAULT " + fault)
    return 1 if findings.faults else 0


if __name__ == "__main__":
    sys.exit(main())
