#pragma once

#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include <QString>

class QApplication;
class QWidget;

namespace zirpax::forms {

class TForm;

// The one application object: it starts Qt, creates the forms, runs the message loop
// and shows the standard error box for any exception that leaves an event handler,
// so none ever reaches Qt's own loop.
class TApplication
{
public:
    // Where no display can be reached, prints one line saying so on standard error and
    // ends the process with exit code 1.
    TApplication(int& argc, char** argv);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Creates a form owned by the application; the first one is the main form, whose
    // closing ends the loop.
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

    std::unique_ptr<QApplication> Qt;
    std::vector<std::unique_ptr<TForm>> Forms; // destroyed before Qt
    TForm* Main = nullptr;
};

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
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}

} // namespace zirpax::forms
