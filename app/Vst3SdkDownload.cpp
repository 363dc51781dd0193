/*
 * Fetches the SDK's archives one at a time into a temporary staging folder, then unpacks and
 * merges them into one tree that is renamed to its final place. After Start, the network's signals
 * drive the download: StorePartBytes writes and hashes what arrives, and HandlePartFinished checks
 * the part and calls StartNextPart for the next. Success, failure and cancellation all end in
 * Finish, which calls Assemble only when every part has arrived. The members for the current
 * reply, file, hash and index describe one part at a time, while the staging folder has to last
 * from Start until Assemble is done.
 */
#include "app/Vst3SdkDownload.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QProgressDialog>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include "app/CopyTreeRecursive.h"
#include "app/QtConvert.h"
#include "app/SdkDiscovery.h"
#include "app/ShellEnvironment.h"
#include "app/ZipEntryCheck.h"

namespace qv::designer {

namespace {

// Limits only the start of the tool; the extraction itself may take as long as it needs.
constexpr int kUnzipStartTimeoutMs = 10000;
constexpr const char* kDialogTitle = "Quorvel X";
constexpr const char* kFailedTitle = "VST3 SDK download failed";
// Also the marker by which Finish tells a cancellation from an error, so it must be passed on
// unchanged.
constexpr const char* kCancelled = "cancelled";

QString Repository(int part) { return QString::fromLatin1(kVst3SdkParts[part].repository); }

// The bar counts parts, not bytes. An empty cancel text gives a dialog without a cancel button, as
// the extraction uses.
QProgressDialog* MakeProgressDialog(QWidget* window, const QString& label, const QString& cancelText) {
    auto* dialog = new QProgressDialog(label, cancelText, 0, kVst3SdkPartCount, window);
    if (cancelText.isEmpty()) dialog->setCancelButton(nullptr);
    dialog->setWindowTitle(QString::fromLatin1(kDialogTitle));
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setMinimumDuration(0);
    // Without these two the dialog would hide and reset itself on reaching the maximum, while its
    // owner still uses it.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    return dialog;
}

// The dialog may be the sender of the signal being handled (its cancel
// button), so it is deleted once control is back in the event loop.
void Dismiss(QProgressDialog* dialog) {
    if (dialog == nullptr) return;
    dialog->close();
    dialog->deleteLater();
}

// The folder an archive unpacked into, or its only sub-folder when it has one
// (archives of a tagged release wrap everything in "<repository>-<tag>").
QString ContentFolder(const QString& extracted) {
    const QStringList folders = QDir(extracted).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // With no folder or several, the archive has no wrapper and is taken as it is.
    return folders.size() == 1 ? QDir(extracted).filePath(folders.front()) : extracted;
}

// Returns an empty string on success and the text to show otherwise. It blocks until the tool
// ends.
QString Unzip(const QString& archive, const QString& into) {
    const ShellEnvironment& environment = ShellEnvironment::Current();
    const QString notStarted = QStringLiteral("Could not start the extraction tool (%1)").arg(QStringLiteral("unzip"));
    const QString program = QStandardPaths::findExecutable(QStringLiteral("unzip"), environment.ExecutableSearchPath());
    if (program.isEmpty()) return notStarted;
    QProcess process;
    // The arguments go to the program as a list, with no shell between, so spaces in the paths
    // need no quoting. "-o" overwrites without asking, as nobody could answer a question from the
    // tool.
    process.start(program, {QStringLiteral("-q"), QStringLiteral("-o"), archive, QStringLiteral("-d"), into});
    if (!process.waitForStarted(kUnzipStartTimeoutMs)) return notStarted;
    process.waitForFinished(-1);
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) return {};
    // The tool's own error text says more than an exit code; the general message is used only when
    // it printed none.
    const QString output = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return output.isEmpty() ? QStringLiteral("Extraction failed for %1").arg(archive) : output;
}

// Moves the assembled tree over the target; the earlier copy is set aside
// first and put back when the new one cannot take its place.
QString MoveIntoPlace(const QString& assembled, const QString& target) {
    const QFileInfo targetInfo(target);
    QDir parent = targetInfo.dir();
    const QString replaceFailed = QStringLiteral("Could not replace %1").arg(target);
    // exists() follows links and is false for a link whose target is gone. Such a link still
    // occupies the name, so it has to be set aside like a real folder.
    if (!targetInfo.exists() && !targetInfo.isSymLink()) return parent.rename(assembled, target) ? QString() : replaceFailed;

    // Made in the target's own parent folder, so that setting the old copy aside is a rename and
    // not a copy. The old copy is deleted with this folder when the function returns.
    QTemporaryDir previous(parent.filePath(QStringLiteral(".vst3sdk-previous-XXXXXX")));
    if (!previous.isValid()) return replaceFailed;
    const QString setAside = previous.filePath(QStringLiteral("vst3sdk"));
    if (!parent.rename(target, setAside)) return replaceFailed;
    if (parent.rename(assembled, target)) return {};
    // Has to happen before "previous" goes out of scope, which would delete the earlier copy with
    // it.
    parent.rename(setAside, target);
    return replaceFailed;
}

} // namespace

