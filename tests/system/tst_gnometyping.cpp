// The real program in a headless GNOME (mutter, xdg-desktop-portal and its GNOME backend) with a Polish
// layout, typing a simulated scale's results through the RemoteDesktop portal into another native
// Wayland window, after the desktop's consent dialog has been answered as a user answers it.

#include "support/gnomesession.h"
#include "support/programonscale.h"
#include "support/pseudoterminal.h"
#include "support/receiver/receiverprocess.h"
#include "support/requiredskip.h"
#include "support/temporaryprofile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <memory>
#include <utility>

namespace {

constexpr int stepTimeoutMs = 15000;
// A first start in a fresh profile builds the user's font cache, which takes a while on a busy machine.
constexpr int startTimeoutMs = 40000;
// A key left down repeats after the desktop's repeat delay (half a second); twice that and more shows it.
constexpr int heldKeyWatchMs = 2000;
// Longer than any pause between two keys of a burst on a busy machine.
constexpr int quietMs = 700;
// The script run for each result: every Polish letter, which the layout reaches only through AltGr (the
// capitals through Shift and AltGr together), the micro sign (AltGr there too), Tab and Enter around the
// weight as the scale sends it.
const QByteArray script = "ąęłńóśźż ĄĘŁŃÓŚŹŻ:$09:m µg:$0D";
const QString grantedLog = QStringLiteral("Typing through the RemoteDesktop portal, session");

QString typedResult(const QString& weight)
{
    return QStringLiteral("ąęłńóśźż ĄĘŁŃÓŚŹŻ[Tab]%1 µg[Return]").arg(weight);
}

// A character is the text the keys produced; the modifiers held for it ("Shift+Ł") do not matter.
const QStringList heldModifiers = {QStringLiteral("Shift+"), QStringLiteral("AltGr+")};

} // namespace

class TestGnomeTyping : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void refusalLeavesTypingOffAndTheFileWritten();
    void typesExactlyAndLeavesNoKeyHeld();
    void quittingMidBurstLeavesNoKeyHeld();
    void charactersTheLayoutLacksAreNamedNotTyped();

private:
    // A session of its own with the keyboard layout, the program's copy and settings in it.
    void startSession(const QString& layout);
    void startProgram();
    void startScaleAndProgram();
    // The scale and the program, the desktop's answer to the first result, then a receiver with the
    // focus: what every test that types needs first.
    void startTypingInto(GnomeSession::Answer answer);
    // Asks the scale for a result until one reaches the output file: the program opens the scale's
    // terminal a moment after its start, and a result sent before that is gone.
    void printUntilWritten();
    // Answers the dialog the next result brings up, and waits until the answerer is done.
    void answerDialogOfNextResult(GnomeSession::Answer answer);
    // Starts a receiver window, which takes the focus, and waits until the results queued before it
    // have been typed (into it, or into the dialog's place), so that it starts with no keys.
    void startReceiver();
    QString programLog() { return m_run ? m_run->programLog() : QString(); }
    QByteArray outputFile() const;
    // Waits until the receiver has the text, then the repeat delay twice over: a held key shows there.
    void expectTypedAndNothingMore(const QString& expected);

    std::unique_ptr<GnomeSession> m_session;
    std::unique_ptr<ProgramOnScale> m_run;
    QString m_outputFile;
    std::unique_ptr<ReceiverProcess> m_receiver;
};

void TestGnomeTyping::initTestCase()
{
    if (const QString reason = GnomeSession::unavailableReason(); !reason.isEmpty())
        SKIP_UNLESS_REQUIRED(qPrintable(QStringLiteral("no headless GNOME here: %1").arg(reason)));
    startSession(QStringLiteral("pl"));
}

void TestGnomeTyping::startSession(const QString& layout)
{
    m_run.reset();
    m_session.reset();
    m_session = std::make_unique<GnomeSession>();
    QVERIFY2(m_session->start(layout), qPrintable(m_session->errorString()));
    m_run = std::make_unique<ProgramOnScale>(*m_session, QStringLiteral(KWELTA_PROGRAM_PATH),
                                             QStringLiteral(KWELTA_SIMSCALE_PATH));
    // A portable copy of the program, so that its script.txt lies beside it in a folder of the test's.
    m_outputFile = m_session->home() + QStringLiteral("/results.txt");
    m_run->install(script, {{"ComOpenOnStart", "1"}, {"Baud", "12"}, {"Destination", "3"}, {"AdvancedOptions", "1"}},
                   m_outputFile);
}

