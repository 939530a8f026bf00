#include "forms/Form.h"

#include "WindowTesting.h"

#include <QFontDatabase>

#include <gtest/gtest.h>

using namespace zirpax::canvas;
using namespace zirpax::forms;

namespace {

TEST(FontOf, TakesTheFirstFamilyTheSystemHasAtTheGivenPixelHeight)
{
    const QString present = QFontDatabase::families().front();
    const QFont font = FontOf({QStringLiteral("No Such Family 1"), present}, -13);
    EXPECT_EQ(font.family(), present);
    EXPECT_EQ(font.pixelSize(), 13);
}

TEST(FontOf, FallsBackToTheSystemFontWhenNoFamilyIsThere)
{
    const QFont font = FontOf({QStringLiteral("No Such Family 1")}, 13);
    EXPECT_EQ(font.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    EXPECT_EQ(font.pixelSize(), 13);
}

TEST(Form, OpensInItsDesignedStateAndReportsItsClosing)
{
    TForm form;
    form.WindowState = TWindowState::wsMaximized;
    int closed = 0;
    form.OnClosed = [&] { ++closed; };
    form.Show();
    EXPECT_TRUE(form.isMaximized());
    EXPECT_TRUE(form.close());
    EXPECT_EQ(closed, 1);
}

TEST(Form, PaintsItsBackgroundInItsColour)
{
    TForm form;
    form.SetColor(clBtnFace);
    form.resize(50, 40);
    const QImage picture = form.grab().toImage();
    EXPECT_EQ(picture.pixel(25, 20), clBtnFace);
}

} // namespace
