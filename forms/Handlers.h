#pragma once

#include <exception>

namespace zirpax::forms {

// Thrown out of a message box when the program ends while the box is open: the command
// that showed it goes no further, as its form may be gone. InvokeHandler and the
// application object end the command quietly.
struct TProgramEnded
{
};

// Whether the main form has gone and the loop not yet returned.
bool ProgramEnding();

// Shows the standard error box for the exception: a stop icon, one OK button, the
// message with a full stop added, the application title as caption.
void HandleException(std::exception_ptr error);

// Runs an event handler; an exception leaving it goes to HandleException. Returns
// whether the handler ran to its end.
template <class F> bool InvokeHandler(F&& handler)
{
    try {
        handler();
        return true;
    } catch (const TProgramEnded&) {
        return false;
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}

} // namespace zirpax::forms
