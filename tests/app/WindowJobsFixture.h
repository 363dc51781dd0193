/*
 * Helpers for tests that drive a MainWindow through jobs of a hosted image service without a
 * network or real waiting. FakeEnvironment supplies a clock that the test moves, and
 * FakeHostedService answers over loopback. The free functions find the window's controls by their
 * type, text or object name and operate them. A test normally calls ConnectTo with a running
 * service first, then chooses a model and types a prompt.
 */
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QComboBox>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QString>
#include <gtest/gtest.h>

#include "app/MainWindow.h"
#include "app/ShellEnvironment.h"
#include "app/pages/DesignerPage.h"
#include "app/pages/ProviderPage.h"
#include "tests/app/LoopbackHttpServer.h"

namespace qv::designer::test {

// Time stands still until a test moves it, sleeping returns at once (and is
// counted), and the hosted service's default address is the test's.
class FakeEnvironment : public ShellEnvironment {
public:
    std::chrono::nanoseconds MonotonicNow() const override { return std::chrono::nanoseconds(now.load()); }
    // Neither wait moves the clock, so code that waits for a deadline gets there only when the
    // test calls Advance.
    void SleepFor(std::chrono::milliseconds) const override { ++sleeps; }
    // Returns without running the event loop, so a test that depends on queued events has to
    // process them itself.
    void WaitProcessingEvents(std::chrono::milliseconds) const override { ++sleeps; }
    QString HostedServiceBaseUrl() const override { return baseUrl; }

    void Advance(std::chrono::nanoseconds step) { now += step.count(); }

