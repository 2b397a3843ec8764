#pragma once

#include "core/TMessagePresenter.h"

#include <QString>
#include <deque>
#include <vector>

// Records every message box that would have been shown and answers questions
// from a queue (default: the configured answer). Installs itself while alive.
class RecordingPresenter final : public TMessagePresenter {
public:
    struct Shown {
        Kind kind;
        QString text;
        QString caption;
    };

    RecordingPresenter() { cr::SetMessagePresenter(this); }
    ~RecordingPresenter() override { cr::SetMessagePresenter(nullptr); }

    bool Present(Kind kind, const QString &text, const QString &caption) override
    {
        shown.push_back({kind, text, caption});
        if (kind != Kind::Confirm)
            return false;
        if (answers.empty())
            return defaultAnswer;
        bool answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::vector<Shown> shown;
    std::deque<bool> answers;
    bool defaultAnswer = true;
};
