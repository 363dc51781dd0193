#include "app/pages/ProviderPage.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace qv::designer {
namespace {

QPushButton* Button(QWidget& page, const QString& text) {
    for (QPushButton* button : page.findChildren<QPushButton*>()) {
        if (button->text() == text) return button;
    }
    return nullptr;
}

// The field beside the form's "Status" caption.
QLabel* StatusLabel(QWidget& page) {
    auto* form = page.findChild<QFormLayout*>();
    if (!form) return nullptr;
    for (int row = 0; row < form->rowCount(); ++row) {
        QLayoutItem* caption = form->itemAt(row, QFormLayout::LabelRole);
        QLayoutItem* field = form->itemAt(row, QFormLayout::FieldRole);
        auto* label = caption ? qobject_cast<QLabel*>(caption->widget()) : nullptr;
        if (label && label->text() == "Status" && field) return qobject_cast<QLabel*>(field->widget());
    }
    return nullptr;
}

TEST(ProviderPageTest, StatusIsEmptyUntilTheFirstRefreshThenFollowsTheConnection) {
    ProviderPage page;
    QLabel* status = StatusLabel(page);
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->text().isEmpty());

    page.RefreshStatus();
    EXPECT_EQ(status->text(), "Not connected - using the offline demo provider");
    page.SetConnected(true);
    EXPECT_EQ(status->text(), "Connected - the Designer chat now uses Fal.ai");
    page.SetConnected(false);
    EXPECT_EQ(status->text(), "Not connected - using the offline demo provider");
}

TEST(ProviderPageTest, ErrorAndOkColourTheStatusAndAStateChangeKeepsTheColour) {
    ProviderPage page;
    QLabel* status = StatusLabel(page);
    ASSERT_NE(status, nullptr);

    page.ShowError("Fal.ai rejected the API key (auth failed)");
    EXPECT_EQ(status->text(), "Fal.ai rejected the API key (auth failed)");
    EXPECT_EQ(status->styleSheet(), "color:#c0392b; font-size:13px;");
    page.SetConnected(false);
    EXPECT_EQ(status->text(), "Not connected - using the offline demo provider");
    EXPECT_EQ(status->styleSheet(), "color:#c0392b; font-size:13px;");

    page.ShowOk("<b>Key accepted</b>");
    EXPECT_EQ(status->styleSheet(), "color:#10a37f; font-size:13px;");
    EXPECT_EQ(status->textFormat(), Qt::PlainText);
}

TEST(ProviderPageTest, KeyAndAddressAreReturnedAsTypedWithTheServiceAsDefault) {
    ProviderPage page;
    const QList<QLineEdit*> edits = page.findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 2);
    QLineEdit* key = edits[0]->echoMode() == QLineEdit::Password ? edits[0] : edits[1];
    QLineEdit* url = key == edits[0] ? edits[1] : edits[0];
    EXPECT_EQ(key->echoMode(), QLineEdit::Password);
    EXPECT_EQ(key->placeholderText(), "Fal.ai API key (kebab-...)");
    EXPECT_EQ(page.BaseUrl(), "https://queue.fal.run");
    EXPECT_EQ(url->placeholderText(), "https://queue.fal.run");

    QTest::keyClicks(key, "  abc:def ");
    EXPECT_EQ(page.ApiKey(), "  abc:def ");
    url->setText(" http://127.0.0.1:9/ ");
    EXPECT_EQ(page.BaseUrl(), " http://127.0.0.1:9/ ");
}

TEST(ProviderPageTest, ButtonsReportTheirIntents) {
    ProviderPage page;
    QSignalSpy connects(&page, &ProviderPage::connectRequested);
    QSignalSpy tests(&page, &ProviderPage::testRequested);
    ASSERT_NE(Button(page, "Connect"), nullptr);
    ASSERT_NE(Button(page, "Test Key"), nullptr);

    QTest::mouseClick(Button(page, "Connect"), Qt::LeftButton);
    EXPECT_EQ(connects.count(), 1);
    EXPECT_EQ(tests.count(), 0);
    QTest::mouseClick(Button(page, "Test Key"), Qt::LeftButton);
    EXPECT_EQ(connects.count(), 1);
    EXPECT_EQ(tests.count(), 1);
}

} // namespace
} // namespace qv::designer
