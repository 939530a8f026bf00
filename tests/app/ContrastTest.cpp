// Every text of the window stays readable whatever palette the desktop gives it: each
// control's text against its own background, measured on a picture of the window, has
// a contrast of at least 4.5 : 1 (WCAG's least for ordinary text).
#include "FormFixture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>

using namespace zirpax;
using namespace zirpax::forms;

namespace {

double Luminance(QRgb colour)
{
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) +
           0.0722 * linear(qBlue(colour));
}

double ContrastRatio(QRgb a, QRgb b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the text within `area` of the picture: its background is the colour
// most of the area has, its text the pixel that stands out most from that, as the
// strokes of a glyph do.
double TextContrast(const QImage& picture, const QRect& area)
{
    std::map<QRgb, int> count;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++count[picture.pixel(x, y) | 0xff000000u];
    QRgb background = 0;
    int most = 0;
    for (const auto& [colour, n] : count)
        if (n > most) {
            background = colour;
            most = n;
        }
    double best = 1;
    for (const auto& [colour, n] : count)
        best = std::max(best, ContrastRatio(colour, background));
    return best;
}

// Where each control draws its text: a label's whole area, the inside of an edit box's
// frame, the middle of a button, where its caption is centred.
QRect TextArea(const QWidget& control)
{
    QRect area = control.geometry();
    if (const auto* button = qobject_cast<const TButton*>(&control)) {
        const QSize text = button->fontMetrics().size(0, button->text());
        QRect middle(QPoint(), text);
        middle.moveCenter(area.center());
        return middle;
    }
    if (qobject_cast<const TEdit*>(&control))
        return area.adjusted(4, 4, -4, -4);
    return area;
}

struct TPaletteCase
{
    const char* Name;
    std::vector<std::pair<const char*, const char*>> Environment;
    bool Dark;
    bool ProgramPalette = false;        // a dark palette the application sets, with no theme
    const char* ColourScheme = nullptr; // qt6ct's scheme, in its data folder
};

void PrintTo(const TPaletteCase& c, std::ostream* os)
{
    *os << c.Name;
}

// A dark palette of the kind a desktop's dark scheme gives: light text on dark ground.
QPalette DarkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x22, 0x20, 0x20));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor(0x3d, 0x3d, 0x3d));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, QColor(0x42, 0x42, 0x45));
    p.setColor(QPalette::ButtonText, Qt::white);
    return p;
}

// The window under the palette the process started with, in a process of its own:
// the platform theme and the style are chosen when Qt starts. Says each control's
// contrast on standard error; ends with 0 if every one is at least 4.5 and the palette
// is as dark or light as the case means, 1 if a text is too faint, 2 if the palette is
// not the one asked for.
[[noreturn]] void MeasureWindow(const TPaletteCase& c)
{
    if (c.ProgramPalette)
        QApplication::setPalette(DarkPalette());
    TSimulation simulation;
    TWindowRandom random;
    TForm1 form(simulation, random);
    form.Show();
    (void)QTest::qWaitForWindowExposed(&form, 30000);
    // Away from the boxes, whose selected text is drawn in the selection's colours.
    form.DrawGrid1->setFocus();
    const QImage picture = form.grab().toImage();
    const bool dark = form.palette().color(QPalette::Window).lightness() < 128;
    std::fprintf(stderr, "window %s, style %s\n", dark ? "dark" : "light",
                 qPrintable(QApplication::style()->name()));
    bool readable = true;
    const QWidget* controls[] = {form.Label1, form.Label2, form.Label3,  form.Label4, form.Label5,
                                 form.Label6, form.Label7, form.Edit1,   form.Edit2,  form.Edit3,
                                 form.Edit4,  form.Edit5,  form.Button1, form.Button2};
    for (const QWidget* control : controls) {
        const double contrast = TextContrast(picture, TextArea(*control));
        std::fprintf(stderr, "%s %.2f\n", qPrintable(control->objectName()), contrast);
        readable = readable && contrast >= 4.5;
    }
    std::fflush(stderr);
    std::_Exit(dark != c.Dark ? 2 : readable ? 0 : 1);
}

class Contrast : public testing::TestWithParam<TPaletteCase>
{
};

TEST_P(Contrast, OfEveryTextIsAtLeastFourAndAHalf)
{
    const TPaletteCase& c = GetParam();
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    std::vector<std::pair<QByteArray, QByteArray>> environment;
    for (const auto& [name, value] : c.Environment)
        environment.emplace_back(name, value);
    if (c.ColourScheme) {
        const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                               QStringLiteral("/platformthemes/libqt6ct.so");
        const QString scheme = QStandardPaths::locate(
            QStandardPaths::GenericDataLocation,
            QStringLiteral("qt6ct/colors/%1.conf").arg(QString::fromUtf8(c.ColourScheme)));
        if (!QFile::exists(plugin) || scheme.isEmpty())
            GTEST_SKIP() << "qt6ct is not installed";
        ASSERT_TRUE(QDir(config.path()).mkpath(QStringLiteral("qt6ct")));
        QFile settings(config.filePath(QStringLiteral("qt6ct/qt6ct.conf")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[Appearance]\ncustom_palette=true\ncolor_scheme_path=" + scheme.toUtf8() +
                       "\n");
        settings.close();
        environment.emplace_back("QT_QPA_PLATFORMTHEME", "qt6ct");
        environment.emplace_back("XDG_CONFIG_HOME", config.path().toUtf8());
    }
    // The measuring process inherits these; this one keeps what it started with.
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> before;
    for (const auto& [name, value] : environment) {
        before.emplace_back(name, qEnvironmentVariableIsSet(name.constData())
                                      ? std::optional(qgetenv(name.constData()))
                                      : std::nullopt);
        qputenv(name.constData(), value);
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(MeasureWindow(c), testing::ExitedWithCode(0), "");
    for (const auto& [name, value] : before) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Palettes, Contrast,
    testing::Values(TPaletteCase{"Light", {}, false},
                    TPaletteCase{"Fusion", {{"QT_STYLE_OVERRIDE", "Fusion"}}, false},
                    TPaletteCase{"DarkSetByTheApplication", {}, true, true},
                    TPaletteCase{"DarkerSchemeOfQt6ct", {}, true, false, "darker"},
                    TPaletteCase{"DarkerSchemeOfQt6ctWithFusion",
                                 {{"QT_STYLE_OVERRIDE", "Fusion"}},
                                 true,
                                 false,
                                 "darker"}),
    [](const testing::TestParamInfo<TPaletteCase>& p) { return p.param.Name; });

} // namespace
