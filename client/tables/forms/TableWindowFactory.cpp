#include "tables/forms/TableWindowFactory.h"

#include "tables/MultiTabling.h"
#include "tables/TProcessModule.h"
#include "tables/forms/HotkeysOptionsPage.h"
#include "tables/forms/TProcessForm.h"
#include "tables/forms/TableOptionsPage.h"
#include "tables/forms/TablePlacer.h"
#include "tables/forms/TakingWindow.h"
#include "ui/forms/TOptionsForm.h"
#include "ui/forms/TTablePasswordForm.h"

#include <QGuiApplication>
#include <QPointer>

#include <QLineEdit>

namespace cr {

void TableWindowFactory::Install(TProcessModule &Module)
{
    // Several tables at once: the tables waiting for the player and the next-table key.
    new MultiTabling(Module);
    // The table pages of the Options window; kept settings reach every open table, and a
    // changed layout lays the screen's tables out again.
    static bool pagesAdded = false;
    if (!pagesAdded) {
        pagesAdded = true;
        TOptionsForm::AddPage(QStringLiteral("Tables"), 10, [] { return new TableOptionsPage(); });
        TOptionsForm::AddPage(QStringLiteral("Hotkeys"), 20, [] { return new HotkeysOptionsPage(); });
    }
    QPointer<TProcessModule> module(&Module);
    TOptionsForm::AddAppliedListener([module] {
        if (!module)
            return;
        module->UpdateOptions();
        for (QScreen *screen : QGuiApplication::screens())
            TablePlacer::Arrange(screen);
    });
    auto &links = Module.Hooks();
    // The lobby stays in view when a table starts: tables open beside it (TablePlacer), so
    // the player can open the next one.
    links.MinimizeLobbyWindow.Set(nullptr, [] {});
    links.CreateTableWindow = [](TGameProcess &) -> std::unique_ptr<TableWindow> {
        return std::make_unique<TProcessForm>();
    };
    links.CreateLoadingWindow = [](int ProcessID, int RecordedHandID,
                                   std::function<void(int, int)> Receiver) -> std::unique_ptr<LoadingWindow> {
        return std::make_unique<TakingWindow>(ProcessID, RecordedHandID, std::move(Receiver));
    };
    links.AskTablePassword = [](QString &Password) {
        if (!TablePasswordForm)
            return false;
        const bool answered = TablePasswordForm->ShowModal();
        Password = TablePasswordForm->PasswordEdit->text();
        TablePasswordForm->PasswordEdit->clear();
        return answered;
    };
}

} // namespace cr
