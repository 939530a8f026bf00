// The binding zirpax._zirpax: Simulation and the model's constants. The package zirpax
// around it (zirpax/__init__.py) is what users import.
#include "ExperimentPlay.h"
#include "FieldPng.h"
#include "SimulationRun.h"
#include "StartArguments.h"
#include "runtime/Random.h"
#include "simulation/Defaults.h"
#include "view/FieldView.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace py = pybind11;

namespace zirpax::python {

namespace {

// How many person-steps a long step(n) plays between two looks at Python's signals: a
// millisecond or two, so Ctrl+C ends it at once, and rare enough to cost nothing.
constexpr std::uint64_t PersonStepsBetweenSignals = std::uint64_t{1} << 20;

// A Python integer's decimal text, for the readers. What is no integer (a float, a
// string) is a TypeError, as Python's own functions answer it.
std::string IntegerText(const std::string& keyword, py::handle value)
{
    // Accepts whatever Python takes as an index, NumPy's integers among them. Passing on the
    // decimal text rather than a C++ number lets the readers judge an integer of any size: 2**70
    // reaches them as digits instead of overflowing in a conversion.
    PyObject* index = PyNumber_Index(value.ptr());
    if (!index) {
        // The failed call left its own error pending; it has to go before another is raised in its
        // place.
        PyErr_Clear();
        throw py::type_error(keyword + ": an integer, not " +
                             py::str(value.get_type().attr("__name__")).cast<std::string>());
    }
    // PyNumber_Index returns a new reference, so it is stolen here; borrowing it would leak the
    // object.
    return py::str(py::reinterpret_steal<py::object>(index)).cast<std::string>();
}

// A cell as a pair (x, y): a tuple, a list or anything else of two integers.
TCellPosition CellArgument(const std::string& keyword, py::handle value)
{
    // Strings and bytes are sequences too. Bytes need the test most: b"ab" has length two and
    // yields the integers 97 and 98, so it would pass for a cell. The sequence check stands first,
    // as asking an object without a length for one raises an error of Python's own.
    if (!PySequence_Check(value.ptr()) || py::isinstance<py::str>(value) ||
        py::isinstance<py::bytes>(value) || py::len(value) != 2)
        throw py::type_error(keyword + ": a cell (x, y) of two integers");
    const auto pair = py::reinterpret_borrow<py::sequence>(value);
    return ReadCellText(keyword, IntegerText(keyword, pair[0]), IntegerText(keyword, pair[1]));
}

py::tuple CellTuple(int x, int y)
{
    return py::make_tuple(x, y);
}

// The Python object around a run. While step() plays without the GIL, another thread
// may call in: everything but the views handed out before then is refused, rather than
// read or changed half-way through a step.
class TPySimulation
{
public:
    explicit TPySimulation(std::unique_ptr<TSimulationRun> run) : Run(std::move(run)) {}

    // The way to the run for everything outside this class, so that no property or method can skip
    // the idle check.
    TSimulationRun& Use()
    {
        CheckIdle();
        return *Run;
    }
    const TSimulationRun& Use() const
    {
        CheckIdle();
        return *Run;
    }

    void Step(std::uint64_t steps)
    {
        CheckIdle();
        Stepping = true;
        // Clears the flag on every way out, also when a signal handler raises; otherwise the
        // object would refuse all further calls. It does so after the inner block has taken the
        // GIL back, so Stepping is written and read only under the GIL and can be a plain bool.
        const struct TDone
        {
            bool& Flag;
            ~TDone() { Flag = false; }
        } done{Stepping};
        const auto persons = static_cast<std::uint64_t>(Run->Start().PersonCount);
        // With 1800 persons a chunk is 1048576 / 1800 = 582 steps. The lower bound of 1 matters if
        // the persons ever outnumber the constant: a chunk of 0 would leave `steps` unchanged and
        // the loop endless.
        const std::uint64_t chunk = std::max<std::uint64_t>(1, PersonStepsBetweenSignals / persons);
        while (steps > 0) {
            // step(1000) with 1800 persons plays 582 steps, looks for signals, then plays the
            // remaining 418. With 0 steps nothing is played.
            const std::uint64_t now = std::min(steps, chunk);
            {
                // Released for the chunk only, since the signal check below needs the GIL. No
                // Python object may be touched inside this block.
                const py::gil_scoped_release release;
                for (std::uint64_t k = 0; k < now; ++k)
                    Run->Step();
            }
            steps -= now;
            // KeyboardInterrupt between two steps: the run stays whole, at its last step.
            if (PyErr_CheckSignals() != 0)
                throw py::error_already_set();
        }
    }

private:
    void CheckIdle() const
    {
        if (Stepping)
            throw std::runtime_error("the simulation is stepping in another thread");
    }

