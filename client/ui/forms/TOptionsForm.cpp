/*
 * Keeps a process-wide registry of options pages and of applied-listeners, and builds the options
 * dialog from that registry. The constructor calls each page's factory once, so pages added
 * afterwards only appear in a form built later. Open reuses a single live form through a guarded
 * pointer that empties itself when the window, deleted on close, goes away. Apply runs every
 * page's Check before any Store, so a refused page leaves the settings untouched. Only after all
 * checks pass does it store every page, save the session's store and call the listeners.
 */
#include "ui/forms/TOptionsForm.h"

#include "core/TDataList.h"
#include "core/TMessagePresenter.h"
#include "core/TSessionModule.h"
#include "ui/forms/OptionsPage.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace {

// One registered page. Title is the key for replacement and for ShowPage, and Order is the first
// sort key.
struct PageEntry {
    QString Title;
    int Order;
    TOptionsForm::PageFactory Factory;
};

// Built on first call, so pages can be added from any initialisation order without depending on
// when namespace-scope statics are constructed.
std::vector<PageEntry> &Registry()
{
    static std::vector<PageEntry> pages;
    return pages;
}

std::vector<std::function<void()>> &Listeners()
{
    static std::vector<std::function<void()>> listeners;
    return listeners;
}

// The guarded pointer turns null once the form is deleted on close, which tells Open to build a
// new one.
QPointer<TOptionsForm> &OpenForm()
{
    static QPointer<TOptionsForm> form;
    return form;
}

} // namespace

void TOptionsForm::AddPage(const QString &Title, int Order, PageFactory Factory)
{
    auto &pages = Registry();
    // A repeated title replaces its entry in place, so each title has one entry. For example,
    // AddPage("Sound", 20, f) followed by AddPage("Sound", 5, g) leaves a single "Sound" with
    // order 5 and factory g.
    const auto known =
        std::find_if(pages.begin(), pages.end(), [&](const PageEntry &e) { return e.Title == Title; });
    if (known != pages.end())
        *known = {Title, Order, std::move(Factory)};
    else
        pages.push_back({Title, Order, std::move(Factory)});
    // The list is re-sorted after every add, and equal orders fall back to the title. For example,
    // (10, "Lobby") comes before (10, "Table"), which comes before (20, "Audio").
    std::stable_sort(pages.begin(), pages.end(), [](const PageEntry &a, const PageEntry &b) {
        return std::tie(a.Order, a.Title) < std::tie(b.Order, b.Title);
    });
}

void TOptionsForm::AddAppliedListener(std::function<void()> Listener)
{
    Listeners().push_back(std::move(Listener));
}

TOptionsForm *TOptionsForm::Open(const QString &Page)
{
    QPointer<TOptionsForm> &form = OpenForm();
    if (!form) {
        form = new TOptionsForm();
        // Deletion on close empties the guarded pointer, so the next Open builds a fresh form
        // whose pages reload from the store.
        form->setAttribute(Qt::WA_DeleteOnClose);
    }
    // An empty or unmatched title leaves the current row as it is, which is the first page for a
    // new form.
    if (!Page.isEmpty())
        form->ShowPage(Page);
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

TOptionsForm::TOptionsForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OptionsForm"));
    setWindowTitle(QStringLiteral("Options"));
    TThemeEngineModule::SetWindowStyle(this);
    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("OptionsPages"));
    FList->setFixedWidth(150);
    FStack = new QStackedWidget(this);
    for (const PageEntry &entry : Registry()) {
        // An empty factory, or one that returns null, adds nothing to either the list or the
        // stack, so the two stay aligned.
        cr::OptionsPage *page = entry.Factory ? entry.Factory() : nullptr;
        if (!page)
            continue;
        page->setParent(FStack);
        FStack->addWidget(page);
        FList->addItem(entry.Title);
        // FPages, the list rows and the stack indexes all share one order. ShowPage relies on this
        // when it uses a vector index as a list row, and so does the row-to-index connection
        // below.
        FPages.emplace_back(entry.Title, page);
    }
    connect(FList, &QListWidget::currentRowChanged, FStack, &QStackedWidget::setCurrentIndex);
    auto *buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    buttons->setObjectName(QStringLiteral("OptionsButtons"));
    // OK closes only after every page passed its check and was stored. A refusal keeps the window
    // open on the failing page.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (Apply())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] { Apply(); });

    auto *body = new QHBoxLayout;
    body->addWidget(FList);
    body->addWidget(FStack, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(buttons);
    resize(640, 470);
    LoadPages();
    if (FList->count())
        FList->setCurrentRow(0);
}

TOptionsForm::~TOptionsForm() = default;

void TOptionsForm::LoadPages()
{
    // Without a session module the pages keep their defaults, and Apply refuses as well.
    if (!SessionModule)
        return;
    for (auto &[title, page] : FPages)
        page->Load(SessionModule->Settings());
}

void TOptionsForm::ShowPage(const QString &Title)
{
    for (size_t i = 0; i < FPages.size(); ++i)
        if (FPages[i].first == Title)
            FList->setCurrentRow(int(i));
}

cr::OptionsPage *TOptionsForm::Page(const QString &Title) const
{
    for (const auto &[title, page] : FPages)
        if (title == Title)
            return page;
    return nullptr;
}

bool TOptionsForm::Apply()
{
    if (!SessionModule)
        return false;
    for (const auto &[title, page] : FPages) {
        // An empty string from Check means accepted. The first non-empty one stops the pass before
        // anything is stored.
        const QString problem = page->Check();
        if (!problem.isEmpty()) {
            ShowPage(title);
            cr::MessagePresenter().Present(TMessagePresenter::Kind::Warning, problem,
                                           QStringLiteral("Options"));
            return false;
        }
    }
    for (const auto &[title, page] : FPages)
        page->Store(SessionModule->Settings());
    SessionModule->SaveToRegistry();
    // Listeners run in registration order and only see settings that were already saved; empty
    // ones are skipped.
    for (const auto &listener : Listeners())
        if (listener)
            listener();
    return true;
}
