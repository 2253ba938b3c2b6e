#include "app/BackgroundPicture.h"

#include "app/OptionsControls.h"
#include "app/OptionsFrm.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPointer>

namespace {

constexpr int kThumb = 50;

const QStringList& pictureExtensions() {
    static const QStringList list = {"png", "gif",  "dib", "rle", "jpeg", "jpe",
                                     "jpg", "jfif", "emf", "wmf", "ico",  "bmp"};
    return list;
}

// The folder-picture list's own thread, so a rebuilt list drops the results of an older one.
QPointer<FolderThumbnailThread> g_thread;
// The thread while it still draws; cleared when it finishes or is stopped.
FolderThumbnailThread* g_drawing = nullptr;

} // namespace

void StopFolderThumbnails() {
    FolderThumbnailThread* t = g_thread.data();
    g_thread = nullptr;
    if (t) {
        QObject::disconnect(t, &FolderThumbnailThread::thumbnailReady, nullptr, nullptr);
        // At most the picture in hand is finished.
        t->requestInterruption();
        t->wait();
        delete t;
    }
    g_drawing = nullptr;
}

bool FolderThumbnailsDrawing() {
    return g_drawing != nullptr;
}

bool IsFolderPictureName(const QString& name) {
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    return dot >= 0 && pictureExtensions().contains(name.mid(dot + 1).toLower());
}

QImage DefaultFolderPicture(int index) {
    QImage image(kThumb, kThumb, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QColor(0x90, 0x90, 0x90));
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
    if (!QFileInfo(path).isFile() || !size.isValid() || size.isEmpty())
        return {};
    const int freeW = kThumb - 4, freeH = kThumb - 3;
    const float r = float(size.width()) / float(size.height());
    const float a = float(freeW) / float(freeH);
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

void FolderThumbnailThread::run() {
    for (int i = 0; i < m_names.size() && !isInterruptionRequested(); ++i) {
        const QImage thumb = MakeFolderThumbnail(m_folder + QLatin1Char('/') + m_names[i]);
        const bool bad = thumb.isNull();
        emit thumbnailReady(i, bad ? DefaultFolderPicture(1) : thumb, bad);
    }
}

void LoadFolderPictureList(const QString& folder) {
    TOptionsFrm* o = optionsFrm();
    if (!o)
        return;
    StopFolderThumbnails();
    QComboBox* list = o->folderPictureList();
    list->setIconSize(QSize(kThumb, kThumb));
    list->clear();
    o->FFolderPictureCount = 0;
    o->FFolderPictureIndex = -1;
    QStringList names;
    if (!folder.isEmpty()) {
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
            if (IsFolderPictureName(name))
                names << name;
    }
    const QIcon placeholder(QPixmap::fromImage(DefaultFolderPicture(0)));
    for (const QString& name : names) {
        list->addItem(placeholder, name);
        list->setItemData(list->count() - 1, false, FolderPictureBadRole);
    }
    o->FFolderPictureCount = int(names.size());
    if (names.isEmpty())
        return;
    list->setCurrentIndex(0);
    o->FFolderPictureIndex = 0;

    auto* thread = new FolderThumbnailThread(folder, names);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QObject::connect(
        thread, &FolderThumbnailThread::thumbnailReady, list,
        [thread, list](int index, const QImage& thumbnail, bool bad) {
            // A stopped thread's thumbnails belong to a list that is gone.
            if (thread != g_thread.data() || thread->isInterruptionRequested() || index < 0 || index >= list->count())
                return;
            list->setItemIcon(index, QIcon(QPixmap::fromImage(thumbnail)));
            list->setItemData(index, bad, FolderPictureBadRole);
        },
        Qt::QueuedConnection);
    QObject::connect(thread, &QThread::finished, list, [thread] {
        if (g_thread.data() == thread && g_drawing == thread)
            g_drawing = nullptr;
    });
    g_thread = thread;
    g_drawing = thread;
    thread->start();
}

int FolderPictureListIndex(const QString& name) {
    return optionsFrm() ? optionsFrm()->FolderPictureIndexOf(name) : -1;
}
