#pragma once

#include "FieldView.h"
#include "GifMovie.h"
#include "simulation/Model.h"

namespace zirpax::view {

// A run recorded as the window would show it: frame 0 the start picture, then the
// field after every Every-th step, each frame painted by the field view's own code.
class TRunMovie
{
public:
    // every >= 1 (std::invalid_argument otherwise); delayMs as TGifMovie takes it.
    TRunMovie(TGifMovie::TSink sink, int every, int delayMs);

    // Once the run is started (before or after its persons are scattered: the start
    // picture shows only Anton and Berta).
    void Started(const TSimulation& s);
    // After each step of the run.
    void Stepped(const TSimulation& s);
    // The end of the file; see TGifMovie::Finish.
    void Finish() { Movie.Finish(); }

    int FrameCount() const { return Movie.FrameCount(); }

private:
    int Every;
    long long Steps = 0; // the run's own count: the model's counter wraps at 65535
    TFieldPicture Picture;
    TGifMovie Movie;
};

} // namespace zirpax::view
