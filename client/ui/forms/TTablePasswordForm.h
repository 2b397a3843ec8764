#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the password of a protected table; "Ok" only closes, the caller reads
// PasswordEdit.
class TTablePasswordForm : public QDialog {
    Q_OBJECT
public:
    explicit TTablePasswordForm(QWidget *parent = nullptr);
    ~TTablePasswordForm() override;

    // Shows the window modally with an empty field; true when closed with "Ok".
    bool ShowModal();

    QLabel *TextLabel;
    QLineEdit *PasswordEdit;
    QPushButton *OkButton;
};

// The table password window (null outside its lifetime).
extern TTablePasswordForm *TablePasswordForm;
