#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QThread>

// The Options form's pictures-folder list: one entry per picture with its 50 by 50 thumbnail,
// drawn off the GUI thread.

// The item data role that marks a picture known to be bad (missing or unreadable).
inline constexpr int FolderPictureBadRole = Qt::UserRole + 1;

// Whether a file name has a picture extension (case ignored).
bool IsFolderPictureName(const QString& name);

// The 50 by 50 thumbnail of a picture file: framed and fitted, or null when the file is missing
// or cannot be read (Qt's readers, the format told by the content).
QImage MakeFolderThumbnail(const QString& path);
// The two stock images of the list: 0 the placeholder until a thumbnail is ready, 1 the bad sign.
QImage DefaultFolderPicture(int index);

// Draws the thumbnails of a folder's pictures one by one, off the GUI thread. It gets the folder
// and the names when it starts, so the list may change under it; each result arrives by the
// queued signal, and a stopped thread's results are dropped by the receiver.
class FolderThumbnailThread : public QThread {
    Q_OBJECT
public:
    FolderThumbnailThread(const QString& folder, const QStringList& names, QObject* parent = nullptr);

signals:
    void thumbnailReady(int index, const QImage& thumbnail, bool bad);

protected:
    void run() override;

private:
    const QString m_folder;
    const QStringList m_names;
};

// The pictures folder into the "Current Picture:" list (placeholders first, the first picture
// chosen), then its thumbnail thread; a running one is stopped first.
void LoadFolderPictureList(const QString& folder);
// The first list entry named exactly so, or -1.
int FolderPictureListIndex(const QString& name);
// Stops the thumbnail thread, if one runs, and waits for it.
void StopFolderThumbnails();
// Whether thumbnails of the listed folder are still being drawn.
bool FolderThumbnailsDrawing();
