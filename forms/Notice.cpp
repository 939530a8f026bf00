#include "Notice.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace zirpax::forms {

namespace {

QAccessibleInterface* NoticeInterface(const QString&, QObject* object)
{
    if (auto* notice = qobject_cast<TNotice*>(object))
        return new QAccessibleWidget(notice, QAccessible::Notification);
    return nullptr;
}

} // namespace

TNotice::TNotice(QWidget* parent) : QWidget(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(NoticeInterface);
        return true;
    }();
    (void)installed;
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
