#include "app/PictureDecoder.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "app/pages/DesignerPage.h"
#include "app/pages/PreviewCanvas.h"
#include "tests/app/GuiTestImages.h"

namespace qv::designer {
namespace {

uint32_t Crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBigEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// A valid PNG whose header claims 40000 x 40000 pixels (6.4 GB of RGBA).
std::vector<uint8_t> HugeClaimPng() {
    std::vector<uint8_t> png = test::EncodedPicture(1, 1, Qt::red);
    PutBigEndian(png, 16, 40000);
    PutBigEndian(png, 20, 40000);
    PutBigEndian(png, 29, Crc32(png.data() + 12, 17));
    return png;
}

TEST(PictureDecoderTest, DecodesPicturesAndRefusesDamagedOrHugeOnes) {
    const QImage image = DecodePicture(test::EncodedPicture(30, 20, QColor(10, 200, 30), "JPG"));
    ASSERT_EQ(image.size(), QSize(30, 20));
    EXPECT_NEAR(image.pixelColor(15, 10).green(), 200, 8);
    EXPECT_EQ(DecodePicture(test::EncodedPicture(5, 4, Qt::blue)).pixelColor(2, 2), QColor(Qt::blue));
    EXPECT_TRUE(DecodePicture({}).isNull());
    EXPECT_TRUE(DecodePicture({'G', 'I', 'F', '8'}).isNull());
    EXPECT_TRUE(DecodePicture(HugeClaimPng()).isNull());
}

TEST(PictureDecoderTest, PreviewAndAttachmentRefuseAHugePicture) {
    DesignerPage page(nullptr);
    EXPECT_FALSE(page.Canvas()->SetImage(HugeClaimPng()));
    QSignalSpy status(&page, &DesignerPage::statusMessage);
    page.SetAttachment(HugeClaimPng(), "huge.png");
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status.at(0).at(0).toString(), "Could not use that image as a reference");
    EXPECT_TRUE(page.Attachment().empty());
}

TEST(PictureDecoderTest, EncodedPicturesDecodeToTheirPixels) {
    QImage opaque(37, 11, QImage::Format_RGB32);
    QImage translucent(9, 6, QImage::Format_ARGB32);
    for (QImage* image : {&opaque, &translucent})
        for (int y = 0; y < image->height(); ++y)
            for (int x = 0; x < image->width(); ++x)
                image->setPixel(x, y, qRgba(x * 7 & 255, y * 40 & 255, (x ^ y) * 13 & 255, 255 - x * 20));
    const struct {
        const char* name;
        QImage picture;
    } kCases[] = {{"opaque", opaque}, {"with alpha", translucent}, {"one pixel", opaque.copy(3, 3, 1, 1)}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> png = EncodePicture(c.picture);
        ASSERT_FALSE(png.empty());
        const QImage expected = c.picture.convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(DecodePicture(png).convertToFormat(QImage::Format_ARGB32), expected);
        EXPECT_EQ(QImage::fromData(png.data(), int(png.size()), "PNG").convertToFormat(QImage::Format_ARGB32),
                  expected);
    }
    EXPECT_TRUE(EncodePicture(QImage()).empty());
}

} // namespace
} // namespace qv::designer
