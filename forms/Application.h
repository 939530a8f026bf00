#pragma once

#include <exception>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include <QString>

class QApplication;
class QObject;
class QWidget;

namespace zirpax::forms {

class TForm;
class TMainFormWatch;

// One of Qt's own command line options (-platform, -style, -display and the like): a
// program passes it on to Qt. Qt reads it as -name or --name, with its value, if it
// takes one, as the next argument; -style and -stylesheet also as -name=value.
struct TQtOption
{
    const char* Name;
    bool TakesValue;
};

// Qt's standard options: those of every Qt program with widgets, and those of the X11
// platform.
std::span<const TQtOption> QtOptions();

// The one application object: it starts Qt, creates the forms, runs the message loop
// and shows the standard error box for any exception that leaves an event handler,
// so none ever reaches Qt's own loop.
class TApplication
{
public:
    // Where no display can be reached, prints one line saying why on standard error
    // (no DISPLAY, a display that cannot be opened, or a platform plugin that is not
    // available) and ends the process with exit code 1. Once Qt has a display, the
    // program's own first line, if any, goes to standard error before anything Qt said
    // while it connected.
    TApplication(int& argc, char** argv, const QString& firstLine = QString());
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Creates a form owned by the application; the first one is the main form, whose
    // end ends the loop: closed, deleted, or its window destroyed (from inside the
    // program or, on X11, by another client).
    template <class F, class... Args> F& CreateForm(Args&&... args)
    {
        auto form = std::make_unique<F>(std::forward<Args>(args)...);
        F& ref = *form;
        Adopt(std::move(form));
        return ref;
    }

    TForm* MainForm() const { return Main; }

    // Shows the main form as designed and runs the loop until it is closed.
    int Run();

private:
    void Adopt(std::unique_ptr<TForm> form);
    void Disown(const QObject* form);

    std::unique_ptr<QApplication> Qt;
    std::vector<std::unique_ptr<TForm>> Forms; // destroyed before Qt
    TForm* Main = nullptr;
    std::unique_ptr<TMainFormWatch> Watch;
};

// Thrown out of a message box when the program ends while the box is open: the command
// that showed it goes no further, as its form may be gone. InvokeHandler and the
// application object end the command quietly.
struct TProgramEnded
{
};

// Whether the main form has gone and the loop not yet returned.
bool ProgramEnding();

// The text as one line for a terminal: control characters (a line break among them)
// written as C escapes, \n, \t, \x1b.
QString OneLine(const QString& text);

// The title message boxes carry: the executable's file name without its folder, cut
// at its first full stop, its first letter as it is and the rest in lower case.
QString ApplicationTitle();
QString TitleFromExecutable(const QString& path);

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