    std::unique_ptr<TSimulationRun> Run;
    bool Stepping = false;
};

// A view of the model's memory, read-only and keeping the Simulation alive.
py::array View(const py::dtype& type, std::vector<py::ssize_t> shape,
               std::vector<py::ssize_t> strides, const void* data, py::handle owner)
{
    // Given an owner, pybind11 wraps the memory instead of copying it, and the array holds a
    // reference to that owner. Such an array starts out writeable, hence the flag below.
    py::array view(type, std::move(shape), std::move(strides), data, owner);
    view.attr("setflags")(py::arg("write") = false);
    return view;
}

// Takes the Python object itself, not the C++ one, because the view needs it as its owner.
py::array FieldArray(py::object self)
{
    const TSimulation& s = self.cast<TPySimulation&>().Use().Simulation();
    static_assert(sizeof(s.Field[0]) == FieldSize * sizeof(TCell));
    // The strides walk from column to column and from cell to cell, so [x, y] is
    // Field[x][y].State; each element is one byte, and the rest of the cell is stepped over. The
    // assertion above makes sure that the columns hold cells and nothing else.
    return View(py::dtype("S1"), {FieldSize, FieldSize},
                {static_cast<py::ssize_t>(sizeof(s.Field[0])), sizeof(TCell)}, &s.Field[0][0].State,
                self);
}

// Reads for instance "zirpax.Simulation(persons=1800, anton=(0, 0), berta=(59, 59), seed=7, run=0)
// at step 12". The part before "at" is a call that starts the same run again.
std::string Repr(const TSimulationRun& run)
{
    const TStartValues& v = run.Start();
    return "zirpax.Simulation(persons=" + std::to_string(v.PersonCount) + ", anton=(" +
           std::to_string(v.AntonX) + ", " + std::to_string(v.AntonY) + "), berta=(" +
           std::to_string(v.BertaX) + ", " + std::to_string(v.BertaY) +
           "), seed=" + std::to_string(run.Seed()) + ", run=" + std::to_string(run.Run()) +
           ") at step " + std::to_string(run.StepsPlayed());
}

std::string ColourText(char state)
{
    // Room for '#', six digits and the closing zero. The mask drops the alpha byte, which would
    // add two more digits: 0xFF2850C8 becomes "#2850c8".
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", *view::StateColour(state) & 0xFFFFFFu);
    return text;
}

} // namespace

} // namespace zirpax::python

