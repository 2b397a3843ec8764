#include "tables/forms/TableWindowFactory.h"

#include "tables/TProcessModule.h"
#include "tables/forms/TProcessForm.h"
#include "tables/forms/TakingWindow.h"
#include "ui/forms/TTablePasswordForm.h"

#include <QLineEdit>

namespace cr {

void TableWindowFactory::Install(TProcessModule &Module)
{
    auto &links = Module.Hooks();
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
