"""Simulation on its own: its values, its views, its picture, pickling, the GIL and
Ctrl+C."""

import _thread
import copy
import io
import pickle
import threading

import numpy as np
import pytest
from PIL import Image

import zirpax


def played(steps, **start):
    sim = zirpax.Simulation(**start)
    sim.step(steps)
    return sim


def same_run(a, b):
    return (a.step_count == b.step_count and a.counts == b.counts
            and a.berta_reached == b.berta_reached
            and np.array_equal(a.field, b.field)
            and all(np.array_equal(p, q) for p, q in zip(a.persons, b.persons)))


@pytest.mark.parametrize("start, message", [
    ({"persons": 1}, "persons: 1 is not in 2..5000"),
    ({"persons": 5001}, "persons: 5001 is not in 2..5000"),
    ({"persons": -3}, "persons: '-3' is not a whole number"),
    ({"anton": (60, 0)}, "anton: '60,0' lies outside the field: X and Y run 0..59"),
    ({"anton": (0, -1)}, "anton: '0,-1' is not a cell X,Y of two whole numbers"),
    ({"berta": (59, 60)}, "berta: '59,60' lies outside the field: X and Y run 0..59"),
    ({"berta": [2**70, 0]}, f"berta: '{2**70},0' lies outside the field: X and Y run 0..59"),
    ({"seed": 2**64}, f"seed: '{2**64}' is not in 0..{2**64 - 1}"),
    ({"seed": -1}, "seed: '-1' is not a whole number"),
    ({"run": -1}, "run: '-1' is not a whole number"),
])
def test_a_value_out_of_range_is_a_value_error(start, message):
    with pytest.raises(ValueError) as refused:
        zirpax.Simulation(**start)
    assert str(refused.value) == message


@pytest.mark.parametrize("start", [
    {"persons": 18.0}, {"persons": "1800"}, {"anton": 3}, {"anton": (1, 2, 3)},
    {"anton": "00"}, {"berta": (1.5, 2)}, {"seed": "42"},
])
def test_a_value_of_the_wrong_kind_is_a_type_error(start):
    with pytest.raises(TypeError):
        zirpax.Simulation(**start)


def test_the_range_ends_and_any_integer_kind_are_taken():
    sim = zirpax.Simulation(np.int64(2), anton=np.array([59, 0]), berta=[0, 59],
                            seed=2**64 - 1, run=2**64 - 1)
    assert (sim.persons.x[-1], sim.persons.y[-1]) == (59, 0)
    assert (sim.persons.x[-2], sim.persons.y[-2]) == (0, 59)
    sim.step(10)
    assert sim.counts == (0, 0, 0, 0)
    zirpax.Simulation(persons=5000).step()


def test_a_start_places_anton_and_berta_and_leaves_the_others_untouched():
    sim = zirpax.Simulation(persons=300, anton=(4, 7), berta=(50, 2), seed=1)
    x, y, state = sim.persons
    assert len(x) == len(y) == len(state) == 300
    assert (x[-1], y[-1], state[-1]) == (4, 7, zirpax.CARRIER)
    assert (x[-2], y[-2], state[-2]) == (50, 2, zirpax.DENIER)
    assert (state[:-2] == zirpax.UNTOUCHED).all()
    assert sim.counts == zirpax.Counts(0, 0, 0, 298)
    assert (sim.step_count, sim.berta_reached) == (0, False)
    assert (sim.field == zirpax.UNTOUCHED).all()


def test_the_counts_are_the_ordinary_persons_by_state():
    sim = played(400, seed=3)
    state = sim.persons.state[:-2]
    letters = (zirpax.CARRIER, zirpax.DENIER, zirpax.PASSIVE, zirpax.UNTOUCHED)
    assert sim.counts == tuple(int((state == s).sum()) for s in letters)
    assert sim.counts.carriers > 0 and sim.counts.deniers > 0


def test_every_person_has_the_state_of_its_cell():
    sim = played(150, seed=9)
    x, y, state = sim.persons
    assert (sim.field[x[:-2], y[:-2]] == state[:-2]).all()


def test_the_views_show_the_model_as_it_goes_on_and_cannot_change_it():
    sim = zirpax.Simulation(seed=5)
    field, persons = sim.field, sim.persons
    sim.step(30)
    assert np.array_equal(field, sim.field)
    assert np.array_equal(persons.x, sim.persons.x)
    assert field.shape == (60, 60) and not field.flags.writeable
    for view in (field, *persons):
        with pytest.raises(ValueError):
            view[0] = view[1]


def test_a_view_keeps_its_simulation_alive():
    field = played(5, seed=8).field
    assert field.base is not None
    assert set(np.unique(field)) <= {zirpax.CARRIER, zirpax.DENIER, zirpax.PASSIVE,
                                     zirpax.UNTOUCHED}


@pytest.mark.parametrize("steps", [(1,), (3, 0, 4), (250,), (100, 150)])
def test_steps_count_however_they_are_asked_for(steps):
    sim = zirpax.Simulation(seed=11)
    for k in steps:
        sim.step(k)
    assert same_run(sim, played(sum(steps), seed=11))
    assert sim.step_count == sum(steps)


@pytest.mark.parametrize("steps, error", [(-1, ValueError), (2**64, ValueError),
                                          (1.0, TypeError)])
