#pragma once

#include "canvas/Colors.h"

#include <functional>

#include <QFont>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace zirpax::forms {

// A colour of the desktop's palette, not a fixed one: it follows the palette, and the
// text drawn on it comes from the same palette, light or dark.
enum class TSystemColor
{
    clBtnFace // the button face: what Qt's palette calls the window's colour
};

enum class TWindowState
{
    wsNormal,
    wsMinimized,
    wsMaximized
};

// A top-level window designed at fixed positions: its controls keep their places
// whatever size the window has. It grows no larger than all screens together (nor
// smaller than its designed size): a window's picture is kept at the window's full
// size, so a size set from outside could otherwise take gigabytes; below the designed
// size the controls would be cut off.
class TForm : public QWidget
{
    Q_OBJECT

public:
    explicit TForm(QWidget* parent = nullptr);

    // The state the form opens in when shown by Show().
    TWindowState WindowState = TWindowState::wsNormal;

    void SetColor(canvas::TColor color);
    void SetColor(TSystemColor color);
    void Show();

    // Where the window is and how large when it is not maximised: the outer frame's
    // corner and size, as a form description gives them; the controls keep their
    // places in the client area. Once the desktop reports the window's frame, the
    // client area shrinks by it; until then, and where there is none, the client area
    // takes the whole size. The window is never made smaller than that client area.
    void SetBounds(const QRect& outer);

    std::function<void()> OnClosed;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FitFrame();
    void BoundSize();
    void KeepInBound();

    QRect Bounds;
    bool Fitted = true; // nothing to fit before SetBounds
    QSize FitClient;    // the client size the last fit set
    QSize FitBorder;    // and the frame it allowed for
    // The desktop reports a frame some time after the window moved or changed its
    // state, without an event of its own: the fit looks again a little later.
    QTimer FitCheck;
    int ChecksLeft = 0;
};

// A font by family and character height in pixels (a negative height, as form
// descriptions give it, means the same). The first family of the list the system has
// is taken, so a list can name look-alikes after the wanted one; with none of them,
// the system's general font at that height.
QFont FontOf(const QStringList& families, int height);

} // namespace zirpax::forms
