#include "Application.h"

#include "Dialogs.h"
#include "Form.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>
#include <xcb/xproto.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QPlatformSurfaceEvent>
#include <QPluginLoader>
#include <QWindow>

namespace zirpax::forms {

namespace {

constexpr std::array<TQtOption, 22> QtOptionTable{{
    // Every Qt program with widgets (QGuiApplication and QApplication).
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"reverse", false},
    {"session", true},
    {"style", true},
    {"stylesheet", true},
    {"widgetcount", false},
    {"qmljsdebugger", true},
    {"testability", false},
    // The X11 platform.
    {"display", true},
    {"geometry", true},
    {"title", true},
    {"icon", true},
    {"name", true},
    {"visual", true},
    {"nograb", false},
    {"dograb", false},
}};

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
    Ending = true;
    QApplication::closeAllWindows();
    QCoreApplication::exit(0);
}

// The last value Qt takes for one of its options, read as Qt reads it: -name or
// --name, and the next argument.
QString QtOptionValue(int argc, char** argv, std::string_view name)
{
    QString value;
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument.starts_with("--"))
            argument.remove_prefix(1);
        if (argument.starts_with('-') && argument.substr(1) == name)
            value = QString::fromLocal8Bit(argv[++i]);
    }
    return value;
}

// What the program asked Qt to start on. No platform means Qt's default, X11's on
// this system, which opens -display, else DISPLAY.
struct TStartRequest
{
    QString Title;
    QString Platform; // as given: maybe a list a;b, each name maybe with :options
    QString PlatformSource;
    QString PluginPath; // where a platform plugin is looked for first
    QString Display;
};

TStartRequest RequestOf(int argc, char** argv)
{
    TStartRequest r;
    r.Title = TitleFromExecutable(QString::fromLocal8Bit(argc > 0 ? argv[0] : ""));
    r.Platform = QtOptionValue(argc, argv, "platform");
    r.PlatformSource = QStringLiteral("the command line");
    if (r.Platform.isEmpty()) {
        r.Platform = qEnvironmentVariable("QT_QPA_PLATFORM");
        r.PlatformSource = QStringLiteral("QT_QPA_PLATFORM");
    }
    r.PluginPath = QtOptionValue(argc, argv, "platformpluginpath");
    if (r.PluginPath.isEmpty())
        r.PluginPath = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    r.Display = QtOptionValue(argc, argv, "display");
    if (r.Display.isEmpty())
        r.Display = qEnvironmentVariable("DISPLAY");
    return r;
}

// The names of the platform plugins Qt finds where it looks for them, in order.
QStringList AvailablePlatforms(const QString& pluginPath)
{
    QStringList folders;
    if (!pluginPath.isEmpty())
        folders << pluginPath;
    for (const QString& path : QCoreApplication::libraryPaths())
        folders << path + QStringLiteral("/platforms");
    QStringList names;
    const auto addKeys = [&names](const QJsonObject& meta) {
        if (meta.value(QStringLiteral("IID")).toString().contains(u"QPlatformIntegrationFactory"))
            for (const QJsonValue key : meta.value(QStringLiteral("MetaData"))
                                            .toObject()
                                            .value(QStringLiteral("Keys"))
                                            .toArray())
                names << key.toString();
    };
    for (const QStaticPlugin& plugin : QPluginLoader::staticPlugins())
        addKeys(plugin.metaData());
    for (const QString& folder : folders)
        for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files))
            addKeys(QPluginLoader(file.absoluteFilePath()).metaData());
    names.removeDuplicates();
    names.sort(Qt::CaseInsensitive);
    return names;
}

