/*
 * Shows the site's welcome page in a fixed-size dialog and keeps the page's own links out of it.
 * The constructor builds an empty placeholder and hooks the dialog to the lobby module's modal
 * request and the lobby form's start-up request. Each show centres the window and loads the
 * welcome address, creating the web view on the first show only. WelcomePage accepts a main-frame
 * navigation only to that address and passes every other one to OpenUrl. Closing by any path goes
 * through done, which brings the lobby window back.
 */
#include "lobby/forms/TWelcomeMessageForm.h"

#include "core/TDataList.h"
#include "core/TSessionModule.h"
#include "core/TSettingsStore.h"
#include "lobby/TLobbyModule.h"
#include "lobby/forms/TLobbyForm.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

TWelcomeMessageForm *WelcomeMessageForm = nullptr;

namespace {

// Settings key read by ShowIfWanted and written by DontShowClick.
const QString HideSetting = QStringLiteral("HideWelcomeMessage");

// A page that lets only the welcome address load and hands every other navigation
// to the window's outside opener.
class WelcomePage : public QWebEnginePage {
public:
    WelcomePage(TWelcomeMessageForm *Form, QObject *Parent) : QWebEnginePage(Parent), FForm(Form) {}

protected:
    // Sub-frame loads always pass. A main-frame load passes only when it matches the welcome
    // address, which is recomputed from the settings on each request. Any other load is refused,
    // so the view stays on the welcome page, and its address goes to OpenUrl when one is set.
    bool acceptNavigationRequest(const QUrl &Url, NavigationType, bool IsMainFrame) override
    {
        if (!IsMainFrame || TWelcomeMessageForm::StaysInside(Url, FForm->WelcomeAddress()))
            return true;
        if (FForm->OpenUrl)
            FForm->OpenUrl(Url);
        return false;
    }

    // Pages that open a new window open it outside as well.
    QWebEnginePage *createWindow(WebWindowType) override
    {
        // Returning a page instead of null lets the engine start the new window's navigation. The
        // throwaway page reports its first address through urlChanged, hands it on, and then
        // deletes itself later, because it is still inside its own signal.
        auto *outside = new QWebEnginePage(this);
        connect(outside, &QWebEnginePage::urlChanged, this, [this, outside](const QUrl &Url) {
            if (FForm->OpenUrl)
                FForm->OpenUrl(Url);
            outside->deleteLater();
        });
        return outside;
    }

private:
    TWelcomeMessageForm *FForm;
};

} // namespace

TWelcomeMessageForm::TWelcomeMessageForm(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("WelcomeMessageForm"));
    setWindowTitle(QStringLiteral("CorvalenPokerWelcome Message"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    TThemeEngineModule::SetWindowStyle(this);
    // Public and replaceable, so code that must not start the desktop browser can set its own
    // opener.
    OpenUrl = [](const QUrl &Url) { QDesktopServices::openUrl(Url); };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(7, 7, 7, 7);
    // The browser itself is made when the window is first shown: an engine that is
    // never used costs nothing at start-up.
    FBrowserPlace = new QWidget(this);
    FBrowserPlace->setFixedSize(450, 300);
    auto *placeLayout = new QVBoxLayout(FBrowserPlace);
    placeLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FBrowserPlace);
    auto *row = new QHBoxLayout;
    FDontShow = new QCheckBox(QStringLiteral("Don't show next time"), this);
    FDontShow->setObjectName(QStringLiteral("DontShowCheckBox"));
    // Starts hidden; its toggled signal is still wired to DontShowClick, and DontShowCheckBox()
    // exposes it.
    FDontShow->hide();
    connect(FDontShow, &QCheckBox::toggled, this, &TWelcomeMessageForm::DontShowClick);
    auto *ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("OkButton"));
    TThemeEngineModule::SetThemeObject(ok, QStringLiteral("Button"));
    // Accept, like reject, ends in done, so the OK button also reopens the lobby window.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(FDontShow);
    row->addStretch();
    row->addWidget(ok);
    layout->addLayout(row);
    setFixedSize(465, 346);
    TThemeEngineModule::FixWindowSize(this);

    // Binds only to modules that already exist when the dialog is built. FSlots drops these
    // bindings when the dialog is destroyed.
    if (LobbyModule)
        FSlots.Bind(LobbyModule, LobbyModule->Hooks().ShowWelcomeModal, [this] { ShowModal(); });
    if (LobbyForm)
        FSlots.Bind(LobbyForm, LobbyForm->ShowWelcomeIfWanted, [this] { ShowIfWanted(); });
}

TWelcomeMessageForm::~TWelcomeMessageForm() = default;

QUrl TWelcomeMessageForm::WelcomeAddress() const
{
    QString site = SessionModule ? SessionModule->Settings().GetString(QLatin1String(TSettingsStore::WebSite))
                                 : QString();
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return QUrl(site + QStringLiteral("/welcome"));
}

bool TWelcomeMessageForm::StaysInside(const QUrl &Target, const QUrl &Welcome)
{
    // Compares the whole text, query and fragment included, so "…/WELCOME" stays inside while
    // "…/welcome#top" counts as outside.
    return Target.toString().toLower() == Welcome.toString().toLower();
}

void TWelcomeMessageForm::ShowIfWanted()
{
    // Without a session module the setting cannot be read, and the window shows.
    if (SessionModule && SessionModule->Settings().GetBoolean(HideSetting))
        return;
    show();
    // Raise after show brings the non-modal window in front of the lobby.
    raise();
}

void TWelcomeMessageForm::ShowModal()
{
    // Runs a nested event loop until done ends it, so the caller waits.
    exec();
}

void TWelcomeMessageForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    TThemeEngineModule::CenterOnWorkArea(this);
    // Reloading on every show puts the view back on the welcome page each time the window reopens.
    LoadWelcomePage();
}

void TWelcomeMessageForm::CreateBrowser()
{
    FBrowser = new QWebEngineView(FBrowserPlace);
    FBrowser->setObjectName(QStringLiteral("WebBrowser"));
    // The page is parented to the view, so both go together.
    FBrowser->setPage(new WelcomePage(this, FBrowser));
    FBrowserPlace->layout()->addWidget(FBrowser);
    // The page is sized for the window: no scroll bars.
    connect(FBrowser, &QWebEngineView::loadFinished, this, [this](bool Ok) {
        // The scroll bars are hidden only after a successful load; a failed load is left as it is.
        if (Ok)
            FBrowser->page()->runJavaScript(QStringLiteral(
                "document.body.style.overflowX='hidden';document.body.style.overflowY='hidden';"
                "document.body.setAttribute('scroll','no');"));
    });
}

void TWelcomeMessageForm::LoadWelcomePage()
{
    if (!FBrowser)
        CreateBrowser();
    FBrowser->load(WelcomeAddress());
}

void TWelcomeMessageForm::DontShowClick(bool Checked)
{
    // Checking hides the window for good; unchecking does not bring it back.
    if (Checked && SessionModule) {
        // The setting is written to storage at once, so it holds even if the client stops before a
        // normal save.
        SessionModule->Settings().SetBoolean(HideSetting, true);
        SessionModule->SaveToRegistry();
    }
}

void TWelcomeMessageForm::done(int Result)
{
    // The base class ends the dialog first, ending exec for the modal case, and then the lobby
    // window is shown.
    QDialog::done(Result);
    if (LobbyForm)
        LobbyForm->ShowLobbyWindow();
}
