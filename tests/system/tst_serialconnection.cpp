// The serial connection on a real pseudo-terminal, without a window: the states it reports, the text it
// hands on, the commands it writes, and that the port is free again after every way a connection ends.
#include "core/global.h"
#include "link/serialconnection.h"
#include "link/sio.h"
#include "support/pseudoterminal.h"
#include "support/scriptedmessages.h"
#include "support/temporaryprofile.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <optional>

Q_DECLARE_METATYPE(SerialState)

class TestSerialConnection : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensReadsAndCloses();
    void portThatDoesNotOpenFails();
    void speedOutsideTheListFailsWithoutOpening_data();
    void speedOutsideTheListFailsWithoutOpening();
    void vanishedDeviceClosesAndFails();
    void destroyingTheConnectionFreesThePort();
    void writesNeverWaitForTheScale_data();
    void writesNeverWaitForTheScale();
    void readLimitChangesWhileOpen_data();
    void readLimitChangesWhileOpen();

private:
    std::unique_ptr<SerialConnection> makeConnection(int port);
    QList<SerialState> states() const;
    // Whether the port can be had again, as by another program.
    static bool portIsFree(int port);

    NoMachineSerialPorts m_noMachinePorts;
    std::unique_ptr<TemporaryProfile> m_profile;
    std::unique_ptr<PseudoTerminal> m_line;
    std::unique_ptr<QSignalSpy> m_states;
    QList<QByteArray> m_received;
    ReadMode m_mode = ReadMode::Indication;
    // What the connection reported, in order: each error as "error: caption", each state by name.
    QStringList m_reports;
    QList<PortError> m_errors;
};

void TestSerialConnection::init()
{
    m_profile = std::make_unique<TemporaryProfile>();
    m_line = std::make_unique<PseudoTerminal>();
    QVERIFY(m_line->isValid());
    QVERIFY(linkPort(*m_profile, 1, m_line->slavePath()));
    Global::SerialStopped = true;
    m_mode = ReadMode::Indication;
    m_received.clear();
    m_reports.clear();
    m_errors.clear();
}

void TestSerialConnection::cleanup()
{
    m_states.reset();
    QVERIFY(Global::SerialStopped);
    m_line.reset();
    m_profile.reset();
}

std::unique_ptr<SerialConnection> TestSerialConnection::makeConnection(int port)
{
    PortSettings settings;
    settings.Port = port;
    settings.BaudCode = 12;
    auto connection = std::make_unique<SerialConnection>([this] { return m_mode; },
                                                         [this](const QByteArray& text) { m_received.append(text); });
    connection->setPortSettings(settings);
    connection->setBufferSize(4096);
    m_states = std::make_unique<QSignalSpy>(connection.get(), &SerialConnection::stateChanged);
    connect(connection.get(), &SerialConnection::portError, this, [this](const PortError& error) {
        m_errors.append(error);
        m_reports.append(QStringLiteral("error: ") + error.caption);
    });
    connect(connection.get(), &SerialConnection::stateChanged, this, [this](SerialState state) {
        static const char* const names[] = {"Closed", "Open", "Failed"};
        m_reports.append(QString::fromLatin1(names[int(state)]));
    });
    return connection;
}

QList<SerialState> TestSerialConnection::states() const
{
    QList<SerialState> seen;
    for (const QList<QVariant>& emitted : *m_states)
        seen.append(emitted.at(0).value<SerialState>());
    return seen;
}

bool TestSerialConnection::portIsFree(int port)
{
    if (sio_open(port) != 0)
        return false;
    sio_close(port);
    return true;
}

void TestSerialConnection::opensReadsAndCloses()
{
    auto connection = makeConnection(1);
    connection->startSerial();
    QCOMPARE(states(), QList<SerialState>{SerialState::Open});
    QCOMPARE(m_reports, QStringList{"Open"});
    QVERIFY(connection->isOpen());
    QVERIFY(!Global::SerialStopped);
    QVERIFY(!portIsFree(1));

    QVERIFY(m_line->write("     12.345 kg\r\n"));
    QTRY_COMPARE(m_received, QList<QByteArray>{"     12.345 kg\r\n"});

    connection->stopSerial();
    QCOMPARE(states(), (QList<SerialState>{SerialState::Open, SerialState::Closed}));
    QVERIFY(!connection->isOpen());
    QVERIFY(portIsFree(1));
}

