#include "ui/forms/MessageLayout.h"

#include <algorithm>

namespace cr {

namespace {

constexpr int LabelLeft = 80;
constexpr int LabelTop = 10;
constexpr int MinLabelWidth = 250;
constexpr int MinLabelHeight = 55;

struct WidthStep {
    int width;
    int tallerThan; // the next step is taken when the text is taller than this
};

// 250 wide while the text fits 55 pixels, then 300 while it fits 80, then 350.
constexpr WidthStep Steps[] = {{250, 55}, {300, 80}, {350, 0}};

} // namespace

MessageLayout ComputeMessageLayout(MessageKind kind, const TextHeightForWidth &textHeight, QSize buttonSize,
                                   QSize panelSize)
{
    int width = Steps[0].width;
    int height = textHeight(width);
    for (std::size_t i = 1; i < std::size(Steps) && height > Steps[i - 1].tallerThan; ++i) {
        width = Steps[i].width;
        height = textHeight(width);
    }
    // The label never shrinks below its designed size; a taller text keeps its full height.
    width = std::max(width, MinLabelWidth);
    height = std::max(height, MinLabelHeight);

    MessageLayout layout{};
    layout.client = QSize(width + 90, height + buttonSize.height() + 30);
    layout.label = QRect(LabelLeft, LabelTop, width, height);
    layout.icon = QRect(QPoint(10, (height - panelSize.height()) / 2 + 10), panelSize);
    layout.iconVisible = kind != MessageKind::Notice;
    layout.centreText = kind == MessageKind::Notice;
    if (kind == MessageKind::Notice)
        layout.label = QRect(LabelLeft - 30, LabelTop, width + 30, height);

    const int buttonTop = layout.client.height() - buttonSize.height() - 10;
    const int middle = layout.client.width() / 2;
    layout.cancelVisible = kind == MessageKind::Question;
    if (layout.cancelVisible) {
        layout.ok = QRect(QPoint(middle - buttonSize.width() - 10, buttonTop), buttonSize);
        layout.cancel = QRect(QPoint(middle + 10, buttonTop), buttonSize);
    } else {
        layout.ok = QRect(QPoint(middle - buttonSize.width() / 2, buttonTop), buttonSize);
    }
    return layout;
}

} // namespace cr
