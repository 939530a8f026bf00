"""Experiments from Python: many runs played by zirpax-batch's own library, their table
and summary as pandas DataFrames, a Dataset for xarray, and the command line that plays
the same experiment again.

    results = zirpax.run(persons=range(200, 2001, 200), runs=50, seed=7, steps=400)
    results.statistics        # runs, mean, median, p10, p90 of every outcome per point
    results.command()         # the same experiment for zirpax-batch or a cluster

The module turns its values into the tool's options and lets the tool's library read
them, so a value is refused with the tool's message (ValueError) and the files it
writes, in a temporary folder, are the tool's bytes; zirpax.read takes such files back,
from this module or from the tool.
"""

import contextlib
import operator
import os
import shlex
import tempfile

import numpy as np
import pandas as pd

from . import _zirpax

TOOL = "zirpax-batch"
EXPERIMENT_PREFIX = "# zirpax-batch "
VERSION_PREFIX = "# written by zirpax-batch "
CONFIGURATION = ["seed", "persons", "anton_x", "anton_y", "berta_x", "berta_y"]
# Every column of a file as the recipes of docs/analysis.md read it: the seed exact.
TYPES = {"point": "int64", "seed": "uint64", "run": "int64", "step": "int64",
         "berta_reached": "int8", "output": str, "statistic": str, "value": "float64",
         "factor": str}
COUNTS = ["carriers", "deniers", "passive", "untouched"]
# The summary's outcomes of a run, by type: a step that may never have come (empty in
# the file, <NA> here), a count, a yes or no.
MAYBE_STEPS = ["berta_step", "half_step", "peak_deniers_step"]
WHOLE = COUNTS + ["last_step", "peak_deniers"]
FLAGS = ["stopped", "denial_majority"]
OUTCOMES = ["berta_step", *COUNTS, "last_step", "stopped", "half_step", "peak_deniers",
            "peak_deniers_step", "denial_majority"]
POINT_COLUMNS = ["persons", "anton_x", "anton_y", "berta_x", "berta_y"]
# How long a wait for the engine lasts before Python looks at Ctrl+C and the progress.
SLICE_SECONDS = 0.02


# --- Python values as the tool's options -------------------------------------------------

def _whole(keyword, value):
    """A Python integer's decimal text; the tool's reader checks its range."""
    if isinstance(value, bool):
        raise TypeError("%s: an integer, not bool" % keyword)
    try:
        return str(operator.index(value))
    except TypeError:
        raise TypeError("%s: an integer, not %s" % (keyword, type(value).__name__)) from None


def _is_whole(value):
    if isinstance(value, bool):
        return False
    try:
        operator.index(value)
        return True
    except TypeError:
        return False


def _range_ends(keyword, values):
    if len(values) == 0:
        raise ValueError("%s: an empty range" % keyword)
    return values[0], values[-1]


def _persons(value, design):
    """--persons values: a number, a range or a list of numbers and ranges; with a design
    a number (fixed) or the ends of its range, range(FROM, TO + 1) or (FROM, TO)."""
    if design:
        if isinstance(value, range):
            if value.step != 1:
                raise ValueError("persons: with a design, every number of a range is taken: "
                                 "give range(FROM, TO + 1) or (FROM, TO)")
            low, high = _range_ends("persons", value)
            return ["%s:%s" % (_whole("persons", low), _whole("persons", high))]
        if isinstance(value, (tuple, list)):
            if len(value) != 2:
                raise ValueError("persons: with a design, a number or the ends (FROM, TO)")
            return ["%s:%s" % (_whole("persons", value[0]), _whole("persons", value[1]))]
        return [_whole("persons", value)]
    if isinstance(value, range):
        if value.step > 0:
            low, high = _range_ends("persons", value)
            return ["%s:%s:%s" % (_whole("persons", low), _whole("persons", high),
                                  _whole("persons", value.step))]
        return [_whole("persons", n) for n in value]
    if isinstance(value, (tuple, list)):
        if not value:
            raise ValueError("persons: no value")
        return [text for item in value for text in _persons(item, False)]
    return [_whole("persons", value)]


def _coordinates(keyword, value):
    """The values of one coordinate: a number, a range or a list of numbers."""
    if _is_whole(value):
        return [_whole(keyword, value)]
    if isinstance(value, (range, tuple, list)):
        if len(value) == 0:
            raise ValueError("%s: no value" % keyword)
        return [_whole(keyword, v) for v in value]
    raise TypeError("%s: a cell (x, y) of integers or ranges" % keyword)


