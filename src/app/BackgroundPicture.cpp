/*
 * Lists the pictures of one folder and draws a small framed thumbnail of each on a worker thread,
 * while the list itself stays with its own thread. A load stops the previous worker, builds the
 * names and their bad marks, announces the listing and only then starts a new worker, which
 * reports each result by index. A generation number, raised at every stop, tells results of the
 * present listing from late ones. The search for the next picture relies on the marks set so far
 * and on a look at the disk.
 */
#include "app/BackgroundPicture.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

namespace {

constexpr int kThumb = FolderThumbnailSize;

// Lower case and without the dot, the form IsFolderPictureName() gives a suffix before looking
// here.
const QStringList& pictureExtensions() {
    static const QStringList list = {"png", "gif",  "dib", "rle", "jpeg", "jpe",
                                     "jpg", "jfif", "emf", "wmf", "ico",  "bmp"};
    return list;
}

} // namespace

bool IsFolderPictureName(const QString& name) {
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    return dot >= 0 && pictureExtensions().contains(name.mid(dot + 1).toLower());
}

QImage DefaultFolderPicture(int index) {
    QImage image(kThumb, kThumb, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QColor(0x90, 0x90, 0x90));
    // A one-pixel pen reaches one pixel past the given width and height: with a side of 50 the
    // frame spans columns 1 to 48 and rows 1 to 49.
    p.drawRect(1, 1, kThumb - 3, kThumb - 2);
    if (index == 1) {
        // The sign of a picture that cannot be shown: a red cross.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0xC0, 0x20, 0x20), 4));
        p.drawLine(14, 14, kThumb - 14, kThumb - 14);
        p.drawLine(kThumb - 14, 14, 14, kThumb - 14);
    }
    return image;
}

QImage MakeFolderThumbnail(const QString& path) {
    QImageReader reader(path);
    // BMP variants (.dib, .rle) and misnamed files are told by their content.
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    // An empty size must be turned away here, as the ratio below divides by the height.
    if (!QFileInfo(path).isFile() || !size.isValid() || size.isEmpty())
        return {};
    // The space inside the frame: 46 by 47 pixels, from column 2 and row 2.
    const int freeW = kThumb - 4, freeH = kThumb - 3;
    const float r = float(size.width()) / float(size.height());
    const float a = float(freeW) / float(freeH);
    // The longer side in proportion fills its space and the other follows. A 4000 by 3000 photo
    // gets w = 46 and h = 3000 * 46 / 4000 = 34, and is drawn at (2, 8). The minimum of 1 keeps
    // very thin pictures from vanishing.
    int w = freeW, h = freeH;
    if (r > a)
        h = qMax(1, int(qint64(size.height()) * freeW / size.width()));
    else if (r < a)
        w = qMax(1, int(qint64(size.width()) * freeH / size.height()));
    // Decoded straight at the small size where the format can (JPEG): big photos stay cheap.
    reader.setScaledSize(QSize(w, h));
    QImage picture = reader.read();
    if (picture.isNull())
        return {};
    // The centring below counts on exactly w by h.
    if (picture.size() != QSize(w, h))
        picture = picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage thumb(kThumb, kThumb, QImage::Format_RGB32);
    thumb.fill(Qt::white);
    QPainter p(&thumb);
    p.setPen(QColor(0x90, 0x90, 0x90));
    p.setBrush(Qt::white);
    p.drawRect(1, 1, kThumb - 3, kThumb - 2);
    p.drawImage(2 + (freeW - w) / 2, 2 + (freeH - h) / 2, picture);
    return thumb;
}

FolderThumbnailThread::FolderThumbnailThread(const QString& folder, const QStringList& names, QObject* parent)
    : QThread(parent), m_folder(folder), m_names(names) {}

// An interruption is seen only between pictures, never inside one.
void FolderThumbnailThread::run() {
    for (int i = 0; i < m_names.size() && !isInterruptionRequested(); ++i) {
        const QImage thumb = MakeFolderThumbnail(m_folder + QLatin1Char('/') + m_names[i]);
        const bool bad = thumb.isNull();
        emit thumbnailReady(i, bad ? DefaultFolderPicture(1) : thumb, bad);
    }
}

FolderPictureList::~FolderPictureList() {
    stopThumbnails();
}

void FolderPictureList::stopThumbnails() {
    // Raised first: what the worker has already queued is delivered after this call and then
    // carries an older number.
    ++m_generation;
    FolderThumbnailThread* t = m_thread.data();
    m_thread = nullptr;
    m_drawing = false;
    if (t) {
        // At most the picture in hand is finished.
        t->requestInterruption();
        // A worker that ended earlier may already be gone through deleteLater, in which case the
        // QPointer gave null. One still here must have left run() before it is deleted.
        t->wait();
        delete t;
    }
}

void FolderPictureList::load(const QString& folder) {
    stopThumbnails();
    m_folder = folder;
    m_names.clear();
    if (!folder.isEmpty()) {
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
            if (IsFolderPictureName(name))
                m_names << name;
    }
    // Kept as long as m_names, because nextUsable() indexes it unchecked.
    m_bad = QList<bool>(m_names.size(), false);
    m_current = m_names.isEmpty() ? -1 : 0;
    // Sent before the worker starts, so receivers have the new entries before any thumbnail.
    emit listed();
    if (m_names.isEmpty())
        return;

    auto* thread = new FolderThumbnailThread(folder, m_names);
    const int generation = m_generation;
    // Results still queued from a stopped thread belong to a listing that is gone.
    connect(thread, &FolderThumbnailThread::thumbnailReady, this,
            [this, generation](int index, const QImage& thumbnail, bool bad) {
                if (generation != m_generation || index < 0 || index >= count())
                    return;
                m_bad[index] = bad;
                emit thumbnailReady(index, thumbnail);
            });
    // The generation check keeps an old worker's late end from clearing the flag of a newer one.
    connect(thread, &QThread::finished, this, [this, generation] {
        if (generation == m_generation)
            m_drawing = false;
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_thread = thread;
    m_drawing = true;
    thread->start();
}

int FolderPictureList::indexOf(const QString& name) const {
    return int(m_names.indexOf(name));
}

// The index is not checked against the list. load() sets the current entry without this signal;
// listed() stands for it.
void FolderPictureList::setCurrent(int index) {
    if (index == m_current)
        return;
    m_current = index;
    emit currentChanged(index);
}

int FolderPictureList::nextUsable(const QString& shown) const {
    const int n = count();
    if (shown.isEmpty() || n <= 1)
        return -1;
    const QString shownPath = m_folder + QLatin1Char('/') + shown;
    for (int step = 1; step < n; ++step) {
        // With four pictures and current 2 the order is 3, 0, 1; the current one itself is never
        // tried. With no current entry the count starts from 0.
        const int i = (qMax(m_current, 0) + step) % n;
        if (m_bad[i])
            continue;
        const QString path = m_folder + QLatin1Char('/') + m_names[i];
        // A file may have gone since the folder was listed.
        if (QFileInfo(path).isFile() && path != shownPath)
            return i;
    }
    return -1;
}

FolderPictureList& folderPictures() {
    static FolderPictureList list;
    return list;
}
