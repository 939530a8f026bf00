"""The first session in docs/ executed in a kernel of the python3 the module is built
for, its outputs checked against the same run played here."""

import base64
import json
import os
import sys

import nbclient
import nbformat
import pytest

import zirpax

NOTEBOOK = os.path.join(os.environ["ZIRPAX_DOCS"], "first-session.ipynb")


@pytest.fixture(scope="module")
def executed(tmp_path_factory):
    # A kernel of this very interpreter: a kernel named python3 in a user's own folders
    # could start another Python.
    kernels = tmp_path_factory.mktemp("jupyter")
    kernel = kernels / "kernels" / "zirpax-test"
    kernel.mkdir(parents=True)
    (kernel / "kernel.json").write_text(json.dumps({
        "argv": [sys.executable, "-m", "ipykernel_launcher", "-f", "{connection_file}"],
        "display_name": "zirpax test", "language": "python",
        "env": {"PYDEVD_DISABLE_FILE_VALIDATION": "1"}}))
    os.environ["JUPYTER_PATH"] = str(kernels)
    notebook = nbformat.read(NOTEBOOK, as_version=4)
    client = nbclient.NotebookClient(notebook, timeout=300, kernel_name="zirpax-test",
                                     store_widget_state=False)
    # Debian's ipywidgets speaks the widget protocol before the one nbclient records;
    # the widgets' messages are left alone.
    client.comm_open_handlers.clear()
    client.execute()
    return {cell.metadata.tags[0]: cell.outputs
            for cell in notebook.cells if cell.cell_type == "code"}


def result(outputs, kind):
    (shown,) = [o for o in outputs if o.output_type in ("execute_result", "display_data")
                and kind in o.data]
    return shown.data[kind]


def the_run():
    sim = zirpax.Simulation(persons=1800, anton=(0, 0), berta=(59, 59), seed=42)
    sim.step(100)
    return sim


def test_the_field_shown_is_the_runs(executed):
    assert base64.b64decode(result(executed["field"], "image/png")) == the_run()._repr_png_()


def test_the_counts_shown_are_the_runs(executed):
    sim = the_run()
    assert result(executed["counts"], "text/plain") == \
        repr((sim.counts, sim.berta_reached, sim.step_count))


def test_the_plot_and_the_live_view_are_shown(executed):
    assert base64.b64decode(result(executed["plot"], "image/png")).startswith(b"\x89PNG")
    assert "model_id" in result(executed["live"], "application/vnd.jupyter.widget-view+json")


def test_the_sweep_shown_is_the_tools_experiment(executed):
    sweep = zirpax.run(persons=range(200, 2001, 200), runs=20, steps=600, seed=7,
                       table=False, progress=False)
    medians = (sweep.statistics.query("statistic == 'median'")
               .pivot(index=["point", "persons"], columns="output", values="value")
               .reset_index())
    assert result(executed["sweep"], "text/plain") == \
        repr(medians[["point", "persons", "berta_step", "denial_majority"]])
    assert result(executed["command"], "text/plain") == repr(sweep.command())
    assert base64.b64decode(result(executed["sweep-plot"], "image/png")).startswith(b"\x89PNG")
    assert "point: 10" in result(executed["dataset"], "text/plain")
    # tqdm's bar, as text: its widget would fail on Debian's ipywidgets.
    bar = "".join(o.text for o in executed["sweep"] if o.output_type == "stream")
    assert "200/200" in bar


def test_the_designs_show_their_indices_and_points(executed):
    indices = result(executed["indices"], "text/plain")
    assert "persons" in indices and "anton" in indices and "noise_share" in indices
    shown = result(executed["points"], "text/plain").splitlines()
    assert len(shown) == 1 + 8  # the header and a row per point of the hypercube