def _is_cell(value):
    return (isinstance(value, (tuple, list)) and len(value) == 2
            and all(_is_whole(v) or isinstance(v, range) for v in value))


def _cells(keyword, value, design):
    """--anton or --berta values: a cell (x, y), whose x and y may be ranges or lists
    (every combination, y fastest), or a list of cells; with a design a cell (fixed) or a
    rectangle, ((X1, Y1), (X2, Y2)) or (range(X1, X2 + 1), range(Y1, Y2 + 1))."""
    if design:
        if (isinstance(value, (tuple, list)) and len(value) == 2
                and all(isinstance(corner, (tuple, list)) for corner in value)):
            low, high = value
            return ["%s:%s" % (_cells(keyword, tuple(low), False)[0],
                               _cells(keyword, tuple(high), False)[0])]
        if _is_cell(value) and any(isinstance(v, range) for v in value):
            ends = [_range_ends(keyword, v) if isinstance(v, range) else (v, v) for v in value]
            return ["%s,%s:%s,%s" % (_whole(keyword, ends[0][0]), _whole(keyword, ends[1][0]),
                                     _whole(keyword, ends[0][1]), _whole(keyword, ends[1][1]))]
    if _is_cell(value):
        xs = _coordinates(keyword, value[0])
        ys = _coordinates(keyword, value[1])
        return ["%s,%s" % (x, y) for x in xs for y in ys]
    if isinstance(value, (tuple, list)) and value:
        return [text for cell in value for text in _cells(keyword, cell, False)]
    raise TypeError("%s: a cell (x, y) of two integers, or a list of cells" % keyword)


def _texts(keyword, value):
    if isinstance(value, str):
        return [value]
    try:
        texts = list(value)
    except TypeError:
        raise TypeError("%s: a text or a list of texts" % keyword) from None
    if not all(isinstance(t, str) for t in texts):
        raise TypeError("%s: a text or a list of texts" % keyword)
    return texts


def _options(persons, anton, berta, runs, seed, steps, stop_when, every, final, design,
             precision, max_runs):
    """The tool's options for the module's values, in the order of its experiment line."""
    options = ["--seed", _whole("seed", seed)]
    if steps is not None:
        options += ["--steps", _whole("steps", steps)]
    if isinstance(runs, str):
        options += ["--runs", runs]
    elif runs is not None:
        options += ["--runs", _whole("runs", runs)]
    if precision is not None:
        if isinstance(precision, tuple) and len(precision) == 2:
            outcome, percent = precision
            precision = "%s:%s%%" % (outcome, _whole("precision", percent))
        if not isinstance(precision, str):
            raise TypeError("precision: 'OUTCOME:P%' or (OUTCOME, P)")
        options += ["--precision", precision]
    if max_runs is not None:
        options += ["--max-runs", _whole("max_runs", max_runs)]
    if design is not None:
        if isinstance(design, tuple) and len(design) == 2:
            design = "%s:%s" % (design[0], _whole("design", design[1]))
        if not isinstance(design, str):
            raise TypeError("design: 'sobol:N', 'lhs:N' or (KIND, N)")
        options += ["--design", design]
    for keyword, value, texts in (("--persons", persons, _persons),
                                  ("--anton", anton, lambda v, d: _cells("anton", v, d)),
                                  ("--berta", berta, lambda v, d: _cells("berta", v, d))):
        if value is not None:
            for text in texts(value, design is not None):
                options += [keyword, text]
    for condition in _texts("stop_when", stop_when or []):
        options += ["--stop-when", condition]
    if every is not None:
        options += ["--every", _whole("every", every)]
    if final:
        options.append("--final")
    return options


def _is_sobol(design):
    if isinstance(design, tuple):
        return str(design[0]) == "sobol"
    return isinstance(design, str) and design.startswith("sobol:")


# --- Playing ----------------------------------------------------------------------------

