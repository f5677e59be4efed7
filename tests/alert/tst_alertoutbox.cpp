// SPDX-License-Identifier: GPL-3.0-or-later
#include "../common/PeakMemory.h"
#include "../common/TestFiles.h"
#include "../common/TestHttpServer.h"
#include "alert/AlertOutbox.h"
#include "alert/AppriseChannel.h"
#include "alert/WebhookChannel.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace Tarnwick;
using namespace std::chrono_literals;

namespace {

Alert sampleAlert()
{
    return {QStringLiteral("Router down"),
            QStringLiteral("Router in the hall (127.0.2.1) disconnected"),
            QStringLiteral("127.0.2.1"),
            QStringLiteral("Router in the hall"),
            QStringLiteral("disconnected"),
            QString(),
            QDateTime(QDate(2026, 12, 8), QTime(18, 30, 5), Qt::UTC),
            QStringLiteral("group-1"),
            {},
            Alert::Kinds::Down,
            QString()};
}

int rowsIn(const QString& fileName, const char* table = "waiting")
{
    int rows = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(fileName);
        QSqlQuery query(db);
        if (db.open() && query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)))
            && query.next())
            rows = query.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return rows;
}

const AlertOutbox::Backoff Fast{20ms, 100ms, 24h};

// The alert as posted under the id it was given.
Alert withId(Alert alert, const QJsonObject& posted)
{
    alert.id = posted.value(QStringLiteral("id")).toString();
    return alert;
}

} // namespace

class TestAlertOutbox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void arrivesOnceAfterRefusals_data();
    void arrivesOnceAfterRefusals();
    void silentWebhookIsToldAsSilent();
    void onlyTheWebhooksOwnAnswerCounts_data();
    void onlyTheWebhooksOwnAnswerCounts();
    void appriseFailureSaysWhy();
    void waitingAlertArrivesAfterRestart();
    void givesUpAfterItsTime();
    void missingAppriseIsLoggedOnceAndWaits();
    void appriseUrlsStayOffTheCommandLine_data();
    void appriseUrlsStayOffTheCommandLine();
    void fileOfAnotherKindIsMovedAside_data();
    void fileOfAnotherKindIsMovedAside();
    void lockedFileIsKeptAndSendingGoesOn();
    void sendUnderWayFinishesAsTheRunEnds();
    void boundedAndReadInPages();

private:
    AlertOutbox::Log log()
    {
        return [this](const QString& line) { m_log << line; };
    }
    QString logLinesWith(const QString& part) const { return m_log.filter(part).join(u'\n'); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
    QStringList m_log;
};

void TestAlertOutbox::initTestCase()
{
    // The servers are on loopback; a proxy of the environment must not carry the posts off.
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
        qunsetenv(name);
}

void TestAlertOutbox::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_file = m_dir->filePath(QStringLiteral("Outbox.sqlite"));
    m_log.clear();
}

void TestAlertOutbox::arrivesOnceAfterRefusals_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("textField");
    QTest::newRow("webhook") << "webhook"
                             << "text";
    QTest::newRow("apprise json://") << "apprise"
                                     << "message";
}

