#pragma once

#include "sensitivity/Design.h"
#include "sensitivity/Factors.h"
#include "simulation/Defaults.h"
#include "simulation/StartConfiguration.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace zirpax::experiment {

// Which of the three start inputs takes more than one value in an experiment.
enum class TAxis
{
    None, // one configuration
    Persons,
    Anton,
    Berta,
    Several,
    Design // points of a design over ranges
};

// Every combination of the given values: persons outermost, then Anton's cell, then
// Berta's, each in the order given, so that Berta's cell changes fastest.
struct TSweep
{
    std::vector<int> Persons = std::vector<int>(1, DefaultPersons);
    std::vector<TCellPosition> Antons = std::vector<TCellPosition>(1, DefaultAnton);
    std::vector<TCellPosition> Bertas = std::vector<TCellPosition>(1, DefaultBerta);
    // The persons as typed, each N or FROM:TO:STEP, for the line that plays the sweep
    // again; used only while they still give Persons. Not part of what the sweep is.
    std::vector<std::string> PersonsTyped;

    std::uint64_t Count() const;
    TStartValues Start(std::uint64_t c) const;
    TAxis Axis() const;

    friend bool operator==(const TSweep& a, const TSweep& b)
    {
        return a.Persons == b.Persons && a.Antons == b.Antons && a.Bertas == b.Bertas;
    }
};

// One input of a design: fixed when its two ends are the same, a factor otherwise.
template <class T> struct TSpan
{
    T Low{};
    T High{};

    bool Ranged() const { return !(Low == High); }

    friend bool operator==(const TSpan&, const TSpan&) = default;
};

// What a design is made over: its kind and size, and each input's span (the low and the
// high corner of a rectangle of cells for Anton and Berta).
struct TDesignRanges
{
    sensitivity::TDesign Design{sensitivity::TDesignKind::LatinHypercube, 1};
    TSpan<int> Persons{DefaultPersons, DefaultPersons};
    TSpan<TCellPosition> Anton{DefaultAnton, DefaultAnton};
    TSpan<TCellPosition> Berta{DefaultBerta, DefaultBerta};

    // The factors in their order (persons, anton, berta), those with a range.
    std::vector<sensitivity::TFactor> Factors() const;
    // How many points the design has, known without making them.
    std::uint64_t Count() const;

    friend bool operator==(const TDesignRanges&, const TDesignRanges&) = default;
};

// The starts of a design's points, made once from its ranges and the seed: each
// coordinate of the library's unit points onto the whole numbers of its range with
// sensitivity::UnitToInteger. Immutable; copies share the points.
class TDesignPoints
{
public:
    TDesignPoints(const TDesignRanges& ranges, std::uint64_t seed);

    const TDesignRanges& Ranges() const { return Over; }
    std::uint64_t Seed() const { return MadeFrom; }
    std::uint64_t Count() const { return Starts->size(); }
    const TStartValues& Start(std::uint64_t c) const { return (*Starts)[c]; }
    TAxis Axis() const { return TAxis::Design; }

    // The points are a function of the ranges and the seed.
    friend bool operator==(const TDesignPoints& a, const TDesignPoints& b)
    {
        return a.Over == b.Over && a.MadeFrom == b.MadeFrom;
    }

private:
    TDesignRanges Over;
    std::uint64_t MadeFrom;
    std::shared_ptr<const std::vector<TStartValues>> Starts;
};

// Configurations given one by one, as the rows of a points file (--points) name them, in
// its order; the file named as it was given, for the line that plays them again.
// Immutable; copies share the points. A design made elsewhere: without a known
// structure, so no indices, and its points may repeat a configuration.
class TGivenPoints
{
public:
    TGivenPoints(std::string path, std::vector<TStartValues> starts);

    const std::string& Path() const { return Named; }
    std::uint64_t Count() const { return Starts->size(); }
    const TStartValues& Start(std::uint64_t c) const { return (*Starts)[c]; }
    TAxis Axis() const { return TAxis::Design; }

    // Alike when they name the same file and give the same points.
    friend bool operator==(const TGivenPoints& a, const TGivenPoints& b);

private:
    std::string Named;
    std::shared_ptr<const std::vector<TStartValues>> Starts;
};

// What the configurations of an experiment start from: a sweep, a design's points, or
// points given one by one.
using TStarts = std::variant<TSweep, TDesignPoints, TGivenPoints>;

} // namespace zirpax::experiment
