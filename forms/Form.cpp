#include "Form.h"

#include <cstdlib>

#include <QCloseEvent>
#include <QFontDatabase>

namespace zirpax::forms {

TForm::TForm(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
}

void TForm::SetColor(TColor color)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(color));
    setPalette(palette);
}

void TForm::Show()
{
    switch (WindowState) {
    case TWindowState::wsMaximized:
        showMaximized();
        break;
    case TWindowState::wsMinimized:
        showMinimized();
        break;
    case TWindowState::wsNormal:
        show();
        break;
    }
}

void TForm::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted() && OnClosed)
        OnClosed();
}

QFont FontOf(const QStringList& families, int height)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    for (const QString& family : families) {
        if (QFontDatabase::hasFamily(family)) {
            font = QFont(family);
            break;
        }
    }
    font.setPixelSize(std::abs(height));
    return font;
}

} // namespace zirpax::forms
