#include "Notice.h"

#include "Accessible.h"

namespace zirpax::forms {

TNotice::TNotice(QWidget* parent) : QWidget(parent)
{
    InstallAccessibility();
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
    hide();
}

void TNotice::Tell(const QString& text)
{
    // Shown while hidden is what a screen reader hears as a notification appearing.
    hide();
    setAccessibleName(text);
    show();
}

} // namespace zirpax::forms
