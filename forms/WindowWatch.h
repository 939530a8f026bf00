#pragma once

#include <cstdint>
#include <functional>
#include <set>

#include <QAbstractNativeEventFilter>
#include <QObject>

class QWidget;

namespace zirpax::forms {

// What happens to the program's windows that Qt takes no notice of, or drops:
// - the main form's window destroyed, inside the program (its platform surface goes)
//   or on X11 by another client, as `xdotool windowclose` does: the program ends;
// - a request to close the main form (the title bar's close, `wmctrl -c`) while a
//   modal box is open: Qt drops it, as the box blocks the form; the program ends;
// - a dialog's window destroyed by another client: the dialog is closed as Esc closes
//   it, so a command that waits on it goes on instead of waiting in its loop for good.
// The X errors Qt's own requests about such a window then bring are expected.
class TWindowWatch : public QObject, public QAbstractNativeEventFilter
{
public:
    // The main form as it is at the time (none once it is gone), and how the program
    // ends.
    TWindowWatch(std::function<QWidget*()> mainForm, std::function<void()> endProgram);

    // The main form has its window once it is shown.
    void WatchMainWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    void Destroyed(std::uint32_t window);
    bool IsCloseRequest(const void* clientMessage);

    std::function<QWidget*()> MainForm;
    std::function<void()> EndProgram;
    std::set<std::uint32_t> Gone; // windows other clients destroyed
    std::uint32_t Protocols = 0;  // the atoms of a close request, once asked for
    std::uint32_t DeleteWindow = 0;
};

} // namespace zirpax::forms
