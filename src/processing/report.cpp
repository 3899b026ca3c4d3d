#include "processing/report.h"

#include "core/clock.h"
#include "processing/delivery.h"
#include "processing/localeformats.h"
#include "processing/processingoptions.h"

namespace {

constexpr QByteArrayView frameWord = "SCAN";
constexpr QByteArrayView lineBreak = "\r\n";

} // namespace

ReportMode::ReportMode(const ProcessingOptions& options, Delivery& delivery, const Clock& clock,
                       const LocaleFormats& formats)
    : m_options(options)
    , m_delivery(delivery)
    , m_clock(clock)
    , m_formats(formats)
{}

// A piece of text may hold any number of frames, however the link happened to cut the stream (one
// frame per piece at 9600 bit/s, several over TCP or at 115200), so every frame word goes, each with
// the line break that follows it, in the order they come. The frame word may be split over two
// pieces, so up to three characters that could begin it are held back until the next piece shows
// whether they do.
QByteArray ReportMode::cutScannerFrames(const QByteArray& chunk)
{
    const QByteArray text = std::exchange(m_frameTail, {}) + chunk;
    QByteArray output;
    output.reserve(text.size());
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype frame = text.indexOf(frameWord, from);
        const qsizetype lineEnd = m_breakPending ? text.indexOf(lineBreak, from) : -1;
        // The line break of the frame before comes first, unless another frame starts before it.
        if (lineEnd >= 0 && (frame < 0 || lineEnd < frame)) {
            output += QByteArrayView(text).sliced(from, lineEnd - from);
            from = lineEnd + lineBreak.size();
            m_breakPending = false;
        } else if (frame >= 0) {
            output += QByteArrayView(text).sliced(from, frame - from);
            from = frame + frameWord.size();
            m_breakPending = true;
        } else {
            output += QByteArrayView(text).sliced(from);
            break;
        }
    }
    // A frame's line break split between two pieces would otherwise stay pending and take the next
    // line's break instead, gluing two lines together.
    if (m_breakPending && text.endsWith('\r') && output.endsWith('\r')) {
        m_frameTail = "\r";
        output.chop(1);
        return output;
    }
    for (const QByteArrayView start : {QByteArrayView("SCA"), QByteArrayView("SC"), QByteArrayView("S")}) {
        if (text.endsWith(start) && output.endsWith(start)) {
            m_frameTail = start.toByteArray();
            output.chop(start.size());
            break;
        }
    }
    return output;
}

void ReportMode::startConnection()
{
    m_breakPending = false;
    m_frameTail.clear();
}

void ReportMode::setLastReportTime(const QDateTime& time)
{
    m_lastReportTime = dateTimeToDays(time);
}

void ReportMode::processReport(const QByteArray& text)
{
    QByteArray output = m_options.removeScannerFrame ? cutScannerFrames(text) : text;

    if (m_options.dateBeforeReport) {
        const QDateTime now = m_clock.now();
        const double nowDays = dateTimeToDays(now);
        const qint64 elapsedMs = qRound64((nowDays - m_lastReportTime) * 86'400'000.0);
        // Chunks closer together than the delay belong to one report; -1 (no item) dates every chunk.
        if (elapsedMs > qint64(m_options.reportDataDelay) * 1000) {
            output.prepend(m_formats.dateTimeText(now).toUtf8() + '\t');
            m_lastReportTime = nowDays;
        }
    }

    if (m_options.typeIntoFocusedWindow)
        m_delivery.typeText(output);
    if (m_options.appendToFile && !m_options.outputFile.isEmpty())
        m_delivery.appendToOutputFile(output);
}
