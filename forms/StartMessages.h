#pragma once

#include "StartFailure.h"

#include <vector>

#include <QString>
#include <QtGlobal>

namespace zirpax::forms {

// Qt's messages while it connects to the display, held back from the moment this is
// made until Release: only once Qt has connected are they shown, after the program's
// own first line. Should Qt fail meanwhile (it would abort, with a core dump, after
// several lines of its own), one line says why instead and the process ends with
// exit code 1. One holds at a time.
class TStartMessages
{
public:
    explicit TStartMessages(TStartRequest request);
    ~TStartMessages();
    TStartMessages(const TStartMessages&) = delete;
    TStartMessages& operator=(const TStartMessages&) = delete;

    // Qt has connected: the first line, if any, then what Qt said, on standard error.
    void Release(const QString& firstLine);

private:
    struct TMessage
    {
        QtMsgType Type;
        QString Text;
    };

    static void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text);

    TStartRequest Request;
    std::vector<TMessage> Held;
    QtMessageHandler Previous = nullptr;
    bool Holding = true;
};

} // namespace zirpax::forms