void TestAlertOutbox::arrivesOnceAfterRefusals()
{
    QFETCH(QString, channel);
    QFETCH(QString, textField);
    if (channel == QLatin1String("apprise") && QStandardPaths::findExecutable(QStringLiteral("apprise")).isEmpty())
        QSKIP("apprise is not installed (scripts/setup-deps test installs it)");
    TestHttpServer server({503, 503, 200});
    const QString url = QStringLiteral("%1://127.0.0.1:%2/alerts")
                            .arg(channel == QLatin1String("webhook") ? "http" : "json")
                            .arg(server.port());
    AlertChannel* sender = channel == QLatin1String("webhook")
        ? static_cast<AlertChannel*>(new WebhookChannel(QUrl(url)))
        : new AppriseChannel(url);
    AlertOutbox outbox(m_file, {sender}, {}, log(), Fast);
    QSignalSpy delivered(&outbox, &AlertOutbox::delivered);
    outbox.post(sampleAlert());
    QVERIFY(delivered.wait(60000));
    QCOMPARE(server.requests, 3);
    QCOMPARE(server.accepted.size(), 1);
    QCOMPARE(outbox.waiting(), 0);
    QTRY_COMPARE(rowsIn(m_file), 0);
    const QJsonObject body = QJsonDocument::fromJson(server.accepted.first()).object();
    QCOMPARE(body.value(QStringLiteral("title")).toString(), sampleAlert().title);
    QCOMPARE(body.value(textField).toString(), sampleAlert().text);
    if (channel == QLatin1String("webhook"))
        QCOMPARE(body, withId(sampleAlert(), body).toJson());
    // Two refusals for the same reason make one line, and the recovery another.
    QCOMPARE(m_log.size(), 2);
    const QString title = channel == QLatin1String("webhook") ? QStringLiteral("the webhook")
                                                              : QStringLiteral("Apprise");
    QVERIFY2(m_log.first().startsWith(QStringLiteral("Alerts for %1 wait: ").arg(title))
                 && !m_log.first().contains(QLatin1String("..")),
             qPrintable(m_log.first()));
    QCOMPARE(m_log.last(), QStringLiteral("Alerts go out through %1 again.").arg(title));
}

void TestAlertOutbox::silentWebhookIsToldAsSilent()
{
    // The server takes the connection and never answers.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    WebhookChannel webhook(QUrl(QStringLiteral("http://127.0.0.1:%1/hook").arg(server.serverPort())),
                           std::chrono::milliseconds(300));
    QSignalSpy failed(&webhook, &AlertChannel::failed);
    webhook.send(sampleAlert());
    QVERIFY(failed.wait(20000));
    QCOMPARE(failed.first().first().toString(),
             QStringLiteral("the webhook at http://127.0.0.1:%1 did not answer within 0.3 s").arg(server.serverPort()));
}

// A redirect is told with where it points, never followed (it would post nothing, elsewhere);
// a body without end is cut off once the status is known.
void TestAlertOutbox::onlyTheWebhooksOwnAnswerCounts_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<bool>("endless");
    QTest::addColumn<QString>("failure"); // empty: delivered
    QTest::newRow("moved") << 302 << QByteArray("Location: http://127.0.0.2:9/moved\r\n") << false
                           << "answered 302 to http://127.0.0.2:9/moved; set that address if it moved";
    QTest::newRow("moved here") << 301 << QByteArray("Location: /new\r\n") << false
                                << "answered 301 to http://127.0.0.1:%1/new; set that address if it moved";
    QTest::newRow("moved, not saying where") << 303 << QByteArray() << false << "answered 303 without saying where to";
    QTest::newRow("body without end") << 200 << QByteArray() << true << QString();
    QTest::newRow("refusal without end") << 503 << QByteArray() << true << "answered HTTP 503";
}

void TestAlertOutbox::onlyTheWebhooksOwnAnswerCounts()
{
    QFETCH(int, status);
    QFETCH(QByteArray, headers);
    QFETCH(bool, endless);
    QFETCH(QString, failure);
    TestHttpServer server({status});
    server.headers = headers;
    server.endless = endless;
    WebhookChannel webhook(QUrl(QStringLiteral("http://127.0.0.1:%1/hook").arg(server.port())));
    QSignalSpy delivered(&webhook, &AlertChannel::delivered);
    QSignalSpy failed(&webhook, &AlertChannel::failed);
    QVERIFY(PeakMemory::reset());
    webhook.send(sampleAlert());
    QTRY_VERIFY_WITH_TIMEOUT(delivered.size() + failed.size() > 0, 20000);
    // The server sends on while the client reads; what came in was let go.
    QVERIFY2(PeakMemory::mb() < 100, qPrintable(QString::number(PeakMemory::mb())));
    QCOMPARE(delivered.size(), failure.isEmpty() ? 1 : 0);
    if (!failure.isEmpty())
        QVERIFY2(failed.first().first().toString().contains(
                     failure.replace(QStringLiteral("%1"), QString::number(server.port()))),
                 qPrintable(failed.first().first().toString()));
    QCOMPARE(server.requests, 1);
}

