#pragma once

#include "core/SlotBindings.h"

#include <QWidget>

#include <memory>

class QLabel;
class QTimer;

namespace cr {
class SkinPicture;
}

// A borderless picture above everything: the reconnect picture while the connection
// is lost (mode 1) and the table-move picture of a tournament (mode 2, closes itself
// after 10 seconds). A click on the picture closes it.
class TPictureMessageForm : public QWidget {
    Q_OBJECT
public:
    enum Mode { ReconnectPicture = 1, TableMovePicture = 2 };
    static constexpr int TableMoveInterval = 10000;

    explicit TPictureMessageForm(QWidget *parent = nullptr);
    ~TPictureMessageForm() override;

    void ShowPicture(int Mode);

    QTimer *Timer() const { return FTimer.get(); }
    void TimerTimer();
    void PictureClick();

    cr::SkinPicture *ReconnectImage;
    cr::SkinPicture *TableMoveImage;
    QLabel *MessageLabel;

private:
    void ShowOnly(cr::SkinPicture *Picture);

    std::unique_ptr<QTimer> FTimer;

private:
    // The slots this window set in modules, cleared when it goes (declared last, so first).
    cr::SlotBindings FSlots{this};
};

// The picture message window (null outside its lifetime).
extern TPictureMessageForm *PictureMessageForm;
