// The real program as a native Wayland client of a headless sway with a Polish layout, typing a
// simulated scale's results through the virtual keyboard protocol into another native client.

#include "support/programonscale.h"
#include "support/pseudoterminal.h"
#include "support/receiver/receiverprocess.h"
#include "support/requiredskip.h"
#include "support/swaysession.h"
#include "support/temporaryprofile.h"

#include <QFile>
#include <QTest>

#include <memory>

namespace {

constexpr int stepTimeoutMs = 10000;
// A first start in a fresh profile builds the user's font cache, which takes a while on a busy machine.
constexpr int startTimeoutMs = 30000;
// The script the advanced options run for each result: Polish letters of both cases and the micro
// sign, which the US layout lacks and the Polish one reaches only through AltGr, around the weight.
const QByteArray script = "Zażółć gęślą jaźń ŻÓŁĆ:m µg:$0D";
const QString typedResult = QStringLiteral("Zażółć gęślą jaźń ŻÓŁĆ12.345 µg");

} // namespace

class TestWaylandTyping : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void typesIntoOtherWindowsButNotItsOwn_data();
    void typesIntoOtherWindowsButNotItsOwn();

private:
    // Runs the real program with its window on the platform plugin, and waits until sway has its window.
    void startProgram(const QString& platform);
    // How many bursts of keys the program says it has sent, from its log.
    int burstsLogged();
    QString programLog() { return m_run.programLog(); }
    bool focusAndWait(qint64 pid);
    QByteArray outputFile() const;

    SwaySession m_sway;
    ProgramOnScale m_run{m_sway, QStringLiteral(KWELTA_PROGRAM_PATH), QStringLiteral(KWELTA_SIMSCALE_PATH)};
    QString m_outputFile;
    std::unique_ptr<ReceiverProcess> m_receiver;
};

void TestWaylandTyping::initTestCase()
{
    if (const QString reason = SwaySession::unavailableReason(); !reason.isEmpty())
        SKIP_UNLESS_REQUIRED(qPrintable(QStringLiteral("no headless sway here: %1").arg(reason)));
    // A layout on which the script's letters need AltGr: typing must not depend on it.
    QVERIFY2(m_sway.start({QStringLiteral("input * xkb_layout pl")}), qPrintable(m_sway.errorString()));

    // A portable copy of the program, so that its script.txt lies beside it in a folder of the test's.
    m_outputFile = m_sway.home() + QStringLiteral("/results.txt");
    m_run.install(script, {{"ComOpenOnStart", "1"}, {"Baud", "12"}, {"Destination", "3"}, {"AdvancedOptions", "1"}},
                  m_outputFile);
}

void TestWaylandTyping::cleanup()
{
    m_receiver.reset();
    m_run.stop();
}

void TestWaylandTyping::cleanupTestCase()
{
    m_sway.stop();
}

void TestWaylandTyping::startProgram(const QString& platform)
{
    QProcessEnvironment environment = m_sway.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kwelta.platform.keyboard=true"));
    m_run.startProgram(environment);
    if (QTest::currentTestFailed())
        return;
    // Whichever plugin shows its window, the session is Wayland's: the virtual keyboard types.
    QTRY_VERIFY2_WITH_TIMEOUT(programLog().contains(u"Keystrokes through the Wayland virtual keyboard protocol"),
                              qPrintable(programLog()), startTimeoutMs);
    // A new window normally takes the focus; under XWayland on a loaded machine it was seen to come up
    // without it, so the focus is given once the window is there.
    const qint64 pid = m_run.program().processId();
    QVERIFY2(
        QTest::qWaitFor([&] { return m_sway.focusedPid() == pid || (m_sway.focus(pid) && m_sway.focusedPid() == pid); },
                        startTimeoutMs),
        qPrintable(programLog()));
}

int TestWaylandTyping::burstsLogged()
{
    return int(programLog().count(QStringLiteral("key events sent")));
}

bool TestWaylandTyping::focusAndWait(qint64 pid)
{
    return m_sway.focus(pid) && QTest::qWaitFor([&] { return m_sway.focusedPid() == pid; }, stepTimeoutMs);
}

