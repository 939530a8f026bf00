/*
 * Paints a run's start and every Every-th step into one reused picture, adding each to the GIF.
 */
#include "RunMovie.h"

#include <stdexcept>

namespace zirpax::view {

namespace {

// Called while Every is initialised, before Movie writes its header, and keeps the remainder in
// Stepped from dividing by zero.
int CheckedEvery(int every)
{
    if (every < 1)
        throw std::invalid_argument("a movie shows every 1st, 2nd, ... step");
    return every;
}

} // namespace

TRunMovie::TRunMovie(TGifMovie::TSink sink, int every, int delayMs)
    : Every(CheckedEvery(every)),
      Movie(std::move(sink), FieldGrid.ClientWidth, FieldGrid.ClientHeight, FieldColours, delayMs)
{
}

void TRunMovie::Started(const TSimulation& s)
{
    Picture.PaintStart(s);
    Movie.AddFrame(Picture.Image());
}

void TRunMovie::Stepped(const TSimulation& s)
{
    // With Every 3, steps 3, 6 and 9 give frames.
    if (++Steps % Every != 0)
        return;
    Picture.PaintField(s);
    Movie.AddFrame(Picture.Image());
}

} // namespace zirpax::view
