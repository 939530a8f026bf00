/*
 * Checks the start values, then resets the counters and places Anton and Berta; the ordinary
 * persons keep their old entries until ScatterPersons, which relies on the count set here, fills
 * them.
 */
#include "StartConfiguration.h"

#include <stdexcept>
#include <string>

namespace zirpax {

namespace {

void Check(int value, int low, int high, const char* what)
{
    if (value < low || value > high)
        throw std::out_of_range(std::string(what) + " out of range: " + std::to_string(value));
}

void CheckCoordinate(int value, const char* what)
{
    Check(value, 0, FieldSize - 1, what);
}

} // namespace

void StartRun(TSimulation& s, const TStartValues& values)
{
    Check(values.PersonCount, MinPersons, MaxPersons, "person count");
    CheckCoordinate(values.AntonX, "Anton's X");
    CheckCoordinate(values.AntonY, "Anton's Y");
    CheckCoordinate(values.BertaX, "Berta's X");
    CheckCoordinate(values.BertaY, "Berta's Y");

    const int n = values.PersonCount;
    s.PersonCount = n;
    s.BertaReached = false;
    s.StepCount = 0;

    // The table counts from 1, so a run of 1800 has Anton at 1800 and Berta at 1799. The minimum
    // of 2 keeps Berta's entry at 1 or above.
    TPerson& anton = s.Persons[n];
    anton.X = values.AntonX;
    anton.Y = values.AntonY;
    anton.State = StateCarrier;

    TPerson& berta = s.Persons[n - 1];
    berta.X = values.BertaX;
    berta.Y = values.BertaY;
    berta.State = StateDenier;
}

} // namespace zirpax
