#pragma once

#include "platform/core/Colors.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <future>
#include <optional>

// Background positions as the settings store them.
enum BackgroundPosition { bpStretch = 0, bpCenter = 1, bpFit = 2, bpFill = 3, bpTile = 4 };

// One monitor's background: its size, where it lies (desktop coordinates), whether it is the
// primary one, and the primary screen's size that every layout is computed for.
struct BackgroundTarget {
    QSize size;
    QPoint pos;
    bool primary = true;
    QSize primarySize;
};

// The monitor's background: the colour alone when picture is null, else the picture laid out by
// position for the primary screen's size (centred on a monitor of another size). Pure.
QImage drawDesktopBackground(const BackgroundTarget& target, const QImage& picture, int position, TColor colour);
// False when the picture covers the whole target opaquely: the colour does not show.
bool backgroundShowsColour(const BackgroundTarget& target, const QImage& picture, int position);

// The tile pattern of a non-primary monitor, continuing the tiling that starts at the primary
// monitor's top-left corner.
QImage tileForSecondary(const BackgroundTarget& target, const QImage& picture);

// The desktop-wide bitmap for two monitors, applied tiled from the primary's top-left corner:
// the other monitor goes right of or below the primary, its part at negative coordinates wrapped.
// Where the other monitor's picture sits in that bitmap, or nothing when it is split and wrapped.
std::optional<QPoint> secondaryPlacement(const QSize& primary, const QSize& secondary, const QPoint& secondaryPos);
QImage composeTwoMonitors(const QImage& primary, const QImage& secondary, const QPoint& secondaryPos,
                          const QSize& desktopSize);

// The size a picture must keep for drawDesktopBackground to scale it down to target; an invalid
// size when the layout shows the picture's own pixels (centre, tile).
QSize decodeCover(const BackgroundTarget& target, int position);

// A picture loaded once and kept while its file, modification time and size stay the same, with
// the last few backgrounds drawn from it. A redraw that only changes the calendar decodes and
// scales nothing. A large JPEG is decoded at the smallest reduction that still covers what the
// layout needs.
class BackgroundCache {
public:
    enum class Load { Ok, Missing, Bad };
    ~BackgroundCache();
    // Loads (or takes from the cache) the picture, at least cover large (invalid: full size); a
    // file that cannot be decoded or has a zero size is Bad, with error set.
    Load picture(const QString& path, QImage& picture, QString* error = nullptr, const QSize& cover = QSize());
    // What picture() says of the file, without decoding again a picture that release() let go
    // while its file stays the same.
    Load check(const QString& path, QString* error = nullptr, const QSize& cover = QSize());
    QImage background(const QString& path, const BackgroundTarget& target, int position, TColor colour);
    // Lets the decoded picture go and keeps only the drawn backgrounds whose cache keys are in
    // keep: they are all a redraw over the same layout needs. A later layout decodes again.
    void release(const QList<qint64>& keep);
    // Starts decoding the picture on a worker thread; the next picture() of it takes the result.
    // With a target, the worker also draws that background, which background() then finds.
    struct Layout {
        BackgroundTarget target;
        int position = 0;
        TColor colour = 0;
    };
    void prefetch(const QString& path, const QSize& cover, const std::optional<Layout>& layout = std::nullopt);
    // A copy of background to draw on (hugePageCopy): the one the prefetch made beside it when
    // background is the one it drew, else made now. Each prefetched copy is handed out once.
    QImage canvasFor(const QImage& background);
    void clear();

private:
    struct Key {
        QString path;
        qint64 mtime = 0;
        qint64 size = 0;
        bool operator==(const Key&) const = default;
    };
    struct Decoded {
        QImage picture;
        QString error;
        bool ok = false;
        std::optional<Layout> layout;
        QImage drawn; // the layout's background
        QImage canvas; // a copy of drawn, for the first composition to draw on
    };
    static bool covers(const QSize& have, const QSize& need);
    Key keyOf(const QString& path) const;
    // The drawn background of that layout when the file is still the one kept; null when none.
    const QImage* findDrawn(const QString& path, const BackgroundTarget& target, int position, TColor colour) const;
    struct Drawn {
        BackgroundTarget target;
        int position = 0;
        TColor colour = 0;
        QImage image;
        bool showsColour = true; // false: the picture hides the fill, and any colour draws the same
    };
    Key m_key;
    QSize m_cover; // what the kept picture was decoded for; invalid: full size
    QImage m_picture;
    QString m_error;
    bool m_bad = false;
    bool m_released = false; // m_picture decoded fine and was let go
    QList<Drawn> m_drawn;
    QImage m_canvas; // the prefetch's copy of m_canvasOf, until canvasFor takes it
    qint64 m_canvasOf = 0;
    Key m_pendingKey;
    QSize m_pendingCover;
    std::future<Decoded> m_pending;
};

// Loads a picture file through Qt's image formats; false when it cannot be read or is empty. With a
// valid cover a JPEG is decoded by the JPEG library at the smallest of its reductions (1/2, 1/4,
// 1/8) that is still at least cover large.
bool loadPictureFile(const QString& path, QImage& picture, QString* error, const QSize& cover = QSize());

// The picture's size when it is too large to decode for cover within the memory a picture may take
// (loadPictureFile refuses it then); invalid otherwise.
QSize pictureTooLargeToShow(const QString& path, const QSize& cover = QSize());

// A deep copy in fresh memory the kernel may back with huge pages: a few page faults where a
// screen-sized image would take thousands.
QImage hugePageCopy(const QImage& image);

// Where two images of the same size and 32-bit format differ: the bounding box of the pixels that
// are not equal, empty when none.
QRect changedArea(const QImage& a, const QImage& b);

// The wallpaper file: a 24-bit bottom-up BMP. What a file held when we last wrote it, so that a
// later write can tell whether the file is still ours as we left it.
struct FileStamp {
    qint64 size = -1, inode = -1, device = -1, mtimeNs = -1;
    bool operator==(const FileStamp&) const = default;
    bool valid() const { return size >= 0; }
};
FileStamp fileStamp(const QString& path);
// Writes the whole image, replacing the file only once it is complete. With overwrite (for a desktop
// that never reads the file), a file of ours of the same size is written over instead: replacing
// megabytes makes the file system flush them and free the old ones while the caller waits.
bool writeWallpaperBmp(const QString& path, const QImage& image, QString* error, bool overwrite = false);
// Rewrites the pixels of area in a file writeWallpaperBmp made from an image of the same size, in
// place.
bool patchWallpaperBmp(const QString& path, const QImage& image, const QRect& area, QString* error);
