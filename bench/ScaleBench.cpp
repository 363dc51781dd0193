// Drives the designer window's own slots offscreen with the offline
// provider and prints, for each kind of work at a small and a large size of
// the project, the time the work took and the longest time the GUI thread
// did not return to its event loop meanwhile.
//   qv_scale_bench [generate|reopen|setup|keystroke|assets|open|all] [size]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include "ai/GenerationSession.h"
#include "app/MainWindow.h"
#include "app/PictureCache.h"
#include "app/PictureDecoder.h"
#include "app/library/AssetsPage.h"
#include "app/pages/DesignerPage.h"
#include "app/pages/SetupPage.h"
#include "app/pages/VariationStrip.h"
#include "project/QvuNode.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Runs work from the event loop, with a zero-interval timer ticking beside
// it: the longest gap between two ticks is the longest stall.
struct Measured {
    double total = 0;
    double stall = 0;
};

// Done once finished() holds after the work, checked at each tick, so that
// work the GUI thread does in steps after it counts too.
Measured Measure(const std::function<void()>& work, const std::function<bool()>& finished = {}) {
    Measured out;
    Clock::time_point last = Clock::now();
    double longest = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        longest = std::max(longest, Ms(now - last));
        last = now;
    });
    bool done = false;
    bool worked = false;
    Clock::time_point start;
    const auto finish = [&] {
        out.total = Ms(Clock::now() - start);
        done = true;
    };
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (worked && !done && finished && finished()) finish();
    });
    QTimer::singleShot(0, [&] {
        start = Clock::now();
        last = start;
        work();
        worked = true;
        // Whatever the work left queued runs before it counts as done.
        if (!finished) QTimer::singleShot(0, finish);
    });
    ticker.start();
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ticker.stop();
    longest = std::max(longest, Ms(Clock::now() - last));
    out.stall = longest;
    return out;
}

void Generate(qv::designer::MainWindow& window, int index) {
    window.findChild<QLineEdit*>("promptField")->setText(QString("a plugin with %1 knobs").arg(index % 9 + 1));
    emit window.findChild<qv::designer::DesignerPage*>()->generateRequested();
}

void Report(const char* work, int size, const Measured& m) {
    std::printf("%-32s %7d  %10.1f ms  %10.1f ms\n", work, size, m.total, m.stall);
    std::fflush(stdout);
}

// Whether the strip and the asset library's gallery show a card for each of
// n variations.
bool ShowsEveryCard(qv::designer::MainWindow& window, int n) {
    if (window.findChild<qv::designer::VariationStrip*>()->ContentLayout()->count() != n) return false;
    auto* assets = window.findChild<qv::designer::AssetsPage*>();
    if (!assets) return false;
    int cards = 0;
    for (const QLabel* label : assets->findChildren<QLabel*>())
        if (label->text().startsWith("Untitled-") && label->text().endsWith(')')) ++cards;
    return cards == n;
}

// One Generate click and the selection of its card, with n variations before.
void GenerateClick(int n) {
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    qv::designer::MainWindow window;
    window.show();
    for (int i = 0; i < n; ++i) Generate(window, i);
    auto* page = window.findChild<qv::designer::DesignerPage*>();
    const Measured m = Measure(
        [&] {
            Generate(window, n);
            emit page->variationSelected(n);
        },
        [&] { return ShowsEveryCard(window, n + 1); });
    Report("generate + select", n, m);
}

// A window started on a history of n variations.
void Reopen(int n) {
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    {
        qv::designer::MainWindow window;
        for (int i = 0; i < n; ++i) Generate(window, i);
    }
    std::unique_ptr<qv::designer::MainWindow> window;
    const Measured m = Measure(
        [&] {
            window = std::make_unique<qv::designer::MainWindow>();
            window->show();
        },
        [&] { return ShowsEveryCard(*window, n); });
    Report("reopen", n, m);
}

qv::QvuTree Knobs(int n) {
    qv::QvuTree tree;
    tree.root.w = 800;
    tree.root.h = 600;
    for (int i = 0; i < n; ++i) {
        qv::QvuNode knob;
        knob.kind = qv::QvuNode::Knob;
        knob.w = knob.h = 8;
        knob.parameterIndex = i % 4096;
        knob.text = "Knob " + std::to_string(i);
        tree.root.children.push_back(std::move(knob));
    }
    return tree;
}

// Switching to the setup page with a design of n nodes.
void Setup(int n) {
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    qv::designer::MainWindow window;
    window.show();
    window.Controller().SetQvu(Knobs(n));
    auto* page = window.findChild<qv::designer::SetupPage*>();
    const Measured m = Measure([&] {
        page->SetParameters(window.Controller().Qvu());
        window.ShowPage(1);
    });
    Report("setup page", n, m);
}

