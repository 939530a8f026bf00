#pragma once

#include "Colors.h"

#include <functional>

#include <QFont>
#include <QStringList>
#include <QWidget>

namespace zirpax::forms {

enum class TWindowState
{
    wsNormal,
    wsMinimized,
    wsMaximized
};

// A top-level window designed at fixed positions: its controls keep their places
// whatever size the window has.
class TForm : public QWidget
{
    Q_OBJECT

public:
    explicit TForm(QWidget* parent = nullptr);

    // The state the form opens in when shown by Show().
    TWindowState WindowState = TWindowState::wsNormal;

    void SetColor(TColor color);
    void Show();

    std::function<void()> OnClosed;

protected:
    void closeEvent(QCloseEvent* event) override;
};

// A font by family and character height in pixels (a negative height, as form
// descriptions give it, means the same). The first family of the list the system has
// is taken, so a list can name look-alikes after the wanted one; with none of them,
// the system's general font at that height.
QFont FontOf(const QStringList& families, int height);

} // namespace zirpax::forms