void TestAlertOutbox::appriseFailureSaysWhy()
{
    if (QStandardPaths::findExecutable(QStringLiteral("apprise")).isEmpty())
        QSKIP("apprise is not installed (scripts/setup-deps test installs it)");
    // A port nobody listens on refuses the connection.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    AppriseChannel apprise(QStringLiteral("json://127.0.0.1:%1/").arg(port));
    QSignalSpy failed(&apprise, &AlertChannel::failed);
    apprise.send(sampleAlert());
    QVERIFY(failed.wait(60000));
    const QString why = failed.first().first().toString();
    QVERIFY2(why.startsWith(QStringLiteral("apprise failed with exit status 1: "))
                 && why.contains(QStringLiteral("127.0.0.1")),
             qPrintable(why));
}

void TestAlertOutbox::waitingAlertArrivesAfterRestart()
{
    TestHttpServer server({503});
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/").arg(server.port()));
    {
        AlertOutbox outbox(m_file, {new WebhookChannel(url)}, {}, log(), Fast);
        outbox.post(sampleAlert());
        QTRY_VERIFY(server.requests >= 2);
        // Gone while the alert waits, as in a run that ends.
    }
    QCOMPARE(rowsIn(m_file), 1);
    server.answers = {200};
    AlertOutbox outbox(m_file, {new WebhookChannel(url)}, {}, log(), Fast);
    QSignalSpy delivered(&outbox, &AlertOutbox::delivered);
    QVERIFY(delivered.wait(20000));
    QCOMPARE(delivered.size(), 1);
    QCOMPARE(server.accepted.size(), 1);
    const QJsonObject posted = QJsonDocument::fromJson(server.accepted.first()).object();
    QCOMPARE(posted, withId(sampleAlert(), posted).toJson());
    // The same id on every attempt, before and after the restart, in the body and the header.
    QVERIFY(!posted.value(QStringLiteral("id")).toString().isEmpty());
    QCOMPARE(QSet<QByteArray>(server.keys.cbegin(), server.keys.cend()),
             QSet<QByteArray>{posted.value(QStringLiteral("id")).toString().toLatin1()});
    QCOMPARE(outbox.waiting(), 0);
    QTRY_COMPARE(rowsIn(m_file), 0);
}

void TestAlertOutbox::givesUpAfterItsTime()
{
    TestHttpServer server({503});
    AlertOutbox outbox(m_file, {new WebhookChannel(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.port())))},
                       {}, log(), {20ms, 40ms, 300ms});
    QSignalSpy givenUp(&outbox, &AlertOutbox::givenUp);
    outbox.post(sampleAlert());
    QVERIFY(givenUp.wait(20000));
    QVERIFY(server.requests >= 2);
    QVERIFY2(!logLinesWith(QStringLiteral("Gave up sending the alert \"%1\"").arg(sampleAlert().text)).isEmpty(),
             qPrintable(m_log.join(u'\n')));
    QCOMPARE(outbox.waiting(), 0);
    QTRY_COMPARE(rowsIn(m_file), 0);
}

void TestAlertOutbox::missingAppriseIsLoggedOnceAndWaits()
{
    auto* apprise = new AppriseChannel(QStringLiteral("json://127.0.0.1:9/"), 10s,
                                       QStringLiteral("tarnwick-no-apprise"));
    QSignalSpy failed(apprise, &AlertChannel::failed);
    AlertOutbox outbox(m_file, {apprise}, {}, log(), Fast);
    outbox.post(sampleAlert());
    QTRY_VERIFY(failed.size() >= 3);
    QCOMPARE(m_log.size(), 1);
    QVERIFY2(m_log.first().contains(QStringLiteral("install the package apprise")), qPrintable(m_log.first()));
    QCOMPARE(outbox.waiting(), 1);
    QCOMPARE(rowsIn(m_file), 1);
}

