#pragma once

#include <QWidget>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDataList;

// A window for testing the client and the server: sends the XML in its memo to the server
// many times, feeds it to the client's own reply routing many times, and registers many
// robot accounts in a row. The lobby opens it only under the diagnostics condition; it
// frees itself when closed. Everything it sends goes through the connection's normal send
// queue, and the accounts it registers are ordinary accounts.
class TDebugForm : public QWidget {
    Q_OBJECT
public:
    enum class StatusKind { Ready, Working, Done, Error };

    // What the three actions do per step; by default the connection's send, the parser's
    // routing and the registration request.
    struct Steps {
        std::function<bool(const QString &Text)> SendToServer;
        std::function<void(const QString &Text)> RouteReply;
        std::function<bool(const QString &Name, const QString &Password, const QString &EMail)> RegisterRobot;
    };

    explicit TDebugForm(QWidget *parent = nullptr);
    ~TDebugForm() override;

    void SetSteps(Steps Actions) { FSteps = std::move(Actions); }

    // The diagnostics condition: diagnostics mode and the lobby access code in its setting.
    static bool Allowed(const TDataList &Settings);
    // Opens a new window when allowed; null otherwise.
    static TDebugForm *Open();

    static QString StatusText(StatusKind Kind, const QString &Detail, qint64 Milliseconds);

    void RobotsButtonClick();
    void SrvRqstButtonClick();
    void SrvRspnButtonClick();
    void LoadXMLButtonClick();
    void ButtonSaveXMLClick();
    // The robots' password: the setting "DebugRobotPassword", or one made for this window.
    QString RobotPassword() const { return FRobotPassword; }

    QPlainTextEdit *XMLMemo;
    QGroupBox *ActionsGroup;
    QLineEdit *RobotNameEdit;
    QLineEdit *RobotQuantityEdit;
    QPushButton *RobotsButton;
    QLineEdit *SrvRqstEdit;
    QPushButton *SrvRqstButton;
    QLineEdit *SrvRspnEdit;
    QPushButton *SrvRspnButton;
    QPushButton *LoadXMLButton;
    QPushButton *ButtonSaveXML;
    QLabel *StatusLabel;

    static constexpr const char *RobotPasswordSetting = "DebugRobotPassword";
    static constexpr const char *RobotMailDomainSetting = "DebugRobotMailDomain";

protected:
    void resizeEvent(QResizeEvent *Event) override;

private:
    // The shared loop of the three actions: Count read from Quantity, Step(i) per turn.
    void Repeat(QLineEdit *Quantity, const std::function<void(int)> &Step);

    Steps FSteps;
    QString FRobotPassword;
    QString FMailDomain;
};
