#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>

// The pictures-folder list: one entry per picture with its 50 by 50 thumbnail, drawn off the GUI
// thread.

// The side of a thumbnail.
inline constexpr int FolderThumbnailSize = 50;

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

// The applied pictures folder as a list: its pictures by name, which of them cannot be shown and
// which is current. The changer steps through it; the Options dialog's "Current Picture:" list
// shows it.
class FolderPictureList : public QObject {
    Q_OBJECT
public:
    ~FolderPictureList() override;

    // Lists the folder's pictures by name (the first one current, none for an empty folder), then
    // draws their thumbnails; a running thumbnail thread is stopped first.
    void load(const QString& folder);
    QString folder() const { return m_folder; }
    int count() const { return int(m_names.size()); }
    QString name(int index) const { return m_names.value(index); }
    bool isBad(int index) const { return m_bad.value(index); }
    // The first entry named exactly so, or -1.
    int indexOf(const QString& name) const;
    int current() const { return m_current; }
    void setCurrent(int index);
    // The next picture that can be shown, one pass round from the one after the current: not
    // marked bad, still a file, and not the picture now shown. -1 when there is none.
    int nextUsable(const QString& shown) const;

    // Stops the thumbnail thread, if one runs, and waits for it.
    void stopThumbnails();
    // Whether thumbnails are still being drawn.
    bool drawing() const { return m_drawing; }

signals:
    // A new listing: every entry not yet drawn.
    void listed();
    void thumbnailReady(int index, const QImage& thumbnail);
    void currentChanged(int index);

private:
    QString m_folder;
    QStringList m_names;
    QList<bool> m_bad;
    int m_current = -1;
    QPointer<FolderThumbnailThread> m_thread;
    int m_generation = 0; // a new listing or a stop drops what older threads still send
    bool m_drawing = false;
};

// The program's one list, whether or not the Options dialog exists.
FolderPictureList& folderPictures();
