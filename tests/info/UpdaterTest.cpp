/*
 * Drives TMyUpdater against a local HTTP server and checks how each update check ends. A test puts
 * a body or a prepared response on the server, builds a Check with the address, starts it and,
 * once OnDone has fired, reads the results from the updater's fields. The list parser,
 * TMyVersionInfo, is also called directly for flags, language lists and encodings. The remaining
 * tests cover failed fetches, the timeout, redirects, the choice of proxy and addresses that must
 * be refused.
 */
#include "info/Updater.h"

#include "HttpServer.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using qv::test::HttpServer;
using qv::test::waitFor;

namespace {

const QByteArray kPath = "/versions/quorvel.xml";

// Builds a version list whose title and version text are fixed. A null number leaves the
// VersionNumber element out, while an empty but non-null one would still write the element. The
// extra markup goes in after the number, so a second VersionNumber passed there comes later in the
// document.
QByteArray list(const QByteArray& number, const QByteArray& extra = {}) {
    QByteArray doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VersionInfo>"
                     "<Title>Quorvel</Title><VersionText>v2.3</VersionText>";
    if (!number.isNull())
        doc += "<VersionNumber>" + number + "</VersionNumber>";
    return doc + extra + "</VersionInfo>";
}

// Runs one check against the server and waits for its end; counts the calls of OnDone.
struct Check {
    // OnDone captures this, so a Check must stay where it was built: a copy would still count into
    // the first object. The proxy fields can be set between construction and run().
    explicit Check(const QString& url, int timeoutMs = TMyUpdater::DefaultTimeoutMs) {
        // The expected results below tie this to build 2201: a list with 2201 is not newer and one
        // with 2202 is. Raising the program's build number means changing the numbers in the lists
        // too.
        updater.CurrentVersion = qv::info::ProgramBuildNumber;
        updater.Url = url;
        updater.TimeoutMs = timeoutMs;
        updater.OnDone = [this](TMyUpdater* u) {
            EXPECT_EQ(u, &updater);
            ++done;
        };
    }
    // Good for one run per Check, since done is not reset and is expected to be 0 right after the
    // start.
    void run() {
        updater.CheckVersion();
        // The program never waits for the network: the check has only begun.
        EXPECT_EQ(done, 0);
        EXPECT_TRUE(updater.Running());
        EXPECT_TRUE(waitFor([this] { return done > 0; }, qv::test::kStateWaitMs));
        // The wait ends at the first call, so this catches a second one made in the same stretch
        // of event handling.
        EXPECT_EQ(done, 1);
        EXPECT_FALSE(updater.Running());
    }
    TMyUpdater updater;
    int done = 0;
};

// One served body and the outcome expected of it; a list that fails must not count as newer,
// whatever number it holds.
struct ListCase {
    const char* name;
    QByteArray body;
    bool failed;
    bool newer;
};

TEST(UpdaterTest, ChecksTheServedListAndAlwaysEnds) {
    // Some rows need a closer look. Chopping 5 characters turns the closing tag into "</Version",
    // so the XML is incomplete. 99999999999 does not fit a 32-bit integer. With 2202 followed by
    // 2201 the later value wins, which equals the current build, so nothing is newer. A
    // VersionNumber nested in an unknown element is not read, so 2202 stands.
    const ListCase cases[] = {
        {"same build", list("2201"), false, false},
        {"newer build", list("2202"), false, true},
        {"older build", list("2100"), false, false},
        {"number 0", list("0"), true, false},
        {"number missing", list(QByteArray()), true, false},
        {"not a number", list("22a"), true, false},
        {"number too large", list("99999999999"), true, false},
        {"wrong root",
         "<Versions><Title>Quorvel</Title><VersionText>v2.3</VersionText><VersionNumber>2202</VersionNumber>"
         "</Versions>",
         true, false},
        {"empty title",
         "<VersionInfo><Title/><VersionText>v2.3</VersionText><VersionNumber>2202</VersionNumber>"
         "</VersionInfo>",
         true, false},
        {"empty version text",
         "<VersionInfo><Title>Q</Title><VersionText></VersionText><VersionNumber>2202</VersionNumber></VersionInfo>",
         true, false},
        {"flag not a truth value", list("2202", "<ShowNote>yes</ShowNote>"), true, false},
        {"cut off", list("2202").chopped(5), true, false},
        {"junk after the root", list("2202") + "<More/>", true, false},
        {"not XML", "Service temporarily unavailable", true, false},
        {"last number counts", list("2202", "<VersionNumber>2201</VersionNumber>"), false, false},
        {"unknown elements ignored", list("2202", "<Extra><VersionNumber>1</VersionNumber></Extra>"), false, true},
    };
    HttpServer server;
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        server.serve(kPath, c.body);
        Check check(server.url(QString::fromLatin1(kPath)));
        check.run();
        EXPECT_EQ(check.updater.Failed, c.failed);
        EXPECT_EQ(check.updater.IsNewer, c.newer);
        // A rejected list leaves ErrorText empty and the code at 200, because the fetch itself
        // succeeded; only Failed tells of the bad content.
        EXPECT_TRUE(check.updater.ErrorText.isEmpty());
        EXPECT_EQ(check.updater.ResponseCode, 200);
    }
}

