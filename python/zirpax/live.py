"""A live view of a run for a notebook, on ipywidgets: the window's five boxes, its
"Startkonfiguration" and "Labern", a button that plays step after step, the field as
the window paints it, and the four counts over the steps.

    from zirpax.live import LiveView
    LiveView(seed=42)

It calls what the window's buttons call: a start (a new Simulation, which is the start
configuration) and a step. With a seed, the k-th start plays run k of it, as the window
started with --seed does; without one, every start takes its seed from the clock.
"""

import asyncio
import io

import ipywidgets as widgets

from . import _zirpax

# The order of the counts, as Counts holds them, and each one's name in the plot.
_COUNTS = (
    ("carriers", _zirpax.CARRIER, "Träger"),
    ("deniers", _zirpax.DENIER, "Dementierer"),
    ("passive", _zirpax.PASSIVE, "passiv"),
    ("untouched", _zirpax.UNTOUCHED, "unberührt"),
)


def _box(description, value, low, high):
    return widgets.BoundedIntText(
        value=value, min=low, max=high, description=description,
        layout=widgets.Layout(width="11em"))


def counts_png(steps, counts):
    """The four counts over the steps as a PNG picture, each in its state's colour."""
    # Imported here: only the live view plots, and matplotlib takes a while to load.
    from matplotlib.backends.backend_agg import FigureCanvasAgg
    from matplotlib.figure import Figure
    from matplotlib import patheffects

    figure = Figure(figsize=(4.8, 3.6), dpi=75)
    axes = figure.add_subplot()
    for index, (_, state, label) in enumerate(_COUNTS):
        colour = _zirpax.STATE_COLOURS[state]
        # Untouched is white, as on the field: an outline keeps it visible on white.
        outline = [patheffects.withStroke(linewidth=3, foreground="black")]
        axes.plot(steps, [c[index] for c in counts], color=colour, label=label,
                  linewidth=1.5,
                  path_effects=outline if state == _zirpax.UNTOUCHED else None)
    axes.set_xlabel("Schritt")
    axes.set_ylabel("Personen")
    axes.legend(loc="upper right", fontsize="small")
    figure.tight_layout()
    picture = io.BytesIO()
    FigureCanvasAgg(figure).print_png(picture)
    return picture.getvalue()


class LiveView:
    """A run shown as it plays. `interval`: seconds between two steps while playing."""

    def __init__(self, seed=None, interval=0.1):
        self.seed = seed
        self.interval = interval
        self.simulation = None
        self.steps = []  # the step numbers since the start, 0 first
        self.counts = []  # the counts after each of them
        self._starts = 0
        self._playing = None  # the task that plays, while it plays

        self.anton_x = _box("Anton x", _zirpax.DEFAULT_ANTON[0], 0, _zirpax.FIELD_SIZE - 1)
        self.anton_y = _box("Anton y", _zirpax.DEFAULT_ANTON[1], 0, _zirpax.FIELD_SIZE - 1)
        self.berta_x = _box("Berta x", _zirpax.DEFAULT_BERTA[0], 0, _zirpax.FIELD_SIZE - 1)
        self.berta_y = _box("Berta y", _zirpax.DEFAULT_BERTA[1], 0, _zirpax.FIELD_SIZE - 1)
        self.persons = _box("Personen", _zirpax.DEFAULT_PERSONS, _zirpax.MIN_PERSONS,
                            _zirpax.MAX_PERSONS)
        self.start_button = widgets.Button(description="Startkonfiguration")
        self.step_button = widgets.Button(description="Labern", disabled=True)
        self.play_button = widgets.ToggleButton(description="Abspielen", disabled=True)
        self.step_label = widgets.Label(value="0.")
        self.field = widgets.Image(format="png")
        self.plot = widgets.Image(format="png")

        self.start_button.on_click(lambda _: self.start())
        self.step_button.on_click(lambda _: self.step())
        self.play_button.observe(self._play_toggled, "value")

        inputs = widgets.VBox([self.anton_x, self.anton_y, self.berta_x, self.berta_y,
                               self.persons])
        buttons = widgets.HBox([self.start_button, self.step_button, self.play_button,
                                self.step_label])
        self.widget = widgets.VBox(
            [widgets.HBox([inputs, self.field, self.plot]), buttons])

    def _ipython_display_(self):
        from IPython.display import display

        display(self.widget)

    def start(self):
        """What "Startkonfiguration" does: a new run from the five boxes."""
        self.pause()
        if self.seed is None:
            run = {}
        else:
            run = {"seed": self.seed, "run": self._starts}
        self.simulation = _zirpax.Simulation(
            self.persons.value, (self.anton_x.value, self.anton_y.value),
            (self.berta_x.value, self.berta_y.value), **run)
        self._starts += 1
        self.steps = [0]
        self.counts = [self.simulation.counts]
        self.step_button.disabled = False
        self.play_button.disabled = False
        self._show()

    def step(self):
        """What "Labern" does: one step, then the new picture and counts."""
        self.simulation.step()
        self.steps.append(self.simulation.step_count)
        self.counts.append(self.simulation.counts)
        self._show()

    def pause(self):
        self.play_button.value = False

    def _show(self):
        self.field.value = self.simulation._repr_png_()
        self.plot.value = counts_png(self.steps, self.counts)
        if self.simulation.step_count:
            self.step_label.value = str(self.simulation.step_count)

    def _play_toggled(self, change):
        self.play_button.description = "Pause" if change["new"] else "Abspielen"
        if change["new"] and self._playing is None:
            self._playing = asyncio.ensure_future(self._play())

    async def _play(self):
        # On the notebook's own event loop, so the buttons stay live between two steps.
        try:
            while self.play_button.value:
                self.step()
                await asyncio.sleep(self.interval)
        finally:
            self._playing = None
