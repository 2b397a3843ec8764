#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the password of a private tournament and registers with it.
class TPasswordForm : public QDialog {
    Q_OBJECT
public:
    using RegisterHandler = std::function<void(int TournamentID, const QString &Password)>;

    explicit TPasswordForm(QWidget *parent = nullptr);
    ~TPasswordForm() override;

    // Keeps the tournament and shows the window modally, the password field empty.
    void Ask(int TournamentID);
    // What "Ok" does with the typed password (the tournament module's registration).
    void SetRegisterHandler(RegisterHandler Handler) { FRegister = std::move(Handler); }
    int TournamentID() const { return FTournamentID; }

    void OkButtonClick();

    QLabel *TextLabel;
    QLineEdit *PasswordEdit;
    QPushButton *OkButton;

protected:
    void showEvent(QShowEvent *event) override;

private:
    int FTournamentID = 0;
    RegisterHandler FRegister;
};

// The tournament password window (null outside its lifetime).
extern TPasswordForm *PasswordForm;
