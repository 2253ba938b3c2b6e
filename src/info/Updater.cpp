/*
 * Fetches an XML version list over HTTP and decides whether it names a newer version than the
 * caller's. CheckVersion starts the request and returns; the reply's signals and a deadline timer
 * collect the body or abort it, and DownloadFinished sorts the outcome into a failure reason.
 * Finish parses the body through TMyVersionInfo, compares the numbers and calls OnDone last. The
 * caller sets the address, proxy and current version after construction or Reset, since both clear
 * them, and before CheckVersion. One check runs at a time, guarded by m_running.
 */
#include "info/Updater.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QXmlStreamReader>

Q_LOGGING_CATEGORY(lcUpdate, "qv.update")

void TLanguageInfo::Clear() {
    Language.clear();
    Value.clear();
}

void TLanguageInfo::LoadFromNode(const QXmlStreamAttributes& Attributes) {
    Language = Attributes.value(QLatin1String("language")).toString();
    Value = Attributes.value(QLatin1String("value")).toString();
}

QString EnglishValue(const TLanguageInfoList& List) {
    for (const TLanguageInfo& info : List)
        if (info.Language == QLatin1String("English"))
            return info.Value;
    return {};
}

void TMyVersionInfo::Clear() {
    Title.clear();
    VersionNumber = 0;
    VersionText.clear();
    ShowNote = false;
    Note.clear();
    NoteURL.clear();
    Download.clear();
    Changes.clear();
}

namespace {

// "True"/"False" in any letter case, or a number (0 is false).
bool parseBool(const QString& Text, bool* ok) {
    const QString t = Text.trimmed();
    *ok = true;
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    // Text that is neither word must parse as a whole number: "2" is true, "0" is false, and "yes"
    // or an empty text clears ok, which the caller turns into an error.
    const qlonglong n = t.toLongLong(ok, 10);
    return *ok && n != 0;
}

// Each child element of a list element adds one entry; what lies deeper is ignored.
void readList(QXmlStreamReader& Reader, TLanguageInfoList& List) {
    while (Reader.readNextStartElement()) {
        TLanguageInfo info;
        info.LoadFromNode(Reader.attributes());
        List << info;
        // Moves to the end of this entry. Without it the next readNextStartElement() would meet
        // the entry's own end tag, return false and end the list after one entry.
        Reader.skipCurrentElement();
    }
}

} // namespace

bool TMyVersionInfo::LoadFromXml(QXmlStreamReader& Reader) {
    if (!Reader.readNextStartElement() || Reader.name() != QLatin1String("VersionInfo"))
        return false;
    // Elements may come in any order and unknown ones are skipped. A repeated text or number
    // replaces the earlier value, while a repeated list element appends to its list.
    while (Reader.readNextStartElement()) {
        const QStringView name = Reader.name();
        if (name == QLatin1String("Title")) {
            Title = Reader.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (name == QLatin1String("VersionText")) {
            VersionText = Reader.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (name == QLatin1String("VersionNumber")) {
            bool ok = false;
            // Surrounding blanks are allowed, so " 2202 " gives 2202; letters, an empty text or a
            // value beyond the range of int fail the conversion.
            const int n = Reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed().toInt(&ok, 10);
            if (!ok) {
                Reader.raiseError(QStringLiteral("VersionNumber is not a number"));
                return false;
            }
            VersionNumber = n;
        } else if (name == QLatin1String("ShowNote")) {
            bool ok = false;
            const bool b = parseBool(Reader.readElementText(QXmlStreamReader::IncludeChildElements), &ok);
            if (!ok) {
                Reader.raiseError(QStringLiteral("ShowNote is not a truth value"));
                return false;
            }
            ShowNote = b;
        } else if (name == QLatin1String("Note")) {
            readList(Reader, Note);
        } else if (name == QLatin1String("NoteURL")) {
            readList(Reader, NoteURL);
        } else if (name == QLatin1String("Download")) {
            readList(Reader, Download);
        } else if (name == QLatin1String("Changes")) {
            readList(Reader, Changes);
        } else {
            Reader.skipCurrentElement();
        }
    }
    // A document that breaks off or carries junk after its root is not a list we trust.
    while (!Reader.atEnd())
        Reader.readNext();
    // A syntax error also makes readNextStartElement() return false and so ends the element loop
    // like a normal end; this test tells the two apart.
    if (Reader.hasError())
        return false;
    return !Title.isEmpty() && VersionNumber != 0 && !VersionText.isEmpty();
}

bool TMyVersionInfo::LoadFromXml(const QByteArray& Document) {
    QXmlStreamReader reader(Document);
    const bool valid = LoadFromXml(reader);
    if (reader.hasError())
        qCWarning(lcUpdate) << "Version list not readable:" << reader.errorString() << "at line" << reader.lineNumber();
    return valid;
}

TMyUpdater::TMyUpdater(QObject* parent) : QObject(parent) {
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        // Set before the abort, because abort() makes the reply emit finished, and
        // DownloadFinished reads the flag to tell a timeout from a network error.
        m_timedOut = true;
        if (m_reply)
            m_reply->abort();
    });
    Reset();
}