class _Bar:
    """tqdm's bar when it is installed and wanted; nothing otherwise. Its text bar, in a
    notebook too: tqdm's widget needs a newer ipywidgets than Debian's and fails there.
    Drawn only once the experiment has started, so a refused one draws none."""

    def __init__(self, wanted):
        self.wanted = wanted
        self.bar = None
        self.shown = 0

    def expect(self, total):
        """The runs of all; with runs='auto' the most that may be played."""
        if self.wanted and self.bar is None:
            try:
                from tqdm import tqdm
            except ImportError:
                self.wanted = False
                return
            self.bar = tqdm(total=total, unit="run", desc="zirpax")

    def show(self, done):
        if self.bar is not None and done > self.shown:
            self.bar.update(done - self.shown)
            self.shown = done

    def close(self):
        if self.bar is not None:
            self.bar.close()


def _play(arguments, bar, plays, before=0):
    """Plays the tool's arguments to their end, in short waits without the GIL, so that
    Ctrl+C is taken within a slice: the work then stops between two steps and every
    output is removed. `plays` such experiments make the bar's total."""
    play = _zirpax.Play(arguments)
    bar.expect(plays * play.runs_total)
    try:
        while not play.wait(SLICE_SECONDS):
            bar.show(before + play.runs_done)
        play.finish()
        bar.show(before + play.runs_done)
        return play.runs_done
    except BaseException:
        play.stop()
        raise


def _outputs(folder, table, sobol):
    files = {"summary": os.path.join(folder, "summary.csv"),
             "statistics": os.path.join(folder, "statistics.csv")}
    if table:
        files["table"] = os.path.join(folder, "table.csv")
    if sobol:
        files["indices"] = os.path.join(folder, "indices.csv")
    arguments = ["--summary", files["summary"], "--statistics", files["statistics"]]
    if table:
        arguments += ["--csv", files["table"]]
    if sobol:
        arguments += ["--sensitivity", files["indices"]]
    return arguments, files


def run(persons=None, anton=None, berta=None, *, runs=None, seed=None, steps=None,
        stop_when=None, every=None, final=False, design=None, threads=None, precision=None,
        max_runs=None, points=None, table=True, progress=True):
    """Plays an experiment as zirpax-batch plays it and returns its Results.

    persons: a number, a range or a list of them (every value is a configuration);
    anton, berta: a cell (x, y), x and y numbers, ranges or lists, or a list of cells.
    Every combination is played, persons outermost, Berta fastest. With a design
    ('sobol:N', 'lhs:N'), persons is a number or (FROM, TO), a cell a cell or a
    rectangle ((X1, Y1), (X2, Y2)). points: instead, a DataFrame with the columns
    persons, anton_x, anton_y, berta_x, berta_y, one configuration per row.

    runs (a number, or 'auto' with precision 'OUTCOME:P%' and max_runs), seed (one from
    the clock when None, see Results.seed), steps, stop_when (a condition or a list),
    every, final and threads are the tool's options. table=False keeps only the summary,
    whose memory does not grow with the steps. progress: a tqdm bar when tqdm is
    installed.
    """
    if seed is None:
        seed = _zirpax.seed_from_clock()
    common = dict(runs=runs, seed=seed, steps=steps, stop_when=stop_when, every=every,
                  final=final, precision=precision, max_runs=max_runs)
    threads_option = [] if threads is None else ["--threads", _whole("threads", threads)]
    if points is not None:
        if persons is not None or anton is not None or berta is not None or design is not None:
            raise ValueError("points: the configurations are its rows; give no persons, "
                             "anton, berta or design with it")
        return _run_points(points, common, threads_option, table, progress)
    options = _options(persons, anton, berta, design=design, **common)
    sobol = _is_sobol(design)
    with tempfile.TemporaryDirectory(prefix="zirpax-") as folder:
        arguments, files = _outputs(folder, table, sobol)
        bar = _Bar(progress)
        try:
            _play(options + threads_option + arguments, bar, 1)
        finally:
            bar.close()
        return read(*files.values())


def _point_rows(points):
    if not isinstance(points, pd.DataFrame):
        raise TypeError("points: a DataFrame with the columns " + ", ".join(POINT_COLUMNS))
    missing = [c for c in POINT_COLUMNS if c not in points.columns]
    if missing:
        raise ValueError("points: no column " + ", ".join(missing))
    if len(points) == 0:
        raise ValueError("points: no row")
    rows = []
    for number, row in enumerate(points[POINT_COLUMNS].itertuples(index=False)):
        values = []
        for name, value in zip(POINT_COLUMNS, row):
            if isinstance(value, (float, np.floating)):
                if not float(value).is_integer():
                    raise ValueError("points: row %d: %s %r is not a whole number"
                                     % (number, name, value))
                value = int(value)
            values.append(value)
        rows.append(values)
    return rows


