"""Zirpax in Python: one run of the rumour and its denial, played on the engine of the
window and of zirpax-batch.

    import zirpax
    sim = zirpax.Simulation(persons=1800, anton=(0, 0), berta=(59, 59), seed=42)
    sim.step(100)

The same seed and run give the same steps as ``zirpax-batch --seed 42`` (run 0) and as
the window started with ``Zirpax --seed 42``. ``zirpax.live.LiveView`` shows a run in a
notebook with the window's buttons. ``zirpax.run`` plays an experiment as zirpax-batch
does and returns its tables as pandas DataFrames; ``zirpax.read`` reads the tool's files.
"""

from . import _zirpax
from ._zirpax import (
    CARRIER,
    DENIER,
    PASSIVE,
    UNTOUCHED,
    DEFAULT_ANTON,
    DEFAULT_BERTA,
    DEFAULT_PERSONS,
    FIELD_SIZE,
    MAX_CLOCK_SEED,
    MAX_PERSONS,
    MIN_PERSONS,
    STATE_COLOURS,
    Counts,
    Persons,
    Simulation,
    __version__,
)


# Experiments need pandas, a Simulation only NumPy: zirpax.run, zirpax.read and
# zirpax.Results import it when first asked for.
_EXPERIMENT_NAMES = ("Results", "read", "run")


def __getattr__(name):
    if name in _EXPERIMENT_NAMES:
        from . import experiment

        return getattr(experiment, name)
    raise AttributeError("module 'zirpax' has no attribute %r" % name)


def _restore(state):
    """A Simulation again from the state its pickling saved (ValueError if damaged)."""
    return _zirpax.restore(state)


__all__ = [
    "CARRIER",
    "DENIER",
    "PASSIVE",
    "UNTOUCHED",
    "DEFAULT_ANTON",
    "DEFAULT_BERTA",
    "DEFAULT_PERSONS",
    "FIELD_SIZE",
    "MAX_CLOCK_SEED",
    "MAX_PERSONS",
    "MIN_PERSONS",
    "STATE_COLOURS",
    "Counts",
    "Persons",
    "Results",
    "Simulation",
    "__version__",
    "read",
    "run",
]
