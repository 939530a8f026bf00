#pragma once

#include "forms/Handlers.h"

#include <memory>
#include <utility>
#include <vector>

#include <QString>

class QApplication;
class QObject;

namespace zirpax::forms {

class TForm;
class TWindowWatch;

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
    // end ends the loop: closed (by the desktop even while a message box is open),
    // deleted, or its window destroyed (from inside the program or, on X11, by another
    // client).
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
    std::unique_ptr<TWindowWatch> Watch;
};

} // namespace zirpax::forms
