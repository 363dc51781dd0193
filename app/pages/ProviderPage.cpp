/*
 * Lays out a form with a masked key field, an address field and a status line, above two buttons
 * that only emit signals. Whoever handles those signals reads the fields through the getters and
 * answers with SetConnected, ShowOk or ShowError. All three answers write the same label, so the
 * last call is what the user sees. The connected flag follows SetConnected alone; the two messages
 * leave it as it was.
 */
#include "app/pages/ProviderPage.h"

#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ShellEnvironment.h"

namespace qv::designer {

namespace {

constexpr int kColumnWidth = 560;

constexpr const char* kFieldStyle =
    "QLineEdit { background:#ffffff; border:1px solid #d9d9e0; border-radius:8px; padding:8px 12px; "
    "color:#202123; font-size:14px; }";

} // namespace

ProviderPage::ProviderPage(QWidget* parent) : QWidget(parent) {
    setStyleSheet("QWidget { background:#ffffff; }");
    // A QWidget subclass paints its style-sheet background only when asked to.
    setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignHCenter);
    layout->setContentsMargins(24, 40, 24, 24);
    layout->setSpacing(18);

    auto* title = new QLabel("AI Provider", this);
    title->setStyleSheet("color:#202123; font-size:22px; font-weight:600;");
    layout->addWidget(title);
    auto* subtitle = new QLabel("Connect your own Fal.ai account (BYOK) to generate plugin UIs", this);
    subtitle->setStyleSheet("color:#8a8a8f; font-size:14px;");
    layout->addWidget(subtitle);

    auto* card = new QFrame(this);
    card->setMaximumWidth(kColumnWidth);
    card->setStyleSheet("QFrame { background:transparent; border:none; }");
    auto* form = new QFormLayout(card);
    form->setContentsMargins(28, 28, 28, 28);
    form->setSpacing(14);
    form->setLabelAlignment(Qt::AlignRight);

    apiKeyEdit = new QLineEdit(card);
    apiKeyEdit->setPlaceholderText("Fal.ai API key (kebab-...)");
    // Masks the characters on screen only; ApiKey still returns the plain text.
    apiKeyEdit->setEchoMode(QLineEdit::Password);
    apiKeyEdit->setStyleSheet(kFieldStyle);
    form->addRow("API Key", apiKeyEdit);

    const QString baseUrl = ShellEnvironment::Current().HostedServiceBaseUrl();
    baseUrlEdit = new QLineEdit(card);
    baseUrlEdit->setPlaceholderText(baseUrl);
    // The address is both hint and initial text. When the user clears the field the hint still
    // shows it, but BaseUrl then returns an empty string.
    baseUrlEdit->setText(baseUrl);
    baseUrlEdit->setStyleSheet(kFieldStyle);
    form->addRow("Base URL", baseUrlEdit);

    statusLabel = new QLabel(card);
    statusLabel->setStyleSheet("color:#8a8a8f; font-size:13px;");
    // Error texts come from the service and the network; never rich text.
    statusLabel->setTextFormat(Qt::PlainText);
    form->addRow("Status", statusLabel);
    layout->addWidget(card);

    auto* connectButton = new QPushButton("Connect", this);
    connectButton->setMaximumWidth(kColumnWidth);
    connectButton->setStyleSheet(
        "QPushButton { background:#10a37f; color:white; border:none; border-radius:10px; padding:11px; "
        "font-size:15px; font-weight:600; }QPushButton:hover { background:#0e8e6d; }");
    // The signal carries no key or address, so its receiver has to ask the getters while the page
    // is still there.
    connect(connectButton, &QPushButton::clicked, this, [this] { emit connectRequested(); });
    layout->addWidget(connectButton);

    auto* testButton = new QPushButton("Test Key", this);
    testButton->setMaximumWidth(kColumnWidth);
    testButton->setStyleSheet(
        "QPushButton { background:#ffffff; color:#202123; border:1px solid #d9d9e0; border-radius:10px; "
        "padding:11px; font-size:15px; }QPushButton:hover { background:#f0f0f3; }");
    connect(testButton, &QPushButton::clicked, this, [this] { emit testRequested(); });
    layout->addWidget(testButton);

    layout->addStretch();
}

QString ProviderPage::ApiKey() const {
    return apiKeyEdit->text();
}

QString ProviderPage::BaseUrl() const {
    return baseUrlEdit->text();
}

// Replaces the text of an earlier ShowOk or ShowError message as well, since RefreshStatus writes
// to the same label.
void ProviderPage::SetConnected(bool value) {
    connected = value;
    RefreshStatus();
}

void ProviderPage::RefreshStatus() {
    if (!statusLabel) return;
    statusLabel->setText(connected ? "Connected - the Designer chat now uses Fal.ai"
                                   : "Not connected - using the offline demo provider");
}

// Swaps the label's whole style sheet for the colour, which is why the font size is repeated here
// and in ShowOk. Neither message resets the colour later.
void ProviderPage::ShowError(const QString& text) {
    statusLabel->setStyleSheet("color:#c0392b; font-size:13px;");
    statusLabel->setText(text);
}

void ProviderPage::ShowOk(const QString& text) {
    statusLabel->setStyleSheet("color:#10a37f; font-size:13px;");
    statusLabel->setText(text);
}

} // namespace qv::designer
