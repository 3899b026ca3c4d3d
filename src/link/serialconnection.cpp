#include "link/serialconnection.h"

#include "link/serialport.h"
#include "link/sio.h"

#include <QSocketNotifier>

#include <algorithm>

SerialConnection::SerialConnection(ComThread::ReadModeSource readMode, ComThread::Intake intake, QObject* parent)
    : QObject(parent)
    , m_readMode(std::move(readMode))
    , m_intake(std::move(intake))
{
    m_writeTimer.setSingleShot(true);
    connect(&m_writeTimer, &QTimer::timeout, this, &SerialConnection::expireWrites);
}

SerialConnection::~SerialConnection()
{
    if (isOpen())
        endConnection();
}

void SerialConnection::startSerial()
{
    // Never two readers: one left from an earlier connection ends before the port is touched again.
    m_reader.reset();
    // Without a speed of the list the port would run at whatever the device last had.
    if (Sio::bitRate(m_settings.BaudCode) <= 0) {
        emit portError(PortError::noSpeed(PortError::failureCaption()));
        emit stateChanged(SerialState::Failed);
        return;
    }
    const SerialPort::Opening opening = SerialPort::openPort(m_settings);
    // Open only once the port is: the message below runs an event loop, in which a command must learn
    // that nothing can go out.
    m_open = opening.open;
    Global::SerialStopped = !m_open;
    if (opening.error)
        emit portError(*opening.error);
    if (!opening.open) {
        emit stateChanged(SerialState::Failed);
        return;
    }
    // A read may wait about as long as a line of a slow scale takes to arrive: 50 ms at 9600 bit/s
    // and faster, 50 ms more for each slower speed.
    const int totalMs = std::max(50 * (13 - m_settings.BaudCode), 50);
    sio_SetReadTimeouts(m_settings.Port, totalMs, 50);
    emit stateChanged(SerialState::Open);
    // A handler may have closed the connection again.
    if (!isOpen())
        return;
    m_reader = std::make_unique<ComThread>(m_settings.Port, m_bufferSize, m_readMode, m_intake);
    m_reader->setMakerLines(m_makerLines);
    m_reader->setShortLineObserver(m_shortLine);
    connect(m_reader.get(), &ComThread::deviceGone, this, &SerialConnection::deviceGone);
    m_reader->start(QThread::HighestPriority);
}

void SerialConnection::endConnection()
{
    m_open = false;
    Global::SerialStopped = true;
    // The notifier watches the descriptor the close below ends.
    dropWrites();
    // The close waits for queued output to go out, which a scale holding XOFF would never let happen.
    if (m_writeStalled)
        sio_flush(m_settings.Port, 1);
    setWriteStalled(false);
    // The reader's wait runs on the port, so it ends before the port closes.
    m_reader.reset();
    SerialPort::closePort(m_settings);
}

void SerialConnection::stopSerial()
{
    endConnection();
    emit stateChanged(SerialState::Closed);
}

void SerialConnection::deviceGone()
{
    if (!isOpen())
        return;
    stopSerial();
    emit stateChanged(SerialState::Failed);
}

void SerialConnection::setBufferSize(int bytes)
{
    m_bufferSize = bytes;
    if (m_reader)
        m_reader->setBufferSize(bytes);
}

void SerialConnection::write(const QByteArray& bytes, WriteDone done)
{
    if (!isOpen()) {
        if (done)
            done(false);
        return;
    }
    // The time runs from the hand-over, so that a scale that holds the line keeps the queue at what
    // can come within it.
    m_writes.push_back(PendingWrite{bytes, 0, QDeadlineTimer(Sio::WriteTimeoutMs), std::move(done)});
    writeQueued();
}

void SerialConnection::writeQueued()
{
    while (isOpen() && !m_writes.empty()) {
        PendingWrite& next = m_writes.front();
        const int result = next.bytes.size() > next.written
                               ? sio_write(m_settings.Port, next.bytes.constData() + next.written,
                                           int(next.bytes.size() - next.written))
                               : 0;
        if (result < 0) {
            // The device is gone or refuses: nothing behind it can go out either; the reader reports
            // the device gone.
            dropWrites();
            break;
        }
        next.written += result;
        if (result > 0)
            setWriteStalled(false);
        if (next.written < next.bytes.size())
            break;
        const WriteDone done = std::move(next.done);
        m_writes.pop_front();
        if (done)
            done(true);
    }
    if (!isOpen())
        return;
    if (m_writes.empty())
        m_writeTimer.stop();
    else
        m_writeTimer.start(std::max<qint64>(m_writes.front().deadline.remainingTime(), 0));
    // Watched while bytes wait, and while stalled, to learn when the device takes bytes again.
    const bool watch = !m_writes.empty() || m_writeStalled;
    if (watch && !m_writable) {
        const int fd = sio_descriptor(m_settings.Port);
        if (fd < 0)
            return;
        m_writable = std::make_unique<QSocketNotifier>(qintptr(fd), QSocketNotifier::Write);
        connect(m_writable.get(), &QSocketNotifier::activated, this, [this] {
            if (m_writes.empty())
                setWriteStalled(false);
            writeQueued();
        });
    }
    if (m_writable)
        m_writable->setEnabled(watch);
}

void SerialConnection::expireWrites()
{
    bool gaveUp = false;
    while (!m_writes.empty() && m_writes.front().deadline.hasExpired()) {
        const WriteDone done = std::move(m_writes.front().done);
        m_writes.pop_front();
        gaveUp = true;
        if (done)
            done(false);
    }
    if (gaveUp)
        setWriteStalled(true);
    writeQueued();
}

void SerialConnection::dropWrites()
{
    m_writeTimer.stop();
    m_writable.reset();
    std::deque<PendingWrite> dropped;
    dropped.swap(m_writes);
    for (PendingWrite& write : dropped) {
        if (write.done)
            write.done(false);
    }
}

void SerialConnection::setWriteStalled(bool stalled)
{
    if (m_writeStalled == stalled)
        return;
    m_writeStalled = stalled;
    emit writeStalled(stalled);
}

void SerialConnection::setMakerLines(bool on)
{
    m_makerLines = on;
    if (m_reader)
        m_reader->setMakerLines(on);
}

void SerialConnection::setShortLineObserver(ComThread::Intake observer)
{
    m_shortLine = std::move(observer);
    if (m_reader)
        m_reader->setShortLineObserver(m_shortLine);
}

QString SerialConnection::linkName() const
{
    return QStringLiteral("COM%1").arg(m_settings.Port);
}
