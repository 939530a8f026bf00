/*
 * Gathers what the program asked Qt to start on and turns a failed start into one line of
 * explanation. RequestOf lets a command line option win over its environment variable.
 * CannotStartLine then compares the platforms asked for with those AvailablePlatforms finds, and
 * blames in turn a plugin that is not there, a platform other than xcb that did not open, or the
 * X11 display.
 */
#include "StartFailure.h"

#include "QtOptions.h"
#include "Texts.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>

namespace zirpax::forms {

TStartRequest RequestOf(int argc, char** argv)
{
    TStartRequest r;
    r.Title = TitleFromExecutable(QString::fromLocal8Bit(argc > 0 ? argv[0] : ""));
    r.Platform = QtOptionValue(argc, argv, "platform");
    r.PlatformSource = QStringLiteral("the command line");
    // An option given with an empty value counts as not given. The source changes together with
    // the value, because the failure line names where the platform came from.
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

QStringList AvailablePlatforms(const QString& pluginPath)
{
    QStringList folders;
    if (!pluginPath.isEmpty())
        folders << pluginPath;
    for (const QString& path : QCoreApplication::libraryPaths())
        folders << path + QStringLiteral("/platforms");
    QStringList names;
    const auto addKeys = [&names](const QJsonObject& meta) {
        // The static plugins may be of any kind, and so may files in the folders; the interface id
        // picks out the platform plugins. The metadata is read without loading the plugin, so none
        // of its code runs here.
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
    // The same plugin may turn up in pluginPath and again in a library path.
    names.removeDuplicates();
    names.sort(Qt::CaseInsensitive);
    return names;
}

QString CannotStartLine(const TStartRequest& r)
{
    // Reduces each entry to its bare name: "xcb:a=1; wayland" gives xcb and wayland. A text of
    // semicolons alone gives an empty list and is treated as no platform asked for.
    QStringList asked;
    for (const QString& entry : r.Platform.split(u';', Qt::SkipEmptyParts))
        asked << entry.section(u':', 0, 0).trimmed();
    const QString needs = r.Title + QStringLiteral(": needs a graphical display, and ");
    if (!asked.isEmpty()) {
        const QStringList available = AvailablePlatforms(r.PluginPath);
        // One available name is enough, since the list names alternatives; the plugin is called
        // missing only when none of them is found.
        const bool found = std::any_of(asked.cbegin(), asked.cend(), [&](const QString& name) {
            return available.contains(name, Qt::CaseInsensitive);
        });
        if (!found)
            return r.Title +
                   QStringLiteral(": the platform plugin '%1' (from %2) is not "
                                  "available (available: %3)")
                       .arg(r.Platform, r.PlatformSource, available.join(QStringLiteral(", ")));
        // With xcb among the names, the cause is sought in the display below, as it is when no
        // platform was asked for.
        if (!asked.contains(QStringLiteral("xcb"), Qt::CaseInsensitive))
            return needs +
                   QStringLiteral("the platform plugin '%1' could not open one").arg(r.Platform);
    }
    if (r.Display.isEmpty())
        return needs + QStringLiteral("none could be opened (DISPLAY is not set)");
    return needs + QStringLiteral("the display '%1' could not be opened").arg(r.Display);
}

} // namespace zirpax::forms
