// Commands to a scale on a pseudo-terminal that holds XOFF (XON/XOFF flow control on), handed over at the
// cyclic reading's shortest period, as the window hands them:
//  - how long the event loop is held up at a time meanwhile, and how long a write call takes;
//  - how many commands were answered, and how long after its hand-over each one was;
//  - once the scale sends XON, how long until the next command is on the line;
//  - how long closing the port takes while the scale holds XOFF.
// Prints figures only; it fails only when it cannot run. BENCH_SERIALWRITES_SECONDS sets the time held.
#include "core/global.h"
#include "link/scalecommands.h"
#include "link/serialconnection.h"
#include "link/sio.h"
#include "support/pseudoterminal.h"
#include "support/temporaryprofile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int periodMs = ScaleCommand::MinimumMs;

// Runs the event loop until done() or timeoutMs.
template <typename Done>
bool spin(Done done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return done();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int seconds = qEnvironmentVariableIntValue("BENCH_SERIALWRITES_SECONDS");
    const int heldMs = (seconds > 0 ? seconds : 5) * 1000;

    TemporaryProfile profile;
    NoMachineSerialPorts noMachinePorts;
    PseudoTerminal line;
    if (!line.isValid() || !linkPort(profile, 1, line.slavePath())) {
        std::fprintf(stderr, "bench_serialwrites: no pseudo-terminal\n");
        return 1;
    }
    SerialConnection connection([] { return ReadMode::Indication; }, [](const QByteArray&) {});
    PortSettings settings;
    settings.Port = 1;
    settings.BaudCode = 12;
    settings.SoftwareFlow = true;
    connection.setPortSettings(settings);
    connection.setBufferSize(4096);
    connection.startSerial();
    if (!connection.isOpen()) {
        std::fprintf(stderr, "bench_serialwrites: the port did not open\n");
        return 1;
    }
    line.write("\x13");
    if (!spin([&line] { return !line.slaveWritable(); }, 5000)) {
        std::fprintf(stderr, "bench_serialwrites: the XOFF did not hold the line\n");
        return 1;
    }

    // The event loop's pace: a timer that asks to run as often as it can.
    qint64 longestGapNs = 0;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGapNs = std::max(longestGapNs, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    ticker.start(1);

    int handed = 0;
    int wentOut = 0;
    int notOut = 0;
    std::vector<double> answerMs;
    qint64 longestWriteNs = 0;
    QTimer cyclic;
    QObject::connect(&cyclic, &QTimer::timeout, [&] {
        ++handed;
        QElapsedTimer sinceHandOver;
        sinceHandOver.start();
        QElapsedTimer call;
        call.start();
        connection.write("Sx1\r\n", [&, sinceHandOver](bool written) {
            (written ? wentOut : notOut) += 1;
            answerMs.push_back(double(sinceHandOver.nsecsElapsed()) / 1e6);
        });
        longestWriteNs = std::max(longestWriteNs, call.nsecsElapsed());
    });
    sinceTick.restart();
    cyclic.start(periodMs);
    spin([] { return false; }, heldMs);
    cyclic.stop();
    spin([&] { return wentOut + notOut == handed; }, 3 * Sio::WriteTimeoutMs);
    ticker.stop();
    const double longestAnswer = answerMs.empty() ? 0 : *std::max_element(answerMs.begin(), answerMs.end());

    std::printf("scale holding XOFF for %d ms, a command every %d ms:\n", heldMs, periodMs);
    std::printf("  longest the event loop was held:   %.2f ms\n", double(longestGapNs) / 1e6);
    std::printf("  longest write call:                %.3f ms\n", double(longestWriteNs) / 1e6);
    std::printf("  commands handed over / answered:   %d / %zu (went out %d, not %d)\n", handed, answerMs.size(),
                wentOut, notOut);
    std::printf("  longest from hand-over to answer:  %.1f ms (the write time is %d ms)\n", longestAnswer,
                Sio::WriteTimeoutMs);
    std::printf("  drained before XON:                %s\n", line.readAll().isEmpty() ? "nothing" : "bytes (!)");

    // XON, then a command at once: the time until it is all on the line.
    line.write("\x11");
    QElapsedTimer afterXon;
    afterXon.start();
    bool out = false;
    bool answered = false;
    connection.write("SI\r\n", [&](bool written) {
        out = written;
        answered = true;
    });
    spin([&] { return answered; }, 3 * Sio::WriteTimeoutMs);
    std::printf("  XON to the next command written:   %.2f ms (%s)\n", double(afterXon.nsecsElapsed()) / 1e6,
                out ? "went out" : "not out");
    line.readAll();

    // Closing while held: the queued output must not keep the close waiting.
    line.write("\x13");
    spin([&line] { return !line.slaveWritable(); }, 5000);
    connection.write("ST\r\n", {});
    spin([&] { return connection.isWriteStalled(); }, 3 * Sio::WriteTimeoutMs);
    QElapsedTimer closing;
    closing.start();
    connection.stopSerial();
    std::printf("  closing the port while held:       %.2f ms\n", double(closing.nsecsElapsed()) / 1e6);
    return 0;
}
