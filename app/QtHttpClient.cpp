/*
 * Sends a request over Qt Network and blocks the calling thread until a reply, the size limit or
 * the last failed attempt settles it. Execute checks the address, picks the redirect policy by
 * whether the request carries a secret, then runs each attempt in its own event loop with a guard
 * timer. Any HTTP status counts as an answer and goes back to the caller, while an attempt without
 * one is retried after a growing pause. Whatever is printed or returned as an error about the
 * address passes through the masking helpers first.
 */
#include "app/QtHttpClient.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string_view>

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include "app/QtConvert.h"
#include "app/ShellEnvironment.h"

namespace qv::designer {

namespace {

// The credentials of the Authorization header: what follows its scheme
// ("Key <key>"), or the whole value when it names none; empty without one.
std::string SecretOf(const qv::ai::HttpRequest& request) {
    for (const auto& [name, value] : request.headers) {
        if (qv::AsciiLowered(name) != "authorization") continue;
        std::string_view secret = value;
        const size_t blank = secret.find(' ');
        // "Key abc" has its blank at 3, so four characters go and "abc" remains.
        if (blank != std::string_view::npos) secret.remove_prefix(blank + 1);
        return std::string(secret);
    }
    return {};
}

std::string Masked(std::string text, const std::string& secret) {
    // An empty search text matches at every position, so it must not reach the loop.
    if (secret.empty()) return text;
    // The search goes on behind the three asterisks just written, so the loop ends even when the
    // secret itself consists of asterisks.
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
        text.replace(at, secret.size(), "***");
    return text;
}

// The explicit length keeps zero bytes inside a request body.
QByteArray Bytes(const std::string& text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

// Without an application object this is false, so BackOff then sleeps.
bool OnGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

// On the GUI thread the window must keep painting and answering while a key
// test backs off; a job's thread has nothing else to do and simply sleeps.
void BackOff(std::chrono::milliseconds pause) {
    const ShellEnvironment& environment = ShellEnvironment::Current();
    if (OnGuiThread())
        environment.WaitProcessingEvents(pause);
    else
        environment.SleepFor(pause);
}

} // namespace

QtHttpClient::QtHttpClient(int transferTimeoutMs) : transferTimeoutMs(transferTimeoutMs) {}

std::string QtHttpClient::DiagnosticLine(const qv::ai::HttpRequest& request, int status, const std::string& body) {
    const std::string secret = SecretOf(request);
    // Masked before the cut, so no part of a key survives at the edge.
    std::string shown = Masked(body, secret);
    if (shown.size() > kLoggedBodyBytes) {
        // A body of 700 bytes is logged as its first 600 and three dots.
        shown.resize(kLoggedBodyBytes);
        shown += "...";
    }
    return "[fal] " + std::string(request.method) + " " + Masked(request.url, secret) + " -> " +
           std::to_string(status) + " : " + shown + "\n";
}

qv::Result<qv::ai::HttpResponse> QtHttpClient::Execute(const qv::ai::HttpRequest& request) {
    const QUrl url(ToQt(request.url), QUrl::TolerantMode);
    // User info in an address hides its real host from a reader of it.
    if (!url.isValid() || !url.userInfo().isEmpty())
        return qv::Error{"Fal.ai refused the address " + Masked(request.url, SecretOf(request)), 0};
    // Qt keeps the Authorization header across a redirect to another host.
    const auto redirects = SecretOf(request).empty() ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                     : QNetworkRequest::SameOriginRedirectPolicy;
    QString lastError;
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        QNetworkRequest networkRequest(url);
        networkRequest.setTransferTimeout(transferTimeoutMs);
        networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, redirects);
        networkRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        for (const auto& [name, value] : request.headers) networkRequest.setRawHeader(Bytes(name), Bytes(value));

        // Made before the loop and the timer, so it is destroyed after them. It owns the reply,
        // which therefore goes at the end of the attempt even on a thread whose event loop never
        // runs again.
        const auto manager = std::make_unique<QNetworkAccessManager>();
        QNetworkReply* reply = manager->sendCustomRequest(networkRequest, Bytes(request.method), Bytes(request.body));

        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The transfer timeout restarts whenever bytes move; this timer bounds the whole attempt,
        // so a reply that trickles in cannot hold the caller for longer.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, [&] {
            reply->abort();
            loop.quit();
        });
        bool oversized = false;
        QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
            // The total is -1 while the length is unknown, so the received count is tested too. A
            // declared length over the limit stops the transfer at the first report.
            if (oversized || (received <= maxReplyBytes && total <= maxReplyBytes)) return;
            // Set before the abort, which emits finished at once and ends the loop.
            oversized = true;
            reply->abort();
        });
        guard.start(kGuardTimeoutMs);
        // A reply that is already finished emits no second signal, and the loop would then wait
        // for the guard.
        if (!reply->isFinished()) loop.exec();
        guard.stop();
        if (oversized) {
            reply->deleteLater();
            // No retry here: the same request would most likely bring the same large reply.
            return qv::Error{"Fal.ai reply is larger than " + std::to_string(maxReplyBytes) + " bytes", 0};
        }

        const QNetworkReply::NetworkError error = reply->error();
        const QString errorText = reply->errorString();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Qt reports a 404 or 503 as an error too, but its status makes it an answer, returned
        // without a retry. A refused connection has no status, reads as 0 and is tried again.
        const bool answered = error == QNetworkReply::NoError || (status >= 100 && status <= 599);
        std::string body;
        if (answered) body = reply->readAll().toStdString();
        reply->deleteLater();

        const std::string line = DiagnosticLine(request, status, body);
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);

        if (answered) return qv::ai::HttpResponse{status, qv::String(std::move(body))};

        lastError = errorText.isEmpty() ? QStringLiteral("HTTP %1").arg(status) : errorText;
        // The pauses are 500, 1000, 2000, 4000 and 8000 ms, 15.5 seconds in all; none follows the
        // sixth attempt.
        if (attempt + 1 < kMaxAttempts) BackOff(std::chrono::milliseconds(kFirstBackOffMs << attempt));
    }
    return qv::Error{"Fal.ai network error: " + ToQv(lastError), 0};
}

} // namespace qv::designer
