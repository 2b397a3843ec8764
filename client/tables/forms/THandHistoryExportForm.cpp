/*
 * Lets the player pick a range of UTC days and a folder, hands them to the global
 * HandHistoryExporter and waits for its outcome. The export button disables the window and calls
 * Start; the exporter's OnExportDone and OnExportFailed signals, bound in the constructor,
 * re-enable it and report the result through the theme engine's info box.
 */
#include "tables/forms/THandHistoryExportForm.h"

#include "tables/HandHistoryExport.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QDateTime>
#include <QLineEdit>

THandHistoryExportForm *HandHistoryExportForm = nullptr;

THandHistoryExportForm::THandHistoryExportForm(QWidget *parent)
    : AccountForm(QStringLiteral("HandHistoryExportForm"),
                  QStringLiteral("CorvalenPoker - Export hand histories"), QSize(330, 140), parent)
{
    AddLabel(QStringLiteral("From (UTC day):"), 10, 12, 110);
    FromDateEdit = new QDateEdit(this);
    FromDateEdit->setObjectName(QStringLiteral("FromDateEdit"));
    FromDateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    FromDateEdit->setCalendarPopup(true);
    FromDateEdit->setGeometry(124, 10, 120, 22);
    AddLabel(QStringLiteral("To (UTC day):"), 10, 40, 110);
    ToDateEdit = new QDateEdit(this);
    ToDateEdit->setObjectName(QStringLiteral("ToDateEdit"));
    ToDateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    ToDateEdit->setCalendarPopup(true);
    ToDateEdit->setGeometry(124, 38, 120, 22);
    for (QDateEdit *edit : {FromDateEdit, ToDateEdit})
        TThemeEngineModule::SetThemeObject(edit, QStringLiteral("Edit"));
    AddLabel(QStringLiteral("Folder:"), 10, 70, 110);
    FolderEdit = AddEdit(QStringLiteral("FolderEdit"), 124, 68, 196, 260);
    ExportButton = AddButton(QStringLiteral("ExportButton"), QStringLiteral("Export"), 74, 104, 80);
    CancelButton = AddButton(QStringLiteral("CancelButton"), QStringLiteral("Cancel"), 176, 104, 80);
    FKeepEnabled = CancelButton;
    connect(ExportButton, &QAbstractButton::clicked, this, &THandHistoryExportForm::ExportButtonClick);
    connect(CancelButton, &QAbstractButton::clicked, this, &QWidget::close);
    // Bound only when the exporter already exists at construction; otherwise no result ever
    // reaches this window. The bindings go with FSlots when the window goes.
    if (HandHistoryExporter) {
        FSlots.Bind(
            HandHistoryExporter, HandHistoryExporter->OnExportDone,
            [this](int Files, int Hands, const QString &Folder) { ExportDone(Files, Hands, Folder); });
        FSlots.Bind(HandHistoryExporter, HandHistoryExporter->OnExportFailed,
                    [this](const QString &Text) { ExportFailed(Text); });
    }
}

THandHistoryExportForm::~THandHistoryExportForm() = default;

void THandHistoryExportForm::ShowExport()
{
    Enable();
    // Both days are reset to today's UTC date on every show. A folder typed earlier is kept, and
    // only an empty one gets the default.
    const QDate today = QDateTime::currentDateTimeUtc().date();
    FromDateEdit->setDate(today);
    ToDateEdit->setDate(today);
    if (FolderEdit->text().isEmpty())
        FolderEdit->setText(cr::HandHistoryExport::DefaultFolder());
    ShowForm();
}

void THandHistoryExportForm::ExportButtonClick()
{
    // Equal days pass, so a single day is a valid range; only a last day before the first is
    // refused.
    if (ToDateEdit->date() < FromDateEdit->date()) {
        TThemeEngineModule::ShowInfo(QStringLiteral("The last day comes before the first one."));
        return;
    }
    if (FolderEdit->text().trimmed().isEmpty()) {
        TThemeEngineModule::ShowInfo(QStringLiteral("Please enter a folder."));
        return;
    }
    // Disabled before Start so a second click cannot start another export. It stays disabled until
    // ExportDone or ExportFailed, unless the start is refused right here.
    Disable();
    if (!HandHistoryExporter ||
        !HandHistoryExporter->Start(FromDateEdit->date(), ToDateEdit->date(), FolderEdit->text().trimmed())) {
        Enable();
        TThemeEngineModule::ShowInfo(QStringLiteral("The export could not be started."));
    }
}

void THandHistoryExportForm::ExportDone(int Files, int Hands, const QString &Folder)
{
    Enable();
    // For example, Hands 1200 and Files 3 give "1200 hands written to 3 files in" followed by the
    // folder.
    TThemeEngineModule::ShowInfo(
        Hands == 0 ? QStringLiteral("There are no hands in these days.")
                   : QStringLiteral("%1 hands written to %2 files in %3").arg(Hands).arg(Files).arg(Folder));
    // An empty result keeps the window open so that other days can be chosen.
    if (Hands > 0)
        close();
}

void THandHistoryExportForm::ExportFailed(const QString &Text)
{
    Enable();
    TThemeEngineModule::ShowInfo(QStringLiteral("The export failed: ") + Text);
}