// The connection says why, before the state, and leaves showing it to the window.
void TestSerialConnection::portThatDoesNotOpenFails()
{
    ScriptedMessages messages;
    auto connection = makeConnection(9);
    // The window shows the error in a message whose event loop takes commands meanwhile: they must
    // find the port closed.
    std::optional<bool> openDuringError;
    connect(connection.get(), &SerialConnection::portError, this, [&] { openDuringError = connection->isOpen(); });
    connection->startSerial();
    QCOMPARE(openDuringError, std::optional<bool>(false));
    QCOMPARE(states(), QList<SerialState>{SerialState::Failed});
    QVERIFY(!connection->isOpen());
    QCOMPARE(m_reports, (QStringList{"error: Niepowodzenie", "Failed"}));
    // The number stands for no device: said so, with the devices there are.
    QCOMPARE(m_errors.first().text,
             QStringLiteral("Port COM9 nie odpowiada żadnemu urządzeniu.\r") + PortError::presentDevicesText());
    QVERIFY(messages.shown.isEmpty());
}

void TestSerialConnection::speedOutsideTheListFailsWithoutOpening_data()
{
    QTest::addColumn<int>("baudCode");
    // No item chosen in the speed box, and a stored code beyond the twenty speeds.
    QTest::newRow("none") << -1;
    QTest::newRow("beyond the list") << 20;
}

void TestSerialConnection::speedOutsideTheListFailsWithoutOpening()
{
    QFETCH(int, baudCode);
    ScriptedMessages messages;
    auto connection = makeConnection(1);
    PortSettings settings = connection->portSettings();
    settings.BaudCode = baudCode;
    connection->setPortSettings(settings);
    connection->startSerial();

    QCOMPARE(states(), QList<SerialState>{SerialState::Failed});
    QVERIFY(!connection->isOpen());
    QVERIFY(portIsFree(1));
    QCOMPARE(m_reports, (QStringList{"error: Niepowodzenie", "Failed"}));
    QCOMPARE(m_errors.first().text,
             QStringLiteral("Nie wybrano prędkości transmisji. Wybierz ją w ustawieniach portu."));
    QCOMPARE(m_errors.first().icon, PortError::Icon::Error);
    QVERIFY(messages.shown.isEmpty());
}

void TestSerialConnection::vanishedDeviceClosesAndFails()
{
    auto connection = makeConnection(1);
    connection->startSerial();
    m_line->closeMaster();
    QTRY_COMPARE(states(), (QList<SerialState>{SerialState::Open, SerialState::Closed, SerialState::Failed}));
    QVERIFY(!connection->isOpen());
}

void TestSerialConnection::destroyingTheConnectionFreesThePort()
{
    auto connection = makeConnection(1);
    connection->startSerial();
    QVERIFY(!portIsFree(1));
    connection.reset();
    QVERIFY(Global::SerialStopped);
    QVERIFY(portIsFree(1));
    // Ending with the object is not a change the user is shown.
    QCOMPARE(m_states->size(), 1);
}

void TestSerialConnection::writesNeverWaitForTheScale_data()
{
    QTest::addColumn<bool>("softwareFlow");
    // The scale sent XOFF before the command and holds it.
    QTest::addColumn<bool>("held");

    QTest::newRow("no flow control") << false << false;
    QTest::newRow("XON/XOFF, line free") << true << false;
    QTest::newRow("XON/XOFF, the scale holds XOFF") << true << true;
}

