/*
 * Ends the program when the main form's window goes away, and rejects a dialog whose window is
 * destroyed. The event filter on the main window sees Qt about to drop its surface; the native
 * filter sees raw xcb events and picks out destroyed windows, close requests and errors about
 * windows recorded in Gone. Both routes can reach EndProgram for the same window, so it has to
 * bear repeated calls.
 */
#include "WindowWatch.h"

#include <cstdlib>
#include <cstring>
#include <utility>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QWidget>
#include <QWindow>

namespace zirpax::forms {

namespace {

// The top bit of an event's type only says that a client sent it.
constexpr std::uint8_t TypeMask = 0x7f;

std::uint32_t AtomOf(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    // No reply means the request failed; 0 is no valid atom, so it can stand for that. A reply
    // belongs to the caller and is released with free.
    if (!reply)
        return 0;
    const std::uint32_t atom = reply->atom;
    std::free(reply);
    return atom;
}

} // namespace

TWindowWatch::TWindowWatch(std::function<QWidget*()> mainForm, std::function<void()> endProgram)
    : MainForm(std::move(mainForm)), EndProgram(std::move(endProgram))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

void TWindowWatch::WatchMainWindow()
{
    // Does nothing until the form has a native window handle, so it has to be called after that
    // exists.
    if (QWidget* form = MainForm())
        if (QWindow* window = form->windowHandle())
            window->installEventFilter(this);
}

bool TWindowWatch::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
        EndProgram();
    return false;
}

bool TWindowWatch::nativeEventFilter(const QByteArray& type, void* message, qintptr*)
{
    if (type != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & TypeMask) {
    case 0: {
        // An error: about a window someone else destroyed, Qt's unmapping or destroying
        // it cannot but fail, and that is no news.
        const auto* error = static_cast<const xcb_generic_error_t*>(message);
        // True keeps the error from Qt. Only a bad window error about a recorded id is dropped;
        // others go on to Qt.
        return error->error_code == XCB_WINDOW && Gone.contains(error->resource_id);
    }
    case XCB_DESTROY_NOTIFY:
        Destroyed(static_cast<const xcb_destroy_notify_event_t*>(message)->window);
        return false;
    case XCB_CLIENT_MESSAGE: {
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        const QWidget* form = MainForm();
        // Acts only while a modal widget is open; otherwise the close request is left to Qt alone.
        // internalWinId, unlike winId, does not create a native window just to compare ids.
        if (form && client->window == form->internalWinId() && QApplication::activeModalWidget() &&
            IsCloseRequest(client))
            EndProgram();
        return false;
    }
    default:
        return false;
    }
}

void TWindowWatch::Destroyed(std::uint32_t window)
{
    // A widget without a native window has the id 0, so a 0 here would match the first such
    // dialog.
    if (window == 0)
        return;
    if (const QWidget* form = MainForm(); form && window == form->internalWinId()) {
        // Recorded before the program is ended, so that errors from Qt's later calls on this id
        // are recognised.
        Gone.insert(window);
        EndProgram();
        return;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->internalWinId() == window) {
            Gone.insert(window);
            dialog->reject();
            return;
        }
    }
}

bool TWindowWatch::IsCloseRequest(const void* message)
{
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    // Only format 32 fills the data32 values read below.
    if (client->format != 32)
        return false;
    // The atoms are fetched on first need and kept, as each costs a round trip to the server. If
    // Protocols comes back as 0, the next message asks again.
    if (Protocols == 0) {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11)
            return false;
        Protocols = AtomOf(x11->connection(), "WM_PROTOCOLS");
        DeleteWindow = AtomOf(x11->connection(), "WM_DELETE_WINDOW");
    }
    return client->type == Protocols && client->data.data32[0] == DeleteWindow;
}

} // namespace zirpax::forms
