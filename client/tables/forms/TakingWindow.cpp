/*
 * Adapts a TTakingForm to the LoadingWindow interface: construction creates and binds the form,
 * each method forwards to it, and destruction unbinds it before the owned form goes.
 */
#include "tables/forms/TakingWindow.h"

#include "ui/forms/TTakingForm.h"

#include <utility>

namespace cr {

TakingWindow::TakingWindow(int ProcessID, int RecordedHandID, std::function<void(int, int)> CloseReceiver)
    : FForm(std::make_unique<TTakingForm>())
{
    FForm->Bind(ProcessID, RecordedHandID, std::move(CloseReceiver));
}

TakingWindow::~TakingWindow()
{
    FForm->Unbind();
}

void TakingWindow::SetStatus(const QString &Text)
{
    FForm->SetStatus(Text);
}

void TakingWindow::ShowLoading()
{
    FForm->show();
}

void TakingWindow::HideLoading()
{
    FForm->hide();
}

void TakingWindow::Unbind()
{
    FForm->Unbind();
}

} // namespace cr
