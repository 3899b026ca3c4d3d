// What a row of the monitor of received lines costs the window's thread while the monitor is open, for
// 20-byte lines and for 64 KB lines, and what the log holds in memory after a thousand of each, under
// an X server of the benchmark's own. A row must cost the same whatever the length of its line.
// BENCH_MONITOR_ROWS changes the number of rows per kind (200).
#include "processing/arrivallog.h"
#include "support/processfigures.h"
#include "support/xvfbserver.h"
#include "ui/arrivalmonitor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTest>

#include <cstdio>
#include <cstdlib>

namespace {

// Rows into a shown monitor, each painted before the next comes, as lines arriving a moment apart are.
double millisecondsPerRow(ArrivalLog& log, QTableView& table, const QByteArray& line, int rows)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rows; ++i) {
        Arrival arrival;
        // A text of its own, as every line off the link is.
        arrival.text = line;
        arrival.text[0] = char('a' + i % 26);
        arrival.outcome = Arrival::Outcome::Report;
        log.record(arrival);
        table.viewport()->repaint();
        QCoreApplication::processEvents();
    }
    return double(timer.nsecsElapsed()) / 1e6 / rows;
}

} // namespace

int main(int argc, char** argv)
{
    const int rows =
        qEnvironmentVariableIsSet("BENCH_MONITOR_ROWS") ? qEnvironmentVariableIntValue("BENCH_MONITOR_ROWS") : 200;
    XvfbServer server;
    if (!server.startForApplication("bench_monitor"))
        return EXIT_FAILURE;
    QApplication application(argc, argv);

    ArrivalLog log;
    ArrivalMonitor monitor(log);
    monitor.resize(980, 440);
    monitor.show();
    if (!QTest::qWaitForWindowExposed(&monitor))
        return EXIT_FAILURE;

    const QByteArray shortLine("     12.345 kg\r\n");
    QByteArray longLine(64 * 1024, 'x');
    longLine.append("\r\n");
    std::printf("monitor rows, %d of each, monitor open:\n", rows);
    const qint64 before = residentKiB();
    std::printf("  20-byte lines: %.3f ms per row\n", millisecondsPerRow(log, *monitor.table(), shortLine, rows));
    std::printf("  64 KB lines:   %.3f ms per row\n", millisecondsPerRow(log, *monitor.table(), longLine, rows));
    // The log holds at most its capacity; fill it with long lines and see what that costs in memory.
    for (int i = 0; i < ArrivalLog::Capacity; ++i) {
        Arrival arrival;
        arrival.text = longLine;
        arrival.text[0] = char('a' + i % 26);
        log.record(arrival);
    }
    QCoreApplication::processEvents();
    std::printf("  resident memory after %d rows of 64 KB lines: %+.1f MiB\n", ArrivalLog::Capacity,
                double(residentKiB() - before) / 1024.0);
    return EXIT_SUCCESS;
}
