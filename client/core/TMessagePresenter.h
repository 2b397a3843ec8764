#pragma once

#include <QString>

// The seam behind every message box. Modules and windows call the skin holder's
// entry points (ShowInfo, ShowWarning, ShowConfirm, ...); those go through the
// installed presenter. The application installs one that opens real message
// windows; tests install one that records what would have been shown and answers
// questions, so no modal loop ever opens in a test.
class TMessagePresenter {
public:
    enum class Kind { Info, InfoModal, Warning, Confirm, Notice };

    virtual ~TMessagePresenter() = default;

    // Shows a message. For Confirm the return value is the answer (true on OK);
    // for the other kinds it is ignored.
    virtual bool Present(Kind kind, const QString &text, const QString &caption) = 0;
};

namespace cr {
// The presenter in use; never null (a logging-only default is used until one is installed).
TMessagePresenter &MessagePresenter();
// Installs a presenter (not owned); nullptr restores the default.
void SetMessagePresenter(TMessagePresenter *presenter);
} // namespace cr