// The one line said when Qt could not start: why, as far as the program can tell.
QString CannotStartLine(const TStartRequest& r)
{
    QStringList asked;
    for (const QString& entry : r.Platform.split(u';', Qt::SkipEmptyParts))
        asked << entry.section(u':', 0, 0).trimmed();
    const QString needs = r.Title + QStringLiteral(": needs a graphical display, and ");
    if (!asked.isEmpty()) {
        const QStringList available = AvailablePlatforms(r.PluginPath);
        const bool found = std::any_of(asked.cbegin(), asked.cend(), [&](const QString& name) {
            return available.contains(name, Qt::CaseInsensitive);
        });
        if (!found)
            return r.Title +
                   QStringLiteral(": the platform plugin '%1' (from %2) is not "
                                  "available (available: %3)")
                       .arg(r.Platform, r.PlatformSource, available.join(QStringLiteral(", ")));
        if (!asked.contains(QStringLiteral("xcb"), Qt::CaseInsensitive))
            return needs +
                   QStringLiteral("the platform plugin '%1' could not open one").arg(r.Platform);
    }
    if (r.Display.isEmpty())
        return needs + QStringLiteral("none could be opened (DISPLAY is not set)");
    return needs + QStringLiteral("the display '%1' could not be opened").arg(r.Display);
}

// Qt's messages while it connects to the display: kept back, and shown only once it
// has connected. Should it fail, one line says why instead.
struct TStartMessage
{
    QtMsgType Type;
    QString Text;
};
std::vector<TStartMessage> StartMessages;
TStartRequest Request;

void HoldStartMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtFatalMsg) {
        const std::string line =
            (OneLine(CannotStartLine(Request)) + u'\n').toLocal8Bit().toStdString();
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    StartMessages.push_back({type, text});
}

std::unique_ptr<QApplication> StartQt(int& argc, char** argv, const QString& firstLine)
{
    // Qt ends the process on a fault of its own (abort, with a core dump) when it
    // cannot reach a display; it says why in several lines of its own.
    Request = RequestOf(argc, argv);
    const QtMessageHandler previous = qInstallMessageHandler(HoldStartMessage);
    auto application = std::make_unique<TGuardedApplication>(argc, argv);
    qInstallMessageHandler(previous);
    if (!firstLine.isEmpty()) {
        std::fputs((firstLine + u'\n').toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
    }
    for (const TStartMessage& m : StartMessages)
        qt_message_output(m.Type, QMessageLogContext(), m.Text);
    StartMessages.clear();
    return application;
}

} // namespace

// Ends the program when the main form's window goes while the form stays: destroyed
// inside the program (its platform surface goes), or on X11 by another client, as
// `xdotool windowclose` does; Qt itself takes no notice of the latter, and the
// process would go on without a window.
class TMainFormWatch : public QObject, public QAbstractNativeEventFilter
{
public:
    explicit TMainFormWatch(TForm& form) : Form(form)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    // The form has its window once it is shown.
    void WatchWindow()
    {
        if (QWindow* window = Form.windowHandle())
            window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::PlatformSurface &&
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
            EndProgram();
        return false;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit only says the event was sent by a client.
        if ((event->response_type & 0x7f) == XCB_DESTROY_NOTIFY &&
            static_cast<const xcb_destroy_notify_event_t*>(message)->window == Form.internalWinId())
            EndProgram();
        return false;
    }

private:
    TForm& Form;
};

TApplication::TApplication(int& argc, char** argv, const QString& firstLine)
    : Qt(StartQt(argc, argv, firstLine))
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
        Watch = std::make_unique<TMainFormWatch>(*Main);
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
        Watch.reset();
        EndProgram();
    }
}

int TApplication::Run()
{
    if (Main) {
        Main->Show();
        Watch->WatchWindow();
    }
    const int code = QApplication::exec();
    // Every command that waited on a box has given up by now.
    Ending = false;
    return code;
}

std::span<const TQtOption> QtOptions()
{
    return QtOptionTable;
}

bool ProgramEnding()
{
    return Ending;
}

QString OneLine(const QString& text)
{
    QString line;
    for (const QChar c : text) {
        if (c.category() != QChar::Other_Control)
            line += c;
        else if (c == u'\n')
            line += QStringLiteral("\\n");
        else if (c == u'\r')
            line += QStringLiteral("\\r");
        else if (c == u'\t')
            line += QStringLiteral("\\t");
        else
            line += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
    }
    return line;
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
    try {
        ShowErrorBox(message);
    } catch (const TProgramEnded&) {
        // The command had ended already: there is nothing more to give up.
    }
}

} // namespace zirpax::forms
