/*
 * Holds one run of the simulation and turns it into bytes and back. The constructor sets up the
 * start from seed and run; Save writes the start values, the counters, the persons and the cells
 * in a fixed order, and Restore reads them in that same order. The generator's state is not saved:
 * Restore seeds it again as often as the run had done. Input that is short, too long or out of
 * range raises EStateFault before a run is returned.
 */
#include "SimulationRun.h"

#include <array>
#include <cstring>
#include <type_traits>

namespace zirpax::python {

namespace {

// The saved form's first bytes; a new layout takes a new one.
constexpr std::string_view Magic = "zirpax-run-1";

// Numbers are written little-endian whatever the machine, so a state pickled on one
// machine reads on another.
class TWriter
{
public:
    template <class T> void Put(T value)
    {
        // The detour over the unsigned type of the same width keeps a negative value's bit
        // pattern: -2 as a 32-bit number is written as FE FF FF FF.
        auto bits = static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<T>>(value));
        for (std::size_t i = 0; i < sizeof(T); ++i, bits >>= 8)
            Bytes.push_back(static_cast<char>(bits & 0xFF));
    }
    std::string Bytes;
};

class TReader
{
public:
    explicit TReader(std::string_view bytes) : Bytes(bytes) {}

    template <class T> T Get()
    {
        // Next never passes the end, so the subtraction cannot wrap, whereas Next + size could for
        // a large size.
        if (Bytes.size() - Next < sizeof(T))
            throw EStateFault("the saved state is cut short");
        std::uint64_t bits = 0;
        // The first byte is the lowest: 08 07 00 00 gives 0x0708 = 1800. The cast to unsigned char
        // keeps bytes from 0x80 up from being sign-extended over the others.
        for (std::size_t i = 0; i < sizeof(T); ++i)
            bits |= std::uint64_t{static_cast<unsigned char>(Bytes[Next++])} << (8 * i);
        return static_cast<T>(static_cast<std::make_unsigned_t<T>>(bits));
    }
    bool AtEnd() const { return Next == Bytes.size(); }
    // The result points into the bytes given to the reader and is valid only as long as they are.
    std::string_view Take(std::size_t n)
    {
        if (Bytes.size() - Next < n)
            throw EStateFault("the saved state is cut short");
        const std::string_view taken = Bytes.substr(Next, n);
        Next += n;
        return taken;
    }

private:
    std::string_view Bytes;
    std::size_t Next = 0;
};

bool IsState(char c)
{
    return c == StateCarrier || c == StateDenier || c == StatePassive || c == StateUntouched;
}

void Require(bool holds, const char* what)
{
    if (!holds)
        throw EStateFault(std::string("the saved state holds ") + what);
}

} // namespace

TSimulationRun::TSimulationRun(const TStartValues& start, std::uint64_t seed, std::uint64_t run)
    : TSimulationRun(start, seed, run, 0)
{
}

TSimulationRun::TSimulationRun(const TStartValues& start, std::uint64_t seed, std::uint64_t run,
                               std::uint64_t steps)
    : Random(seed, run), StartValues(start), RunSeed(seed), Steps(steps)
{
    // Draws from Random, so the generator has to be seeded before; the initialiser list sees to
    // that.
    StartConfiguration(Model, start, Random);
    // A new model's cells have no state until the first step gives them one; the view of
    // the field shows them untouched, as the window paints them. The step reads none of
    // it, so the run stays the batch tool's.
    for (auto& column : Model.Field)
        for (TCell& cell : column)
            cell.State = StateUntouched;
    Crowd->Load(Model);
    // At the start every ordinary person is untouched: of 1800 persons 1798, all but Anton and
    // Berta.
    LastCounts.Untouched = static_cast<std::uint32_t>(OrdinaryCount(start.PersonCount));
}

