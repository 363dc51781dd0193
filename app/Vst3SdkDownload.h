#pragma once

#include <iterator>
#include <memory>

#include <QObject>
#include <QPointer>
#include <QString>

class QCryptographicHash;
class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QProgressDialog;
class QTemporaryDir;
class QWidget;

namespace qv::designer {

struct Vst3SdkPart {
    const char* repository;
    // Where the part goes in the assembled SDK; null for the SDK's root.
    const char* subFolder;
    // The archive's SHA-256 in lower-case hex, or null where none is recorded
    // here; the settings' "vst3sdk/sha256/<repository>" then names it.
    const char* sha256 = nullptr;
};

inline constexpr const char* kVst3SdkTag = "v3.8.1_build_84";

inline constexpr Vst3SdkPart kVst3SdkParts[] = {
    {"vst3sdk", nullptr},
    {"vst3_base", "base"},
    {"vst3_cmake", "cmake"},
    {"vst3_doc", "doc"},
    {"vst3_pluginterfaces", "pluginterfaces"},
    {"vst3_public_sdk", "public.sdk"},
    {"vst3_tutorials", "tutorials"},
    {"vstgui", "vstgui4"},
};

inline constexpr int kVst3SdkPartCount = static_cast<int>(std::size(kVst3SdkParts));

// Downloads the VST3 SDK's archives one after the other on the GUI thread,
// checks and unpacks them, and assembles the SDK beside its destination, which
// it replaces only once the new tree is complete; a failed or cancelled
// download leaves an earlier copy as it was.
class Vst3SdkDownload : public QObject {
    Q_OBJECT

public:
    // The window parents the progress dialogs and the message boxes.
    explicit Vst3SdkDownload(QWidget* window);
    ~Vst3SdkDownload() override;

    // The download button: an SDK already there is reported and handed on;
    // otherwise, once the user agrees, the download starts.
    void Start();

    bool IsDownloading() const { return downloading; }
    static QString ArchiveUrl(const char* repository);
    // The digest an archive must have, lower-case hex; empty when none is known.
    static QString ExpectedSha256(const Vst3SdkPart& part);

    // Far above the largest archive and its unpacked tree.
    static constexpr qint64 kMaxArchiveBytes = 256LL * 1024 * 1024;
    static constexpr quint64 kMaxUnpackedBytes = 1024ULL * 1024 * 1024;
    qint64 maxArchiveBytes = kMaxArchiveBytes;
    quint64 maxUnpackedBytes = kMaxUnpackedBytes;

signals:
    // An SDK folder to put into the setup page's VST3 SDK field.
    void sdkFolderFound(const QString& folder);
    void statusMessage(const QString& text);
    // The download and assembly have ended, with their report shown.
    void finished(bool ok);

protected:
    // The message boxes, replaced in tests.
    virtual bool Ask(const QString& title, const QString& text);
    virtual void Inform(const QString& title, const QString& text);
    virtual void Warn(const QString& title, const QString& text);

private:
    void StartNextPart();
    // Writes what has arrived of the part to its file as it comes.
    void StorePartBytes();
    void HandlePartFinished(QNetworkReply* reply);
    void Finish(bool ok, const QString& error);
    // Unpacks the stored archives and moves the SDK into place; the error, or
    // empty on success.
    QString Assemble(const QString& target);
    QString ArchivePath(int part) const;

    QWidget* window;
    QNetworkAccessManager* network = nullptr;
    QPointer<QNetworkReply> reply;
    QPointer<QProgressDialog> progressDialog;
    std::unique_ptr<QTemporaryDir> staging;
    std::unique_ptr<QFile> partFile;
    std::unique_ptr<QCryptographicHash> partHash;
    qint64 partBytes = 0;
    // Why the part in flight was given up, or empty.
    QString partFailure;
    int partIndex = 0;
    bool downloading = false;
};

} // namespace qv::designer
