#include "desktop/JpegStrips.h"

#include <QFile>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <system_error>
#include <thread>

#include <jpeglib.h>

namespace {

// A decode ends at its first error or warning: either means the file needs the usual reader, which
// says what is wrong with it (or shows what it can of a damaged one, as always).
struct Failure {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

[[noreturn]] void failOnError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<Failure*>(cinfo->err)->jump, 1);
}

void failOnWarning(j_common_ptr cinfo, int level) {
    if (level < 0)
        failOnError(cinfo);
}

// One decompressor over the whole file, set up as the usual reader sets it up.
class Strip {
public:
    Strip(const QByteArray& data, int denom) : m_data(data), m_denom(denom) {
        m_cinfo.err = jpeg_std_error(&m_failure.mgr);
        m_failure.mgr.error_exit = failOnError;
        m_failure.mgr.emit_message = failOnWarning;
        jpeg_create_decompress(&m_cinfo);
    }
    ~Strip() { jpeg_destroy_decompress(&m_cinfo); }
    Strip(const Strip&) = delete;
    Strip& operator=(const Strip&) = delete;

    // Reads the header and plans the output; false when the file is not one to split.
    bool start() {
        if (setjmp(m_failure.jump))
            return false;
        jpeg_mem_src(&m_cinfo, reinterpret_cast<const unsigned char*>(m_data.constData()),
                     static_cast<unsigned long>(m_data.size()));
        if (jpeg_read_header(&m_cinfo, TRUE) != JPEG_HEADER_OK || m_cinfo.progressive_mode ||
            m_cinfo.jpeg_color_space != JCS_YCbCr || m_cinfo.num_components != 3)
            return false;
        m_cinfo.scale_num = 1;
        m_cinfo.scale_denom = static_cast<unsigned int>(m_denom);
        m_cinfo.dct_method = JDCT_ISLOW;
        m_cinfo.do_fancy_upsampling = TRUE;
        m_cinfo.out_color_space = JCS_EXT_BGRX; // RGB32's byte order here; X comes out as 0xff
        jpeg_calc_output_dimensions(&m_cinfo);
        return true;
    }

    int width() const { return int(m_cinfo.output_width); }
    int height() const { return int(m_cinfo.output_height); }
    // Output rows per row of blocks: a split there skips whole rows of codes.
    int rowGroup() const { return m_cinfo.max_v_samp_factor * m_cinfo.min_DCT_scaled_size; }

    // Decodes rows [from, to) into the rows at bits; false on any error or warning.
    bool decode(uchar* bits, qsizetype stride, int from, int to) {
        if (setjmp(m_failure.jump))
            return false;
        if (!jpeg_start_decompress(&m_cinfo))
            return false;
        int row = from > 0 ? int(jpeg_skip_scanlines(&m_cinfo, JDIMENSION(from))) : 0;
        if (row != from)
            return false;
        while (row < to) {
            JSAMPROW line = bits + row * stride;
            if (jpeg_read_scanlines(&m_cinfo, &line, 1) != 1)
                return false;
            ++row;
        }
        jpeg_abort_decompress(&m_cinfo);
        return true;
    }

private:
    const QByteArray& m_data;
    const int m_denom;
    jpeg_decompress_struct m_cinfo{};
    Failure m_failure{};
};

} // namespace

QImage decodeJpegInStrips(const QString& path, int denom, qint64 maxBytes) {
    if (denom != 1 && denom != 2 && denom != 4 && denom != 8)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxBytes)
        return {};
    const QByteArray data = file.readAll();
    Strip top(data, denom), bottom(data, denom);
    if (!top.start() || !bottom.start())
        return {};
    const int w = top.width(), h = top.height();
    // Below this the second thread costs more than it saves.
    constexpr int kSmallest = 256;
    if (h < kSmallest || qint64(w) * h * 4 > maxBytes)
        return {};
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    // The bottom strip also reads the codes of the top one, about a third of a row's cost: the top
    // takes the larger share so that both end together.
    const int group = std::max(1, top.rowGroup());
    const int split = std::clamp((h * 3 / 5) / group * group, group, h - group);
    // The rows are taken once: scanLine() on one image from two threads would race in its detach.
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    bool bottomOk = false;
    std::thread other;
    try {
        other = std::thread([&] { bottomOk = bottom.decode(bits, stride, split, h); });
    } catch (const std::system_error&) {
        return {}; // no thread to be had: one decode, the usual way
    }
    const bool topOk = top.decode(bits, stride, 0, split);
    other.join();
    return topOk && bottomOk ? image : QImage();
}
