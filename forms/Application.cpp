#include "Application.h"

#include "Form.h"
#include "StartFailure.h"
#include "StartMessages.h"
#include "WindowWatch.h"

#include <algorithm>

#include <QApplication>

namespace zirpax::forms {

namespace {

// Set once the main form is gone, until the loop has returned.
bool Ending = false;

// Qt's loop must never see an exception; a handler that throws past our own
// wrappers still ends here.
class TGuardedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const TProgramEnded&) {
            return false;
        } catch (...) {
            HandleException(std::current_exception());
            return false;
        }
    }
};

// The main form is gone: every other window closes too (a message box still open
// among them), and every loop ends, the boxes' own included; a box the command would
// show after this returns at once. quit() would not do: a window that declines to
// close refuses it.
void EndProgram()
{
    Ending = true;
    QApplication::closeAllWindows();
    QCoreApplication::exit(0);
}

std::unique_ptr<QApplication> StartQt(int& argc, char** argv, const QString& firstLine)
{
    TStartMessages messages(RequestOf(argc, argv));
    auto application = std::make_unique<TGuardedApplication>(argc, argv);
    messages.Release(firstLine);
    return application;
}

} // namespace

TApplication::TApplication(int& argc, char** argv, const QString& firstLine)
    : Qt(StartQt(argc, argv, firstLine)),
      Watch(std::make_unique<TWindowWatch>([this]() -> QWidget* { return Main; }, EndProgram))
{
    // The main form's closing ends the loop, not the last window's.
    QApplication::setQuitOnLastWindowClosed(false);
}

TApplication::~TApplication()
{
    // Tearing the forms down is no end of the main form to act on.
    Watch.reset();
    // Destroyed before Qt, the last made first; each one leaves the list before it
    // goes, so Disown does not find it there.
    while (!Forms.empty()) {
        const std::unique_ptr<TForm> form = std::move(Forms.back());
        Forms.pop_back();
    }
}

void TApplication::Adopt(std::unique_ptr<TForm> form)
{
    QObject::connect(form.get(), &QObject::destroyed, [this](QObject* gone) { Disown(gone); });
    if (!Main) {
        Main = form.get();
        Main->OnClosed = [] { EndProgram(); };
    }
    Forms.push_back(std::move(form));
}

void TApplication::Disown(const QObject* form)
{
    // Deleted by someone else: no longer ours to delete.
    const auto owned =
        std::find_if(Forms.begin(), Forms.end(), [form](const auto& f) { return f.get() == form; });
    if (owned == Forms.end())
        return;
    (void)owned->release();
    Forms.erase(owned);
    if (form == Main) {
        Main = nullptr;
        EndProgram();
    }
}

int TApplication::Run()
{
    if (Main) {
        Main->Show();
        Watch->WatchMainWindow();
    }
    const int code = QApplication::exec();
    // Every command that waited on a box has given up by now.
    Ending = false;
    return code;
}

bool ProgramEnding()
{
    return Ending;
}

} // namespace zirpax::forms
