#pragma once

#include <QLabel>

namespace zirpax::forms {

// A label that sizes itself to its text, keeping its left and top edges.
class TLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)

public:
    explicit TLabel(QWidget* parent = nullptr);

    QString caption() const { return text(); }
    void setCaption(const QString& caption);

protected:
    void changeEvent(QEvent* event) override;

private:
    void AutoSize();
};

} // namespace zirpax::forms