def test_a_bad_number_of_steps_plays_nothing(steps, error):
    sim = zirpax.Simulation(seed=1)
    with pytest.raises(error):
        sim.step(steps)
    assert sim.step_count == 0


def test_the_same_seed_and_run_play_the_same_run_and_another_run_another():
    a, b = played(80, seed=21, run=3), played(80, seed=21, run=3)
    assert same_run(a, b)
    assert not np.array_equal(a.persons.x, played(80, seed=21, run=4).persons.x)
    assert not np.array_equal(a.persons.x, played(80, seed=22, run=3).persons.x)


def test_without_a_seed_the_clock_gives_one_that_plays_the_run_again():
    sim = played(60)
    assert 0 <= sim.seed <= zirpax.MAX_CLOCK_SEED
    assert same_run(sim, played(60, seed=sim.seed))


def cell_colour(picture, x, y):
    """The colour inside the square of field cell (x, y): row x, column y."""
    return picture.getpixel((6 * y + 1, 6 * x + 1))[:3]


def picture_of(sim):
    return Image.open(io.BytesIO(sim._repr_png_())).convert("RGB")


def rgb(state):
    return tuple(bytes.fromhex(zirpax.STATE_COLOURS[state][1:]))


def test_the_start_picture_shows_anton_red_and_berta_aqua_on_white():
    picture = picture_of(zirpax.Simulation(anton=(0, 59), berta=(59, 0), seed=2))
    assert picture.size == (357, 357)
    assert cell_colour(picture, 0, 59) == (255, 0, 0)
    assert cell_colour(picture, 59, 0) == (0, 255, 255)
    others = {cell_colour(picture, x, y) for x in range(60) for y in range(60)
              if (x, y) not in ((0, 59), (59, 0))}
    assert others == {(255, 255, 255)}


def test_after_a_step_every_cell_shows_the_colour_of_its_state():
    sim = played(300, seed=4)
    picture = picture_of(sim)
    colours = {state: rgb(state) for state in zirpax.STATE_COLOURS}
    wrong = [(x, y) for x in range(60) for y in range(60)
             if cell_colour(picture, x, y) != colours[sim.field[x, y]]]
    assert wrong == []
    assert len({cell_colour(picture, x, y) for x in range(60) for y in range(60)}) >= 3


@pytest.mark.parametrize("steps", [0, 1, 77])
def test_a_pickled_simulation_goes_on_as_the_original(steps):
    sim = played(steps, persons=900, anton=(10, 20), berta=(30, 40), seed=13, run=2)
    for restored in (pickle.loads(pickle.dumps(sim)), copy.deepcopy(sim)):
        assert same_run(restored, sim)
        assert (restored.seed, restored.run) == (13, 2)
        restored.step(120)
        assert same_run(restored, played(steps + 120, persons=900, anton=(10, 20),
                                         berta=(30, 40), seed=13, run=2))


def state_bytes(sim):
    restore, (state,) = sim.__reduce__()
    assert restore is zirpax._restore
    return state


# Where the saved form keeps the first person's X: after its name, seed, run, steps,
# the five start values, the flag and the four counts.
FIRST_PERSON = len(b"zirpax-run-1") + 3 * 8 + 5 * 4 + 1 + 4 * 4


@pytest.mark.parametrize("damage", [
    lambda b: b[:-1],
    lambda b: b + b"\0",
    lambda b: b"zirpax-run-9" + b[12:],
    lambda b: b[:FIRST_PERSON] + (99).to_bytes(4, "little") + b[FIRST_PERSON + 4:],
    lambda b: b[:FIRST_PERSON + 8] + b"x" + b[FIRST_PERSON + 9:],
], ids=["cut short", "too long", "other version", "person off the field", "no state"])
def test_a_damaged_state_is_refused(damage):
    damaged = damage(state_bytes(played(3, seed=1)))
    with pytest.raises(ValueError):
        zirpax._restore(damaged)


def test_another_thread_runs_python_while_a_simulation_steps():
    """Seen from a second thread: the Simulation refuses to be read while it steps,
    which the thread can only see if stepping let go of the GIL."""
    sim = zirpax.Simulation(persons=5000, seed=6)
    stop = threading.Event()

    def play():
        while not stop.is_set():
            sim.step(50)

    player = threading.Thread(target=play)
    player.start()
    seen = False
    try:
        for _ in range(10000):
            try:
                sim.counts
            except RuntimeError as busy:
                assert "stepping in another thread" in str(busy)
                seen = True
                break
    finally:
        stop.set()
        player.join()
    assert seen
    assert sim.step_count % 50 == 0 and sim.step_count > 0


def test_ctrl_c_ends_a_long_step_between_two_steps():
    sim = zirpax.Simulation(persons=2000, seed=17)

    def interrupt_once_under_way():
        while True:
            try:
                sim.counts
            except RuntimeError:
                _thread.interrupt_main()
                return

    interrupter = threading.Thread(target=interrupt_once_under_way)
    interrupter.start()
    with pytest.raises(KeyboardInterrupt):
        sim.step(2**62)
    interrupter.join()
    assert 0 < sim.step_count < 2**62
    assert same_run(sim, played(sim.step_count, persons=2000, seed=17))
