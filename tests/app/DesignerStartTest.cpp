#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <gtest/gtest.h>

#include "app/DesignerStart.h"
#include "app/MainWindow.h"
#include "app/pages/DesignerPage.h"
#include "tests/app/PrintQString.h"

namespace qv::designer {
namespace {

constexpr const char* kOutputVariable = "QV_PAGE_FONTS_OUT";

// The font each widget of the designer page draws with, as resolved, and
// the width of a line in it.
QStringList PageFonts(const MainWindow& window) {
    QStringList fonts;
    for (const QWidget* w : window.findChild<DesignerPage*>()->findChildren<QWidget*>()) {
        const QFontInfo info(w->font());
        fonts << QString("%1 %2: %3 %4px weight %5, %6 wide")
                     .arg(w->metaObject()->className(), w->objectName(), info.family())
                     .arg(info.pixelSize())
                     .arg(info.weight())
                     .arg(QFontMetrics(w->font()).horizontalAdvance("Plugin UI Dimension 816 x 816"));
    }
    return fonts;
}

// Run by the test below in a process of its own, where the GUI thread reads
// the font list itself: writes the page's fonts and the window's first
// frame beside the file its variable names.
TEST(DesignerStartTest, WindowWithoutAPreloadWhenAskedByTheNextTest) {
    const QString out = qEnvironmentVariable(kOutputVariable);
    if (out.isEmpty()) GTEST_SKIP() << "only run by the next test";
    MainWindow window(nullptr, MainWindow::HiddenPages::AfterFirstFrame);
    ShowOnScreen(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(PageFonts(window).join('\n').toUtf8());
    file.close();
    ASSERT_TRUE(window.grab().toImage().save(out + ".png"));
}

TEST(DesignerStartTest, FontsReadOnAWorkerResolveAsWhenTheGuiThreadReadsThem) {
    FontPreload fonts;
    const auto started = StartMainWindow(fonts);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(started.get()));

    const QString out = QDir::current().absoluteFilePath("fonts.txt");
    QProcess own;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kOutputVariable, out);
    own.setProcessEnvironment(environment);
    own.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=DesignerStartTest.WindowWithoutAPreloadWhenAskedByTheNextTest"});
    ASSERT_TRUE(own.waitForFinished(60000));
    ASSERT_EQ(own.exitCode(), 0) << own.readAllStandardOutput().toStdString();
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList expected = QString::fromUtf8(file.readAll()).split('\n');
    ASSERT_GT(expected.size(), 10);
    EXPECT_EQ(PageFonts(*started), expected);
    const QImage frame(out + ".png");
    ASSERT_FALSE(frame.isNull());
    EXPECT_TRUE(started->grab().toImage().convertToFormat(frame.format()) == frame);
}

} // namespace
} // namespace qv::designer
