#pragma once

#include "account/forms/AccountForm.h"
#include "core/SlotBindings.h"

class QAbstractButton;
class QDateEdit;
class QLineEdit;

// Chooses the days and the folder for an export of hand histories and starts it.
class THandHistoryExportForm : public cr::AccountForm {
    Q_OBJECT
public:
    explicit THandHistoryExportForm(QWidget *parent = nullptr);
    ~THandHistoryExportForm() override;

    void ShowExport();
    void ExportButtonClick();
    void ExportDone(int Files, int Hands, const QString &Folder);
    void ExportFailed(const QString &Text);

    QDateEdit *FromDateEdit;
    QDateEdit *ToDateEdit;
    QLineEdit *FolderEdit;
    QAbstractButton *ExportButton;
    QAbstractButton *CancelButton;

private:
    // The slots this window set in modules, cleared when it goes (declared last, so first).
    cr::SlotBindings FSlots{this};
};

extern THandHistoryExportForm *HandHistoryExportForm;
