/*
 * Builds a fixed-size placeholder store dialog: a two-column header with no rows, a large centred
 * notice and a Close button that accepts the dialog. The item list widget is created hidden and is
 * not placed in the layout, so the header, the notice and the button are all that show.
 */
#include "ui/forms/TLoyaltyStoreForm.h"

#include "ui/forms/TThemeEngineModule.h"

#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

TLoyaltyStoreForm *LoyaltyStoreForm = nullptr;

TLoyaltyStoreForm::TLoyaltyStoreForm(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("LoyaltyStoreForm"));
    setWindowTitle(QStringLiteral("CorvalenPoker - Molvane Points Store"));
    TThemeEngineModule::SetWindowStyle(this);

    auto *layout = new QVBoxLayout(this);
    // The model has no rows; it exists only to give the header its two column labels.
    auto *headings = new QStandardItemModel(0, 2, this);
    headings->setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("LP Price")});
    auto *header = new QHeaderView(Qt::Horizontal, this);
    header->setObjectName(QStringLiteral("HeaderPanel"));
    header->setModel(headings);
    // The item column takes all spare width, while the price column stays at 90 pixels.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    header->resizeSection(1, 90);
    layout->addWidget(header);
    auto *notice = new QLabel(QStringLiteral("Molvane Points Store\r\nOpening Soon!"), this);
    notice->setObjectName(QStringLiteral("NoticeLabel"));
    notice->setAlignment(Qt::AlignCenter);
    notice->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold; color: #f3d98b;"));
    // A stretch factor of 1 gives the notice all the height left between the header and the
    // button.
    layout->addWidget(notice, 1);
    auto *items = new QListWidget(this);
    items->setObjectName(QStringLiteral("ItemList"));
    items->hide();
    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("CloseButton"));
    // Close accepts the dialog, so a caller running it modally gets Accepted.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    // The dialog is held at 394 by 287 pixels before the theme engine fixes its size.
    setFixedSize(394, 287);
    TThemeEngineModule::FixWindowSize(this);
}
