#pragma once

#include "link/comthread.h"
#include "link/porterror.h"
#include "link/portsettings.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

class QSocketNotifier;

// What the status line and openPortButton show of the serial connection.
enum class SerialState { Closed = 0, Open = 1, Failed = 2 };

// The serial connection to the scale on its port record: opens and configures the port, owns its
// reader for as long as it is open, closes it on request or when the device goes away, and reports
// each change of state, and what went wrong as the user is to be told it. Writes to the scale wait in
// a queue of its own and go out as the device takes them, so that no write ever waits on the window's
// thread. Global::SerialStopped is raised exactly while no connection is open. Main thread only.
class SerialConnection : public QObject
{
    Q_OBJECT

public:
    SerialConnection(ComThread::ReadModeSource readMode, ComThread::Intake intake, QObject* parent = nullptr);
    // Closes an open connection without reporting it: a pseudo-terminal's device would otherwise stay
    // reserved for us after we are gone.
    ~SerialConnection() override;

    bool isOpen() const { return m_open; }

    // The port, speed and line settings to open (LineFormat::applyTo fills in the frame and flow control
    // the user chose; a fresh record is 8N1). Not while open.
    void setPortSettings(const PortSettings& settings) { m_settings = settings; }
    const PortSettings& portSettings() const { return m_settings; }
    // How much one poll of the reader reads at most, from the next poll on.
    void setBufferSize(int bytes);

    // Whether the bytes went out to the device (true), or not: the port is closed or closes meanwhile,
    // the device refused them, or it took not all of them within Sio::WriteTimeoutMs.
    using WriteDone = std::function<void(bool written)>;
    // Queues the bytes behind those before and returns at once; done is told later (or at once when
    // the port is not open). A scale that holds the line (XOFF, CTS) must never hold the window.
    void write(const QByteArray& bytes, WriteDone done = {});
    // Whether the last write gave up because the device took nothing (writeStalled).
    bool isWriteStalled() const { return m_writeStalled; }

    // Opens the port of the record at its speed and line settings; Open when it opened (and the reader
    // runs), Failed when it did not.
    void startSerial();
    // Ends the reader, then closes the port; Closed.
    void stopSerial();
    // For the open reader and every later one: lines as scales of many makers send them
    // (PendingText::setMakerLines).
    void setMakerLines(bool on);
    // For the open reader and every later one: told of each line the reader's cut drops as too short
    // (ComThread::setShortLineObserver).
    void setShortLineObserver(ComThread::Intake observer);
    // The link as the user knows it: "COM3".
    QString linkName() const;

signals:
    // Open also means a new connection: what the processing held of the previous one no longer counts.
    void stateChanged(SerialState state);
    // Opening or configuring failed: reported before the state that follows (Failed, or Open for a
    // configuration that failed on a port that opened).
    void portError(const PortError& error);
    // A write gave up because the device took no more (true), or the device takes bytes again (false).
    void writeStalled(bool stalled);

private:
    // The reader, then the port; nothing reported.
    void endConnection();
    // The reader found the device gone: closed as by the user, then Failed says why.
    void deviceGone();
    // As much of the queue as the device takes now; waits for writability for the rest.
    void writeQueued();
    // The writes whose time is up give up the rest of their bytes.
    void expireWrites();
    // Every write waiting is told it did not go out.
    void dropWrites();
    void setWriteStalled(bool stalled);

    struct PendingWrite
    {
        QByteArray bytes;
        qsizetype written = 0;
        QDeadlineTimer deadline;
        WriteDone done;
    };

    ComThread::ReadModeSource m_readMode;
    ComThread::Intake m_intake;
    std::unique_ptr<ComThread> m_reader;
    PortSettings m_settings;
    int m_bufferSize = 0;
    bool m_open = false;
    std::deque<PendingWrite> m_writes;
    std::unique_ptr<QSocketNotifier> m_writable;
    QTimer m_writeTimer;
    bool m_writeStalled = false;
    bool m_makerLines = false;
    ComThread::Intake m_shortLine;
};