def _run_points(points, common, threads_option, table, progress):
    """One configuration per row: each plays as an experiment of that one configuration,
    and its runs are seeded from (seed, run) as in any sweep, so a row gives the rows it
    would give among the others."""
    rows = _point_rows(points)
    plays = []
    for number, (n, ax, ay, bx, by) in enumerate(rows):
        try:
            plays.append(_options(n, (ax, ay), (bx, by), design=None, **common))
        except (ValueError, TypeError) as fault:
            raise type(fault)("points: row %d: %s" % (number, fault)) from None
    bar = _Bar(progress)
    done = 0
    kinds = (["table"] if table else []) + ["summary", "statistics"]
    rows_of = {kind: [] for kind in kinds}
    try:
        with tempfile.TemporaryDirectory(prefix="zirpax-") as folder:
            # Every row's files gathered into one of each kind, read once: reading them
            # one by one costs more than playing a small experiment.
            gathered = {kind: open(os.path.join(folder, "all-%s.csv" % kind), "w",
                                   encoding="utf-8", newline="") for kind in kinds}
            with contextlib.ExitStack() as closing:
                for file in gathered.values():
                    closing.enter_context(file)
                for number, options in enumerate(plays):
                    arguments, files = _outputs(folder, table, False)
                    try:
                        done += _play(options + threads_option + arguments, bar, len(plays),
                                      done)
                    except ValueError as fault:
                        raise ValueError("points: row %d: %s" % (number, fault)) from None
                    for kind in kinds:
                        with open(files[kind], encoding="utf-8", newline="") as file:
                            lines = file.readlines()
                        # The experiment's line, the version and the header, once.
                        gathered[kind].writelines(lines if number == 0 else lines[3:])
                        rows_of[kind].append(len(lines) - 3)
            line, version, _ = _head(gathered["summary"].name)
            results = Results(shlex.split(line), version)
            results._points = plays

            # Each row played as an experiment of its own, point 0: the row's number is
            # its point here.
            def point(kind):
                return np.repeat(np.arange(len(plays)), rows_of[kind])

            if table:
                results.table = _read_table(gathered["table"].name, point("table"))
            results.summary = _read_summary(gathered["summary"].name, point("summary"))
            results.statistics = _read_statistics(gathered["statistics"].name,
                                                  point("statistics"))
    finally:
        bar.close()
    return results


# --- The tool's files as DataFrames -------------------------------------------------------

def _head(path):
    """The experiment's line, the version and the header of one of the tool's files."""
    import gzip
    opener = gzip.open if str(path).endswith(".gz") else open
    with opener(path, "rt", encoding="utf-8", newline="") as file:
        lines = [file.readline().rstrip("\r\n") for _ in range(3)]
    if not lines[0].startswith(EXPERIMENT_PREFIX) or not lines[1].startswith(VERSION_PREFIX):
        raise ValueError("%s: not a file of zirpax-batch (no experiment line at its top)"
                         % path)
    return lines[0][len(EXPERIMENT_PREFIX):], lines[1][len(VERSION_PREFIX):], lines[2]


def _read(path, points=None):
    """One of the tool's files as its recipe reads it; `points` in place of its point
    column."""
    frame = pd.read_csv(path, comment="#", dtype=TYPES, keep_default_na=False,
                        na_values=[""])
    if points is not None:
        frame["point"] = np.asarray(points, dtype="int64")
    return frame


def _read_table(path, points=None):
    types = {c: "int64" for c in CONFIGURATION[1:] + COUNTS}
    table = _read(path, points).astype(types)
    table["berta_reached"] = table["berta_reached"].astype(bool)
    return table


def _read_summary(path, points=None):
    summary = _read(path, points)
    for column in OUTCOMES:
        if column in MAYBE_STEPS:
            summary[column] = summary[column].astype("Int64")
        elif column in FLAGS:
            summary[column] = summary[column].astype(bool)
    return summary


def _read_statistics(path, points=None):
    return _read(path, points)


def _read_indices(path):
    indices = pd.read_csv(path, comment="#", dtype={"output": str, "factor": str},
                          keep_default_na=False, na_values=[""])
    indices["step"] = pd.array(indices["step"], dtype="Int64")
    return indices


