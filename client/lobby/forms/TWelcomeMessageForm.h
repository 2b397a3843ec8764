#pragma once

#include "core/SlotBindings.h"

#include <QDialog>
#include <QUrl>

#include <functional>

class QCheckBox;
class QWebEngineView;

// The welcome message: the card room's "/welcome" page in a small browser, shown when
// the lobby starts unless the player turned it off. Links followed inside the page
// open in the user's own browser; the window keeps showing the welcome page.
class TWelcomeMessageForm : public QDialog {
    Q_OBJECT
public:
    explicit TWelcomeMessageForm(QWidget *Parent = nullptr);
    ~TWelcomeMessageForm() override;

    // Shows the window non-modally unless "HideWelcomeMessage" is set.
    void ShowIfWanted();
    // Shows it modally whatever the setting says (the lobby's news command).
    void ShowModal();

    // The welcome page: the "website" setting with the path "/welcome".
    QUrl WelcomeAddress() const;
    // Whether a navigation to Target stays inside the window (the welcome page itself,
    // compared without regard to case).
    static bool StaysInside(const QUrl &Target, const QUrl &Welcome);

    // Opens an outside address; by default the desktop's browser.
    std::function<void(const QUrl &)> OpenUrl;

    QWebEngineView *Browser() const { return FBrowser; }
    QCheckBox *DontShowCheckBox() const { return FDontShow; }

protected:
    void showEvent(QShowEvent *Event) override;
    void done(int Result) override;

private:
    void CreateBrowser();
    void LoadWelcomePage();
    void DontShowClick(bool Checked);

    QWebEngineView *FBrowser = nullptr;
    QWidget *FBrowserPlace = nullptr;
    QCheckBox *FDontShow = nullptr;

private:
    // The slots this window set in modules, cleared when it goes (declared last, so first).
    cr::SlotBindings FSlots{this};
};

extern TWelcomeMessageForm *WelcomeMessageForm;
