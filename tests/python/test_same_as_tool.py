"""The module against zirpax-batch: the same seed and run give the same steps, and a bad
value the same reason."""

import csv
import io
import os
import subprocess

import pytest

import zirpax

TOOL = os.environ["ZIRPAX_BATCH"]


def tool(*arguments):
    return subprocess.run([TOOL, *arguments], capture_output=True, text=True)


def tool_rows(seed, runs, steps, persons, anton, berta):
    done = tool("--seed", str(seed), "--runs", str(runs), "--steps", str(steps),
                "--persons", str(persons), "--anton", "%d,%d" % anton,
                "--berta", "%d,%d" % berta, "--csv", "-")
    assert done.returncode == 0, done.stderr
    lines = [line for line in done.stdout.splitlines() if not line.startswith("#")]
    return list(csv.DictReader(io.StringIO("\n".join(lines))))


def module_rows(seed, runs, steps, persons, anton, berta):
    rows = []
    for run in range(runs):
        sim = zirpax.Simulation(persons, anton, berta, seed=seed, run=run)
        for _ in range(steps):
            sim.step()
            rows.append({"run": str(run), "step": str(sim.step_count),
                         **{name: str(n) for name, n in sim.counts._asdict().items()},
                         "berta_reached": str(int(sim.berta_reached))})
    return rows


@pytest.mark.parametrize("seed, runs, steps, persons, anton, berta", [
    (42, 1, 400, 1800, (0, 0), (59, 59)),
    (42, 3, 120, 250, (3, 4), (30, 31)),
    (7, 2, 300, 5000, (59, 0), (0, 59)),
    (2**64 - 1, 1, 50, 2, (10, 10), (10, 10)),
    (0, 1, 200, 60, (30, 30), (31, 30)),
], ids=["defaults", "three runs", "most persons", "two persons", "neighbours"])
def test_every_step_counts_as_the_tools(seed, runs, steps, persons, anton, berta):
    expected = tool_rows(seed, runs, steps, persons, anton, berta)
    columns = ("run", "step", "carriers", "deniers", "passive", "untouched",
               "berta_reached")
    assert len(expected) == runs * steps
    assert [{c: row[c] for c in columns} for row in expected] == \
        module_rows(seed, runs, steps, persons, anton, berta)


@pytest.mark.parametrize("keyword, value, option, text", [
    ("persons", 1, "--persons", "1"),
    ("persons", 0, "--persons", "0"),
    ("persons", 5001, "--persons", "5001"),
    ("persons", 10**25, "--persons", str(10**25)),
    ("persons", -1, "--persons", "-1"),
    ("anton", (60, 0), "--anton", "60,0"),
    ("anton", (3, 10**25), "--anton", "3,%d" % 10**25),
    ("anton", (-1, 0), "--anton", "-1,0"),
    ("berta", (0, 60), "--berta", "0,60"),
    ("seed", 2**64, "--seed", str(2**64)),
    ("seed", -1, "--seed", "-1"),
])
def test_a_bad_value_is_refused_for_the_tools_reason(keyword, value, option, text):
    refused = tool(option + "=" + text, "--runs", "1", "--steps", "1", "--csv", os.devnull)
    assert refused.returncode == 2
    prefix = "zirpax-batch: %s: " % option
    assert refused.stderr.startswith(prefix), refused.stderr
    with pytest.raises(ValueError) as raised:
        zirpax.Simulation(**{keyword: value})
    assert str(raised.value) == keyword + ": " + refused.stderr[len(prefix):].rstrip("\n")