def _age(version):
    """Whether `version` is older or later than this one."""
    try:
        theirs = tuple(int(part) for part in version.split("."))
    except ValueError:
        return "another"
    ours = tuple(int(part) for part in _zirpax.__version__.split("."))
    return "an older" if theirs < ours else "a later"


def _kind(header):
    columns = header.split(",")
    if columns[:1] == ["output"]:
        return "indices"
    if columns[:1] != ["point"]:
        raise ValueError("a header of none of zirpax-batch's files of this version: " + header)
    if "statistic" in columns:
        return "statistics"
    if "step" in columns:
        return "table"
    if "berta_step" in columns:
        return "summary"
    raise ValueError("a header of none of zirpax-batch's files: " + header)


# The names the files have in a folder of zirpax-slurm's merge or of Results.command().
FOLDER_FILES = ["table.csv.gz", "table.csv", "summary.csv", "statistics.csv", "sensitivity.csv",
                "indices.csv"]


def _folder_files(folder):
    files = [os.path.join(folder, name) for name in FOLDER_FILES
             if os.path.isfile(os.path.join(folder, name))]
    if not files:
        raise ValueError("%s: none of %s" % (folder, ", ".join(FOLDER_FILES)))
    return files


def read(*paths):
    """Results from zirpax-batch's files (plain or .gz): a table (--csv), a summary
    (--summary), statistics (--statistics) and a Sobol design's indices (--sensitivity),
    any of them, of one experiment, such as the merged files of a cluster's shards. Each
    row keeps the point the tool wrote, the experiment's number of its configuration. A
    folder alone stands for the files of zirpax-slurm's merge in it (table.csv.gz,
    summary.csv, statistics.csv, sensitivity.csv) or of command()'s defaults."""
    if not paths:
        raise TypeError("read: give at least one file")
    if len(paths) == 1 and os.path.isdir(paths[0]):
        paths = _folder_files(paths[0])
    found = {}
    line = version = None
    for path in paths:
        this_line, this_version, header = _head(path)
        if line is not None and this_line != line:
            raise ValueError("%s is of another experiment: %s, not %s"
                             % (path, this_line, line))
        if this_version != _zirpax.__version__:
            raise ValueError("%s: written by zirpax-batch %s, %s version than this one, %s, "
                             "whose files differ: read it with the module of that version, "
                             "or play the experiment again"
                             % (path, this_version, _age(this_version), _zirpax.__version__))
        line, version = this_line, this_version
        kind = _kind(header)
        if kind in found:
            raise ValueError("%s: a second %s" % (path, kind))
        found[kind] = path
    options = shlex.split(line)
    results = Results(options, version)
    if "summary" in found:
        results.summary = _read_summary(found["summary"])
    if "statistics" in found:
        results.statistics = _read_statistics(found["statistics"])
    if "table" in found:
        results.table = _read_table(found["table"])
    if "indices" in found:
        results.indices = _read_indices(found["indices"])
    return results