void TestGnomeTyping::cleanup()
{
    m_receiver.reset();
    if (m_run)
        m_run->stop();
}

void TestGnomeTyping::cleanupTestCase()
{
    m_run.reset();
    m_session.reset();
}

void TestGnomeTyping::startProgram()
{
    QProcessEnvironment environment = m_session->environment();
    environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                       QStringLiteral("kwelta.platform.keyboard=true\nkwelta.processing.delivery=true"));
    m_run->startProgram(environment);
    if (QTest::currentTestFailed())
        return;
    // mutter offers no virtual keyboard: the portal it is.
    QTRY_VERIFY2_WITH_TIMEOUT(programLog().contains(u"Keystrokes through the RemoteDesktop portal"),
                              qPrintable(programLog()), startTimeoutMs);
}

void TestGnomeTyping::startScaleAndProgram()
{
    m_run->startScale();
    if (QTest::currentTestFailed())
        return;
    startProgram();
}

void TestGnomeTyping::startTypingInto(GnomeSession::Answer answer)
{
    startScaleAndProgram();
    if (QTest::currentTestFailed())
        return;
    // The first result waits for the answer and is typed where the focus is then: nowhere, here.
    answerDialogOfNextResult(answer);
    if (QTest::currentTestFailed())
        return;
    startReceiver();
}

void TestGnomeTyping::printUntilWritten()
{
    const qsizetype before = outputFile().size();
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     m_run->scale().command("print\n");
                     return QTest::qWaitFor([&] { return outputFile().size() > before; }, 1000);
                 },
                 startTimeoutMs),
             qPrintable(programLog()));
}

void TestGnomeTyping::answerDialogOfNextResult(GnomeSession::Answer answer)
{
    // Nothing is typed into the program's own window, which takes the focus when it maps: once a result
    // has come through, the window is up (the scale's terminal opens after it), and a new receiver
    // takes the focus from it.
    printUntilWritten();
    startReceiver();
    if (QTest::currentTestFailed())
        return;
    const std::unique_ptr<QProcess> answerer = m_session->answerDialog(answer, stepTimeoutMs);
    QVERIFY(answerer->waitForStarted(stepTimeoutMs));
    printUntilWritten();
    const QString outcome = answer == GnomeSession::Answer::Share ? grantedLog : QStringLiteral("Typing is off");
    // A portal that keeps grants (version 2) may grant without a dialog; Debian 12's asks every start.
    const bool answered =
        QTest::qWaitFor([&] { return answerer->state() == QProcess::NotRunning || programLog().contains(outcome); },
                        stepTimeoutMs + 5000);
    answerer->waitForFinished(answered ? 1000 : 0);
    const QString said = QString::fromUtf8(answerer->readAllStandardOutput() + answerer->readAllStandardError());
    answerer->kill();
    answerer->waitForFinished(stepTimeoutMs);
    QTRY_VERIFY2_WITH_TIMEOUT(programLog().contains(outcome),
                              qPrintable(said + u'\n' + programLog() + u'\n' + m_session->log()), stepTimeoutMs);
}

void TestGnomeTyping::startReceiver()
{
    // headless mutter gives the focus to a new window, and to none when the dialog closes: a receiver
    // started after the dialog stands for the user's click back into the window they work in.
    m_receiver.reset();
    m_receiver = std::make_unique<ReceiverProcess>();
    m_receiver->setLauncher(m_session->wrapper(), m_session->environment());
    QVERIFY2(m_receiver->start(QStringLiteral(KWELTA_RECEIVER_PATH), startTimeoutMs),
             qPrintable(m_receiver->errorString()));
    qsizetype count = 0;
    QElapsedTimer quiet;
    quiet.start();
    QVERIFY(m_receiver->waitFor(
        [&] {
            if (std::exchange(count, m_receiver->keys().size()) != m_receiver->keys().size())
                quiet.restart();
            return quiet.hasExpired(quietMs);
        },
        stepTimeoutMs));
    m_receiver->clearKeys();
}