Vst3SdkDownload::Vst3SdkDownload(QWidget* window) : QObject(window), window(window) {}

// A digest in the parts table wins over one in the settings. The settings value is put in lower
// case because the computed digest is lower-case hex and the two are compared as text; a digest in
// the table must already have that form. An empty result means that none is recorded.
QString Vst3SdkDownload::ExpectedSha256(const Vst3SdkPart& part) {
    if (part.sha256 != nullptr) return QString::fromLatin1(part.sha256);
    const QSettings settings(QStringLiteral("Quorvel"), QStringLiteral("Designer"));
    return settings.value(QStringLiteral("vst3sdk/sha256/") + QLatin1String(part.repository))
        .toString()
        .toLower();
}

Vst3SdkDownload::~Vst3SdkDownload() {
    // The manager aborts its replies as it goes; their last signals must not
    // reach this half-destroyed object.
    if (network != nullptr) {
        network->disconnect(this);
        delete network;
    }
    Dismiss(progressDialog);
}

QString Vst3SdkDownload::ArchiveUrl(const char* repository) {
    return ShellEnvironment::Current().CodeHostingBaseUrl() +
           QStringLiteral("/steinbergmedia/%1/archive/refs/tags/%2.zip")
               .arg(QString::fromLatin1(repository), QString::fromLatin1(kVst3SdkTag));
}

