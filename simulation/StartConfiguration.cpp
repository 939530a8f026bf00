#include "StartConfiguration.h"

#include <stdexcept>
#include <string>

namespace zirpax {

namespace {

int Checked(int value, int low, int high, const char* what)
{
    if (value < low || value > high)
        throw std::out_of_range(std::string(what) + " out of range: " + std::to_string(value));
    return value;
}

int Coordinate(int value, const char* what)
{
    return Checked(value, 0, FieldSize - 1, what);
}

} // namespace

void StartRun(TSimulation& s, TStartInput& input)
{
    const int n = Checked(input.PersonCount(), MinPersons, MaxPersons, "person count");
    s.PersonCount = n;
    s.BertaReached = false;
    s.StepCount = 0;

    TPerson& anton = s.Persons[n];
    anton.X = Coordinate(input.AntonX(), "Anton's X");
    anton.Y = Coordinate(input.AntonY(), "Anton's Y");
    anton.State = StateCarrier;

    TPerson& berta = s.Persons[n - 1];
    berta.X = Coordinate(input.BertaX(), "Berta's X");
    berta.Y = Coordinate(input.BertaY(), "Berta's Y");
    berta.State = StateDenier;
}

} // namespace zirpax
