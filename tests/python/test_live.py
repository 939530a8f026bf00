"""The live view, driven as a notebook's front end drives it: clicks arrive as the
widgets' messages, boxes change their values."""

import asyncio
import io

import numpy as np
from PIL import Image

import zirpax
from zirpax.live import LiveView, counts_png


def click(button):
    button._handle_custom_msg({"event": "click"}, [])


def set_boxes(view, persons, anton, berta):
    view.persons.value = persons
    view.anton_x.value, view.anton_y.value = anton
    view.berta_x.value, view.berta_y.value = berta


def same_as(sim, steps, **start):
    other = zirpax.Simulation(**start)
    other.step(steps)
    return sim.counts == other.counts and np.array_equal(sim.field, other.field)


def test_the_boxes_hold_the_defaults_and_keep_to_the_ranges():
    view = LiveView(seed=1)
    assert (view.persons.value, view.anton_x.value, view.anton_y.value,
            view.berta_x.value, view.berta_y.value) == (1800, 0, 0, 59, 59)
    assert (view.persons.min, view.persons.max) == (zirpax.MIN_PERSONS, zirpax.MAX_PERSONS)
    view.persons.value = 1
    view.berta_y.value = 60
    assert (view.persons.value, view.berta_y.value) == (2, 59)
    assert view.step_button.disabled and view.play_button.disabled


def test_start_and_labern_play_the_seeds_runs_in_turn():
    view = LiveView(seed=42)
    set_boxes(view, 700, (5, 6), (40, 41))
    start = dict(persons=700, anton=(5, 6), berta=(40, 41), seed=42)
    click(view.start_button)
    assert view.field.value == zirpax.Simulation(**start)._repr_png_()
    for _ in range(3):
        click(view.step_button)
    assert same_as(view.simulation, 3, run=0, **start)
    assert view.step_label.value == "3"
    assert view.field.value == view.simulation._repr_png_()
    assert view.steps == [0, 1, 2, 3] and len(view.counts) == 4

    click(view.start_button)
    assert view.step_label.value == "3"  # as the window's counter, until the next step
    click(view.step_button)
    assert same_as(view.simulation, 1, run=1, **start)
    assert view.step_label.value == "1" and view.steps == [0, 1]


def test_without_a_seed_every_start_takes_one_from_the_clock():
    view = LiveView()
    click(view.start_button)
    click(view.step_button)
    sim = view.simulation
    assert same_as(sim, 1, seed=sim.seed, run=0)


def test_the_plot_is_a_picture_that_changes_with_the_counts():
    view = LiveView(seed=3)
    click(view.start_button)
    first = view.plot.value
    for _ in range(5):
        click(view.step_button)
    assert Image.open(io.BytesIO(first)).format == "PNG"
    assert view.plot.value != first
    assert view.plot.value == counts_png(view.steps, view.counts)


def test_the_run_button_plays_until_paused():
    async def play():
        view = LiveView(seed=8, interval=0)
        click(view.start_button)
        view.play_button.value = True
        assert view.play_button.description == "Pause"
        for _ in range(100000):  # yields to the player, not a clock
            if view.simulation.step_count >= 4:
                break
            await asyncio.sleep(0)
        playing = view._playing
        view.play_button.value = False
        await playing
        return view

    view = asyncio.run(play())
    assert view.simulation.step_count >= 4
    assert view.play_button.description == "Abspielen"
    assert view.steps == list(range(view.simulation.step_count + 1))
    assert same_as(view.simulation, view.simulation.step_count, seed=8, run=0)