// One keystroke in a setup field of a saved project with n nodes.
void Keystroke(int n) {
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    const qv::Path file(QDir(folder.path()).filePath("Bench.qvproj").toStdString());
    {
        qv::designer::DesignerController controller;
        controller.NewProject("Bench");
        controller.SetQvu(Knobs(n));
        if (!controller.SaveProject(file).ok) return;
    }
    qv::designer::MainWindow window;
    window.show();
    window.LoadProjectPath(file);
    window.ShowPage(1);
    auto* vendor = window.findChild<QLineEdit*>("vendorNameEdit");
    // The page's first layout after the switch is not the keystroke's.
    Measure([] {});
    int key = 0;
    Measured worst;
    for (int i = 0; i < 5; ++i) {
        const Measured m = Measure([&] { vendor->setText(vendor->text() + QChar('a' + key++ % 26)); });
        worst.total = std::max(worst.total, m.total);
        worst.stall = std::max(worst.stall, m.stall);
    }
    Report("setup keystroke (worst of 5)", n, worst);
}

// n distinct 512 × 320 background pictures named after stem.
void WriteBackgrounds(const QString& backgrounds, const QString& stem, int n) {
    QDir().mkpath(backgrounds);
    for (int i = 1; i <= n; ++i) {
        QImage picture(512, 320, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb((x * i) & 255, (y + i) & 255, (x ^ y) & 255));
        picture.save(backgrounds + QString("/%1-bg-%2.png").arg(stem).arg(i));
    }
}

// An asset reload with n background pictures on disk, beside decoding and
// scaling those same files once.
void Assets(int n) {
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    const QString backgrounds = folder.path() + "/UI Generation/Ui Backgrounds";
    QDir().mkpath(backgrounds);
    // Made before the files, so that its own start-up reads none of them.
    qv::designer::MainWindow window;
    window.show();
    WriteBackgrounds(backgrounds, "Untitled", n);
    const Measured once = Measure([&] {
        for (int i = 1; i <= n; ++i) {
            QFile file(backgrounds + QString("/Untitled-bg-%1.png").arg(i));
            if (!file.open(QIODevice::ReadOnly)) continue;
            const QByteArray bytes = file.readAll();
            const std::vector<uint8_t> data(bytes.begin(), bytes.end());
            const QImage image = qv::designer::DecodePicture(data);
            (void)image.scaled(260, 200, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
    });
    Report("decode and scale each file once", n, once);
    qv::designer::PictureCache::Shared().Clear();
    Report("assets reload", n, Measure([&] { window.ReloadAssetsFromDisk(); }));
    Report("assets reload, files unchanged", n, Measure([&] { window.ReloadAssetsFromDisk(); }));
}

// Opening a saved project whose library holds n background pictures, then
// opening it again, then renaming its plug-in, which renames those files.
void Open(int n) {
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    QTemporaryDir folder;
    const qv::Path file(QDir(folder.path()).filePath("Bench.qvproj").toStdString());
    {
        qv::designer::DesignerController controller;
        controller.NewProject("Bench");
        if (!controller.SaveProject(file).ok) return;
    }
    WriteBackgrounds(folder.path() + "/UI Generation/Ui Backgrounds", "Bench", n);
    qv::designer::MainWindow window;
    window.show();
    window.ShowPage(2);
    qv::designer::PictureCache::Shared().Clear();
    Report("open project", n, Measure([&] { window.LoadProjectPath(file); }));
    Report("open project again", n, Measure([&] { window.LoadProjectPath(file); }));
    window.ShowPage(1);
    auto* name = window.findChild<QLineEdit*>("nameEdit");
    Measure([] {});
    Report("rename the plug-in", n, Measure([&] {
               name->setText("Renamed");
               emit name->editingFinished();
           }));
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    QApplication app(argc, argv);
    const char* which = argc > 1 ? argv[1] : "all";
    // A size after the work's name replaces its list of sizes.
    const int only = argc > 2 ? std::atoi(argv[2]) : 0;
    const auto sizes = [only](std::initializer_list<int> list) {
        return only > 0 ? std::vector<int>{only} : std::vector<int>(list);
    };
    const auto wanted = [&](const char* name) { return std::strcmp(which, "all") == 0 || std::strcmp(which, name) == 0; };
    std::printf("%-32s %7s  %13s  %13s\n", "work", "size", "time", "longest stall");
    if (wanted("generate"))
        for (int n : sizes({1, 25, 100, 300})) GenerateClick(n);
    if (wanted("reopen"))
        for (int n : sizes({10, 300})) Reopen(n);
    if (wanted("setup"))
        for (int n : sizes({10, 2000, 10000})) Setup(n);
    if (wanted("assets"))
        for (int n : sizes({500, 5000})) Assets(n);
    if (wanted("open"))
        for (int n : sizes({500, 5000})) Open(n);
    if (wanted("keystroke"))
        for (int n : sizes({10, 50000})) Keystroke(n);
    return 0;
}
