#pragma once

#include <QWidget>

namespace cr {

// The lobby's background picture: felt green with gold trim, the card room's name in
// the banner, and framed places for the list, the details panel and the counters. A
// skin picture "LobbyBackground" replaces the drawn felt when the skin has one.
class LobbyBackdrop : public QWidget {
    Q_OBJECT
public:
    explicit LobbyBackdrop(QWidget *Parent = nullptr);

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    void PaintFelt(QPainter &Painter);
};

} // namespace cr
