/*
 * Keeps an SVG renderer for the current source path and paints it scaled to the widget's
 * rectangle. A renderer is kept only when its file parses, so a null renderer means no picture to
 * HasPicture, PictureSize, sizeHint and paintEvent.
 */
#include "ui/forms/SkinPicture.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

namespace cr {

SkinPicture::SkinPicture(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
}

SkinPicture::~SkinPicture() = default;

void SkinPicture::SetSource(const QString &path)
{
    // The same path again does nothing, so repeated calls do not reparse the file.
    if (path == FSource)
        return;
    FSource = path;
    FRenderer.reset();
    if (!path.isEmpty()) {
        auto renderer = std::make_unique<QSvgRenderer>(path);
        // An unreadable file leaves the renderer null, while FSource still holds the path.
        if (renderer->isValid())
            FRenderer = std::move(renderer);
    }
    // The size hint follows the picture, so layouts are told it may have changed.
    updateGeometry();
    update();
}

bool SkinPicture::HasPicture() const
{
    return FRenderer != nullptr;
}

QSize SkinPicture::PictureSize() const
{
    return FRenderer ? FRenderer->defaultSize() : QSize();
}

QSize SkinPicture::sizeHint() const
{
    return FRenderer ? FRenderer->defaultSize() : QWidget::sizeHint();
}

void SkinPicture::paintEvent(QPaintEvent *)
{
    if (!FRenderer)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    FRenderer->render(&painter, QRectF(rect()));
}

void SkinPicture::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a left-button release inside the widget counts, so moving off the picture before
    // releasing gives no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

} // namespace cr