// Services rank a message by its type: a slow device warns, though it is connected.
void TestAlertOutbox::appriseUrlsStayOffTheCommandLine_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("type");
    QTest::newRow("down") << Alert::Kinds::Down << "disconnected"
                          << "failure";
    QTest::newRow("slow") << Alert::Kinds::Slow << "connected"
                          << "warning";
    QTest::newRow("no longer slow") << Alert::Kinds::NoLongerSlow << "connected"
                                    << "success";
    QTest::newRow("some came back") << Alert::Kinds::Down << "mixed"
                                    << "warning";
    QTest::newRow("test") << Alert::Kinds::Test << ""
                          << "info";
}

void TestAlertOutbox::appriseUrlsStayOffTheCommandLine()
{
    QFETCH(QString, kind);
    QFETCH(QString, state);
    QFETCH(QString, type);
    Alert alert = sampleAlert();
    alert.kind = kind;
    alert.state = state;
    // A stand-in for apprise that writes down what it was given.
    const QString program = m_dir->filePath(QStringLiteral("apprise"));
    QVERIFY(TestFiles::writeScript(program, "printf '%s\\n' \"$@\" \"urls=$APPRISE_URLS\" > \"$0.out\"\n"));
    AppriseChannel apprise(QStringLiteral(" ntfy://ntfy.invalid/topic\n mailto://me:secret@mail.invalid  "), 10s,
                           program);
    QSignalSpy delivered(&apprise, &AlertChannel::delivered);
    apprise.send(alert);
    QVERIFY(delivered.wait(20000));
    QFile out(program + QStringLiteral(".out"));
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(out.readAll()).split(u'\n', Qt::SkipEmptyParts),
             (QStringList{"-v", "-t", alert.title, "-b", alert.text, "-n", type,
                          "urls=ntfy://ntfy.invalid/topic mailto://me:secret@mail.invalid"}));
}

void TestAlertOutbox::fileOfAnotherKindIsMovedAside_data()
{
    QTest::addColumn<bool>("laterVersion");
    QTest::newRow("not a database") << false;
    QTest::newRow("later version") << true;
}

void TestAlertOutbox::fileOfAnotherKindIsMovedAside()
{
    QFETCH(bool, laterVersion);
    if (laterVersion) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("later"));
            db.setDatabaseName(m_file);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("PRAGMA user_version = 99")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("later"));
    } else {
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    QFile original(m_file);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();

    TestHttpServer server({503});
    AlertOutbox outbox(m_file, {new WebhookChannel(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.port())))},
                       {}, log(), Fast);
    QVERIFY2(!logLinesWith(QStringLiteral("was moved aside as \"%1.unreadable\"").arg(m_file)).isEmpty(),
             qPrintable(m_log.join(u'\n')));
    QFile aside(m_file + QStringLiteral(".unreadable"));
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), before);
    outbox.post(sampleAlert());
    QTRY_COMPARE(rowsIn(m_file), 1);
    QCOMPARE(outbox.storingProblem(), QString());
}

void TestAlertOutbox::lockedFileIsKeptAndSendingGoesOn()
{
    TestHttpServer server({200});
    AlertOutbox outbox(m_file, {new WebhookChannel(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.port())))},
                       {}, log(), Fast);
    QSignalSpy delivered(&outbox, &AlertOutbox::delivered);
    {
        QSqlDatabase locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
        locker.setDatabaseName(m_file);
        QVERIFY(locker.open());
        QSqlQuery lock(locker);
        QVERIFY(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        QVERIFY(lock.exec(QStringLiteral("INSERT INTO waiting VALUES ('other', 'webhook', '{}', 0)")));

        outbox.post(sampleAlert());
        QTRY_VERIFY(!outbox.storingProblem().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 1, 20000);
        QVERIFY(QFile::exists(m_file));
        QVERIFY(!QFile::exists(m_file + QStringLiteral(".unreadable")));
        QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
        locker.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("locker"));
    QTRY_COMPARE_WITH_TIMEOUT(outbox.storingProblem(), QString(), 20000);
    QCOMPARE(rowsIn(m_file), 0);
    QCOMPARE(server.accepted.size(), 1);
}