// The order and widths written here are the format; a change needs the same change in Restore and
// a new Magic. With 1800 persons that makes 73 bytes of head, 1800 * 9 for the persons and 3600 *
// 5 for the cells, 34273 in all.
std::string TSimulationRun::Save() const
{
    const TSimulation& model = Simulation();
    TWriter w;
    w.Bytes.append(Magic);
    w.Put(RunSeed);
    w.Put(Run());
    w.Put(Steps);
    for (const int v : {StartValues.PersonCount, StartValues.AntonX, StartValues.AntonY,
                        StartValues.BertaX, StartValues.BertaY})
        w.Put(static_cast<std::int32_t>(v));
    w.Put(static_cast<std::uint8_t>(model.BertaReached));
    for (const std::uint32_t c :
         {LastCounts.Carriers, LastCounts.Deniers, LastCounts.Passive, LastCounts.Untouched})
        w.Put(c);
    for (const TPerson& p : model.Persons.First(model.PersonCount)) {
        w.Put(p.X);
        w.Put(p.Y);
        w.Bytes.push_back(p.State);
    }
    for (const auto& column : model.Field)
        for (const TCell& cell : column) {
            w.Bytes.push_back(cell.State);
            w.Put(cell.Tally);
        }
    // Bytes is a member of a local, not a local itself, so without the move the return would copy
    // it.
    return std::move(w.Bytes);
}

std::unique_ptr<TSimulationRun> TSimulationRun::Restore(std::string_view bytes)
{
    TReader r(bytes);
    Require(r.Take(Magic.size()) == Magic, "no run of this version");
    const auto seed = r.Get<std::uint64_t>();
    const auto run = r.Get<std::uint64_t>();
    const auto steps = r.Get<std::uint64_t>();
    std::array<std::int32_t, 5> v{};
    for (std::int32_t& value : v)
        value = r.Get<std::int32_t>();
    const TStartValues start(v[0], v[1], v[2], v[3], v[4]);
    // Checked before the run is built, as the constructor places the persons by these values.
    Require(start.PersonCount >= MinPersons && start.PersonCount <= MaxPersons &&
                IsCoordinate(start.AntonX) && IsCoordinate(start.AntonY) &&
                IsCoordinate(start.BertaX) && IsCoordinate(start.BertaY),
            "a start value out of range");

    // The start scatters the persons with the run's first re-seed; every step re-seeds
    // once more before it walks. Seeded again as often, the generator is where the run
    // left it, whatever the person table says.
    auto restored = std::unique_ptr<TSimulationRun>(new TSimulationRun(start, seed, run, steps));
    for (std::uint64_t k = 0; k < steps; ++k)
        restored->Random.Randomize();

    TSimulation& s = restored->Model;
    const auto reached = r.Get<std::uint8_t>();
    Require(reached <= 1, "a flag that is neither 0 nor 1");
    s.BertaReached = reached == 1;
    // The model's counter has 16 bits and wraps, so 65537 steps give 1 here; Steps keeps the full
    // count.
    s.StepCount = static_cast<std::uint16_t>(steps);
    TOrdinaryCounts& counts = restored->LastCounts;
    for (std::uint32_t* c : {&counts.Carriers, &counts.Deniers, &counts.Passive, &counts.Untouched})
        *c = r.Get<std::uint32_t>();
    // Added in 64 bits, as four 32-bit counts could wrap round to the right sum.
    Require(std::uint64_t{counts.Carriers} + counts.Deniers + counts.Passive + counts.Untouched ==
                static_cast<std::uint64_t>(OrdinaryCount(start.PersonCount)),
            "counts that do not add up to the ordinary persons");
    // Overwrites the persons the constructor scattered; they were needed only to bring the
    // generator to its place.
    for (TPerson& p : s.Persons.First(s.PersonCount)) {
        p.X = r.Get<std::int32_t>();
        p.Y = r.Get<std::int32_t>();
        p.State = r.Take(1)[0];
        Require(IsCoordinate(p.X) && IsCoordinate(p.Y), "a person off the field");
        Require(IsState(p.State), "a person in no state");
    }
    for (auto& column : s.Field)
        for (TCell& cell : column) {
            cell.State = r.Take(1)[0];
            cell.Tally = r.Get<std::int32_t>();
            Require(IsState(cell.State), "a cell in no state");
            // A tally may be negative, but its size cannot exceed the greatest number of persons.
            Require(cell.Tally >= -MaxPersons && cell.Tally <= MaxPersons,
                    "a tally beyond the persons");
        }
    // Bytes left over mean that the layout was not the one read above.
    Require(r.AtEnd(), "more than one run");
    // The constructor loaded the crowd with the start; it is loaded again now that the model holds
    // the saved persons and cells.
    restored->Crowd->Load(s);
    return restored;
}

} // namespace zirpax::python
