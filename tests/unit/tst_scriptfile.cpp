// "script.txt" keeps its bytes: nothing rewrites it unless the script was changed, and a failed write
// leaves the old file whole and says so.
#include "core/scriptfile.h"
#include "support/filecontents.h"
#include "support/filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestScriptFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void bytesThatAreNotUtf8SurviveUnchanged();
    void changedScriptIsWrittenAsUtf8WithCrLf();
    void missingFileTakesWhatTheMemoHolds();
    void failedWriteKeepsTheOldFileAndSaysWhy();
    void onlyARegularFileOfScriptSizeIsRead_data();
    void onlyARegularFileOfScriptSizeIsRead();

private:
    QString write(const QByteArray& bytes);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestScriptFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

QString TestScriptFile::write(const QByteArray& bytes)
{
    const QString path = m_dir->filePath(QStringLiteral("script.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestScriptFile::bytesThatAreNotUtf8SurviveUnchanged()
{
    const QByteArray original("Masa :m \xB5g\r\nNr :c\r\n");
    const QString path = write(original);
    ScriptFile script(path);
    QVERIFY(script.load());

    QCOMPARE(script.text(), QStringLiteral("Masa :m µg\nNr :c"));
    QCOMPARE(script.bytesFor(script.text()), QByteArray("Masa :m \xB5g\nNr :c"));
    QVERIFY(script.save(script.text()));
    QCOMPARE(fileContents(path), original);

    // Reloading what was never written changes nothing either.
    ScriptFile again(path);
    QVERIFY(again.load());
    QVERIFY(again.save(again.text()));
    QCOMPARE(fileContents(path), original);
}

void TestScriptFile::changedScriptIsWrittenAsUtf8WithCrLf()
{
    const QString path = write("Masa :m \xB5g\r\n");
    ScriptFile script(path);
    QVERIFY(script.load());

    const QString changed = QStringLiteral("Masa :m µg\nSuma :s");
    QVERIFY(script.save(changed));
    QCOMPARE(fileContents(path), QByteArray("Masa :m \xC2\xB5g\r\nSuma :s\r\n"));
    QCOMPARE(script.bytesFor(changed), QByteArray("Masa :m \xC2\xB5g\nSuma :s"));
}

void TestScriptFile::missingFileTakesWhatTheMemoHolds()
{
    const QString path = m_dir->filePath(QStringLiteral("script.txt"));
    ScriptFile script(path);
    QVERIFY(script.load());
    QVERIFY(!script.exists());
    QVERIFY(script.save(QStringLiteral(":m")));
    QCOMPARE(fileContents(path), QByteArray(":m\r\n"));
}

// A disk that fills up while the new script is written.
void TestScriptFile::failedWriteKeepsTheOldFileAndSaysWhy()
{
    const QByteArray original(":m \xB5g\r\n");
    const QString path = write(original);
    ScriptFile script(path);
    QVERIFY(script.load());

    bool saved = true;
    {
        FileSizeLimit limit(4);
        QVERIFY(limit.isActive());
        saved = script.save(QStringLiteral("Masa :m\nSuma :s"));
    }
    QVERIFY(!saved);
    QVERIFY(!script.errorString().isEmpty());
    QCOMPARE(fileContents(path), original);
    QVERIFY(QDir(m_dir->path()).entryList(QDir::Files) == QStringList{QStringLiteral("script.txt")});
}

void TestScriptFile::onlyARegularFileOfScriptSizeIsRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO nobody writes to") << QStringLiteral("fifo");
    QTest::newRow("link to an endless device") << QStringLiteral("zero");
    QTest::newRow("folder") << QStringLiteral("folder");
    QTest::newRow("2 MB file") << QStringLiteral("large");
}

// Each would block the window's thread for good or fill the memory before the window shows: it is
// refused at once with a reason, and left as it is, even when the memo is saved.
void TestScriptFile::onlyARegularFileOfScriptSizeIsRead()
{
    QFETCH(QString, kind);
    const QString path = m_dir->filePath(QStringLiteral("script.txt"));
    const QByteArray name = QFile::encodeName(path);
    if (kind == u"fifo")
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    else if (kind == u"zero")
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    else if (kind == u"folder")
        QVERIFY(QDir().mkdir(path));
    else
        write(QByteArray(2 * 1024 * 1024, 'x'));
    struct stat before = {};
    QCOMPARE(::lstat(name.constData(), &before), 0);

    ScriptFile script(path);
    QVERIFY(!script.load());
    QVERIFY(!script.errorString().isEmpty());
    QVERIFY(!script.exists());
    QCOMPARE(script.bytesFor(QStringLiteral("Masa :m")), QByteArray("Masa :m"));
    QVERIFY(script.save(QStringLiteral("Masa :m")));

    struct stat after = {};
    QCOMPARE(::lstat(name.constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
}

QTEST_GUILESS_MAIN(TestScriptFile)
#include "tst_scriptfile.moc"
