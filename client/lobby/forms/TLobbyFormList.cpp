// The lobby window's subcategory buttons, process list, column header and details.
#include "lobby/forms/TLobbyForm.h"

#include "core/TDataList.h"
#include "lobby/TLobbyModule.h"
#include "lobby/forms/ProcessInfoPanel.h"
#include "lobby/forms/ProcessListView.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>

#include <algorithm>
#include <array>

namespace {

// The skin's pictures for the first eight positions name these subcategories.
const std::array<QString, 8> PositionHints{
    QStringLiteral("Hold'em"),           QStringLiteral("Omaha"),
    QStringLiteral("7 Card Stud"),       QStringLiteral("Omaha Hi/Lo"),
    QStringLiteral("7 Card Stud Hi/Lo"), QStringLiteral("Mini-Tourneys"),
    QStringLiteral("Sit && Go's"),       QStringLiteral("Tourneys"),
};

// Buttons sit four to a row. The pitch equals HeaderWidth / 4 (512 / 4 = 128), so neighbouring
// buttons touch. For example, button 5 lands at x = (5 % 4) * 128 = 128 and y = (5 / 4) * 26 = 26.
constexpr int SubCategoryButtonHeight = 26;
constexpr int SubCategoryButtonPitch = 128;
// Each subcategory button stores two dynamic properties: the subcategory ID it opens (read back by
// Tag) and the position hint it was built with.
const char *const TagProperty = "tag";
const char *const HintProperty = "hint";

// "&&" is how a caption writes one "&".
QString Displayed(QString Text)
{
    // Every "&&" becomes "&", so "Sit && Go's" reads "Sit & Go's". The tooltip uses this form
    // because it shows the text as is.
    return Text.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// Text that already holds "&&" counts as escaped and is returned untouched. Otherwise every "&" is
// doubled, so "A & B" becomes "A && B".
QString Caption(QString Text)
{
    // A lone "&" would turn the next letter into an access key.
    if (!Text.contains(QStringLiteral("&&")))
        Text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return Text;
}

int Tag(const QPushButton *Button)
{
    // A button without the property gives QVariant's invalid value, whose toInt() is 0.
    return Button->property(TagProperty).toInt();
}

} // namespace

// --- subcategory buttons ---

void TLobbyForm::BuildSubCategoryButtons()
{
    // Old buttons are deleted and the vector emptied on each rebuild, so FSubCategoryButtons only
    // ever holds live buttons. Deleting a sender also drops its click connection.
    for (QPushButton *button : FSubCategoryButtons)
        delete button;
    FSubCategoryButtons.clear();
    // With no lobby module or no current category the panel is left empty.
    const TDataList *category = LobbyModule ? LobbyModule->CurrentCategory() : nullptr;
    if (!category)
        return;

    // The button of the current subcategory is disabled and later checked, so it cannot be pressed
    // again.
    const int current = LobbyModule->SubCategoryID();
    const int width = HeaderWidth / 4;
    // The first pass makes one button per child of the category, in the server's order.
    for (int n = 0; n < category->ChildCount(); ++n) {
        const TDataList *sub = category->GetChild(n);
        auto *button = new QPushButton(FSubCategoryPanel);
        button->setObjectName(QStringLiteral("SubCategoryButton%1").arg(n));
        button->setGeometry((n % 4) * SubCategoryButtonPitch, (n / 4) * SubCategoryButtonHeight, width,
                            SubCategoryButtonHeight);
        button->setCursor(Qt::PointingHandCursor);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        TThemeEngineModule::SetThemeObject(button, QStringLiteral("CategoryButton_%1").arg(n));
        // The first tag is the ID of the child at the same position. The pass below may replace it
        // when a hint matches a child's name.
        button->setProperty(TagProperty, sub->ID());
        // Without a picture for the position the button names its subcategory.
        const QString hint = n < static_cast<int>(PositionHints.size())
                                 ? PositionHints[static_cast<std::size_t>(n)]
                                 : QString();
        button->setProperty(HintProperty, hint);
        button->setToolTip(Displayed(hint));
        // The text goes through Caption. A hint like "Sit && Go's" keeps its escape, and a server
        // name has a lone "&" doubled so it shows as written.
        button->setText(Caption(hint.isEmpty() ? sub->Name() : hint));
        button->setEnabled(sub->ID() != current);
        connect(button, &QPushButton::clicked, this, [this, button] { SubCategoryButtonClick(button); });
        FSubCategoryButtons.push_back(button);
    }

    // A position always opens the subcategory its picture names, whatever order the
    // server lists them in.
    for (int n = 0; n < category->ChildCount(); ++n) {
        const TDataList *sub = category->GetChild(n);
        for (QPushButton *button : FSubCategoryButtons) {
            const QString hint = button->property(HintProperty).toString();
            // Names match without regard to case. Example: the server lists Omaha first and
            // Hold'em second. Button 0 (hint Hold'em) first carries Omaha's ID, and this pass
            // gives it Hold'em's ID. A hint no child matches keeps its positional ID. If several
            // children match one hint, the last one wins.
            if (!hint.isEmpty() && hint.compare(sub->Name(), Qt::CaseInsensitive) == 0) {
                button->setProperty(TagProperty, sub->ID());
                // The enabled state is recomputed from the new tag, because the one set in the
                // first pass was based on the positional ID.
                button->setEnabled(sub->ID() != current);
            }
        }
    }
    for (QPushButton *button : FSubCategoryButtons) {
        // The checked state follows the enabled state: the disabled button is the one showing the
        // current subcategory.
        button->setChecked(!button->isEnabled());
        button->show();
    }
    // The list the lobby opened with gets its controls as if its button had been pressed.
    UpdateKindControls();
}

void TLobbyForm::SubCategoryButtonClick(QPushButton *Button)
{
    // The same rule as in the build: only the pressed button is disabled and checked.
    for (QPushButton *button : FSubCategoryButtons) {
        button->setEnabled(button != Button);
        button->setChecked(button == Button);
    }
    if (LobbyModule)
        LobbyModule->SelectSubCategory(Tag(Button));
    UpdateKindControls();
    // Zeroing the shown subcategory makes the next UpdateProcessList treat the list as new. That
    // call resets the top row, recomputes default widths and scrolls to the selected row.
    FShownSubCategory = 0;
}

void TLobbyForm::UpdateKindControls()
{
    if (!LobbyModule)
        return;
    static const QStringList SitAndGoKinds{QStringLiteral("All"),           QStringLiteral("1-Table"),
                                           QStringLiteral("2-Table"),       QStringLiteral("Heads-Up"),
                                           QStringLiteral("Satellite"),     QStringLiteral("Play Money"),
                                           QStringLiteral("Loyalty Points")};
    static const QStringList TourneyKinds{QStringLiteral("All"),           QStringLiteral("Regular"),
                                          QStringLiteral("Satellite"),     QStringLiteral("Special"),
                                          QStringLiteral("Freeroll"),      QStringLiteral("Private"),
                                          QStringLiteral("Loyalty Points")};

    const int s = LobbyModule->SubCategoryID();
    const auto captions = [this](const QStringList &Texts) {
        // QStringList::value returns an empty string past the end, so any extra button gets an
        // empty caption. Both caption lists have seven entries.
        for (std::size_t i = 0; i < FTournamentButtons.size(); ++i)
            FTournamentButtons[i]->setText(Texts.value(static_cast<int>(i)));
    };
    // All tournament buttons are hidden on entry. The branches below only change their captions.
    for (QPushButton *button : FTournamentButtons)
        button->hide();
    // For IDs 1 to 5 the tournament filter is turned off, the waiting list is allowed and the info
    // header shows. The four limit buttons are not hidden on this path.
    if (s >= 1 && s <= 5) {
        LobbyModule->SetTournamentFilter(false);
        FWaitingListButton->setEnabled(true);
        FInfoHeader->show();
        return;
    }
    // Every other ID hides the four limit and kind buttons.
    for (QPushButton *button : {FFixedLimitButton, FNoLimitButton, FPlayMoneyButton, FLoyalityPokerButton})
        button->hide();
    // ID 17 takes the Sit & Go captions and the filter, but keeps the waiting list and info header
    // like IDs 1 to 5. An ID that matches no branch only gets its buttons hidden and leaves the
    // filter unchanged.
    if (s == 17) {
        LobbyModule->SetTournamentFilter(true);
        captions(SitAndGoKinds);
        FWaitingListButton->setEnabled(true);
        FInfoHeader->show();
    } else if (s == TLobbyModule::TourneysID || s == TLobbyModule::SitAndGoID) {
        LobbyModule->SetTournamentFilter(true);
        captions(s == TLobbyModule::TourneysID ? TourneyKinds : SitAndGoKinds);
        FWaitingListButton->setEnabled(false);
        FInfoHeader->hide();
    }
}

// --- process list and header ---

std::vector<int> TLobbyForm::ColumnWidths() const
{
    // Widths come from each column's stored "width", in column order. The vector is empty when
    // there is no module or no column list.
    std::vector<int> widths;
    const TDataList *columns = LobbyModule ? LobbyModule->Columns() : nullptr;
    if (!columns)
        return widths;
    for (int i = 0; i < columns->ChildCount(); ++i)
        widths.push_back(columns->GetChild(i)->GetInteger(QStringLiteral("width")));
    return widths;
}

int TLobbyForm::TopRow() const
{
    return FProcessList->TopRow();
}

int TLobbyForm::RowsPerPage() const
{
    return FProcessList->RowsPerPage();
}

void TLobbyForm::UpdateProcessList()
{
    if (!LobbyModule)
        return;
    TDataList *columns = LobbyModule->Columns();
    const int n = columns ? columns->ChildCount() : 0;
    const int current = LobbyModule->SubCategoryID();
    // The widths are kept when it is the same subcategory with the same non-zero column count, and
    // the stored widths are only re-limited. Otherwise the list counts as new or its columns
    // changed: the top row resets, and default widths fitted to the text are written into the
    // column data for BuildListHeader to read.
    if (current == FShownSubCategory && FHeaderModel->columnCount() == n && n > 0) {
        ApplyColumnLimits();
    } else {
        FProcessList->SetTopRow(0);
        const std::vector<int> widths = cr::LobbyColumnLayout::FitWidths(
            cr::LobbyColumnLayout::DefaultWidths(current, n, HeaderWidth), NeededColumnWidths());
        for (int i = 0; i < n; ++i)
            columns->GetChild(i)->SetInteger(QStringLiteral("width"), widths[static_cast<std::size_t>(i)]);
    }
    BuildListHeader();
    // This is computed before FShownSubCategory is updated at the end, so it reflects whether this
    // call brings in a different subcategory.
    const bool newList = current != FShownSubCategory;
    DrawProcessList();
    if (newList) {
        // A list shown afresh opens at its selected row.
        const int rows = FProcessList->RowCount();
        // Example: selected index 40, 50 rows, 20 rows per page gives min(40, max(0, 30)) = 30, so
        // the last page stays full. Index 5 gives top row 5.
        FProcessList->SetTopRow(
            std::min(LobbyModule->ProcessIndex(), std::max(0, rows - FProcessList->RowsPerPage())));
    }
    FShownSubCategory = current;
}

std::vector<int> TLobbyForm::NeededColumnWidths() const
{
    TDataList *columns = LobbyModule ? LobbyModule->Columns() : nullptr;
    const int n = columns ? columns->ChildCount() : 0;
    std::vector<int> needed(static_cast<std::size_t>(n), 0);
    // Header captions are bold and padded, the sorted one with room for its glyph; cells
    // keep 3 pixels on each side.
    QFont headerFont = FHeader->font();
    headerFont.setBold(true);
    const QFontMetrics header(headerFont);
    const QFontMetrics cell(FProcessList->font());
    const TDataList *processes = LobbyModule->Processes();
    for (int c = 0; c < n; ++c) {
        const TDataList *column = columns->GetChild(c);
        const bool sorted = column->ID() == LobbyModule->SortColumn();
        // Example: a 50-pixel caption needs 62 pixels, or 76 on the sorted column. A 70-pixel cell
        // text then raises it to 76.
        int width = header.horizontalAdvance(column->Name()) + (sorted ? HeaderSortedRoom : HeaderTextRoom);
        const QString id = QString::number(column->ID());
        for (int r = 0; processes && r < processes->ChildCount(); ++r)
            width = std::max(width, cell.horizontalAdvance(processes->GetChild(r)->GetString(id)) + 6);
        needed[static_cast<std::size_t>(c)] = width;
    }
    return needed;
}

void TLobbyForm::BuildListHeader()
{
    // HeaderSectionClick and HeaderSectionResize return early while FBusy is set. The resizes and
    // sort indicator set here are therefore not taken as user actions.
    FBusy = true;
    TDataList *columns = LobbyModule ? LobbyModule->Columns() : nullptr;
    const int n = columns ? columns->ChildCount() : 0;
    FHeaderModel->setColumnCount(n);
    int sortSection = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
    for (int i = 0; i < n; ++i) {
        const TDataList *column = columns->GetChild(i);
        FHeaderModel->setHeaderData(i, Qt::Horizontal, column->Name());
        // Stored widths below MinColumnWidth are raised to it.
        FHeader->resizeSection(
            i, std::max(cr::LobbyColumnLayout::MinColumnWidth, column->GetInteger(QStringLiteral("width"))));
        if (column->ID() == LobbyModule->SortColumn()) {
            sortSection = i;
            // A true "sort" flag means ascending.
            order = column->GetBoolean(QStringLiteral("sort")) ? Qt::AscendingOrder : Qt::DescendingOrder;
        }
    }
    // When no column is the sort column, sortSection stays -1, which clears the indicator.
    FHeader->setSortIndicator(sortSection, order);
    // FBusy is cleared before ApplyColumnLimits, which guards its own resizes.
    FBusy = false;
    ApplyColumnLimits();
}

void TLobbyForm::ApplyColumnLimits()
{
    TDataList *columns = LobbyModule ? LobbyModule->Columns() : nullptr;
    // The count is capped by the header's column count, so a header not yet rebuilt for new
    // columns is not read past its end.
    const int n = columns ? std::min(columns->ChildCount(), FHeaderModel->columnCount()) : 0;
    std::vector<int> widths;
    for (int i = 0; i < n; ++i)
        widths.push_back(FHeader->sectionSize(i));
    // ApplyLimits adjusts the widths in place against the header's 512 pixels.
    cr::LobbyColumnLayout::ApplyLimits(widths, HeaderWidth);
    // FBusy is restored rather than cleared, so a caller that had set it still has it set
    // afterwards.
    const bool wasBusy = FBusy;
    FBusy = true;
    for (int i = 0; i < n; ++i) {
        FHeader->resizeSection(i, widths[static_cast<std::size_t>(i)]);
        // The limited widths are written back into the column data, where ColumnWidths and
        // DrawProcessList read them.
        columns->GetChild(i)->SetInteger(QStringLiteral("width"), widths[static_cast<std::size_t>(i)]);
    }
    FBusy = wasBusy;
}

void TLobbyForm::HeaderSectionClick(int Section)
{
    const TDataList *columns = LobbyModule ? LobbyModule->Columns() : nullptr;
    // Clicks are ignored while busy, before columns exist, or on a section with no column. The
    // sort itself is left to the lobby module.
    if (FBusy || !columns || Section < 0 || Section >= columns->ChildCount())
        return;
    LobbyModule->SortByColumn(columns->GetChild(Section)->ID());
}

void TLobbyForm::HeaderSectionResize(int Section)
{
    Q_UNUSED(Section);
    if (FBusy || !LobbyModule || !LobbyModule->Columns())
        return;
    const int n = FHeaderModel->columnCount();
    if (n == 0)
        return;
    FBusy = true;
    std::vector<int> widths;
    for (int i = 0; i < n; ++i)
        widths.push_back(FHeader->sectionSize(i));
    // Only the last section takes the width StretchLast computes. The other sections keep the
    // sizes the header reports.
    cr::LobbyColumnLayout::StretchLast(widths, HeaderWidth);
    FHeader->resizeSection(n - 1, widths.back());
    FBusy = false;
    // Limits are applied to all sections and stored, then the list is redrawn with the new widths.
    ApplyColumnLimits();
    DrawProcessList();
}

void TLobbyForm::DrawProcessList()
{
    FBusy = true;
    cr::ProcessListContent content;
    const TDataList *columns = LobbyModule ? LobbyModule->Columns() : nullptr;
    const TDataList *processes = LobbyModule ? LobbyModule->Processes() : nullptr;
    bool waitingList = false;
    // The list shows three states: retrieving while columns or processes are missing, empty when
    // there are zero processes, and rows otherwise.
    if (!columns || columns->ChildCount() == 0 || !processes) {
        content.State = cr::ProcessListContent::Kind::Retrieving;
    } else if (processes->ChildCount() == 0) {
        content.State = cr::ProcessListContent::Kind::Empty;
    } else {
        content.State = cr::ProcessListContent::Kind::Rows;
        content.Widths = ColumnWidths();
        content.Selected = LobbyModule->ProcessIndex();
        content.Rows.reserve(static_cast<std::size_t>(processes->ChildCount()));
        for (int r = 0; r < processes->ChildCount(); ++r) {
            const TDataList *row = processes->GetChild(r);
            QStringList cells;
            for (int c = 0; c < columns->ChildCount(); ++c)
                cells << row->GetString(QString::number(columns->GetChild(c)->ID()));
            content.Rows.push_back(std::move(cells));
            // Only the selected row decides the waiting list. If the selected index matches no
            // row, the button ends up disabled.
            if (r == content.Selected) {
                // The waiting list is for a full table only.
                const int players = row->GetInteger(QString::number(TLobbyModule::StatPlayers));
                // Example: 6 players at 6 seats enables it. 5 of 6 disables it, and so does 0
                // players at 0 seats.
                waitingList =
                    players != 0 && players == row->GetInteger(QString::number(TLobbyModule::StatSeats));
            }
        }
    }
    // In the retrieving and empty states the button keeps whatever state it had, such as the one
    // UpdateKindControls set.
    if (content.State == cr::ProcessListContent::Kind::Rows)
        FWaitingListButton->setEnabled(waitingList);
    FProcessList->SetContent(std::move(content));
    FBusy = false;
    // Focus is taken only when the window is enabled and visible.
    if (isEnabled() && isVisible())
        FProcessList->setFocus();
}

void TLobbyForm::SelectRow(int Row)
{
    const TDataList *processes = LobbyModule ? LobbyModule->Processes() : nullptr;
    if (FBusy || !processes || processes->ChildCount() == 0)
        return;
    const int rows = processes->ChildCount();
    // Example with 50 rows: row -3 becomes 0 and row 99 becomes 49.
    Row = std::clamp(Row, 0, rows - 1);
    // Reselecting the current row does nothing, so repeated keys at either end cause no redraw.
    if (Row == LobbyModule->ProcessIndex())
        return;
    LobbyModule->SelectProcess(processes->GetChild(Row)->ID(), Row);
    // The top row is computed from the current scroll position before the redraw and applied after
    // it.
    const int top =
        cr::LobbyColumnLayout::TopRowFor(Row, FProcessList->TopRow(), FProcessList->RowsPerPage(), rows);
    DrawProcessList();
    FProcessList->SetTopRow(top);
}

void TLobbyForm::MoveSelection(cr::LobbyColumnLayout::Move Key)
{
    const TDataList *processes = LobbyModule ? LobbyModule->Processes() : nullptr;
    if (FBusy || !processes || processes->ChildCount() == 0)
        return;
    // RowAfter maps the key to a target row. SelectRow then clamps it and ignores an unchanged
    // row.
    SelectRow(cr::LobbyColumnLayout::RowAfter(Key, LobbyModule->ProcessIndex(), FProcessList->RowsPerPage(),
                                              processes->ChildCount()));
}

void TLobbyForm::RefreshList()
{
    // Selecting the current subcategory again asks the module to reload it. FShownSubCategory is
    // unchanged, so matching columns keep their widths.
    if (!FBusy && LobbyModule)
        LobbyModule->SelectSubCategory(LobbyModule->SubCategoryID());
}

// --- details ---

void TLobbyForm::DrawProcessInfo()
{
    cr::ProcessInfoContent content;
    // The master tournament ID is reset on every draw, so an ID read for one process cannot carry
    // over to another.
    FMasterTournamentID = 0;
    const TDataList *processes = LobbyModule ? LobbyModule->Processes() : nullptr;
    content.HasProcesses = processes && processes->ChildCount() > 0;
    // The table layout follows the info header, which UpdateKindControls shows or hides by
    // subcategory.
    content.TableLayout = !FInfoHeader->isHidden();
    content.FirstSection = FInfoHeader->sectionSize(0);
    content.SecondSection = FInfoHeader->sectionSize(1);
    if (content.HasProcesses) {
        const TDataList *selected = LobbyModule->SelectedProcess();
        content.Title = selected ? selected->Name() : QString();
        const TDataList *infos = LobbyModule->ProcessInfos();
        // Details are looked up by the selected process ID among the loaded infos. With none
        // found, HasDetails stays false.
        const TDataList *details = infos ? infos->FindChild(LobbyModule->ProcessID()) : nullptr;
        content.HasDetails = details != nullptr;
        if (details) {
            for (int i = 0; i < details->ChildCount(); ++i) {
                const TDataList *line = details->GetChild(i);
                content.Lines.push_back({line->Name(), line->GetString(QStringLiteral("city")),
                                         line->GetString(QStringLiteral("value")),
                                         line->GetBoolean(QStringLiteral("isgroup")),
                                         line->GetBoolean(QStringLiteral("issatellited")),
                                         line->GetInteger(QStringLiteral("userid"))});
            }
            if (!content.TableLayout) {
                FMasterTournamentID = details->GetInteger(QStringLiteral("mastertournamentid"));
                // The master tournament ID is read only in the non-table layout. The panel gets
                // negative values as 0, while FMasterTournamentID keeps the raw value.
                content.MasterTournamentID = std::max(0, FMasterTournamentID);
            }
        }
    }
    FProcessInfo->SetContent(std::move(content));
}
