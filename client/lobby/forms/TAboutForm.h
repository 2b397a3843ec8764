#pragma once

#include "core/SlotBindings.h"

#include <QDialog>

class QLabel;

// The about window: the client, server and protocol versions, the local address and
// the card room's server time, with a link to the card room's web site.
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget *Parent = nullptr);
    ~TAboutForm() override;

    // The first address the local host name resolves to, dotted; empty on failure.
    static QString LocalAddress();

    QLabel *ServerTimeValue() const { return FServerTime; }
    QLabel *AddressValue() const { return FAddress; }

protected:
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QLabel *FServerTime = nullptr;
    QLabel *FAddress = nullptr;
    QLabel *FLink = nullptr;
    QString FSite;

private:
    // The slots this window set in modules, cleared when it goes (declared last, so first).
    cr::SlotBindings FSlots{this};
};

extern TAboutForm *AboutForm;
