/*
 * Checks the image resampler and the shift from root to desktop coordinates. The kernels are tried
 * as plain functions first, then resample runs on small pictures whose result can be worked out by
 * hand: one flat colour, stripes, a hard edge, a translucent fill. The tests share no state, so
 * they can run in any order.
 */
#include "platform/desktop/DesktopClickThread.h"
#include "platform/desktop/Resample.h"

#include <QColor>
#include <QImage>

#include <cmath>

#include <gtest/gtest.h>

using qv::ResampleFilter;

TEST(Resample, Kernels) {
    EXPECT_DOUBLE_EQ(qv::lanczos3(0), 1.0);
    // Sine of a multiple of pi is not exactly zero in floating point, hence the tolerance here;
    // beyond the radius of 3 the kernel must return a true zero.
    for (int i = 1; i <= 3; ++i)
        EXPECT_NEAR(qv::lanczos3(i), 0.0, 1e-12) << i;
    EXPECT_EQ(qv::lanczos3(3.5), 0.0);
    EXPECT_LT(qv::lanczos3(1.5), 0.0); // the negative lobe that keeps edges sharp
    EXPECT_NEAR(qv::bspline(0), 2.0 / 3.0, 1e-12);
    EXPECT_EQ(qv::bspline(2.0), 0.0);
    // The cubic B-spline's shifted copies add up to one.
    for (double t : {0.0, 0.25, 0.5, 0.8})
        EXPECT_NEAR(qv::bspline(t) + qv::bspline(1 - t) + qv::bspline(1 + t) + qv::bspline(2 - t), 1.0, 1e-12);
}

TEST(Resample, UniformStaysUniformBothWays) {
    QImage flat(37, 23, QImage::Format_RGB32);
    flat.fill(qRgb(90, 140, 210));
    // The sizes shrink, enlarge, keep and collapse the picture. An exact match in the border
    // pixels too needs the weights there to add up to one.
    for (ResampleFilter f : {ResampleFilter::Lanczos3, ResampleFilter::BSpline})
        for (const QSize size : {QSize(5, 4), QSize(100, 61), QSize(37, 23), QSize(1, 1)}) {
            const QImage out = qv::resample(flat, size, f);
            ASSERT_EQ(out.size(), size);
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    ASSERT_EQ(out.pixel(x, y), qRgb(90, 140, 210)) << x << "," << y;
        }
}

TEST(Resample, DownscalingAveragesAndLanczosStaysSharper) {
    // Alternating black and white columns shrink to grey: every source pixel counts.
    QImage stripes(64, 8, QImage::Format_RGB32);
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 8; ++y)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const QImage grey = qv::resample(stripes, QSize(8, 1), ResampleFilter::Lanczos3);
    // Each output column spans 8 source columns, four black and four white, so the mean is 127.5.
    for (int x = 1; x < 7; ++x)
        EXPECT_NEAR(qRed(grey.pixel(x, 0)), 128, 3) << x;
    // A hard edge, enlarged: Lanczos keeps it steeper than the B-spline.
    QImage edge(8, 1, QImage::Format_RGB32);
    for (int x = 0; x < 8; ++x)
        edge.setPixel(x, 0, x < 4 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    const QImage l = qv::resample(edge, QSize(32, 1), ResampleFilter::Lanczos3);
    const QImage b = qv::resample(edge, QSize(32, 1), ResampleFilter::BSpline);
    // Enlarging 8 to 32 is a factor of 4, so the edge lies between output pixels 15 and 16; 14 and
    // 17 sit evenly around it.
    const auto slope = [](const QImage& img) { return qRed(img.pixel(17, 0)) - qRed(img.pixel(14, 0)); };
    EXPECT_GT(slope(l), slope(b));
    EXPECT_EQ(qRed(b.pixel(0, 0)), 0);
    EXPECT_EQ(qRed(b.pixel(31, 0)), 255);
}

TEST(Resample, AlphaIsKeptAndEmptyInputGivesNothing) {
    QImage argb(10, 10, QImage::Format_ARGB32);
    argb.fill(qRgba(10, 20, 30, 100));
    const QImage out = qv::resample(argb, QSize(4, 4), ResampleFilter::BSpline);
    EXPECT_TRUE(out.hasAlphaChannel());
    EXPECT_EQ(qAlpha(out.pixel(2, 2)), 100);
    EXPECT_TRUE(qv::resample(QImage(), QSize(4, 4), ResampleFilter::Lanczos3).isNull());
    EXPECT_TRUE(qv::resample(argb, QSize(0, 4), ResampleFilter::Lanczos3).isNull());
}

TEST(DesktopCoordinates, RootToDesktop) {
    // The primary monitor right of a 1920-wide secondary: desktop x = root x - 1920.
    EXPECT_EQ(qv::rootToDesktop(QPoint(100, 50), QPoint(1920, 0)), QPoint(-1820, 50));
    EXPECT_EQ(qv::rootToDesktop(QPoint(2000, 10), QPoint(1920, 0)), QPoint(80, 10));
    EXPECT_EQ(qv::rootToDesktop(QPoint(5, 5), QPoint(0, 0)), QPoint(5, 5));
}
