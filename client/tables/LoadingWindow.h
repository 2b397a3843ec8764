#pragma once

#include <QString>

namespace cr {

// What the process module needs of the small "is loading" window shown while a table is
// prepared. The windows library wraps the loading window in it; closing that window
// reports to the receiver bound at creation until Unbind.
class LoadingWindow {
public:
    virtual ~LoadingWindow() = default;

    virtual void SetStatus(const QString &Text) = 0;
    virtual void ShowLoading() = 0;
    virtual void HideLoading() = 0;
    // Detaches the close receiver.
    virtual void Unbind() = 0;
};

} // namespace cr