PYBIND11_MODULE(_zirpax, m)
{
    using namespace zirpax;
    using namespace zirpax::python;

    m.doc() = "The engine of Zirpax: one run, played as the window and zirpax-batch play it.";
    m.attr("__version__") = ZIRPAX_VERSION;
    m.attr("FIELD_SIZE") = FieldSize;
    m.attr("MIN_PERSONS") = MinPersons;
    m.attr("MAX_PERSONS") = MaxPersons;
    m.attr("DEFAULT_PERSONS") = DefaultPersons;
    m.attr("DEFAULT_ANTON") = CellTuple(DefaultAnton.X, DefaultAnton.Y);
    m.attr("DEFAULT_BERTA") = CellTuple(DefaultBerta.X, DefaultBerta.Y);
    m.attr("MAX_CLOCK_SEED") = MaxClockSeed;
    // The states are bytes, not str, because the elements of the S1 arrays are bytes: only so does
    // a comparison such as sim.field == CARRIER hold.
    m.attr("CARRIER") = py::bytes(std::string(1, StateCarrier));
    m.attr("DENIER") = py::bytes(std::string(1, StateDenier));
    m.attr("PASSIVE") = py::bytes(std::string(1, StatePassive));
    m.attr("UNTOUCHED") = py::bytes(std::string(1, StateUntouched));
    py::dict colours;
    // Keyed by bytes for the same reason, so an element of `field` can be looked up directly.
    for (const char state : {StateCarrier, StateDenier, StatePassive, StateUntouched})
        colours[py::bytes(std::string(1, state))] = ColourText(state);
    m.attr("STATE_COLOURS") = colours;

    // The tuple types are made before the class, as its properties capture them. The captures are
    // copies that hold a reference each, so the types live on even if the module's attributes are
    // replaced.
    const py::object namedtuple = py::module_::import("collections").attr("namedtuple");
    // The module argument sets the type's __module__, the place where pickle looks for the type by
    // name.
    const py::object counts =
        namedtuple("Counts", "carriers deniers passive untouched", py::arg("module") = "zirpax");
    const py::object persons = namedtuple("Persons", "x y state", py::arg("module") = "zirpax");
    m.attr("Counts") = counts;
    m.attr("Persons") = persons;

    py::class_<TPySimulation>(m, "Simulation", R"(One run of the simulation.

Simulation(persons=1800, anton=(0, 0), berta=(59, 59), *, seed=None, run=0)

Starts run `run` of `seed` as the start command does; with the same seed and run it
plays the run that `zirpax-batch --seed SEED` plays as run RUN. Without a seed one is
taken from the clock (see `seed`). A value out of range raises ValueError.)")
        .def(py::init([](py::handle count, py::handle anton, py::handle berta, py::handle seed,
                         py::handle run) {
                 // The arguments arrive as plain handles, so that a wrong type or range is
                 // answered by the readers with the keyword's name rather than by pybind11's
                 // overload message.
                 const int n = ReadPersonsText("persons", IntegerText("persons", count));
                 const TCellPosition a = CellArgument("anton", anton);
                 const TCellPosition b = CellArgument("berta", berta);
                 // Only None asks for the clock; seed=0 is a seed like any other.
                 const std::uint64_t s = seed.is_none()
                                             ? SeedFromClock()
                                             : ReadWholeText("seed", IntegerText("seed", seed));
                 const std::uint64_t r = ReadWholeText("run", IntegerText("run", run));
                 // The wrapper is moved into the Python object, but the run stays where it is on
                 // the heap, so addresses taken from it remain valid.
                 return TPySimulation(
                     std::make_unique<TSimulationRun>(TStartValues(n, a.X, a.Y, b.X, b.Y), s, r));
             }),
             py::arg("persons") = DefaultPersons,
             py::arg("anton") = CellTuple(DefaultAnton.X, DefaultAnton.Y),
             py::arg("berta") = CellTuple(DefaultBerta.X, DefaultBerta.Y), py::kw_only(),
             py::arg("seed") = py::none(), py::arg("run") = 0)
        .def(
            "step",
            [](TPySimulation& self, py::handle steps) {
                self.Step(ReadWholeText("steps", IntegerText("steps", steps)));
            },
            py::arg("steps") = 1,
            "Plays `steps` steps (1 by default) without holding the GIL. Ctrl+C ends it "
            "between two steps.")
        .def_property_readonly(
            "step_count", [](const TPySimulation& self) { return self.Use().StepsPlayed(); },
            "The steps played since the start (the window's counter shows it modulo 65536).")
        .def_property_readonly(
            "berta_reached",
            [](const TPySimulation& self) { return self.Use().Simulation().BertaReached; },
            "Whether the rumour has reached Berta.")
        .def_property_readonly(
            "counts",
            [counts](const TPySimulation& self) {
                const TOrdinaryCounts& c = self.Use().Counts();
                return counts(c.Carriers, c.Deniers, c.Passive, c.Untouched);
            },
            "The ordinary persons (all but Anton and Berta) by state after the last step.")
        .def_property_readonly("field", &FieldArray,
                               "The cell states, a read-only 60 x 60 view indexed [x, y] "
                               "(dtype S1: b'g', b'd', b'b', b'n'), not a copy.")
        .def_property_readonly(
            "persons",
            [persons](py::object self) {
                const TSimulation& s = self.cast<TPySimulation&>().Use().Simulation();
                // The table may have room for more persons than play; only the first PersonCount
                // of them are shown.
                const std::span<const TPerson> all = s.Persons.First(s.PersonCount);
                const py::ssize_t n = s.PersonCount;
                const py::ssize_t stride = sizeof(TPerson);
                const py::dtype int32 = py::dtype::of<std::int32_t>();
                // Three views of one table: each starts at its own member of the first person and
                // strides over whole persons. all[0] exists, as Anton and Berta are always in the
                // table.
                return persons(View(int32, {n}, {stride}, &all[0].X, self),
                               View(int32, {n}, {stride}, &all[0].Y, self),
                               View(py::dtype("S1"), {n}, {stride}, &all[0].State, self));
            },
            "Read-only views of every person's x, y and state; the last is Anton, the one "
            "before it Berta.")
        .def_property_readonly(
            "seed", [](const TPySimulation& self) { return self.Use().Seed(); },
            "The seed, given or taken from the clock.")
        .def_property_readonly(
            "run", [](const TPySimulation& self) { return self.Use().Run(); },
            "The run of the seed.")
        .def(
            "_repr_png_",
            [](const TPySimulation& self) {
                // Before the first step the cells hold no result yet, so the step count decides
                // which of the two pictures is painted.
                const TSimulationRun& run = self.Use();
                return py::bytes(FieldPng(run.Simulation(), run.StepsPlayed() > 0));
            },
            "The field as a PNG picture in the window's colours.")
        .def("__repr__", [](const TPySimulation& self) { return Repr(self.Use()); })
        // Pickled as a call of zirpax._restore with the saved state, not as a bare object
        // whose state is set afterwards: pybind11 would let a bare object's methods run on
        // nothing. The call is the package's, as pickle cannot name a binding's function.
        .def("__reduce__", [](const TPySimulation& self) {
            // Unpickling calls zirpax._restore with these bytes as its only argument.
            return py::make_tuple(py::module_::import("zirpax").attr("_restore"),
                                  py::make_tuple(py::bytes(self.Use().Save())));
        });
    py::class_<TExperimentPlay>(m, "Play", R"(An experiment given as zirpax-batch's arguments,
played by the tool's own library on a thread of its own into the files they name.

Play(arguments) reads the options as the tool does (ValueError with its message) and
starts; wait(seconds) waits without holding the GIL; finish() puts the files in place or
raises the work's fault; stop() ends the work between two steps and removes them.)")
        .def(py::init([](const py::sequence& texts) {
                 // The texts are copied to C++ strings while the GIL is still held. The
                 // constructor below uses only these copies and can run without it while it reads
                 // options and creates files.
                 std::vector<std::string> arguments;
                 for (const py::handle text : texts)
                     arguments.push_back(text.cast<std::string>());
                 const py::gil_scoped_release release;
                 // Built on the heap and handed over by pointer, as a play can be neither copied
                 // nor moved: its worker thread holds `this`.
                 return std::make_unique<TExperimentPlay>(arguments);
             }),
             py::arg("arguments"))
        .def("wait", &TExperimentPlay::Wait, py::arg("seconds"),
             py::call_guard<py::gil_scoped_release>(),
             "Waits at most `seconds` for the end; whether the work has ended.")
        .def_property_readonly("runs_done", &TExperimentPlay::RunsDone)
        .def_property_readonly("runs_total", &TExperimentPlay::RunsTotal)
        .def("stop", &TExperimentPlay::Stop, py::call_guard<py::gil_scoped_release>())
        .def("finish", &TExperimentPlay::Finish, py::call_guard<py::gil_scoped_release>());
    m.def(
        "seed_from_clock", [] { return SeedFromClock(); },
        "A seed from the clock, 0..2^53-1, as the tool takes one.");
    m.def(
        "restore",
        [](const py::bytes& state) {
            // The temporary string lives until Restore has returned, long enough for the view that
            // Restore takes of it.
            return TPySimulation(TSimulationRun::Restore(std::string(state)));
        },
        "A Simulation from the state its pickling saved.");
}
