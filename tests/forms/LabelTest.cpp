/*
 * Checks that a label fits its size to its caption and font when either changes, while its top
 * left corner stays put. Widths are compared with the label's own font metrics, so the tests do
 * not depend on which fonts are installed.
 */
#include "forms/Label.h"

#include <QFont>

#include <gtest/gtest.h>

using namespace zirpax::forms;

namespace {

TEST(Label, SizesItselfToItsTextKeepingLeftAndTop)
{
    QWidget window;
    auto* label = new TLabel(&window);
    label->setGeometry(32, 256, 12, 16);
    label->setCaption(QStringLiteral("0."));
    const QSize small = label->size();
    EXPECT_EQ(label->pos(), QPoint(32, 256));
    EXPECT_GE(small.width(), label->fontMetrics().horizontalAdvance(QStringLiteral("0.")));

    label->setCaption(QStringLiteral("65535"));
    EXPECT_EQ(label->pos(), QPoint(32, 256));
    EXPECT_GT(label->width(), small.width());
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(QStringLiteral("65535")));

    // Going back to the short caption shows that the label also shrinks, to exactly the size it
    // had before.
    label->setCaption(QStringLiteral("0."));
    EXPECT_EQ(label->size(), small);
    EXPECT_EQ(label->caption(), QStringLiteral("0."));
}

TEST(Label, FollowsItsFont)
{
    QWidget window;
    auto* label = new TLabel(&window);
    label->move(5, 6);
    label->setCaption(QStringLiteral("Personen :"));
    const int before = label->height();
    QFont big = label->font();
    big.setPixelSize(40);
    label->setFont(big);
    EXPECT_GT(label->height(), before);
    EXPECT_EQ(label->pos(), QPoint(5, 6));
}

} // namespace
