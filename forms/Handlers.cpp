#include "Handlers.h"

#include "Dialogs.h"

#include <stdexcept>

#include <QString>

namespace zirpax::forms {

namespace {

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

} // namespace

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
