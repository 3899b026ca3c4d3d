#include "core/programinfo.h"
#include "support/requiredskip.h"

#include <QFile>
#include <QTest>

class TestProgramInfo : public QObject
{
    Q_OBJECT

private slots:
    void fileUrlKeepsThePathsBytes_data();
    void fileUrlKeepsThePathsBytes();
    void titleNamesTheReleaseAndItsRevision_data();
    void titleNamesTheReleaseAndItsRevision();
    void packagedFoldersAreTheSystemsOwn_data();
    void packagedFoldersAreTheSystemsOwn();
};

void TestProgramInfo::fileUrlKeepsThePathsBytes_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("plain") << QByteArray("/usr/share/doc/kwelta");
    QTest::newRow("spaces") << QByteArray("/home/ala/Moje programy/share/doc/kwelta");
    QTest::newRow("UTF-8") << QByteArray("/home/ala/Wagi łódź/share/doc/kwelta");
    // Named under a Latin-1 locale: no character stands for these bytes.
    QTest::newRow("Latin-1") << QByteArray("/home/ren\xe9/share/doc/kwelta");
    QTest::newRow("URL's own characters") << QByteArray("/srv/a%41 #1?x=&y;/doc");
}

// A browser given the URL must reach the same bytes: the URL decodes to them, and where they are UTF-8
// QUrl's own reading of the local file agrees.
void TestProgramInfo::fileUrlKeepsThePathsBytes()
{
    QFETCH(QByteArray, path);
    const QUrl url = ProgramInfo::fileUrl(path);
    QVERIFY2(url.isValid(), qPrintable(url.errorString()));
    QCOMPARE(url.scheme(), QStringLiteral("file"));
    QVERIFY(url.host().isEmpty());
    QCOMPARE(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()), path);
    if (QFile::encodeName(QFile::decodeName(path)) == path)
        QCOMPARE(url.toLocalFile(), QFile::decodeName(path));
}

// The title bar's text: "v", major and minor, then "R" and the patch, whatever the digits.
void TestProgramInfo::titleNamesTheReleaseAndItsRevision_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("title");
    QTest::newRow("this release") << "1.15.17"
                                  << "Kwelta v1.15R17";
    QTest::newRow("single digits") << "2.0.3"
                                   << "Kwelta v2.0R3";
    QTest::newRow("revision 0") << "1.16.0"
                                << "Kwelta v1.16R0";
    QTest::newRow("no patch") << "1.15"
                              << "Kwelta v1.15";
}

void TestProgramInfo::titleNamesTheReleaseAndItsRevision()
{
    QFETCH(QString, version);
    QFETCH(QString, title);
    QCOMPARE(ProgramInfo::titleFor(version), title);
}

// Against this machine's own dpkg database: /etc/apt is the apt package's folder on every Debian system.
void TestProgramInfo::packagedFoldersAreTheSystemsOwn_data()
{
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<bool>("packaged");
    QTest::newRow("the package's folder") << QByteArray("/usr/lib/kwelta") << true;
    QTest::newRow("/usr itself") << QByteArray("/usr") << true;
    QTest::newRow("installed by hand under /usr/local") << QByteArray("/usr/local/lib/kwelta") << true;
    QTest::newRow("a name that only begins like /usr") << QByteArray("/usrdata/kwelta") << false;
    QTest::newRow("listed by a package") << QByteArray("/etc/apt") << true;
    QTest::newRow("the start of a listed name") << QByteArray("/etc/ap") << false;
    QTest::newRow("inside a listed folder, not listed") << QByteArray("/etc/apt/kwelta-unlisted") << false;
    QTest::newRow("a build folder") << QByteArray("/home/ala/kwelta/build/src/app") << false;
    QTest::newRow("unpacked in /tmp") << QByteArray("/tmp/kwelta-1.15.17/usr/lib/kwelta") << false;
}

void TestProgramInfo::packagedFoldersAreTheSystemsOwn()
{
    QFETCH(QByteArray, folder);
    QFETCH(bool, packaged);
    if (!QFile::exists(QStringLiteral("/var/lib/dpkg/info/apt.list")))
        SKIP_UNLESS_REQUIRED("no dpkg database with apt here; the package manager's folders are untested");
    QCOMPARE(ProgramInfo::isPackagedFolder(folder), packaged);
}

QTEST_GUILESS_MAIN(TestProgramInfo)
#include "tst_programinfo.moc"
