#pragma once

#include "core/SlotBindings.h"

#include <QWidget>

class QLabel;
class QProgressBar;

// A small window that shows the log file upload under way (bytes sent of the total) and,
// when it is over, one message: sent, or not sent.
class TLogUploadForm : public QWidget {
    Q_OBJECT
public:
    explicit TLogUploadForm(QWidget *parent = nullptr);
    ~TLogUploadForm() override;

    void UploadProgress(qint64 Sent, qint64 Total);
    void UploadFinished(bool Success);

    static constexpr const char *Sent = "The log file has been sent. Thank you!";
    static constexpr const char *NotSent = "The log file could not be sent. Please try again later.";

private:
    QLabel *StatusLabel = nullptr;
    QProgressBar *ProgressBar = nullptr;

private:
    // The slots this window set in modules, cleared when it goes (declared last, so first).
    cr::SlotBindings FSlots{this};
};

extern TLogUploadForm *LogUploadForm;
