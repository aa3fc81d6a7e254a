#!/usr/bin/env python3
"""Runs one benchmark program of a reference tree and of this tree in turn, several times each, and
prints per case the median over the runs of each run's median, wall and CPU, side by side.

The reference is the source of a commit, exported (not checked out) below this tree's build folder
and built as a Release tree with the benchmarks; it is built again only when missing.

  bench/side_by_side.py --ref-commit a24ff97 --target paper_dialogs_bench \
      --filter 'Sheet|Search' --runs 5 [--new-tree build/rel] [--jobs 3]

The two programs alternate, so a change of load on the machine falls on both alike.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def run(cmd, **kw):
    print("+", " ".join(str(c) for c in cmd), file=sys.stderr)
    subprocess.run(cmd, check=True, **kw)


def release_tree(source: Path, build: Path, target: str, jobs: int):
    if not (build / "build.ninja").exists():
        run(["cmake", "-S", source, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
             "-DPEMTRIX_BENCH=ON", "-DPEMTRIX_TESTS=OFF"])
    run(["cmake", "--build", build, "--parallel", str(jobs), "--target", target])
    return build / "bench" / target


def reference_tree(commit: str, target: str, jobs: int):
    # The exported source sits as deep below the build folder as this tree's source does below
    # its Release tree, so a shared compiler cache finds the same relative paths.
    source = ROOT / "build" / ("ref-" + commit)
    if not (source / "CMakeLists.txt").exists():
        source.mkdir(parents=True, exist_ok=True)
        archive = subprocess.run(["git", "-C", ROOT, "archive", commit], check=True, capture_output=True).stdout
        subprocess.run(["tar", "-x", "-C", source], input=archive, check=True)
    return release_tree(source, source / "build" / "rel", target, jobs)


def medians(program: Path, pattern: str):
    out = subprocess.run([program, "--benchmark_filter=" + pattern, "--benchmark_format=json"],
                         check=True, capture_output=True, text=True, cwd=program.parent).stdout
    result = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
        name = b["run_name"].split("/")[0]
        result[name] = (b["real_time"] * scale, b["cpu_time"] * scale)
    return result


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--ref-commit", required=True)
    p.add_argument("--target", required=True)
    p.add_argument("--filter", default=".")
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("--new-tree", default="build/rel")
    p.add_argument("--jobs", type=int, default=3)
    a = p.parse_args()

    ref = reference_tree(a.ref_commit, a.target, a.jobs)
    new = release_tree(ROOT, ROOT / a.new_tree, a.target, a.jobs)
    runs = {"ref": [], "new": []}
    for i in range(a.runs):
        for side, program in (("ref", ref), ("new", new)):
            runs[side].append(medians(program, a.filter))
            print(f"run {i + 1}/{a.runs} {side} done", file=sys.stderr)

    cases = sorted(set().union(*(r.keys() for r in runs["ref"] + runs["new"])))
    load = os.getloadavg()[0]
    print(f"{a.target}, {a.runs} runs each, alternating; load at the end {load:.1f}")
    print("median over runs of each run's median, ms")
    print(f"{'case':<24}{'ref wall':>10}{'ref CPU':>10}{'new wall':>10}{'new CPU':>10}")
    for c in cases:
        row = []
        for side in ("ref", "new"):
            got = [r[c] for r in runs[side] if c in r]
            row += [statistics.median(w for w, _ in got), statistics.median(u for _, u in got)] if got else [0, 0]
        print(f"{c:<24}" + "".join(f"{v:>10.2f}" for v in row))
    print("per run (wall / CPU):")
    for c in cases:
        for side in ("ref", "new"):
            cells = " ".join(f"{r[c][0]:.1f}/{r[c][1]:.1f}" for r in runs[side] if c in r)
            print(f"  {c:<22}{side}: {cells}")


if __name__ == "__main__":
    main()