TEST(UpdaterTest, ReadsFlagsListsAndDeclaredEncodings) {
    TMyVersionInfo info;
    ASSERT_TRUE(info.LoadFromXml(list("2202", "<ShowNote>TRUE</ShowNote>"
                                              "<Download><a language=\"English\" value=\"https://e.example/1\"/>"
                                              "<b language=\"German\" value=\"https://e.example/2\"/></Download>"
                                              "<Download><c language=\"English\" value=\"https://e.example/3\"/>"
                                              "<d value=\"https://e.example/4\"/></Download>"
                                              "<Note><n value=\"no language\"/></Note>")));
    EXPECT_TRUE(info.ShowNote);
    // The items of both Download elements are gathered into one list in document order, 2 + 2 = 4,
    // whatever the item elements are called.
    ASSERT_EQ(info.Download.size(), 4);
    // Two items are English; the first one in document order wins.
    EXPECT_EQ(EnglishValue(info.Download), QStringLiteral("https://e.example/1"));
    // A missing language attribute still keeps the item. QString's == treats null and empty as
    // equal, so either passes here.
    EXPECT_EQ(info.Download[3].Language, QString());
    ASSERT_EQ(info.Note.size(), 1);
    EXPECT_EQ(info.Note[0].Language, QString());
    EXPECT_EQ(info.Note[0].Value, QStringLiteral("no language"));
    EXPECT_EQ(EnglishValue(info.Changes), QString());

    // Words are matched without regard to case or surrounding blanks, and a number other than 0
    // counts as true.
    const struct {
        QByteArray text;
        bool value;
    } flags[] = {{"True", true}, {"false", false}, {"0", false}, {"7", true}, {" FALSE ", false}};
    for (const auto& f : flags) {
        TMyVersionInfo i;
        ASSERT_TRUE(i.LoadFromXml(list("2202", "<ShowNote>" + f.text + "</ShowNote>"))) << f.text.constData();
        EXPECT_EQ(i.ShowNote, f.value) << f.text.constData();
    }

    TMyVersionInfo latin;
    // The byte E9 is é in ISO-8859-1 but is not valid UTF-8 before "<", so the title only comes
    // out right if the declared encoding is used.
    ASSERT_TRUE(latin.LoadFromXml(QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><VersionInfo>"
                                             "<Title>Caf\xe9</Title><VersionText>v2.3</VersionText>"
                                             "<VersionNumber>2202</VersionNumber></VersionInfo>")));
    EXPECT_EQ(latin.Title, QStringLiteral("Caf\u00e9"));
}

TEST(UpdaterTest, FailedFetchesCarryTheClientsTextOrNone) {
    HttpServer server;
    {
        SCOPED_TRACE("404");
        Check check(server.url(QStringLiteral("/missing.xml")));
        check.run();
        EXPECT_TRUE(check.updater.Failed);
        EXPECT_EQ(check.updater.ResponseCode, 404);
        EXPECT_TRUE(check.updater.ErrorText.contains(QStringLiteral("Not Found")))
            << check.updater.ErrorText.toStdString();
    }
    {
        SCOPED_TRACE("empty 200");
        server.serve(kPath, QByteArray());
        Check check(server.url(QString::fromLatin1(kPath)));
        check.run();
        EXPECT_TRUE(check.updater.Failed);
        EXPECT_TRUE(check.updater.ErrorText.isEmpty());
    }
    {
        SCOPED_TRACE("nobody listening");
        // Listening without a port number makes the system pick a free one; after close() nothing
        // answers there, so the connection is refused.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        Check check(QStringLiteral("http://127.0.0.1:%1/versions/quorvel.xml").arg(port));
        check.run();
        EXPECT_TRUE(check.updater.Failed);
        // No HTTP answer arrived, so the code stays 0 and the client's error text is what explains
        // the failure.
        EXPECT_EQ(check.updater.ResponseCode, 0);
        EXPECT_FALSE(check.updater.ErrorText.isEmpty());
    }
    {
        SCOPED_TRACE("far too large");
        // The padding is blanks inside the root element, so the list stays well formed and its
        // 2202 would be newer; its size alone makes it fail.
        server.serve(kPath, list("2202", QByteArray(TMyUpdater::MaxListSize + 10, ' ')));
        Check check(server.url(QString::fromLatin1(kPath)));
        check.run();
        EXPECT_TRUE(check.updater.Failed);
        EXPECT_FALSE(check.updater.IsNewer);
    }
}

