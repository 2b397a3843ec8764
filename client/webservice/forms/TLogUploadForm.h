#pragma once

#include "core/SlotBindings.h"

#include <QWidget>

class QLabel;
class QProgressBar;

// The log file upload: the lobby's "Send Log File" hands the packed log here; the window
// starts the upload worker, shows the upload under way (bytes sent of the total) and,
// when it is over, one message: sent, or not sent.
class TLogUploadForm : public QWidget {
    Q_OBJECT
public:
    explicit TLogUploadForm(QWidget *parent = nullptr);
    ~TLogUploadForm() override;

    void StartUpload(const QString &Host, const QString &Folder, const QString &Name, int Size,
                     const QString &Base64, const QString &IsArchive);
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
