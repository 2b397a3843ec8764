/*
 * Builds the about dialog as a grid of caption and value labels. The address is filled once at
 * construction and the server time on every showing, and an event filter turns the site label into
 * a link. The lobby module's ShowAboutModal hook opens the dialog modally, and that binding is
 * dropped with the window.
 */
#include "lobby/forms/TAboutForm.h"

#include "core/TDataList.h"
#include "core/TSessionModule.h"
#include "core/TSettingsStore.h"
#include "lobby/TLobbyModule.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QDesktopServices>
#include <QEvent>
#include <QGridLayout>
#include <QHostAddress>
#include <QHostInfo>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

TAboutForm *AboutForm = nullptr;

TAboutForm::TAboutForm(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About CorvalenPoker"));
    TThemeEngineModule::SetWindowStyle(this);

    auto *grid = new QGridLayout(this);
    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("LogoImage"));
    logo->setText(QStringLiteral("<span style='font-size:20px;font-weight:bold;color:#d4af37'>Corvalen</span>"
                                 "<span style='font-size:20px;font-weight:bold;color:#f5ecd0'>Poker</span>"));
    grid->addWidget(logo, 0, 0, 1, 2, Qt::AlignHCenter);
    // Puts the caption in column 0 and a plain-text value in column 1 of the given row, and
    // returns the value label so rows that change later can keep a pointer to it.
    const auto add = [&](int Row, const QString &Caption, const QString &Value) {
        grid->addWidget(new QLabel(Caption, this), Row, 0);
        auto *value = new QLabel(Value, this);
        value->setTextFormat(Qt::PlainText);
        grid->addWidget(value, Row, 1);
        return value;
    };
    add(1, QStringLiteral("Client Version:"), QStringLiteral("2.1"));
    add(2, QStringLiteral("Server Version:"), QStringLiteral("180"));
    add(3, QStringLiteral("Protocol Version:"), QStringLiteral("98"));
    // Resolved once here by a blocking host lookup; the label is not refreshed afterwards.
    FAddress = add(4, QStringLiteral("Your IP Address:"), LocalAddress());
    // Left empty here; showEvent fills it each time the window opens.
    FServerTime = add(5, QStringLiteral("Server Time:"), QString());
    FAddress->setObjectName(QStringLiteral("IPAddressValue"));
    FServerTime->setObjectName(QStringLiteral("ServerTimeValue"));

    // Without a session module the site is empty. The label then shows a fallback caption, and
    // clicks on it open nothing.
    const QString site = SessionModule
                             ? SessionModule->Settings().GetString(QLatin1String(TSettingsStore::WebSite))
                             : QString();
    auto *link = new QLabel(this);
    link->setObjectName(QStringLiteral("LinkLabel"));
    link->setTextFormat(Qt::PlainText);
    link->setText(site.isEmpty() ? QStringLiteral("CorvalenPoker") : site);
    link->setStyleSheet(QStringLiteral("color: #6fa8ff; text-decoration: underline;"));
    link->setCursor(Qt::PointingHandCursor);
    // A QLabel has no click signal, so the filter lets eventFilter see mouse releases on this
    // label.
    link->installEventFilter(this);
    auto *ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("OkButton"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    grid->addWidget(link, 6, 0);
    grid->addWidget(ok, 6, 1, Qt::AlignRight);
    FLink = link;
    FSite = site;

    setFixedSize(355, 165 + 30);
    TThemeEngineModule::FixWindowSize(this);
    // Bound only if the lobby module exists when the window is built. The hook runs the dialog
    // modally through exec().
    if (LobbyModule)
        FSlots.Bind(LobbyModule, LobbyModule->Hooks().ShowAboutModal, [this] { exec(); });
}

TAboutForm::~TAboutForm() = default;

QString TAboutForm::LocalAddress()
{
    // The host name is cut to 128 characters before the lookup. The first IPv4 address wins;
    // failing that, the first address of any kind; and an empty string when nothing resolves.
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName().left(128));
    for (const QHostAddress &address : info.addresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString();
    return info.addresses().isEmpty() ? QString() : info.addresses().front().toString();
}

bool TAboutForm::eventFilter(QObject *Watched, QEvent *Event)
{
    // A click on the link label opens the card room's site in the user's browser.
    if (Watched == FLink && Event->type() == QEvent::MouseButtonRelease && !FSite.isEmpty())
        QDesktopServices::openUrl(QUrl(FSite));
    // The event is always passed on, so the label still handles the release itself.
    return QDialog::eventFilter(Watched, Event);
}

void TAboutForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // Read from the lobby module on every showing, so each opening shows the current time; empty
    // without the module.
    FServerTime->setText(LobbyModule ? LobbyModule->ServerLongDateTime() : QString());
}
