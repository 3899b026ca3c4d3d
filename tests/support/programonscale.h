#pragma once

#include "support/configuredsettings.h"
#include "support/simscaleprocess.h"
#include "support/typedtext.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

class DesktopSession;

// The real program in a desktop session of a test, reading the simulated scale over a pseudo-terminal:
// a portable copy of the program (its script.txt beside it) in a folder of the session's, its settings
// in the session user's profile, and the scale and the program run as the session's user, so that the
// program may open the scale's terminal. The functions that set up use QVERIFY: the caller checks
// QTest::currentTestFailed() after them.
// A QObject only to give the program's output a receiver that goes with it.
class ProgramOnScale : public QObject
{
public:
    ProgramOnScale(DesktopSession& session, const QString& programPath, const QString& simScalePath);
    ~ProgramOnScale() override;

    // Copies the program with the script, and writes its settings (a configured profile with changes,
    // writing results to outputFile) into the session user's profile.
    void install(const QByteArray& script, const SettingValues& changes, const QString& outputFile = {});
    void startScale();
    // Starts the program with the environment (the session's, with the test's additions).
    void startProgram(const QProcessEnvironment& environment);
    // Ends the program and forgets its log.
    void stopProgram();
    // Ends the program, then the scale.
    void stop();

    SimScaleProcess& scale() { return *m_scale; }
    QProcess& program() { return *m_program; }
    bool isProgramRunning() const { return m_program && m_program->state() != QProcess::NotRunning; }
    // All the program has written to its standard error so far.
    QString programLog();
    QString programPath() const { return m_programPath; }

private:
    DesktopSession& m_session;
    QString m_builtProgram;
    QString m_simScalePath;
    QString m_programPath;
    QString m_portsDir;
    std::unique_ptr<SimScaleProcess> m_scale;
    std::unique_ptr<QProcess> m_program;
    QByteArray m_programLog;
};
