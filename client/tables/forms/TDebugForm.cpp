/*
 * A diagnostics window holding XML text that can be sent to the server, run as if it were a server
 * reply, loaded from or saved to a file, plus a button that registers numbered robot accounts.
 * Open shows it only when Allowed passes on the session settings. The three repeat buttons read a
 * count from their field and call Repeat, which runs one step per count through the replaceable
 * FSteps senders while updating StatusLabel and keeping the event loop running.
 */
#include "tables/forms/TDebugForm.h"

#include "core/TDataList.h"
#include "core/TLogger.h"
#include "core/TSessionModule.h"
#include "lobby/TLobbyModule.h"
#include "net/TParserModule.h"
#include "net/TTCPSocketModule.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QThread>

namespace {

QString RandomPassword()
{
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString text;
    for (int i = 0; i < 12; ++i)
        text += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]);
    return text;
}

// Each step does nothing, or returns false, when its module is null.
TDebugForm::Steps DefaultSteps()
{
    TDebugForm::Steps s;
    s.SendToServer = [](const QString &Text) {
        return TCPSocketModule && TCPSocketModule->Send(Text.toStdString());
    };
    s.RouteReply = [](const QString &Text) {
        if (ParserModule)
            ParserModule->RunCommand(Text.toStdString());
    };
    s.RegisterRobot = [](const QString &Name, const QString &Password, const QString &EMail) {
        return ParserModule && ParserModule->Send_Register(Name, Password, Name, Name, EMail, Name, true, 1);
    };
    return s;
}

// The label takes LabelWidth pixels from X and the 60 pixel edit starts right after it; callers
// may resize the returned edit.
QLineEdit *Field(QWidget *Parent, const QString &Label, const QString &Text, int X, int Y, int LabelWidth)
{
    auto *label = new QLabel(Label, Parent);
    label->setGeometry(X, Y, LabelWidth, 20);
    auto *edit = new QLineEdit(Text, Parent);
    edit->setGeometry(X + LabelWidth, Y, 60, 20);
    return edit;
}

} // namespace

TDebugForm::TDebugForm(QWidget *parent) : QWidget(parent, Qt::Window), FSteps(DefaultSteps())
{
    setObjectName(QStringLiteral("DebugForm"));
    // Closing deletes the window, which is why Repeat watches it through a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Debug"));
    resize(418, 395);
    setMinimumSize(418, 395);

    XMLMemo = new QPlainTextEdit(this);
    XMLMemo->setObjectName(QStringLiteral("XMLMemo"));
    XMLMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    XMLMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    XMLMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    ActionsGroup = new QGroupBox(QStringLiteral(" Actions "), this);
    ActionsGroup->setObjectName(QStringLiteral("ActionsGroup"));
    auto *robots = new QGroupBox(QStringLiteral(" Robots "), ActionsGroup);
    robots->setGeometry(6, 16, 196, 92);
    RobotNameEdit = Field(robots, QStringLiteral("Robots Name:"), QStringLiteral("Robot"), 6, 18, 100);
    RobotNameEdit->setObjectName(QStringLiteral("RobotNameEdit"));
    RobotNameEdit->setGeometry(106, 18, 84, 20);
    RobotQuantityEdit = Field(robots, QStringLiteral("Robots Quantity:"), QStringLiteral("50"), 6, 42, 100);
    RobotQuantityEdit->setObjectName(QStringLiteral("RobotQuantityEdit"));
    RobotsButton = new QPushButton(QStringLiteral("Create Robots"), robots);
    RobotsButton->setObjectName(QStringLiteral("RobotsButton"));
    RobotsButton->setGeometry(6, 66, 184, 22);

    auto *requests = new QGroupBox(QStringLiteral(" Server requests "), ActionsGroup);
    requests->setGeometry(208, 16, 196, 44);
    SrvRqstEdit = Field(requests, QStringLiteral("Quantity:"), QStringLiteral("1000"), 6, 18, 56);
    SrvRqstEdit->setObjectName(QStringLiteral("SrvRqstEdit"));
    SrvRqstButton = new QPushButton(QStringLiteral("Go!"), requests);
    SrvRqstButton->setObjectName(QStringLiteral("SrvRqstButton"));
    SrvRqstButton->setGeometry(128, 17, 62, 22);

    auto *responses = new QGroupBox(QStringLiteral(" Server responses "), ActionsGroup);
    responses->setGeometry(208, 64, 196, 44);
    SrvRspnEdit = Field(responses, QStringLiteral("Quantity:"), QStringLiteral("1"), 6, 18, 56);
    SrvRspnEdit->setObjectName(QStringLiteral("SrvRspnEdit"));
    SrvRspnButton = new QPushButton(QStringLiteral("Run XML"), responses);
    SrvRspnButton->setObjectName(QStringLiteral("SrvRspnButton"));
    SrvRspnButton->setGeometry(128, 17, 62, 22);

    LoadXMLButton = new QPushButton(QStringLiteral("Load XML"), ActionsGroup);
    LoadXMLButton->setObjectName(QStringLiteral("LoadXMLButton"));
    LoadXMLButton->setGeometry(6, 114, 94, 24);
    ButtonSaveXML = new QPushButton(QStringLiteral("Save XML"), ActionsGroup);
    ButtonSaveXML->setObjectName(QStringLiteral("ButtonSaveXML"));
    ButtonSaveXML->setGeometry(108, 114, 94, 24);
    StatusLabel = new QLabel(ActionsGroup);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setWordWrap(true);
    StatusLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    StatusLabel->setGeometry(212, 112, 190, 46);
    StatusLabel->setText(QStringLiteral("Ready..."));

    const TDataList *settings = SessionModule ? &SessionModule->Settings() : nullptr;
    // A stored password is used for every robot; without one a new random password is made for
    // each window.
    FRobotPassword = settings ? settings->GetString(QLatin1String(RobotPasswordSetting)) : QString();
    if (FRobotPassword.isEmpty())
        FRobotPassword = RandomPassword();
    FMailDomain = settings ? settings->GetString(QLatin1String(RobotMailDomainSetting)) : QString();
    if (FMailDomain.isEmpty())
        FMailDomain = QStringLiteral("robots.invalid");

    connect(RobotsButton, &QPushButton::clicked, this, &TDebugForm::RobotsButtonClick);
    connect(SrvRqstButton, &QPushButton::clicked, this, &TDebugForm::SrvRqstButtonClick);
    connect(SrvRspnButton, &QPushButton::clicked, this, &TDebugForm::SrvRspnButtonClick);
    connect(LoadXMLButton, &QPushButton::clicked, this, &TDebugForm::LoadXMLButtonClick);
    connect(ButtonSaveXML, &QPushButton::clicked, this, &TDebugForm::ButtonSaveXMLClick);
}

