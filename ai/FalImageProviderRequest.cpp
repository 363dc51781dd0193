/*
 * Builds the POST request that submits a picture job. The prefix of the model id decides how the
 * size is expressed: one family takes the nearest aspect ratio label, and other models take a
 * width and height fitted to a pixel budget and a step of 16. A reference picture travels inside
 * the JSON body as a Base64 data address. Nothing is sent from here, and the configuration is used
 * as it stands, so callers validate it first.
 */
#include <cmath>
#include <string_view>

#include "ai/Base64.h"
#include "ai/FalImageProvider.h"
#include "core/Json.h"
#include "core/gfx/ImageFormat.h"

namespace qv::ai {

namespace {

constexpr std::string_view kFixedSizeFamily = "google/nano-banana-3";
constexpr std::string_view kTransparentFreeSizeFamily = "openai/gpt-image-2";

constexpr int32_t kLowerBudget = 655360;
constexpr int32_t kUpperBudget = 8294400;
constexpr int32_t kSideStep = 16;
constexpr int32_t kSmallestSide = 16;
constexpr int32_t kLargestSide = 3840;
constexpr int32_t kDefaultSide = 1024;

// A side below 1 counts as square. For 1000 by 700 the ratio is about 1.43, which lies nearer to
// 3:2 than to 4:3, so "3:2" is returned; on a tie the earlier row wins because the comparison is
// strict.
const char* NearestRatioLabel(int32_t width, int32_t height) {
    struct Ratio {
        const char* label;
        double ratio;
    };
    static constexpr Ratio kNanoRatios[] = {
        {"21:9", 21.0 / 9.0}, {"16:9", 16.0 / 9.0}, {"3:2", 3.0 / 2.0}, {"4:3", 4.0 / 3.0}, {"5:4", 5.0 / 4.0},
        {"1:1", 1.0},         {"4:5", 4.0 / 5.0},   {"3:4", 3.0 / 4.0}, {"2:3", 2.0 / 3.0}, {"9:16", 9.0 / 16.0},
        {"4:1", 4.0},         {"1:4", 1.0 / 4.0},   {"8:1", 8.0},       {"1:8", 1.0 / 8.0},
    };
    const double r = width >= 1 && height >= 1 ? double(width) / double(height) : 1.0;
    const char* best = "1:1";
    double bestDistance = 1e100;
    for (const Ratio& row : kNanoRatios) {
        // On the log scale a ratio and its inverse are equally far from 1:1.
        const double distance = std::fabs(std::log(r) - std::log(row.ratio));
        if (distance < bestDistance) {
            best = row.label;
            bestDistance = distance;
        }
    }
    return best;
}

struct Size {
    int32_t width;
    int32_t height;
};

// Scales by the square root of the area ratio, which keeps the proportions, then rounds and
// corrects. For 512 by 512 the factor is about 1.58, giving 809 and after rounding 816 a side,
// which is within the budget.
Size FitSize(int32_t width, int32_t height) {
    if (width < 1 && height < 1) return {kDefaultSide, kDefaultSide};
    if (width < 1) width = kDefaultSide;
    if (height < 1) height = kDefaultSide;
    const double area = double(width) * double(height);
    if (area < kLowerBudget || area > kUpperBudget) {
        const double s = std::sqrt((area < kLowerBudget ? kLowerBudget : kUpperBudget) / area);
        width = int32_t(double(width) * s);
        height = int32_t(double(height) * s);
    }
    auto roundSide = [](int32_t side) {
        const int32_t rounded = (side + kSideStep / 2) / kSideStep * kSideStep;
        return rounded < kSmallestSide ? kSmallestSide : rounded > kLargestSide ? kLargestSide : rounded;
    };
    width = roundSide(width);
    height = roundSide(height);
    // Clamping can leave the area too small: 100 by 4000 scales to 128 by 5120, is cut to 3840,
    // and the shorter side then grows to 176. The product fits int32_t, since no side exceeds
    // 3840.
    while (width * height < kLowerBudget) {
        int32_t& side = width <= height ? width : height;
        if (side > kLargestSide - kSideStep) break;
        side += kSideStep;
    }
    // Rounding up can pass the upper bound: 2888 by 2872 becomes 2896 by 2880, and the longer side
    // then drops one step to 2880.
    while (width * height > kUpperBudget) {
        int32_t& side = width > height ? width : height;
        if (side < 2 * kSideStep) break;
        side -= kSideStep;
    }
    return {width, height};
}

// The data address names what the bytes really are; unknown bytes keep the
// PNG label the service has always been sent.
const char* ImageMediaType(const std::vector<uint8_t>& bytes) {
    switch (gfx::DetectImageFormat(bytes.data(), bytes.size())) {
    case gfx::ImageFormat::Jpeg: return "image/jpeg";
    case gfx::ImageFormat::Webp: return "image/webp";
    default: return "image/png";
    }
}

} // namespace

HttpRequest FalImageProvider::BuildRequest(const String& prompt, int32_t width, int32_t height,
                                           const String& quality, const String& model,
                                           const std::vector<uint8_t>& referencePng, bool transparent) const {
    const String& effectiveModel = model.empty() ? config_.modelId : model;

    Json body = Json::Object();
    body.Set("prompt", Json(prompt));
    body.Set("output_format", Json("png"));
    if (effectiveModel.starts_with(kFixedSizeFamily)) {
        body.Set("aspect_ratio", Json(NearestRatioLabel(width, height)));
        body.Set("resolution", Json("1K"));
        if (transparent) body.Set("background", Json("transparent"));
    } else {
        const Size size = FitSize(width, height);
        Json imageSize = Json::Object();
        imageSize.Set("width", Json(double(size.width)));
        imageSize.Set("height", Json(double(size.height)));
        body.Set("image_size", std::move(imageSize));
        if (!quality.empty()) body.Set("quality", Json(quality));
        // For a model of neither family the wish for transparency is left out of the request
        // without an error.
        if (transparent && effectiveModel.starts_with(kTransparentFreeSizeFamily))
            body.Set("background", Json("transparent"));
    }
    if (!referencePng.empty()) {
        String dataUrl = String("data:") + ImageMediaType(referencePng) + ";base64,";
        dataUrl += EncodeBase64(referencePng.data(), referencePng.size());
        Json urls = Json::Array();
        urls.PushBack(Json(std::move(dataUrl)));
        body.Set("image_urls", std::move(urls));
    }

    HttpRequest request;
    request.method = "POST";
    request.url = config_.baseUrl + "/" + effectiveModel;
    request.headers.emplace_back("Authorization", "Key " + config_.apiKey);
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = body.Dump(false);
    return request;
}

} // namespace qv::ai
