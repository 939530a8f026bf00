#include "Label.h"

#include <QEvent>

namespace zirpax::forms {

TLabel::TLabel(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TLabel::setCaption(const QString& caption)
{
    setText(caption);
    AutoSize();
}

void TLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // The size follows the font as well as the text.
    if (event->type() == QEvent::FontChange)
        AutoSize();
}

void TLabel::AutoSize()
{
    // resize() keeps the top left corner where it is.
    resize(sizeHint());
}

} // namespace zirpax::forms