TDebugForm::~TDebugForm() = default;

void TDebugForm::resizeEvent(QResizeEvent *)
{
    const int actions = 164;
    // The actions group keeps a fixed 164 pixel height at the bottom and the text fills the rest
    // with 4 pixel margins. At height 395 the group starts at y 227 and the text is 219 pixels
    // high.
    ActionsGroup->setGeometry(4, height() - actions - 4, width() - 8, actions);
    XMLMemo->setGeometry(4, 4, width() - 8, height() - actions - 12);
}

bool TDebugForm::Allowed(const TDataList &Settings)
{
    const QString code = Settings.GetString(QLatin1String(TLobbyModule::LobbyAccessCodeSetting));
    // All three must hold: diagnostics mode, a non-empty access code, and the access setting equal
    // to it.
    return TLogger::IsDiagnosticsMode(Settings) && !code.isEmpty() &&
           Settings.GetString(QLatin1String(TLobbyModule::LobbyAccessSetting)) == code;
}

TDebugForm *TDebugForm::Open()
{
    // Returns nullptr when refused; the window has no parent and deletes itself when closed.
    if (!SessionModule || !Allowed(SessionModule->Settings()))
        return nullptr;
    auto *form = new TDebugForm();
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

QString TDebugForm::StatusText(StatusKind Kind, const QString &Detail, qint64 Milliseconds)
{
    static const char *const words[] = {"Ready...", "Working...", "Done.", "Error..."};
    // Indexed by the enum value, so words must follow StatusKind's order. Example: Working, "3",
    // 120 gives "Working...\r\n3\r\nTime: 120cnt".
    return QLatin1String(words[static_cast<int>(Kind)]) + QStringLiteral("\r\n") + Detail +
           QStringLiteral("\r\nTime: ") + QString::number(Milliseconds) + QStringLiteral("cnt");
}

void TDebugForm::Repeat(QLineEdit *Quantity, const std::function<void(int)> &Step)
{
    bool ok = false;
    const int count = Quantity->text().trimmed().toInt(&ok);
    // Any non-numeric, zero or negative count shows the error status and runs no step.
    if (!ok || count <= 0) {
        StatusLabel->setText(StatusText(StatusKind::Error, QString(), 0));
        return;
    }
    QElapsedTimer clock;
    clock.start();
    QPointer<TDebugForm> alive(this);
    for (int i = 1; i <= count; ++i) {
        StatusLabel->setText(StatusText(StatusKind::Working, QString::number(i), clock.elapsed()));
        // Lets the label repaint and the window take input between steps; this is also where the
        // window may be closed and deleted.
        QCoreApplication::processEvents();
        // The window may have been closed meanwhile.
        if (!alive)
            return;
        // Steps are numbered from 1 to count.
        Step(i);
        QThread::yieldCurrentThread();
    }
    StatusLabel->setText(StatusText(StatusKind::Done, QString(), clock.elapsed()));
}

void TDebugForm::RobotsButtonClick()
{
    const QString base = RobotNameEdit->text().trimmed();
    Repeat(RobotQuantityEdit, [&](int i) {
        // Base "Robot" and step 3 give the name "Robot3" and the address "robot3@" plus the mail
        // domain.
        const QString name = base + QString::number(i);
        if (FSteps.RegisterRobot)
            FSteps.RegisterRobot(name, FRobotPassword, name.toLower() + QLatin1Char('@') + FMailDomain);
    });
}

void TDebugForm::SrvRqstButtonClick()
{
    // The text is read once, so edits made while the loop runs do not change what is sent.
    const QString text = XMLMemo->toPlainText();
    Repeat(SrvRqstEdit, [&](int) {
        if (FSteps.SendToServer)
            FSteps.SendToServer(text);
    });
}

void TDebugForm::SrvRspnButtonClick()
{
    const QString text = XMLMemo->toPlainText();
    Repeat(SrvRspnEdit, [&](int) {
        if (FSteps.RouteReply)
            FSteps.RouteReply(text);
    });
}

void TDebugForm::LoadXMLButtonClick()
{
    const QString name =
        QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("All files (*.*)"));
    // An empty name means the dialog was cancelled; nothing changes.
    if (name.isEmpty())
        return;
    QFile file(name);
    // The file is read as UTF-8; a file that cannot be opened leaves the text as it was.
    if (file.open(QIODevice::ReadOnly))
        XMLMemo->setPlainText(QString::fromUtf8(file.readAll()));
}

void TDebugForm::ButtonSaveXMLClick()
{
    const QString name =
        QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("All files (*.*)"));
    if (name.isEmpty())
        return;
    QFile file(name);
    // Truncate replaces any earlier content; the text is written as UTF-8.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(XMLMemo->toPlainText().toUtf8());
}