TEST(UpdaterTest, ServerThatNeverAnswersTimesOut) {
    HttpServer server;
    HttpServer::Response hang;
    hang.hang = true;
    server.serve(kPath, hang);
    Check check(server.url(QString::fromLatin1(kPath)), 300);
    // Started directly instead of through run(), so that the state can be checked between the
    // request's arrival and the timeout of 300 ms.
    check.updater.CheckVersion();
    // The request reaches the server while the caller's event loop goes on.
    ASSERT_TRUE(waitFor([&] { return server.requestCount() == 1; }));
    EXPECT_EQ(check.done, 0);
    ASSERT_TRUE(waitFor([&] { return check.done == 1; }));
    EXPECT_TRUE(check.updater.Failed);
    EXPECT_FALSE(check.updater.IsNewer);
}

TEST(UpdaterTest, RedirectIsNotFollowed) {
    HttpServer server;
    HttpServer::Response moved;
    moved.status = 302;
    moved.reason = "Found";
    moved.headers << qMakePair(QByteArray("Location"), server.url(QStringLiteral("/elsewhere.xml")).toLatin1());
    server.serve(kPath, moved);
    // The target holds a valid newer list, so following the redirect would show up as a success
    // and a second request.
    server.serve("/elsewhere.xml", list("2202"));
    Check check(server.url(QString::fromLatin1(kPath)));
    check.run();
    EXPECT_TRUE(check.updater.Failed);
    EXPECT_EQ(check.updater.ResponseCode, 302);
    // Stops the test on a mismatch, because the next line indexes the first request.
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests()[0].target, kPath);
}

TEST(UpdaterTest, ProxyOnlyWithHostAndPort) {
    HttpServer origin;
    origin.serve(kPath, list("2202"));
    HttpServer proxy;
    // Both servers offer the same list, so the check succeeds by either route and only the request
    // counts tell which one was taken.
    proxy.serve(kPath, list("2202"));
    const QString url = origin.url(QString::fromLatin1(kPath));
    const struct {
        const char* name;
        bool use;
        const char* host;
        int port;
        bool viaProxy;
    } cases[] = {
        {"port 0", true, "127.0.0.1", 0, false},
        {"no host", true, "", int(proxy.port()), false},
        {"switched off", false, "127.0.0.1", int(proxy.port()), false},
        {"host and port", true, "127.0.0.1", int(proxy.port()), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The servers are shared by all rows and their counts keep growing, so each row compares
        // against the counts taken before it.
        const int originBefore = origin.requestCount();
        const int proxyBefore = proxy.requestCount();
        Check check(url);
        check.updater.UseProxy = c.use;
        check.updater.ProxyAddress = QString::fromLatin1(c.host);
        check.updater.ProxyPort = c.port;
        check.run();
        EXPECT_FALSE(check.updater.Failed);
        EXPECT_EQ(proxy.requestCount() - proxyBefore, c.viaProxy ? 1 : 0);
        EXPECT_EQ(origin.requestCount() - originBefore, c.viaProxy ? 0 : 1);
        if (c.viaProxy) {
            // A client sends a proxy the whole URL as the request target, not just the path, which
            // shows the request was really made as a proxy request.
            EXPECT_EQ(QString::fromLatin1(proxy.requests().last().target), url);
        }
    }
}

TEST(UpdaterTest, OnlyWebAddressesAreFetched) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("quorvel.xml"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(list("2202"));
    // Closing flushes the list to disk, so the file address points at a complete, newer list.
    f.close();
    // The file and data addresses carry a list that would count as newer if it were read, so a
    // failure here comes from refusing the address and not from bad content.
    for (const QString& url :
         QStringList{QString(), QUrl::fromLocalFile(file).toString(), QStringLiteral("ftp://127.0.0.1/x"),
                     QStringLiteral("data:text/xml,") + QString::fromLatin1(list("2202"))}) {
        SCOPED_TRACE(url.toStdString());
        Check check(url);
        // A refused address still ends through OnDone after CheckVersion has returned, as run()
        // expects, so callers need no separate path for it.
        check.run();
        EXPECT_TRUE(check.updater.Failed);
        EXPECT_FALSE(check.updater.IsNewer);
        EXPECT_EQ(check.updater.ResponseCode, 0);
        EXPECT_EQ(check.updater.Failure, TUpdateFailure::Address);
    }
}

} // namespace
