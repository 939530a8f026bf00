#pragma once

#include "simulation/Simulation.h"

namespace zirpax {

// The window's two uses of a generator, behind one virtual call each. The walk and
// the scatter stay templates on the generator, so a draw costs no virtual call; the
// window itself need not be a template.
class TRandomDriver
{
public:
    virtual ~TRandomDriver() = default;
    virtual void MovePersons(TSimulation& s) = 0;
    virtual void ScatterPersons(TSimulation& s) = 0;
};

template <RandomSource R> class TRandomDriverFor final : public TRandomDriver
{
public:
    explicit TRandomDriverFor(R& random) : Random(random) {}
    void MovePersons(TSimulation& s) override { zirpax::MovePersons(s, Random); }
    void ScatterPersons(TSimulation& s) override { zirpax::ScatterPersons(s, Random); }

private:
    R& Random;
};

} // namespace zirpax
