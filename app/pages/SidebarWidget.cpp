/*
 * Builds the sidebar once in the constructor and afterwards only changes which page button is
 * checked. A user's toggle of a button leaves as pageSelected with that button's position in
 * kPageTitles, and the owner answers by calling SetCurrentPage, which sets the checks without
 * raising the signal again. The launch button is created without text and merely forwards its
 * clicks.
 */
#include "app/pages/SidebarWidget.h"

#include <cmath>

#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace qv::designer {

namespace {

constexpr int kLogoHeight = 56;
// The position of a title is the index pageSelected reports and SetCurrentPage expects, so
// reordering the titles renumbers the pages.
constexpr const char* kPageTitles[] = {"Designer", "Plugin Setup", "Assets", "AI Provider", "Exporter"};

} // namespace

SidebarWidget::SidebarWidget(QWidget* parent) : QWidget(parent) {
    setFixedWidth(248);
    setObjectName("sidebar");
    setStyleSheet("QWidget#sidebar { background:#f7f7f8; }");
    // A plain QWidget paints no style-sheet background without this.
    setAttribute(Qt::WA_StyledBackground, true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 14, 12, 14);
    layout->setSpacing(6);

    auto* header = new QWidget(this);
    header->setToolTip("Quorvel X");
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(8);
    auto* logo = new QLabel(header);
    // The format is known, so the reader need not ask every image plugin.
    QImageReader reader(":/assets/Quorvex.png", "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (!image.isNull()) {
        // Scales to device pixels so the logo stays sharp on dense screens. A 400 x 100 image gets
        // a logical width of 400 * 56 / 100 = 224; at ratio 2 it is scaled to 448 x 112 and,
        // tagged with that ratio, shown at 224 x 56.
        const qreal ratio = logo->devicePixelRatioF();
        const int logicalWidth = image.width() * kLogoHeight / image.height();
        QImage scaled = image.scaled(static_cast<int>(std::lround(logicalWidth * ratio)),
                                     static_cast<int>(std::lround(kLogoHeight * ratio)), Qt::KeepAspectRatio,
                                     Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(ratio);
        logo->setPixmap(QPixmap::fromImage(scaled));
    }
    headerLayout->addWidget(logo);
    headerLayout->addStretch();
    header->setStyleSheet("padding:4px 0px 30px;");
    layout->addWidget(header);

    int index = 0;
    for (const char* title : kPageTitles) {
        QPushButton* button = NavButton(title, this);
        layout->addWidget(button);
        navButtons.append(button);
        // Toggled rather than clicked: assistive technology toggles a
        // checkable button without clicking it, and must switch pages too.
        connect(button, &QPushButton::toggled, this, [this, index]() { emit pageSelected(index); });
        ++index;
    }
    // Signals are blocked inside, so no pageSelected announces the first page.
    SetCurrentPage(0);

    layout->addStretch();
    launchButton = new QPushButton(this);
    launchButton->setCursor(Qt::PointingHandCursor);
    launchButton->setStyleSheet(
        "QPushButton { text-align:left; border:1px solid #d9d9e0; border-radius:10px; padding:10px 12px; "
        "font-size:13px; color:#202123; background:#ffffff; }QPushButton:hover { background:#f0f0f3; }");
    connect(launchButton, &QPushButton::clicked, this, &SidebarWidget::launchIdeRequested);
    layout->addWidget(launchButton);
}

void SidebarWidget::SetCurrentPage(int index) {
    for (int i = 0; i < navButtons.size(); ++i) {
        // Without the blocker, setChecked would fire toggled for the button losing its check as
        // well as the one gaining it, and both would be reported as page choices.
        const QSignalBlocker quiet(navButtons[i]);
        navButtons[i]->setChecked(i == index);
    }
}

QPushButton* SidebarWidget::NavButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        "QPushButton { text-align:left; border:none; padding:10px 12px; border-radius:8px; font-size:14px; "
        "color:#202123; background:transparent; }QPushButton:hover { background:#ececf1; }"
        "QPushButton:checked { background:#e8e8ed; }");
    // Both the toggled signal and the :checked style depend on this.
    button->setCheckable(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace qv::designer
