#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace qv::designer {

// The AI provider page: the hosted service's key and address, and whether
// the designer chat uses it or the offline demo provider. Connecting and
// testing the key are the window's; the page only reports the clicks.
class ProviderPage : public QWidget {
    Q_OBJECT
public:
    explicit ProviderPage(QWidget* parent = nullptr);

    // Exactly as typed, not trimmed.
    QString ApiKey() const;
    QString BaseUrl() const;

    void SetConnected(bool connected);
    // As last set by SetConnected.
    bool IsConnected() const { return connected; }
    // Sets the text for the connection state; the colour stays as it was.
    void RefreshStatus();
    void ShowError(const QString& text);
    void ShowOk(const QString& text);

signals:
    void connectRequested();
    void testRequested();

private:
    QLineEdit* apiKeyEdit = nullptr;
    QLineEdit* baseUrlEdit = nullptr;
    QLabel* statusLabel = nullptr;
    bool connected = false;
};

} // namespace qv::designer