QByteArray TestGnomeTyping::outputFile() const
{
    QFile file(m_outputFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestGnomeTyping::expectTypedAndNothingMore(const QString& expected)
{
    m_receiver->waitFor([&] { return typedText(m_receiver->keys(), heldModifiers).size() >= expected.size(); },
                        stepTimeoutMs);
    m_receiver->waitFor([] { return false; }, heldKeyWatchMs);
    if (typedText(m_receiver->keys(), heldModifiers) != expected)
        qWarning("%s", qPrintable(programLog()));
    QCOMPARE(typedText(m_receiver->keys(), heldModifiers), expected);
}

// The user cancels the desktop's dialog: typing is off, said once, and every result still goes into the
// file.
void TestGnomeTyping::refusalLeavesTypingOffAndTheFileWritten()
{
    QFile::remove(m_outputFile);
    startScaleAndProgram();
    if (QTest::currentTestFailed())
        return;
    answerDialogOfNextResult(GnomeSession::Answer::Cancel);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(programLog().contains(u"Typing is off: Refused"), qPrintable(programLog()));
    const QByteArray before = outputFile();
    m_run->scale().command("weight 2\nprint\n");
    QTRY_VERIFY2_WITH_TIMEOUT(outputFile().mid(before.size()).contains("2.000"), outputFile().constData(),
                              stepTimeoutMs);
    QCOMPARE(programLog().count(u"Typing is off"), 1);
    QVERIFY(!programLog().contains(grantedLog));
}

// Several results in a row, each typed exactly as composed: repeated characters, the Polish letters and
// the micro sign through AltGr, Tab and Enter; no key is left down after them, and only the first result
// brings up the dialog.
void TestGnomeTyping::typesExactlyAndLeavesNoKeyHeld()
{
    startTypingInto(GnomeSession::Answer::Share);
    if (QTest::currentTestFailed())
        return;

    m_run->scale().command("weight 1\nprint\n");
    expectTypedAndNothingMore(typedResult(QStringLiteral("1.000")));
    m_receiver->clearKeys();
    // Three at once: each burst waits for the one before, and none mixes into another.
    m_run->scale().command("weight 3333\nprint\nweight 7.25\nprint\nweight 0.005\nprint\n");
    expectTypedAndNothingMore(typedResult(QStringLiteral("3333.000")) + typedResult(QStringLiteral("7.250")) +
                              typedResult(QStringLiteral("0.005")));
    QCOMPARE(programLog().count(grantedLog), 1);
    QVERIFY2(!programLog().contains(u"Typing is off"), qPrintable(programLog()));
}

// The program ends (SIGTERM) while a long queue of results is being typed: what arrived is the start of
// what was composed, in order, and no key stays down behind it.
void TestGnomeTyping::quittingMidBurstLeavesNoKeyHeld()
{
    startTypingInto(GnomeSession::Answer::Share);
    if (QTest::currentTestFailed())
        return;

    QString expected;
    QByteArray commands;
    for (int weight = 10; weight < 40; ++weight) {
        commands += "weight " + QByteArray::number(weight) + "\nprint\n";
        expected += typedResult(QString::number(weight) + QStringLiteral(".000"));
    }
    m_run->scale().command(commands);
    QVERIFY(m_receiver->waitFor([&] { return m_receiver->keys().size() >= 12; }, stepTimeoutMs));
    m_run->program().terminate();
    QVERIFY(m_run->program().waitForFinished(stepTimeoutMs));
    // A key left down would repeat into the receiver: a run of one character the text does not have.
    m_receiver->waitFor([] { return false; }, heldKeyWatchMs);
    const QString typed = typedText(m_receiver->keys(), heldModifiers);
    QVERIFY2(typed.size() < expected.size(), "the program ended after its last result; nothing was cut short");
    QVERIFY2(expected.startsWith(typed), qPrintable(typed));
}

// Under the US layout mutter drops the keysyms it lacks (the Polish letters, the micro sign), with only a
// warning in its log: the program leaves them out itself and names them, and types the rest exactly.
void TestGnomeTyping::charactersTheLayoutLacksAreNamedNotTyped()
{
    startSession(QStringLiteral("us"));
    if (QTest::currentTestFailed())
        return;
    startTypingInto(GnomeSession::Answer::Share);
    if (QTest::currentTestFailed())
        return;
    m_run->scale().command("weight 1\nprint\n");
    expectTypedAndNothingMore(QStringLiteral(" [Tab]1.000 g[Return]"));
    // Named for each part of the composed text that lacks them: the script's letters, then its unit.
    for (const QString& left : {QStringLiteral("ąęłńóśźżĄĘŁŃÓŚŹŻ"), QStringLiteral("µ")}) {
        QVERIFY2(programLog().contains(QStringLiteral("Not typed, no key for them in the layout: ") + left + u'\n'),
                 qPrintable(programLog()));
    }
}

int main(int argc, char** argv)
{
    TemporaryProfile profile;
    NoMachineSerialPorts noDevices;
    QCoreApplication application(argc, argv);
    TestGnomeTyping test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gnometyping.moc"
