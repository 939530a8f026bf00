#include "BatchProgram.h"

#include "CommandEnd.h"
#include "Commands.h"
#include "Interrupts.h"

#include <new>
#include <string_view>

namespace zirpax::batch {

int BatchMain(int argc, const char* const* argv)
{
    // From the start, so that no blocking call (the open of a FIFO, a read, a write to a
    // full pipe) outlasts a signal.
    CatchInterrupts();
    try {
        if (argc > 1 && std::string_view(argv[1]) == "merge")
            return MergeMain(argc - 1, argv + 1);
        return PlayMain(argc, argv);
    } catch (const std::bad_alloc& fault) {
        // Outside the work's own handlers, as while the outputs are set up: nothing was
        // created yet, and what was is removed as the outputs unwind.
        Complain(FaultText(fault));
        return ExitFailed;
    }
}

} // namespace zirpax::batch
