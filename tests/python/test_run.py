"""Experiments from Python against zirpax-batch: the same options give the same table,
summary and indices, for any threads; values, refusals, designs of points, Ctrl+C,
progress, pickling and the Dataset."""

import _thread
import os
import pickle
import shlex
import subprocess
import tempfile
import threading

import numpy as np
import pandas as pd
import pytest
import xarray as xr

import zirpax
import zirpax.experiment

TOOL = os.environ["ZIRPAX_BATCH"]


def tool_results(results, folder):
    """What the tool writes for the results' own command line, read back."""
    arguments = shlex.split(results.command())
    assert arguments[0] == "zirpax-batch"
    done = subprocess.run([TOOL, *arguments[1:]], cwd=folder, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    files = [os.path.join(folder, name)
             for name in ("table.csv", "summary.csv", "statistics.csv", "indices.csv")
             if os.path.exists(os.path.join(folder, name))]
    return zirpax.read(*files)


def assert_same(a, b):
    for name in ("table", "summary", "statistics", "indices"):
        x, y = getattr(a, name), getattr(b, name)
        assert (x is None) == (y is None), name
        if x is not None:
            pd.testing.assert_frame_equal(x, y, check_exact=True)


EXPERIMENTS = {
    "one configuration": dict(persons=300, runs=4, steps=150),
    "a sweep of persons and cells": dict(persons=range(100, 301, 200), anton=[(0, 0), (3, 4)],
                                         berta=(range(58, 60), 59), runs=3, steps=60),
    "stopped, every third step": dict(persons=[400, 80], runs=5, steps=200,
                                      stop_when=["carriers>=10%", "unchanged:20"], every=3),
    "final steps only": dict(persons=200, runs=6, steps=90, final=True, stop_when="berta"),
    "a Latin hypercube": dict(persons=(50, 400), anton=((0, 0), (9, 9)), design="lhs:5",
                              runs=2, steps=40),
    "a Sobol design": dict(persons=(50, 400), berta=((50, 50), (59, 59)), design=("sobol", 4),
                           runs=3, steps=30),
    "runs to a precision": dict(persons=[150, 600], runs="auto", precision="last_step:10%",
                                max_runs=60, steps=40, stop_when="carriers>=5"),
    "summary only": dict(persons=[120, 240], runs=7, steps=50, table=False),
}


@pytest.mark.parametrize("options", EXPERIMENTS.values(), ids=EXPERIMENTS.keys())
def test_results_are_the_tools_for_any_threads(options, tmp_path):
    one = zirpax.run(seed=2027, threads=1, progress=False, **options)
    assert_same(one, tool_results(one, tmp_path))
    assert_same(one, zirpax.run(seed=2027, threads=4, progress=False, **options))
    assert (one.table is None) == (options.get("table") is False)
    assert (one.indices is None) == (options.get("design") != ("sobol", 4))
    if one.table is not None:
        # Alone, the table tells its points by itself.
        pd.testing.assert_frame_equal(zirpax.read(tmp_path / "table.csv").table, one.table)


@pytest.mark.parametrize("options", EXPERIMENTS.values(), ids=EXPERIMENTS.keys())
def test_the_experiment_file_plays_what_the_command_plays(options, tmp_path):
    results = zirpax.run(seed=2027, progress=False, **options)
    (tmp_path / "e.toml").write_text(results.config(), encoding="utf-8")
    outputs = shlex.split(results.command())[1 + len(results.options):]
    done = subprocess.run([TOOL, "--config", "e.toml", *outputs], cwd=tmp_path,
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    files = [tmp_path / name
             for name in ("table.csv", "summary.csv", "statistics.csv", "indices.csv")
             if (tmp_path / name).exists()]
    assert_same(results, zirpax.read(*files))


def test_the_points_are_the_values_given_in_order():
    results = zirpax.run(persons=range(100, 301, 100), anton=(range(0, 2), 5),
                         berta=[(59, 59)], runs=2, steps=5, seed=1, progress=False)
    points = results.summary.groupby("point")[["persons", "anton_x", "anton_y"]].first()
    assert points.to_records(index=False).tolist() == [
        (100, 0, 5), (100, 1, 5), (200, 0, 5), (200, 1, 5), (300, 0, 5), (300, 1, 5)]
    assert results.summary.groupby("point")["run"].apply(list).tolist() == [[0, 1]] * 6
    assert (results.table.groupby("point").size() == 2 * 5).all()


def test_columns_are_typed():
    results = zirpax.run(persons=200, runs=3, steps=20, seed=2**64 - 1, progress=False)
    assert results.seed == 2**64 - 1
    assert (results.table["seed"] == np.uint64(2**64 - 1)).all()
    assert results.table["seed"].dtype == np.uint64
    assert results.table["carriers"].dtype == np.int64
    assert results.table["berta_reached"].dtype == bool
    assert str(results.summary["berta_step"].dtype) == "Int64"
    assert results.summary["berta_step"].isna().all()  # 20 steps never reach the far corner
    assert results.summary["stopped"].dtype == bool
    assert results.summary["run"].dtype == np.int64
    assert results.summary["point"].dtype == np.int64
    assert results.statistics["value"].dtype == np.float64
    assert set(results.statistics["statistic"]) == {"runs", "values", "mean", "median", "p10",
                                                    "p90"}
    # The mean of a step over no run is missing, not 0; its base is explicit.
    berta = results.statistics[results.statistics.output == "berta_step"].set_index("statistic")
    assert berta.loc["runs", "value"] == 3 and berta.loc["values", "value"] == 0
    assert np.isnan(berta.loc["mean", "value"])


@pytest.mark.parametrize("options, tool_options", [
    (dict(persons=1), ["--persons", "1"]),
    (dict(runs=0), ["--runs", "0"]),
    (dict(steps=70000), ["--steps", "70000"]),
    (dict(anton=(60, 0)), ["--anton", "60,0"]),
    (dict(stop_when="carriers>>3"), ["--stop-when", "carriers>>3"]),
    (dict(precision="berta_step:5%"), ["--precision", "berta_step:5%"]),
    (dict(design="sobol:0", persons=(100, 200)), ["--design", "sobol:0", "--persons", "100:200"]),
    (dict(runs=2**32), ["--runs", "4294967296"]),
], ids=["one person", "no runs", "too many steps", "off the field", "no condition",
        "precision without auto", "empty design", "runs overflow"])
def test_a_bad_value_is_refused_with_the_tools_message(options, tool_options, tmp_path):
    with pytest.raises(ValueError) as refused:
        zirpax.run(seed=1, progress=False, **options)
    done = subprocess.run([TOOL, "--seed", "1", *tool_options, "--summary", "s.csv"],
                          cwd=tmp_path, capture_output=True, text=True)
    assert done.returncode == 2
    assert done.stderr == "zirpax-batch: %s\n" % refused.value
    assert os.listdir(tmp_path) == []


@pytest.mark.parametrize("options, error", [
    (dict(persons="300"), TypeError),
    (dict(persons=True), TypeError),
    (dict(persons=range(300, 200)), ValueError),
    (dict(anton=(1.5, 2)), TypeError),
    (dict(persons=range(100, 300, 7), design="lhs:4"), ValueError),
], ids=["text", "bool", "empty range", "float", "stepped range in a design"])
def test_a_value_python_cannot_mean_is_refused(options, error):
    with pytest.raises(error):
        zirpax.run(seed=1, progress=False, **options)


def test_no_seed_takes_one_from_the_clock_and_tells_it():
    results = zirpax.run(persons=100, runs=2, steps=10, progress=False)
    assert 0 <= results.seed < 2**53
    assert "--seed %d" % results.seed in results.command()
    again = zirpax.run(persons=100, runs=2, steps=10, seed=results.seed, progress=False)
    assert_same(results, again)


def design_frame(rows):
    return pd.DataFrame(rows, columns=["persons", "anton_x", "anton_y", "berta_x", "berta_y"])


def test_each_row_of_points_plays_as_that_configuration_alone():
    points = design_frame([(300, 0, 0, 59, 59), (120, 5, 6, 7, 8), (300, 0, 0, 59, 59)])
    results = zirpax.run(points=points, runs=3, steps=40, seed=9, progress=False)
    assert results.summary["point"].tolist() == [0, 0, 0, 1, 1, 1, 2, 2, 2]
    for number, (n, ax, ay, bx, by) in enumerate(points.itertuples(index=False)):
        alone = zirpax.run(persons=n, anton=(ax, ay), berta=(bx, by), runs=3, steps=40,
                           seed=9, progress=False)
        for name in ("table", "summary", "statistics"):
            part = getattr(results, name)
            part = part[part["point"] == number].drop(columns="point").reset_index(drop=True)
            pd.testing.assert_frame_equal(
                part, getattr(alone, name).drop(columns="point"), check_exact=True)
    # The command plays the same points from a file, the same rows in the same order.
    with tempfile.TemporaryDirectory() as folder:
        command = results.command(points=os.path.join(folder, "design.csv"))
        assert " --points " in command
        arguments = shlex.split(command)
        done = subprocess.run([TOOL, *arguments[1:]], cwd=folder, capture_output=True,
                              text=True)
        assert done.returncode == 0, done.stderr
        played = zirpax.read(os.path.join(folder, "table.csv"),
                             os.path.join(folder, "summary.csv"))
        for name in ("table", "summary"):
            columns = [c for c in getattr(results, name).columns if c != "point"]
            pd.testing.assert_frame_equal(getattr(played, name)[columns],
                                          getattr(results, name)[columns], check_exact=True)
        with pytest.raises(ValueError, match="does not end in .csv"):
            results.command(points=os.path.join(folder, "design.txt"))


def test_a_sample_of_scipy_plays_as_points():
    from scipy.stats import qmc
    unit = qmc.LatinHypercube(d=5, seed=3).random(6)
    low, high = [50, 0, 0, 0, 0], [600, 59, 59, 59, 59]
    points = design_frame(np.floor(qmc.scale(unit, low, np.add(high, 1))).astype(int))
    results = zirpax.run(points=points, runs=2, steps=10, seed=4, progress=False, table=False)
    played = results.summary.groupby("point")[["persons", "anton_x", "anton_y", "berta_x",
                                               "berta_y"]].first()
    assert played.to_numpy().tolist() == points.to_numpy().tolist()


@pytest.mark.parametrize("points, message", [
    (design_frame([(300, 0, 0, 59, 59)]).drop(columns="berta_y"),
     "no column berta_y"),
    (design_frame([(300, 0.5, 0, 59, 59)]), "row 0: anton_x 0.5 is not a whole number"),
    (design_frame([(300, 0, 0, 59, 59), (1, 0, 0, 59, 59)]), "row 1: --persons: 1 is not in"),
    (design_frame([]), "no row"),
], ids=["a column missing", "a fraction", "a bad row", "empty"])
def test_bad_points_are_refused_before_anything_plays(points, message):
    with pytest.raises(ValueError, match=message):
        zirpax.run(points=points, runs=2, steps=10, seed=1, progress=False)


class WatchedPlay:
    """The binding's Play, telling an event once a run is done while more are to come."""

    started = threading.Event()
    last = None
    Play = zirpax.experiment._zirpax.Play

    def __init__(self, arguments):
        self.play = WatchedPlay.Play(arguments)
        WatchedPlay.last = self

    def wait(self, seconds):
        ended = self.play.wait(seconds)
        if self.play.runs_done > 0:
            WatchedPlay.started.set()
        return ended

    def __getattr__(self, name):
        return getattr(self.play, name)


def test_ctrl_c_ends_a_run_under_way_and_writes_nothing(monkeypatch, tmp_path):
    monkeypatch.setattr(zirpax.experiment._zirpax, "Play", WatchedPlay)
    monkeypatch.setattr(tempfile, "tempdir", str(tmp_path))
    WatchedPlay.started.clear()

    def interrupt_once_under_way():
        WatchedPlay.started.wait()
        _thread.interrupt_main()

    interrupter = threading.Thread(target=interrupt_once_under_way, daemon=True)
    interrupter.start()
    with pytest.raises(KeyboardInterrupt):
        zirpax.run(persons=3000, runs=10**6, steps=1000, seed=3, progress=False)
    interrupter.join()
    play = WatchedPlay.last
    assert 0 < play.runs_done < play.runs_total
    assert os.listdir(tmp_path) == []


def test_progress_is_a_bar_unless_turned_off(capsys):
    zirpax.run(persons=100, runs=12, steps=5, seed=1)
    shown = capsys.readouterr().err
    assert "12/12" in shown and "run" in shown
    zirpax.run(persons=100, runs=12, steps=5, seed=1, progress=False)
    assert capsys.readouterr().err == ""
    with pytest.raises(ValueError):
        zirpax.run(persons=1, seed=1)
    assert capsys.readouterr().err == ""  # no bar for what never started


def test_results_are_pickled_whole():
    results = zirpax.run(persons=[100, 200], runs=2, steps=15, seed=8, progress=False)
    again = pickle.loads(pickle.dumps(results))
    assert_same(results, again)
    assert again.command() == results.command()


def test_the_dataset_holds_every_step_with_the_inputs_as_coordinates(tmp_path):
    results = zirpax.run(persons=[100, 250], anton=(4, 5), runs=3, steps=30, seed=6,
                         stop_when="carriers>=3", progress=False)
    data = results.to_xarray()
    assert dict(data.sizes) == {"point": 2, "run": 3, "step": 30}
    assert data["persons"].values.tolist() == [100, 250]
    assert data["anton_y"].values.tolist() == [5, 5]
    assert data.attrs["seed"] == 6 and data.attrs["version"] == zirpax.__version__
    for row in results.table.itertuples():
        assert data["carriers"].sel(point=row.point, run=row.run, step=row.step) == row.carriers
    # A stopped run's later steps are missing, not zero.
    played = results.table.groupby(["point", "run"])["step"].max()
    assert int(data["carriers"].notnull().sum()) == int(played.sum())
    path = tmp_path / "results.nc"
    data.to_netcdf(path)
    with xr.open_dataset(path) as back:
        xr.testing.assert_identical(back.load(), data)


def test_the_dataset_of_a_summary_is_by_point_and_run():
    results = zirpax.run(persons=[100, 250], runs=4, steps=20, seed=6, table=False,
                         progress=False)
    data = results.to_xarray()
    assert dict(data.sizes) == {"point": 2, "run": 4}
    assert data["last_step"].values.tolist() == [[20] * 4] * 2


def test_read_refuses_what_is_not_one_experiment_of_the_tool(tmp_path):
    other = tmp_path / "other.csv"
    other.write_text("a,b\n1,2\n")
    with pytest.raises(ValueError, match="not a file of zirpax-batch"):
        zirpax.read(other)
    for seed in (1, 2):
        done = subprocess.run([TOOL, "--seed", str(seed), "--runs", "2", "--steps", "5",
                               "--summary", "s%d.csv.gz" % seed], cwd=tmp_path)
        assert done.returncode == 0
    assert zirpax.read(tmp_path / "s1.csv.gz").seed == 1
    with pytest.raises(ValueError, match="another experiment"):
        zirpax.read(tmp_path / "s1.csv.gz", tmp_path / "s2.csv.gz")


def test_the_merged_shards_of_its_command_read_back_as_the_same_results(tmp_path):
    results = zirpax.run(persons=[150, 300], anton=[(0, 0), (9, 9)], runs=3, steps=40,
                         seed=11, every=4, progress=False)
    arguments = shlex.split(results.command(csv=None, summary=None, statistics=None))[1:]
    shards = []
    for index in range(3):
        names = ["t%d.csv.gz" % index, "s%d.csv" % index]
        done = subprocess.run([TOOL, *arguments, "--shard", "%d/3" % index, "--csv", names[0],
                               "--summary", names[1]], cwd=tmp_path, capture_output=True,
                              text=True)
        assert done.returncode == 0, done.stderr
        shards += names
    # The names zirpax-slurm's merge gives them; the folder stands for them.
    merged = tmp_path / "results"
    merged.mkdir()
    done = subprocess.run([TOOL, "merge", "--csv", merged / "table.csv.gz", "--summary",
                           merged / "summary.csv", "--statistics", merged / "statistics.csv",
                           *shards], cwd=tmp_path, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    back = zirpax.read(merged)
    assert_same(results, back)
    assert back.command() == results.command()


@pytest.mark.parametrize("version, age", [("1.0.0", "an older"), ("99.0.0", "a later")])
def test_a_file_of_another_version_is_refused_saying_which(version, age, tmp_path):
    results = zirpax.run(persons=100, runs=2, steps=5, seed=3, progress=False)
    subprocess.run([TOOL, *shlex.split(results.command())[1:]], cwd=tmp_path, check=True,
                   capture_output=True)
    lines = (tmp_path / "summary.csv").read_text().splitlines(keepends=True)
    lines[1] = "# written by zirpax-batch %s\n" % version
    (tmp_path / "old.csv").write_text("".join(lines))
    with pytest.raises(ValueError, match="written by zirpax-batch %s, %s version" % (version, age)):
        zirpax.read(tmp_path / "old.csv")


def test_the_slurm_command_gives_only_experiment_options():
    results = zirpax.run(persons=100, runs=2, steps=5, seed=3, stop_when="berta",
                         progress=False)
    command = shlex.split(results.slurm_command("out", tasks=8))
    assert command[:4] == ["zirpax-slurm", "--tasks", "8", "out"]
    assert command[4:] == shlex.split(results.command(csv=None, summary=None, statistics=None))[1:]
    assert "--seed" in command and "--summary" not in command


def test_the_slurm_command_of_points_plays_them_from_the_file_it_writes(tmp_path):
    design = pd.DataFrame({"persons": [60, 60, 90], "anton_x": [0, 0, 3], "anton_y": [0, 0, 4],
                           "berta_x": [59, 59, 5], "berta_y": [59, 59, 6]})
    results = zirpax.run(points=design, runs=2, steps=20, seed=8, progress=False)
    path = tmp_path / "design.csv"
    command = shlex.split(results.slurm_command("out", tasks=2, points=path))
    assert command[:4] == ["zirpax-slurm", "--tasks", "2", "out"]
    at = command.index("--points")
    assert command[at + 1] == str(path) and path.exists()
    # The script hands the tasks these options: played here, they give the results.
    done = subprocess.run([TOOL, *command[4:], "--csv", "t.csv", "--summary", "s.csv"],
                          cwd=tmp_path, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    played = zirpax.read(tmp_path / "t.csv", tmp_path / "s.csv")
    for name in ("table", "summary"):
        pd.testing.assert_frame_equal(getattr(played, name), getattr(results, name),
                                      check_exact=True)


def test_experiments_in_threads_of_their_own_give_their_own_results():
    from concurrent.futures import ThreadPoolExecutor
    experiments = [dict(persons=n, runs=6, steps=80, seed=n, threads=2) for n in (90, 400, 1500)]
    alone = [zirpax.run(progress=False, **e) for e in experiments]
    with ThreadPoolExecutor(max_workers=3) as pool:
        together = list(pool.map(lambda e: zirpax.run(progress=False, **e), experiments))
    for a, b in zip(alone, together):
        assert_same(a, b)
