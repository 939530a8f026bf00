/*
 * Paints a simulation's field and encodes the picture as PNG in memory, without a file.
 */
#include "FieldPng.h"

#include "view/FieldView.h"

#include <stdexcept>

#include <QBuffer>
#include <QByteArray>

namespace zirpax::python {

std::string FieldPng(const TSimulation& s, bool stepped)
{
    view::TFieldPicture picture;
    if (stepped)
        picture.PaintField(s);
    else
        picture.PaintStart(s);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // save reports a failed encoding only by returning false, so it is turned into an exception
    // here.
    if (!picture.Image().save(&buffer, "PNG"))
        throw std::runtime_error("the field's picture could not be written as PNG");
    return bytes.toStdString();
}

} // namespace zirpax::python
