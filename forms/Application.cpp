#include "Application.h"

#include "Dialogs.h"
#include "Form.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <QApplication>
#include <QFileInfo>

namespace zirpax::forms {

namespace {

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
        } catch (...) {
            HandleException(std::current_exception());
            return false;
        }
    }
};

QString MessageOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
}

// The main form is gone: every other window closes too (a message box still open
// among them), and every loop ends, the boxes' own included; a box the command would
// show after this returns at once. quit() would not do: a window that declines to
// close refuses it.
void EndProgram()
{
    QApplication::closeAllWindows();
    QCoreApplication::exit(0);
}

// Qt's messages while it connects to the display: kept back, and shown only once it
// has connected. Should it fail, one line says what the program needs instead.
struct TStartMessage
{
    QtMsgType Type;
    QString Text;
};
std::vector<TStartMessage> StartMessages;
std::string NoDisplayLine;

void HoldStartMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtFatalMsg) {
        std::fputs(NoDisplayLine.c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    StartMessages.push_back({type, text});
}

std::unique_ptr<QApplication> StartQt(int& argc, char** argv)
{
    // Qt ends the process on a fault of its own (abort, with a core dump) when it
    // cannot reach a display; it says why in several lines of its own.
    const QString title = TitleFromExecutable(QString::fromLocal8Bit(argc > 0 ? argv[0] : ""));
    NoDisplayLine = (title + QStringLiteral(": needs a graphical display, and none could be "
                                            "opened (is DISPLAY set?)\n"))
                        .toStdString();
    const QtMessageHandler previous = qInstallMessageHandler(HoldStartMessage);
    auto application = std::make_unique<TGuardedApplication>(argc, argv);
    qInstallMessageHandler(previous);
    for (const TStartMessage& m : StartMessages)
        qt_message_output(m.Type, QMessageLogContext(), m.Text);
    StartMessages.clear();
    return application;
}

} // namespace

TApplication::TApplication(int& argc, char** argv) : Qt(StartQt(argc, argv))
{
    // The main form's closing ends the loop, not the last window's.
    QApplication::setQuitOnLastWindowClosed(false);
}

TApplication::~TApplication() = default;

void TApplication::Adopt(std::unique_ptr<TForm> form)
{
    if (!Main) {
        Main = form.get();
        Main->OnClosed = [] { EndProgram(); };
        QObject::connect(Main, &QObject::destroyed, [] { EndProgram(); });
    }
    Forms.push_back(std::move(form));
}

int TApplication::Run()
{
    if (Main)
        Main->Show();
    return QApplication::exec();
}

QString TitleFromExecutable(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    if (name.isEmpty())
        return name;
    return name.front() + name.mid(1).toLower();
}

QString ApplicationTitle()
{
    return TitleFromExecutable(QCoreApplication::applicationFilePath());
}

void HandleException(std::exception_ptr error)
{
    QString message = MessageOf(error);
    if (!message.endsWith(u'.'))
        message += u'.';
    ShowErrorBox(message);
}

} // namespace zirpax::forms
