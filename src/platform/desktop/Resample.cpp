/*
 * Resizes an image in two passes, first along the rows and then down the columns. contributions
 * works out beforehand which source pixels feed each target position and with what weight, and
 * resample applies those lists. Values stay in float between the passes, so rounding to bytes
 * happens once, at the end.
 */
#include "platform/desktop/Resample.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qv {

namespace {

double sinc(double x) {
    // The limit at zero is 1; the division below would give 0 / 0.
    if (x == 0.0)
        return 1.0;
    x *= M_PI;
    return std::sin(x) / x;
}

struct Contribution {
    int first = 0;
    std::vector<float> weights;
};

std::vector<Contribution> contributions(int srcSize, int dstSize, double support, double (*kernel)(double)) {
    std::vector<Contribution> result(dstSize);
    const double scale = double(dstSize) / srcSize;
    // When shrinking, the kernel is stretched to cover all the source pixels that merge into one.
    // From 100 to 25 pixels, scale is 0.25 and widen 4, so a support of 3 reaches 12 source pixels
    // each way.
    const double widen = scale < 1.0 ? 1.0 / scale : 1.0;
    const double radius = support * widen;
    for (int i = 0; i < dstSize; ++i) {
        // Maps pixel centres, not edges. At scale 0.25, target 0 lands on 1.5, the middle of
        // source pixels 0 to 3.
        const double center = (i + 0.5) / scale - 0.5;
        int first = int(std::ceil(center - radius));
        int last = int(std::floor(center + radius));
        first = std::max(first, 0);
        last = std::min(last, srcSize - 1);
        Contribution& c = result[i];
        c.first = first;
        double sum = 0;
        for (int j = first; j <= last; ++j) {
            const double w = kernel((center - j) / widen);
            c.weights.push_back(float(w));
            sum += w;
        }
        // Dividing by the sum keeps flat areas at their brightness, also at the borders, where
        // part of the kernel is cut off.
        if (sum != 0)
            for (float& w : c.weights)
                w = float(w / sum);
        if (c.weights.empty()) {
            c.first = std::clamp(int(std::lround(center)), 0, srcSize - 1);
            c.weights.push_back(1.0f);
        }
    }
    return result;
}

// Lanczos has negative weights, so sums can overshoot near sharp edges: -12 becomes 0 and 261
// becomes 255.
inline unsigned char clampByte(float v) {
    return static_cast<unsigned char>(std::clamp(int(std::lround(v)), 0, 255));
}

} // namespace

double lanczos3(double x) {
    x = std::fabs(x);
    return x < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0;
}

// The two pieces meet at x = 1, where both give 1/6. At 0 the value is 2/3, not 1, so this filter
// softens even at unchanged size.
double bspline(double x) {
    x = std::fabs(x);
    if (x < 1.0)
        return (0.5 * x * x * x) - x * x + 2.0 / 3.0;
    if (x < 2.0) {
        x = 2.0 - x;
        return x * x * x / 6.0;
    }
    return 0.0;
}

QImage resample(const QImage& source, const QSize& size, ResampleFilter filter) {
    if (source.isNull() || size.isEmpty())
        return {};
    const bool alpha = source.hasAlphaChannel();
    // Both formats hold 32 bits per pixel, which the QRgb casts below depend on.
    const QImage src = source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // Support must match where the kernel reaches zero: 3 for lanczos3, 2 for bspline.
    const double support = filter == ResampleFilter::Lanczos3 ? 3.0 : 2.0;
    double (*kernel)(double) = filter == ResampleFilter::Lanczos3 ? &lanczos3 : &bspline;
    const int sw = src.width(), sh = src.height(), dw = size.width(), dh = size.height();
    const auto cx = contributions(sw, dw, support, kernel);
    const auto cy = contributions(sh, dh, support, kernel);

    // Horizontal pass into a float buffer of dw x sh, four channels.
    std::vector<float> mid(size_t(dw) * sh * 4);
    for (int y = 0; y < sh; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        float* out = &mid[size_t(y) * dw * 4];
        for (int x = 0; x < dw; ++x) {
            const Contribution& c = cx[x];
            float r = 0, g = 0, b = 0, a = 0;
            for (size_t k = 0; k < c.weights.size(); ++k) {
                const QRgb p = line[c.first + int(k)];
                const float w = c.weights[k];
                r += w * qRed(p);
                g += w * qGreen(p);
                b += w * qBlue(p);
                a += w * qAlpha(p);
            }
            out[x * 4] = r;
            out[x * 4 + 1] = g;
            out[x * 4 + 2] = b;
            out[x * 4 + 3] = a;
        }
    }

    QImage result(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    std::vector<float> acc(size_t(dw) * 4);
    for (int y = 0; y < dh; ++y) {
        const Contribution& c = cy[y];
        // The sums are reused for each row and must start from zero.
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (size_t k = 0; k < c.weights.size(); ++k) {
            const float w = c.weights[k];
            const float* in = &mid[size_t(c.first + int(k)) * dw * 4];
            for (int i = 0; i < dw * 4; ++i)
                acc[i] += w * in[i];
        }
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < dw; ++x)
            out[x] = qRgba(clampByte(acc[x * 4]), clampByte(acc[x * 4 + 1]), clampByte(acc[x * 4 + 2]),
                           alpha ? clampByte(acc[x * 4 + 3]) : 255);
    }
    return result;
}

} // namespace qv
