#pragma once

#include "tables/LoadingWindow.h"

#include <functional>
#include <memory>

class TTakingForm;

namespace cr {

// The loading window of one table, as the process module sees it.
class TakingWindow : public LoadingWindow {
public:
    TakingWindow(int ProcessID, int RecordedHandID, std::function<void(int, int)> CloseReceiver);
    ~TakingWindow() override;

    void SetStatus(const QString &Text) override;
    void ShowLoading() override;
    void HideLoading() override;
    void Unbind() override;

    TTakingForm &Form() { return *FForm; }

private:
    std::unique_ptr<TTakingForm> FForm;
};

} // namespace cr