QByteArray TestWaylandTyping::outputFile() const
{
    QFile file(m_outputFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestWaylandTyping::typesIntoOtherWindowsButNotItsOwn_data()
{
    QTest::addColumn<QString>("programPlatform");
    QTest::addColumn<QString>("receiverPlatform");

    QTest::newRow("both native") << "wayland"
                                 << "wayland";
    // Our window's focus then comes from the X server, and the typing still from the virtual keyboard.
    QTest::newRow("program under XWayland") << "xcb"
                                            << "wayland";
    // XWayland compiles the keymap with its own compiler and hands the keys to an X11 program.
    QTest::newRow("receiver under XWayland") << "wayland"
                                             << "xcb";
}

// Every character the other window receives is the one the script composed, although the seat's layout
// is Polish and half of them need AltGr there: the keymap changes in the middle of the first burst for
// each of them. With the program's own window focused, a result is still processed (it reaches the
// output file) but no key goes out; once the focus is back on the other window, the next result is typed
// there and nothing of the held-back one follows it.
void TestWaylandTyping::typesIntoOtherWindowsButNotItsOwn()
{
    QFETCH(QString, programPlatform);
    QFETCH(QString, receiverPlatform);

    const QString x11 = QStringLiteral("xcb");
    if ((programPlatform == x11 || receiverPlatform == x11) && m_sway.x11Display().isEmpty())
        SKIP_UNLESS_REQUIRED("sway started no XWayland (package xwayland), so no window here is an X11 one");
    QFile::remove(m_outputFile);
    m_run.startScale();
    if (QTest::currentTestFailed())
        return;
    startProgram(programPlatform);
    if (QTest::currentTestFailed())
        return;
    // Started after the program, so the seat already has its keyboard; the new window takes the focus.
    QProcessEnvironment environment = m_sway.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), receiverPlatform);
    m_receiver = std::make_unique<ReceiverProcess>();
    m_receiver->setLauncher(m_sway.wrapper(), environment);
    QVERIFY2(m_receiver->start(QStringLiteral(KWELTA_RECEIVER_PATH), startTimeoutMs),
             qPrintable(m_receiver->errorString()));
    QTRY_COMPARE_WITH_TIMEOUT(m_sway.focusedPid(), m_receiver->processId(), stepTimeoutMs);

    m_run.scale().command("print\n");
    const QString first = typedResult + QStringLiteral("[Return]");
    m_receiver->waitFor([&] { return typedText(m_receiver->keys()) == first; }, stepTimeoutMs);
    QCOMPARE(typedText(m_receiver->keys()), first);
    QTRY_VERIFY_WITH_TIMEOUT(!outputFile().isEmpty(), stepTimeoutMs);

    QVERIFY(focusAndWait(m_run.program().processId()));
    QVERIFY(m_receiver->waitFor([&] { return !m_receiver->isActive(); }, stepTimeoutMs));
    // Qt's Wayland plugin takes the focus after a round trip of its own.
    QTest::qWait(200);
    const int bursts = burstsLogged();
    const QByteArray before = outputFile();
    m_receiver->clearKeys();
    m_run.scale().command("weight 7.5\nprint\n");
    QTRY_VERIFY_WITH_TIMEOUT(outputFile().size() > before.size(), stepTimeoutMs);
    // The program logs a burst as it sends it, in the same step as the file's record; a moment more
    // lets a line written just after the record arrive.
    QTest::qWait(300);
    QCOMPARE(burstsLogged(), bursts);

    QVERIFY(focusAndWait(m_receiver->processId()));
    QVERIFY(m_receiver->waitFor([&] { return m_receiver->isActive(); }, stepTimeoutMs));
    m_run.scale().command("weight 3.25\nprint\n");
    const QString third = QStringLiteral("Zażółć gęślą jaźń ŻÓŁĆ3.250 µg[Return]");
    m_receiver->waitFor([&] { return typedText(m_receiver->keys()) == third; }, stepTimeoutMs);
    QCOMPARE(typedText(m_receiver->keys()), third);
}

int main(int argc, char** argv)
{
    TemporaryProfile profile;
    NoMachineSerialPorts noDevices;
    QCoreApplication application(argc, argv);
    TestWaylandTyping test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_waylandtyping.moc"