class Results:
    """An experiment's results.

    table: a row per point, run and kept step (None when not kept); summary: a row per
    point and run, the run's outcomes; statistics: a row per point, output and statistic
    (runs, values for a step that may never come, mean, median, p10, p90) with its value
    at full precision; indices: a Sobol design's sensitivity indices (None for another).
    `point` numbers the configurations in the experiment's order; `seed` is exact as
    uint64, counts are integers, a step that never came is <NA>.
    """

    def __init__(self, options, version):
        self.options = list(options)
        self.version = version
        self.table = None
        self.summary = None
        self.statistics = None
        self.indices = None
        self._points = None

    @property
    def seed(self):
        """The experiment's seed, given or taken from the clock."""
        return int(self.options[self.options.index("--seed") + 1])

    def _points_options(self, path):
        """The options of points= results for --points: the rows are written to `path`
        (to a temporary beside it, renamed once complete), in the place of the first
        row's --persons, --anton and --berta."""
        path = os.fspath(path)
        if not path.lower().endswith(".csv"):
            raise ValueError("points: %r does not end in .csv" % path)
        rows, options = [], []
        for play in self._points:
            cells = dict(zip(play[::2], play[1::2]))
            rows.append(",".join([cells["--persons"], cells["--anton"], cells["--berta"]]))
        first = self._points[0]
        for i in range(0, len(first), 2):
            if first[i] == "--persons":
                options += ["--points", path]
            elif first[i] not in ("--anton", "--berta"):
                options += first[i:i + 2]
        folder = os.path.dirname(os.path.abspath(path))
        with tempfile.NamedTemporaryFile("w", dir=folder, prefix=".points-", suffix=".csv",
                                         delete=False, encoding="utf-8", newline="") as file:
            file.write(",".join(POINT_COLUMNS) + "\n" + "".join(r + "\n" for r in rows))
        os.replace(file.name, path)
        return options

    def command(self, csv="table.csv", summary="summary.csv", statistics="statistics.csv",
                sensitivity="indices.csv", points="points.csv"):
        """The zirpax-batch command line that plays the same experiment and writes the
        same files (give None to leave one out); zirpax-slurm takes it as it is. For
        results of points=, it writes the points to the CSV file `points` first and
        plays them with --points."""
        options = self.options if self._points is None else self._points_options(points)
        outputs = []
        if csv is not None and self.table is not None:
            outputs += ["--csv", csv]
        if summary is not None:
            outputs += ["--summary", summary]
        if statistics is not None and self.statistics is not None:
            outputs += ["--statistics", statistics]
        if sensitivity is not None and self.indices is not None:
            outputs += ["--sensitivity", sensitivity]
        return shlex.join([TOOL, *options, *outputs])

    def config(self, points="points.csv"):
        """The experiment as the text of a file for zirpax-batch --config FILE.toml, the
        outputs left to the command line (and a shard's part too); for results of
        points= it writes the points to the CSV file `points` first."""
        options = self.options if self._points is None else self._points_options(points)
        values = {}
        i = 0
        while i < len(options):
            if options[i] == "--final":
                values["final"], i = None, i + 1
                continue
            name, value = options[i][2:], options[i + 1]
            i += 2
            if name == "shard":
                continue
            if any(c in value for c in '"#\n'):
                raise ValueError("%s %r: an experiment file cannot hold '#', a quote or a "
                                 "line's end" % (name, value))
            values.setdefault(name, []).append(value if value.isdigit() else '"%s"' % value)
        lines = []
        for name, texts in values.items():
            text = ("true" if texts is None else texts[0] if len(texts) == 1
                    else "[" + ", ".join(texts) + "]")
            lines.append("%s = %s\n" % (name, text))
        return "".join(lines)

    def slurm_command(self, folder="results", tasks=4, points="points.csv"):
        """The zirpax-slurm command line that plays the same experiment on a cluster in
        `tasks` shards and merges them into `folder`, which zirpax.read(folder) takes
        back. For results of points=, it writes the points to the CSV file `points`
        first, which the script copies into `folder` for every task."""
        tasks = _whole("tasks", tasks)
        options = self.options if self._points is None else self._points_options(points)
        return shlex.join(["zirpax-slurm", "--tasks", tasks, str(folder), *options])

    def to_xarray(self):
        """A Dataset over point, run and step (point and run of the summary without a
        table), the inputs as coordinates of the point, the seed, version and command
        line as attributes. A step a run did not keep is NaN."""
        if self.table is not None:
            frame = self.table.copy()
            frame["berta_reached"] = frame["berta_reached"].astype("int8")
            index = ["point", "run", "step"]
            variables = COUNTS + ["berta_reached"]
        elif self.summary is not None:
            frame = self.summary.copy()
            for column in FLAGS:
                frame[column] = frame[column].astype("int8")
            for column in MAYBE_STEPS:
                frame[column] = frame[column].astype("float64")
            index = ["point", "run"]
            variables = OUTCOMES
        else:
            raise ValueError("no table and no summary to make a Dataset of")
        frame["run"] = frame["run"].astype("int64")
        dataset = frame.set_index(index)[variables].to_xarray()
        inputs = frame.groupby("point")[POINT_COLUMNS].first()
        dataset = dataset.assign_coords(
            {column: ("point", inputs[column].to_numpy()) for column in POINT_COLUMNS})
        dataset.attrs["seed"] = np.uint64(self.seed)
        dataset.attrs["version"] = self.version
        if self._points is None:
            dataset.attrs["command"] = shlex.join([TOOL, *self.options])
        return dataset

    def __repr__(self):
        kept = [name for name in ("table", "summary", "statistics", "indices")
                if getattr(self, name) is not None]
        return "<zirpax.Results of %s: %s>" % (shlex.join([TOOL, *self.options]),
                                               ", ".join(kept))
