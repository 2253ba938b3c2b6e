#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QXmlStreamAttributes;
class QXmlStreamReader;

namespace qv::info {

inline constexpr int ProgramBuildNumber = 2201;
inline const QString ProgramVersionText = QStringLiteral("v2.2");
// Where the version list lives unless the UpdateListUrl setting names another address.
inline const QString DefaultUpdateListUrl = QStringLiteral("https://www.velmora.example/versions/quorvel.xml");

} // namespace qv::info

// One text of the version list in one language.
struct TLanguageInfo {
    QString Language;
    QString Value;

    void Clear();
    // Reads the "language" and "value" attributes; a missing one gives an empty text.
    void LoadFromNode(const QXmlStreamAttributes& Attributes);
};

using TLanguageInfoList = QList<TLanguageInfo>;

// The value of the list's first English entry, or "".
QString EnglishValue(const TLanguageInfoList& List);

// The parsed version list.
struct TMyVersionInfo {
    QString Title;
    int VersionNumber = 0;
    QString VersionText;
    bool ShowNote = false;
    TLanguageInfoList Note;
    TLanguageInfoList NoteURL;
    TLanguageInfoList Download;
    TLanguageInfoList Changes;

    void Clear();
    // Reads the document from the reader's start. True when it is a well-formed "VersionInfo" document
    // with a title, a version text and a version number other than 0. A number or flag that is not of
    // its type makes it invalid. The record is not cleared first.
    bool LoadFromXml(QXmlStreamReader& Reader);
    bool LoadFromXml(const QByteArray& Document);
};

// Why a check failed, for the message that says so.
enum class TUpdateFailure {
    None,
    Address,        // the address is no web address
    Unreachable,    // no connection to the server
    NoAnswer,       // no answer within the time allowed
    ServerAnswer,   // an answer other than the list (404, a redirect)
    TooLarge,       // far larger than a version list
    NotVersionList, // empty, malformed, or not of the list's form
};

// One update check: fetches the version list asynchronously and compares its number with ours.
// OnDone runs exactly once, from the event loop, never from inside CheckVersion; it may delete
// the updater (with deleteLater).
class TMyUpdater : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultTimeoutMs = 30000;
    // A version list is a few kilobytes; anything this large is not one.
    static constexpr qint64 MaxListSize = 1024 * 1024;

    explicit TMyUpdater(QObject* parent = nullptr);
    ~TMyUpdater() override;

    int CurrentVersion = 0;
    bool IsNewer = false;
    bool Failed = false;
    TMyVersionInfo VersionInfo;
    QString ErrorText;
    QString Url;
    bool UseProxy = false;
    int ProxyPort = 0;
    QString ProxyAddress;
    std::function<void(TMyUpdater*)> OnDone;
    bool Silent = false;
    // The whole fetch, connection included, must end within this time.
    int TimeoutMs = DefaultTimeoutMs;
    // The HTTP status of the answer, 0 when none came, and its reason phrase.
    int ResponseCode = 0;
    QString ResponseReason;
    TUpdateFailure Failure = TUpdateFailure::None;

    void Reset();
    void CheckVersion();
    bool Running() const { return m_running; }

private:
    void DownloadFinished();
    void Finish(const QByteArray& Body);

    std::unique_ptr<QNetworkAccessManager> m_manager;
    QPointer<QNetworkReply> m_reply;
    QTimer m_deadline;
    QByteArray m_body;
    bool m_running = false;
    bool m_timedOut = false;
    bool m_tooLarge = false;
};
