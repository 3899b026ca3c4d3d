// The real program as a native Wayland client of a headless KDE Plasma compositor (kwin_wayland) with a
// Polish layout, typing a simulated scale's results through KWin's fake input into another native
// client. The program runs from a folder of the test's, as a build does, so it writes the desktop entry
// through which KWin offers it fake input, and KWin, already running, takes it.

#include "support/kdesession.h"
#include "support/programonscale.h"
#include "support/pseudoterminal.h"
#include "support/receiver/receiverprocess.h"
#include "support/requiredskip.h"
#include "support/temporaryprofile.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>

namespace {

constexpr int stepTimeoutMs = 10000;
// A first start in a fresh profile builds the user's font cache, which takes a while on a busy machine.
constexpr int startTimeoutMs = 30000;
// The program's window, if it is still to map, takes the focus within this.
constexpr int focusSettleMs = 3000;
// Whatever a burst would still bring arrives within this after its last expected key.
constexpr int quietMs = 2000;
// Polish letters of both cases (AltGr and Shift+AltGr on the Polish layout), the micro sign (AltGr), a
// letter the Polish layout has no key for (r with caron), Tab and Enter between the weights.
const QByteArray script = "Zażółć gęślą jaźń ŻÓŁĆ ř:m µg:$09:m:$0D";

// The receiver names Shift before a key's text, which already is the shifted character.
const QStringList heldModifiers = {QStringLiteral("Shift+")};

} // namespace

class TestKdeTyping : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void typesEveryResultExactly();

private:
    QString programLog() { return m_run.programLog(); }

    KdeSession m_kde;
    ProgramOnScale m_run{m_kde, QStringLiteral(KWELTA_PROGRAM_PATH), QStringLiteral(KWELTA_SIMSCALE_PATH)};
    std::unique_ptr<ReceiverProcess> m_receiver;
};

void TestKdeTyping::initTestCase()
{
    if (const QString reason = KdeSession::unavailableReason(); !reason.isEmpty())
        SKIP_UNLESS_REQUIRED(qPrintable(QStringLiteral("no headless KDE Plasma here: %1").arg(reason)));
    QVERIFY2(m_kde.start({QStringLiteral("pl")}), qPrintable(m_kde.errorString()));

    // A copy of the program in a folder of the test's, with its script.txt beside it: a build run from
    // its own folder, which no desktop entry of the system names.
    m_run.install(script, {{"ComOpenOnStart", "1"}, {"Baud", "12"}, {"Destination", "1"}, {"AdvancedOptions", "1"}});
    if (QTest::currentTestFailed())
        return;
    m_run.startScale();
    if (QTest::currentTestFailed())
        return;
    QProcessEnvironment environment = m_kde.environment();
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kwelta.platform.keyboard=true"));
    m_run.startProgram(environment);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY2_WITH_TIMEOUT(programLog().contains(u"Keystrokes through") || programLog().contains(u"No keystroke"),
                              qPrintable(programLog()), startTimeoutMs);
    QVERIFY2(programLog().contains(u"Keystrokes through KWin's fake input"), qPrintable(programLog()));
    qInfo().noquote() << programLog().trimmed();

    // The entry KWin took names the program's real path and nothing a menu would show.
    QFile entry(m_kde.home() + QStringLiteral("/.local/share/applications/pl.ostrel.kwelta-build.desktop"));
    QVERIFY2(entry.open(QIODevice::ReadOnly), qPrintable(entry.fileName()));
    const QByteArray entryText = entry.readAll();
    QVERIFY2(entryText.contains("\nExec=" + QFileInfo(m_run.programPath()).canonicalFilePath().toUtf8() + '\n'),
             entryText.constData());
    QVERIFY2(entryText.contains("\nNoDisplay=true\n"), entryText.constData());

    // KWin gives the focus to each new window. The program's window maps some time after the program
    // chose its keyboard, and nothing outside tells when: a receiver that loses the focus to it is
    // started anew, so that it is the newest window.
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_receiver = std::make_unique<ReceiverProcess>();
        m_receiver->setLauncher(m_kde.wrapper(), m_kde.environment());
        QVERIFY2(m_receiver->start(QStringLiteral(KWELTA_RECEIVER_PATH), startTimeoutMs),
                 qPrintable(m_receiver->errorString()));
        if (!m_receiver->waitFor([&] { return !m_receiver->isActive(); }, focusSettleMs))
            break;
    }
    QVERIFY2(m_receiver->isActive(), "the receiver window keeps losing the focus");
}

void TestKdeTyping::cleanupTestCase()
{
    m_receiver.reset();
    m_run.stop();
    m_kde.stop();
}

// Several results in a row, with repeated characters (a key pressed again right after its release),
// letters behind AltGr and Shift+AltGr, Tab and Enter: each arrives exactly, the letter the layout lacks
// is left out (and only that), and nothing follows a result's Enter.
void TestKdeTyping::typesEveryResultExactly()
{
    for (const char* weight : {"1", "3333", "0.5", "3333"}) {
        m_receiver->clearKeys();
        const QString value = QString::number(QByteArray(weight).toDouble(), 'f', 3);
        m_run.scale().command(QByteArray("weight ") + weight + "\nprint\n");
        const QString expected = QStringLiteral("Zażółć gęślą jaźń ŻÓŁĆ %1 µg[Tab]%1[Return]").arg(value);
        m_receiver->waitFor([&] { return typedText(m_receiver->keys(), heldModifiers).endsWith(u"[Return]"); },
                            stepTimeoutMs);
        if (typedText(m_receiver->keys(), heldModifiers) != expected)
            qWarning().noquote() << "The program's log:" << programLog().right(3000);
        QCOMPARE(typedText(m_receiver->keys(), heldModifiers), expected);
        QTest::qWait(quietMs);
        QCOMPARE(typedText(m_receiver->keys(), heldModifiers), expected);
    }
}

int main(int argc, char** argv)
{
    TemporaryProfile profile;
    NoMachineSerialPorts noDevices;
    QCoreApplication application(argc, argv);
    TestKdeTyping test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kdetyping.moc"