// Alerts for a channel that cannot take them are bounded: the oldest are folded into one that
// counts them. The next run reads the file a page at a time, oldest first, and keeps a row that
// cannot be read aside rather than sending an empty alert.
void TestAlertOutbox::boundedAndReadInPages()
{
    constexpr int Posted = AlertOutbox::MaxWaiting + 3;
    {
        AlertOutbox outbox(m_file, {}, {QStringLiteral("webhook")}, log(), Fast);
        for (int i = 0; i < Posted; ++i) {
            Alert alert = sampleAlert();
            alert.text = QStringLiteral("alert %1").arg(i);
            outbox.post(alert);
        }
        QCOMPARE(outbox.waiting(), AlertOutbox::MaxWaiting);
        QTRY_COMPARE(rowsIn(m_file), AlertOutbox::MaxWaiting);
    }
    QCOMPARE(m_log,
             QStringList{"More than 10000 alerts waited for the webhook; the oldest are dropped, and one "
                         "alert says how many."});
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("hand"));
        db.setDatabaseName(m_file);
        QVERIFY(db.open());
        // In place of the newest, so that the file holds no more than the bound.
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("DELETE FROM waiting WHERE alert LIKE '%alert 10002%'")));
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("INSERT INTO waiting VALUES ('hand', 'webhook', '{\"title\":', 0)")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("hand"));
    m_log.clear();

    TestHttpServer server({200});
    AlertOutbox outbox(m_file, {new WebhookChannel(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.port())))},
                       {}, log(), Fast);
    QTRY_VERIFY_WITH_TIMEOUT(server.accepted.size() >= 3, 20000);
    QStringList texts;
    for (const QByteArray& body : server.accepted.first(3))
        texts << QJsonDocument::fromJson(body).object().value(QStringLiteral("text")).toString();
    QCOMPARE(texts, (QStringList{AlertOutbox::droppedText(4), "alert 4", "alert 5"}));
    QCOMPARE(m_log.filter(QStringLiteral("cannot be read are kept aside")).size(), 1);
    QCOMPARE(rowsIn(m_file, "unreadable"), 1);
}

QTEST_GUILESS_MAIN(TestAlertOutbox)
#include "tst_alertoutbox.moc"

// A run that ends while Apprise is still at work lets that send finish, so that the next run
// does not send it again; what waits behind it is left for the next run.
void TestAlertOutbox::sendUnderWayFinishesAsTheRunEnds()
{
    // A stand-in for apprise that takes a while, and counts its runs.
    const QString program = m_dir->filePath(QStringLiteral("apprise"));
    QVERIFY(TestFiles::writeScript(program, "echo > \"$0.started\"\nsleep 0.5\necho run >> \"$0.runs\"\n"));
    {
        AlertOutbox outbox(m_file, {new AppriseChannel(QStringLiteral("json://127.0.0.1:9/"), 10s, program)}, {}, log(),
                           Fast);
        outbox.post(sampleAlert());
        outbox.post(sampleAlert());
        QTRY_VERIFY(QFile::exists(program + QStringLiteral(".started")));
        outbox.finishSending(10s);
        QCOMPARE(outbox.waiting(), 1);
    }
    QCOMPARE(rowsIn(m_file), 1);
    QFile runs(program + QStringLiteral(".runs"));
    QVERIFY(runs.open(QIODevice::ReadOnly));
    QCOMPARE(runs.readAll(), QByteArray("run\n"));
}
