/*
 * Swaps Qt's message handler for one that stores messages, and puts the former one back on Release
 * or, failing that, on destruction. Current leads the static Hold to the object.
 */
#include "StartMessages.h"

#include "Texts.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace zirpax::forms {

namespace {

// The holder in force: Qt's message handler is a plain function.
TStartMessages* Current = nullptr;

} // namespace

TStartMessages::TStartMessages(TStartRequest request) : Request(std::move(request))
{
    Current = this;
    Previous = qInstallMessageHandler(&TStartMessages::Hold);
}

TStartMessages::~TStartMessages()
{
    if (Holding)
        qInstallMessageHandler(Previous);
    Current = nullptr;
}

void TStartMessages::Release(const QString& firstLine)
{
    // The former handler must be back before the replay: qt_message_output calls whichever is
    // installed, and Hold would append to Held while the loop walks it.
    qInstallMessageHandler(Previous);
    Holding = false;
    if (!firstLine.isEmpty()) {
        std::fputs((firstLine + u'\n').toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
    }
    for (const TMessage& m : Held)
        qt_message_output(m.Type, QMessageLogContext(), m.Text);
    Held.clear();
}

void TStartMessages::Hold(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtFatalMsg) {
        const std::string line =
            (OneLine(CannotStartLine(Current->Request)) + u'\n').toLocal8Bit().toStdString();
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        // Leaves without running destructors or exit handlers, and before Qt can abort.
        std::_Exit(1);
    }
    Current->Held.push_back({type, text});
}

} // namespace zirpax::forms