TMyUpdater::~TMyUpdater() {
    // Nothing may call back into a half-destroyed updater.
    if (m_reply) {
        // Disconnecting comes first, as abort() would otherwise run DownloadFinished and, through
        // it, OnDone.
        m_reply->disconnect(this);
        m_reply->abort();
        delete m_reply.data();
    }
}

// Clears the settings as well as the results, but keeps OnDone, Silent and TimeoutMs. It does not
// stop a running check.
void TMyUpdater::Reset() {
    CurrentVersion = 0;
    IsNewer = false;
    Failed = false;
    VersionInfo.Clear();
    ErrorText.clear();
    Url.clear();
    UseProxy = false;
    ProxyPort = 0;
    ProxyAddress.clear();
    ResponseCode = 0;
    ResponseReason.clear();
    Failure = TUpdateFailure::None;
}

void TMyUpdater::CheckVersion() {
    if (m_running)
        return;
    m_running = true;
    IsNewer = false;
    Failed = false;
    VersionInfo.Clear();
    ErrorText.clear();
    ResponseCode = 0;
    ResponseReason.clear();
    Failure = TUpdateFailure::None;
    m_body.clear();
    m_timedOut = false;
    m_tooLarge = false;

    const QUrl url(Url.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")) ||
        url.host().isEmpty()) {
        // Only web addresses: the list must never come from a file or another local source.
        if (!Url.isEmpty())
            qCWarning(lcUpdate) << "Version list address refused:" << Url;
        Failure = TUpdateFailure::Address;
        // Deferred to the event loop so that OnDone does not run inside CheckVersion. ResponseCode
        // is still 0 here, which makes Finish report a failure.
        QTimer::singleShot(0, this, [this] { Finish({}); });
        return;
    }

    if (!m_manager)
        m_manager = std::make_unique<QNetworkAccessManager>();
    // Set for each check because the manager is reused and the proxy settings may have changed
    // since. Without a complete proxy setting the connection is direct.
    if (UseProxy && ProxyPort != 0 && !ProxyAddress.isEmpty())
        m_manager->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, ProxyAddress, quint16(ProxyPort)));
    else
        m_manager->setProxy(QNetworkProxy::NoProxy);

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/atom+xml"));
    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        m_body += m_reply->readAll();
        // Checked per chunk, so an endless answer is cut off soon after 1,048,576 bytes instead of
        // filling memory.
        if (m_body.size() > MaxListSize) {
            m_tooLarge = true;
            m_reply->abort();
        }
    });
    connect(m_reply, &QNetworkReply::finished, this, &TMyUpdater::DownloadFinished);
    m_deadline.start(TimeoutMs);
}

void TMyUpdater::DownloadFinished() {
    m_deadline.stop();
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    if (!m_tooLarge && reply->isOpen())
        m_body += reply->readAll();
    ResponseCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    ResponseReason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    // Timeout and size come first: both abort the reply, which then carries an error of its own
    // that would hide the real reason.
    if (m_timedOut) {
        qCWarning(lcUpdate) << "Version list: no answer from" << Url << "within" << TimeoutMs << "ms";
        Failure = TUpdateFailure::NoAnswer;
    } else if (m_tooLarge) {
        qCWarning(lcUpdate) << "Version list from" << Url << "is larger than" << MaxListSize << "bytes";
        Failure = TUpdateFailure::TooLarge;
    } else if (reply->error() != QNetworkReply::NoError) {
        ErrorText = reply->errorString();
        qCWarning(lcUpdate) << "Version list not fetched:" << ErrorText;
        // A status means the server did answer: a 404 gives ServerAnswer, while a refused
        // connection leaves 0 and gives Unreachable.
        Failure = ResponseCode != 0 ? TUpdateFailure::ServerAnswer : TUpdateFailure::Unreachable;
    } else if (ResponseCode != 200) {
        // Redirects are not followed: the list is read only where the setting says it is.
        qCWarning(lcUpdate) << "Version list: the server answered" << ResponseCode << ResponseReason
                            << reply->header(QNetworkRequest::LocationHeader).toString();
        Failure = TUpdateFailure::ServerAnswer;
    }
    const bool ok = !m_timedOut && !m_tooLarge && reply->error() == QNetworkReply::NoError && ResponseCode == 200;
    Finish(ok ? m_body : QByteArray());
}

void TMyUpdater::Finish(const QByteArray& Body) {
    m_body.clear();
    if (ResponseCode != 200 || Body.isEmpty()) {
        Failed = true;
    } else {
        Failed = !VersionInfo.LoadFromXml(Body);
        // Strictly greater: with 2201 as the current version, a list with 2202 is newer and one
        // with 2201 is not.
        if (!Failed)
            IsNewer = VersionInfo.VersionNumber > CurrentVersion;
    }
    if (Failed && Failure == TUpdateFailure::None)
        Failure = TUpdateFailure::NotVersionList;
    // Cleared before OnDone so that the handler can start another check.
    m_running = false;
    // Last: the handler may release the updater.
    if (OnDone)
        OnDone(this);
}
