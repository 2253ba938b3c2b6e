#pragma once

#include <QImage>
#include <QSize>

namespace qv {

enum class ResampleFilter {
    Lanczos3, // support 3: sharp, for the Options preview
    BSpline,  // cubic B-spline, support 2: soft, for cell pictures
};

// Separable resampling of an image to size. Downscaling widens the filter by the reduction, so
// every source pixel contributes. The result is 32-bit RGB, or ARGB when the source has alpha.
// A null image or an empty size gives a null image.
QImage resample(const QImage& source, const QSize& size, ResampleFilter filter);

// The filters' kernels, exposed for tests.
double lanczos3(double x);
double bspline(double x);

} // namespace qv