// A write returns at once and the event loop runs while the device holds the bytes. A command the scale
// holds back with XOFF is given up after the write time as not sent, with nothing of it on the line,
// and the stall is reported until XON; after it, the next command goes out whole.
void TestSerialConnection::writesNeverWaitForTheScale()
{
    QFETCH(bool, softwareFlow);
    QFETCH(bool, held);

    auto connection = makeConnection(1);
    PortSettings settings = connection->portSettings();
    settings.SoftwareFlow = softwareFlow;
    connection->setPortSettings(settings);
    QSignalSpy stalls(connection.get(), &SerialConnection::writeStalled);
    connection->startSerial();
    QVERIFY(connection->isOpen());
    if (held) {
        QVERIFY(m_line->write("\x13"));
        // The line discipline acts on the XOFF a moment after the far end wrote it; from then on the
        // port takes no output.
        QTRY_VERIFY(!m_line->slaveWritable());
    }

    std::optional<bool> wentOut;
    connection->write("ST\r\n", [&wentOut](bool written) { wentOut = written; });
    // Whatever the device does, the window's thread goes on: a timer started after the write fires
    // while a held command still waits.
    bool loopRan = false;
    QTimer::singleShot(0, this, [&loopRan] { loopRan = true; });
    QTRY_VERIFY(loopRan);
    QTRY_VERIFY_WITH_TIMEOUT(wentOut.has_value(), 5 * Sio::WriteTimeoutMs);
    QCOMPARE(*wentOut, !held);
    QCOMPARE(m_line->readAll(), held ? QByteArray() : QByteArray("ST\r\n"));
    QCOMPARE(stalls.size(), held ? 1 : 0);
    QCOMPARE(connection->isWriteStalled(), held);

    if (held) {
        QVERIFY(m_line->write("\x11"));
        QTRY_VERIFY(!connection->isWriteStalled());
        QCOMPARE(stalls.size(), 2);
        QCOMPARE(stalls.at(1).at(0).toBool(), false);
    }
    wentOut.reset();
    connection->write("SI\r\n", [&wentOut](bool written) { wentOut = written; });
    QTRY_VERIFY_WITH_TIMEOUT(wentOut.has_value(), 5 * Sio::WriteTimeoutMs);
    QVERIFY(*wentOut);
    QCOMPARE(m_line->readAll(), QByteArray("SI\r\n"));

    // A closed port takes nothing, and says so at once.
    connection->stopSerial();
    wentOut.reset();
    connection->write("SI\r\n", [&wentOut](bool written) { wentOut = written; });
    QCOMPARE(wentOut, std::optional<bool>(false));
}

void TestSerialConnection::readLimitChangesWhileOpen_data()
{
    QTest::addColumn<int>("openedWith");
    QTest::addColumn<int>("changedTo");
    // What the first poll after the change hands on of a 3000-byte burst (report mode hands on what
    // a poll read).
    QTest::addColumn<int>("firstHandOn");

    QTest::newRow("lowered to one read") << 4096 << 0 << ComThread::ReadChunk;
    QTest::newRow("lowered to two reads") << 4096 << 1500 << 2 * ComThread::ReadChunk;
    QTest::newRow("raised to all of it") << 0 << 4096 << 3000;
}

// The limit the user sets while the port is open counts from the next poll, not from the next opening.
void TestSerialConnection::readLimitChangesWhileOpen()
{
    QFETCH(int, openedWith);
    QFETCH(int, changedTo);
    QFETCH(int, firstHandOn);

    m_mode = ReadMode::Report;
    auto connection = makeConnection(1);
    connection->setBufferSize(openedWith);
    connection->startSerial();
    QVERIFY(connection->isOpen());
    connection->setBufferSize(changedTo);

    const QByteArray burst(3000, 'x');
    QVERIFY(m_line->write(burst));
    // Without the event loop, so that the first poll comes only once all of the burst is there.
    QDeadlineTimer arrival(5000);
    while (sio_iqueue(1) < 3000 && !arrival.hasExpired())
        QThread::msleep(5);
    QCOMPARE(sio_iqueue(1), 3000);
    QTRY_COMPARE(m_received.join().size(), 3000);
    QCOMPARE(m_received.first().size(), firstHandOn);
    connection->stopSerial();
}

QTEST_GUILESS_MAIN(TestSerialConnection)
#include "tst_serialconnection.moc"
