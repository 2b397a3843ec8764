#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class QSvgRenderer;

namespace cr {

// A picture of the skin drawn from its vector source at the widget's size, so it
// stays sharp at every display scale. Used for window backgrounds and for the
// icon panels named by a theme object. A click is reported (picture windows
// close on a click).
class SkinPicture : public QWidget {
    Q_OBJECT
public:
    explicit SkinPicture(QWidget *parent = nullptr);
    ~SkinPicture() override;

    // Loads a picture by resource path (":/skin/…svg"); an empty or unknown path shows nothing.
    void SetSource(const QString &path);
    QString Source() const { return FSource; }
    bool HasPicture() const;
    // The picture's designed size (empty when there is none).
    QSize PictureSize() const;

    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString FSource;
    std::unique_ptr<QSvgRenderer> FRenderer;
};

} // namespace cr
