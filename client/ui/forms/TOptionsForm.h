#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class QListWidget;
class QStackedWidget;

namespace cr {
class OptionsPage;
}

// The client's "Options" window: a list of pages on the left, the chosen page on the right,
// and OK / Cancel / Apply. The settings live in the settings store; OK and Apply check every
// page, write every page's settings, save the store and tell the registered listeners.
class TOptionsForm : public QDialog {
    Q_OBJECT
public:
    using PageFactory = std::function<cr::OptionsPage *()>;

    // Adds a page (once per Title; pages show by Order, then title). Listeners run after
    // the settings were kept.
    static void AddPage(const QString &Title, int Order, PageFactory Factory);
    static void AddAppliedListener(std::function<void()> Listener);
    // Opens the window (one at a time) on the page titled Page, or the first.
    static TOptionsForm *Open(const QString &Page = QString());

    explicit TOptionsForm(QWidget *parent = nullptr);
    ~TOptionsForm() override;

    // Checks and keeps the settings of every page; false (and the page shown, and the problem
    // told) when a page refuses them.
    bool Apply();
    void ShowPage(const QString &Title);
    cr::OptionsPage *Page(const QString &Title) const;
    QListWidget *PageList() const { return FList; }

private:
    void LoadPages();

    QListWidget *FList = nullptr;
    QStackedWidget *FStack = nullptr;
    std::vector<std::pair<QString, cr::OptionsPage *>> FPages;
};