    // In nanoseconds, so the clock starts at 1000 seconds. This and the counter are atomic because
    // a job on another thread may read the time while the test moves it.
    std::atomic<long long> now{1'000'000'000'000};
    mutable std::atomic<int> sleeps{0};
    QString baseUrl = QStringLiteral("http://127.0.0.1:9");
};

// Encodes in memory. PNG is lossless, so a test can compare the pixels it gets back with the given
// colour.
inline QByteArray PngOf(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A stand-in of the hosted queue service: a submit answers with the job's
// status and result addresses, the status is done at the first poll, the
// result names one picture and the picture is the given bytes.
class FakeHostedService {
public:
    // The handler captures this, so the object has to stay where it was made.
    explicit FakeHostedService(QByteArray picture)
        : picture(std::move(picture)),
          server([this](const LoopbackHttpServer::Request& request) { return Answer(request); }) {}

    QString BaseUrl() const { return server.BaseUrl(); }
    const std::vector<LoopbackHttpServer::Request>& Requests() const { return server.Requests(); }
    // The submits, in order.
    std::vector<LoopbackHttpServer::Request> Submits() const {
        // Chosen by method: a submit is the only request that Answer expects as a POST. Refused
        // submits are included.
        std::vector<LoopbackHttpServer::Request> out;
        for (const auto& request : server.Requests())
            if (request.method == "POST") out.push_back(request);
        return out;
    }

    QByteArray picture;
    int submitStatus = 200;
    // Polls answered IN_PROGRESS before the job is done.
    int pendingPolls = 1;

private:
    // Plays the whole exchange. The first submit is given /requests/1 as its result address and
    // /requests/1/status for its polls; the result then names the picture file, which returns the
    // given bytes.
    std::optional<LoopbackHttpServer::Response> Answer(const LoopbackHttpServer::Request& request) {
        const QByteArray base = server.BaseUrl().toUtf8();
        if (request.method == "POST") {
            // A refused submit starts no job, so the job number and the poll count stay as they
            // were.
            if (submitStatus != 200)
                return LoopbackHttpServer::Response{submitStatus, "{\"detail\":\"refused\"}"};
            ++jobs;
            // One counter serves all jobs, so a new submit also restarts the count for an earlier
            // job that is still being polled.
            polls = 0;
            const QByteArray job = base + "/requests/" + QByteArray::number(jobs);
            return LoopbackHttpServer::Response{200, "{\"status_url\":\"" + job +
                                                         "/status\",\"response_url\":\"" + job + "\"}"};
        }
        // Must be tested before the prefix below, because a status address starts with /requests/
        // as well.
        if (request.target.endsWith("/status")) {
            // With pendingPolls at 1 the first poll compares 0 with 1 and is still in progress;
            // the second compares 1 with 1 and is completed. Set it to 0 to be done at the first
            // poll.
            const bool done = polls++ >= pendingPolls;
            return LoopbackHttpServer::Response{200, done ? "{\"status\":\"COMPLETED\"}"
                                                          : "{\"status\":\"IN_PROGRESS\"}"};
        }
        if (request.target.startsWith("/requests/"))
            return LoopbackHttpServer::Response{200, "{\"images\":[{\"url\":\"" + base +
                                                         "/files/picture.png\"}]}"};
        if (request.target == "/files/picture.png") return LoopbackHttpServer::Response{200, picture};
        return LoopbackHttpServer::Response{404, "{}"};
    }

    int jobs = 0;
    int polls = 0;
    // Declared last, so it is built after the members its handler reads and destroyed before them.
    LoopbackHttpServer server;
};

inline QString Status(MainWindow& window) {
    return window.statusBar()->currentMessage();
}

// The text must match exactly, including any "&" that marks a shortcut key. With several matches
// the first one found is returned.
inline QPushButton* ButtonNamed(QWidget& root, const QString& text) {
    for (QPushButton* button : root.findChildren<QPushButton*>())
        if (button->text() == text) return button;
    return nullptr;
}

// Recognises the key field by its hidden input, so it finds nothing if the page shows the key in
// plain text.
inline QLineEdit* KeyField(MainWindow& window) {
    for (QLineEdit* edit : window.findChild<ProviderPage*>()->findChildren<QLineEdit*>())
        if (edit->echoMode() == QLineEdit::Password) return edit;
    return nullptr;
}

// Takes the first line edit with visible input; another one placed ahead of it on the page would
// be returned instead.
inline QLineEdit* BaseUrlField(MainWindow& window) {
    for (QLineEdit* edit : window.findChild<ProviderPage*>()->findChildren<QLineEdit*>())
        if (edit->echoMode() != QLineEdit::Password) return edit;
    return nullptr;
}

// Looks for the id in the items' data, not in their visible labels. A failed assertion leaves only
// this helper, and the calling test carries on.
inline void ChooseModel(MainWindow& window, const char* id) {
    auto* picker = window.findChild<QComboBox*>("modelPicker");
    ASSERT_NE(picker, nullptr);
    const int row = picker->findData(QString(id));
    ASSERT_GE(row, 0) << id;
    picker->setCurrentIndex(row);
}

inline void TypePrompt(MainWindow& window, const QString& text) {
    // setText emits textChanged but not textEdited, so code that listens for the latter does not
    // notice this.
    window.findChild<QLineEdit*>("promptField")->setText(text);
}

// The provider page's status line.
inline QLabel* ProviderStatus(MainWindow& window) {
    // Finds the row by its caption "Status", since the label itself changes its text. Rows without
    // a caption are passed over, and the result is null if no row fits.
    auto* form = window.findChild<ProviderPage*>()->findChild<QFormLayout*>();
    for (int row = 0; row < form->rowCount(); ++row) {
        QLayoutItem* caption = form->itemAt(row, QFormLayout::LabelRole);
        QLayoutItem* field = form->itemAt(row, QFormLayout::FieldRole);
        auto* label = caption ? qobject_cast<QLabel*>(caption->widget()) : nullptr;
        if (label && label->text() == "Status" && field) return qobject_cast<QLabel*>(field->widget());
    }
    return nullptr;
}

// Connects the window to the fake service with a key.
inline void ConnectTo(MainWindow& window, const FakeHostedService& service, const QString& key = "k-secret") {
    // The signal carries no values, so both fields have to be filled in before it is emitted in
    // place of a button press.
    KeyField(window)->setText(key);
    BaseUrlField(window)->setText(service.BaseUrl());
    emit window.findChild<ProviderPage*>()->connectRequested();
}

} // namespace qv::designer::test