bool Vst3SdkDownload::Ask(const QString& title, const QString& text) {
    return QMessageBox::question(window, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void Vst3SdkDownload::Inform(const QString& title, const QString& text) { QMessageBox::information(window, title, text); }

void Vst3SdkDownload::Warn(const QString& title, const QString& text) { QMessageBox::warning(window, title, text); }

// Needs the staging folder, so it may be called only between its creation in Start and its reset
// in Finish.
QString Vst3SdkDownload::ArchivePath(int part) const { return staging->filePath(Repository(part) + ".zip"); }

void Vst3SdkDownload::Start() {
    if (downloading) return;
    const QString found = FindVst3SdkDir();
    if (!found.isEmpty()) {
        // An SDK already on the machine is used in place of a download; this path does not emit
        // finished.
        emit sdkFolderFound(found);
        Inform(QStringLiteral("VST3 SDK"),
               QStringLiteral("The VST3 SDK is already installed at:\n%1\n\nIt has been set as this project's VST3 SDK dir.")
                   .arg(found));
        return;
    }
    const QString question =
        QStringLiteral("Download the Steinberg VST3 SDK (%1) from GitHub?\n\n%2 archives (about 80 MB) will be "
                       "downloaded and assembled into:\n%3\n\n")
            .arg(QString::fromLatin1(kVst3SdkTag))
            .arg(kVst3SdkPartCount)
            .arg(DownloadedVst3SdkDir()) +
        QStringLiteral("The VST3 SDK is made by Steinberg Media Technologies GmbH and licensed under the GPLv3; "
                       "see LICENSE.txt in the SDK.");
    if (!Ask(QStringLiteral("Download VST3 SDK"), question)) return;

    // Made once and kept for later downloads, so that its finished signal is connected a single
    // time and each reply is handled once.
    if (network == nullptr) {
        network = new QNetworkAccessManager(this);
        connect(network, &QNetworkAccessManager::finished, this, &Vst3SdkDownload::HandlePartFinished);
    }
    // A folder of its own per download: nothing another program put in the
    // shared temporary folder is read or removed.
    staging = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/Quorvex-vst3sdk-XXXXXX"));
    if (!staging->isValid()) {
        Finish(false, QStringLiteral("Could not create a staging folder in %1").arg(QDir::tempPath()));
        return;
    }
    // Set only once the staging folder exists; from here on a second Start returns at once.
    downloading = true;
    partIndex = 0;
    progressDialog = MakeProgressDialog(window, QStringLiteral("Downloading VST3 SDK..."), QStringLiteral("Cancel"));
    connect(progressDialog, &QProgressDialog::canceled, this, [this] {
        // Only aborts the request. The abort makes the manager report the reply as finished, and
        // HandlePartFinished then ends the download as cancelled.
        if (reply) reply->abort();
    });
    StartNextPart();
}

// Runs once for each part and once more after the last: with three parts, the call with index 3
// finishes the download.
void Vst3SdkDownload::StartNextPart() {
    if (!downloading) return;
    if (partIndex >= kVst3SdkPartCount) {
        Finish(true, {});
        return;
    }
    if (progressDialog) {
        progressDialog->setLabelText(QStringLiteral("Downloading %1 (%2 of %3)...")
                                         .arg(Repository(partIndex))
                                         .arg(partIndex + 1)
                                         .arg(kVst3SdkPartCount));
        // A modal dialog processes events here, so the user may have
        // cancelled before the next request exists to be aborted.
        progressDialog->setValue(partIndex);
        if (progressDialog && progressDialog->wasCanceled()) {
            Finish(false, QString::fromLatin1(kCancelled));
            return;
        }
    }
    // Stored as it arrives: a part never sits whole in memory.
    partFile = std::make_unique<QFile>(ArchivePath(partIndex));
    if (!partFile->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Finish(false, QStringLiteral("Could not write %1").arg(partFile->fileName()));
        return;
    }
    // Fed with each chunk as it is written, so the digest is ready at the end without reading the
    // file back.
    partHash = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
    partBytes = 0;
    partFailure.clear();
    QNetworkRequest request(QUrl(ArchiveUrl(kVst3SdkParts[partIndex].repository)));
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Quorvex-Designer"));
    reply = network->get(request);
    connect(reply, &QNetworkReply::readyRead, this, &Vst3SdkDownload::StorePartBytes);
}

// Called for each arrival and once more from HandlePartFinished. After a first failure it ignores
// further data, so the first reason is the one reported.
void Vst3SdkDownload::StorePartBytes() {
    if (!reply || !partFile || !partFailure.isEmpty()) return;
    const QByteArray chunk = reply->readAll();
    partBytes += chunk.size();
    // Counts the bytes received, including this chunk, before writing it: with a limit of 100, a
    // chunk of 50 after 60 is refused and the file stays at 60.
    if (partBytes > maxArchiveBytes) {
        partFailure = QStringLiteral("The archive %1 is larger than %2 bytes")
                          .arg(Repository(partIndex))
                          .arg(maxArchiveBytes);
    } else if (partFile->write(chunk) != chunk.size()) {
        partFailure = QStringLiteral("Could not write %1").arg(partFile->fileName());
    } else {
        partHash->addData(chunk);
        return;
    }
    // Reached only on failure. The reason must be stored before this call, because aborting can
    // run HandlePartFinished at once, and that reads it.
    reply->abort();
}

void Vst3SdkDownload::HandlePartFinished(QNetworkReply* finishedReply) {
    // A reply that is no longer the current one is only released; its result must not touch the
    // state of a newer part.
    if (!downloading || finishedReply != reply) {
        finishedReply->deleteLater();
        return;
    }
    // Read now, because Finish dismisses the dialog that holds the answer.
    const bool cancelled = progressDialog && progressDialog->wasCanceled();
    // Takes the bytes that arrived after the last readyRead. StorePartBytes reads through the
    // reply member, so this has to come before that is cleared.
    if (finishedReply->error() == QNetworkReply::NoError) StorePartBytes();
    reply = nullptr;
    const QString failure = partFailure;
    // An abort from StorePartBytes also shows up as a network error, so the stored reason goes
    // first and the network's text is used only without one.
    if (failure.isEmpty() && finishedReply->error() != QNetworkReply::NoError) {
        const QString error = finishedReply->errorString();
        finishedReply->deleteLater();
        Finish(false, cancelled ? QString::fromLatin1(kCancelled) : error);
        return;
    }
    finishedReply->deleteLater();
    const QString archive = partFile->fileName();
    // Writes are buffered, so a full disk may show only here. The file is then closed before
    // anything else reads it.
    const bool flushed = partFile->flush();
    partFile.reset();
    if (!failure.isEmpty()) {
        Finish(false, failure);
        return;
    }
    if (!flushed) {
        Finish(false, QStringLiteral("Could not write %1").arg(archive));
        return;
    }
    const QString expected = ExpectedSha256(kVst3SdkParts[partIndex]);
    const QString received = QString::fromLatin1(partHash->result().toHex());
    if (!expected.isEmpty() && expected != received) {
        Finish(false,
               QStringLiteral("The archive %1 does not have its recorded SHA-256 (expected %2, received %3)")
                   .arg(Repository(partIndex), expected, received));
        return;
    }
    ++partIndex;
    if (progressDialog) progressDialog->setValue(partIndex);
    StartNextPart();
}

// Cleans up the download state in both cases before any message box opens. It also serves a Start
// that failed before there was a dialog or a file.
void Vst3SdkDownload::Finish(bool ok, const QString& error) {
    downloading = false;
    // Cleared before the dialog closes: closing a progress dialog emits canceled, and its handler
    // would abort a reply still held here.
    reply = nullptr;
    partFile.reset();
    Dismiss(progressDialog);
    progressDialog = nullptr;

    if (!ok) {
        staging.reset();
        // The user asked for this, so the status bar is enough and no warning opens.
        if (error == QLatin1String(kCancelled))
            emit statusMessage(QStringLiteral("VST3 SDK download cancelled"));
        else
            Warn(QString::fromLatin1(kFailedTitle),
                 QStringLiteral("The download did not complete:\n%1\n\nCheck your internet connection and try again.")
                     .arg(error));
        emit finished(false);
        return;
    }

    const QString target = DownloadedVst3SdkDir();
    // Reads the archives from the staging folder, which may therefore be removed only afterwards.
    const QString failure = Assemble(target);
    staging.reset();
    if (failure.isEmpty()) {
        const QString cleaned = QDir::cleanPath(target);
        emit sdkFolderFound(cleaned);
        emit statusMessage(QStringLiteral("VST3 SDK installed to %1").arg(target));
        Inform(QStringLiteral("VST3 SDK ready"),
               QStringLiteral("The VST3 SDK has been installed to:\n%1\n\n.vst3 builds are now enabled for this project.")
                   .arg(target));
    } else {
        Warn(QString::fromLatin1(kFailedTitle),
             QStringLiteral("The SDK could not be assembled:\n%1\n\nTry again, or download the SDK manually from ")
                     .arg(failure) +
                 ShellEnvironment::Current().CodeHostingBaseUrl() +
                 QStringLiteral("/steinbergmedia/vst3sdk and set its folder above."));
    }
    // Comes last, so listeners hear of the end after the folder was announced and the message box
    // was closed.
    emit finished(failure.isEmpty());
}

// Returns an empty string on success and the reason otherwise. The target is not touched until the
// whole tree is built and checked, so a failure before that leaves an earlier SDK as it was.
QString Vst3SdkDownload::Assemble(const QString& target) {
    const QString parent = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(parent)) return QStringLiteral("Could not create %1").arg(parent);
    // Beside the target, on the same file system, so that the finished tree
    // moves into place in one rename.
    QTemporaryDir assembly(parent + QStringLiteral("/.vst3sdk-assembly-XXXXXX"));
    if (!assembly.isValid()) return QStringLiteral("Could not create a folder in %1").arg(parent);
    const QString assembled = assembly.filePath(QStringLiteral("vst3sdk"));

    QProgressDialog* dialog = MakeProgressDialog(window, QStringLiteral("Extracting VST3 SDK..."), QString());
    QString error;
    for (int part = 0; part < kVst3SdkPartCount && error.isEmpty(); ++part) {
        dialog->setLabelText(QStringLiteral("Extracting %1 (%2 of %3)...")
                                 .arg(Repository(part))
                                 .arg(part + 1)
                                 .arg(kVst3SdkPartCount));
        dialog->setValue(part);
        // The work below blocks this thread, so the new label would not be painted without this.
        // User input stays queued, so no click can start something else in the middle.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

        const QString archive = ArchivePath(part);
        // Must come before Unzip, so that an archive whose entries are refused is never unpacked.
        // The size limit applies to each archive on its own.
        const auto checked = CheckZipEntries(archive, maxUnpackedBytes);
        if (!checked.ok) {
            error = ToQt(checked.error.message);
            break;
        }
        // Each archive gets a folder of its own; in a shared one, ContentFolder would find several
        // folders and could not tell the wrapper.
        const QString extracted = staging->filePath(QStringLiteral("extract/") + Repository(part));
        if (!QDir().mkpath(extracted)) {
            error = QStringLiteral("Could not create %1").arg(extracted);
            break;
        }
        error = Unzip(archive, extracted);
        if (!error.isEmpty()) break;

        const char* subFolder = kVst3SdkParts[part].subFolder;
        // A part without a sub-folder is the root and fills the tree itself; with the sub-folder
        // "a" the part goes to "vst3sdk/a". The root has to come first in the table, as the others
        // replace folders inside it.
        const QString destination =
            subFolder == nullptr ? assembled : assembled + QLatin1Char('/') + QLatin1String(subFolder);
        // A part replaces whatever the root archive put in its place.
        if (subFolder != nullptr) QDir(destination).removeRecursively();
        if (!CopyTreeRecursive(ToQvPath(ContentFolder(extracted)), ToQvPath(destination)))
            error = QStringLiteral("Could not assemble %1").arg(Repository(part));
    }
    Dismiss(dialog);

    // Checked while the tree is still in the temporary folder, so an incomplete one never
    // displaces a working SDK.
    if (error.isEmpty() && !IsVst3SdkDir(assembled)) error = QStringLiteral("Incomplete SDK tree");
    if (error.isEmpty()) error = MoveIntoPlace(assembled, target);
    return error;
}

} // namespace qv::designer
