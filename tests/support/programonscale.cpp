#include "support/programonscale.h"

#include "support/desktopsession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

namespace {

constexpr int stepTimeoutMs = 10000;

} // namespace

ProgramOnScale::ProgramOnScale(DesktopSession& session, const QString& programPath, const QString& simScalePath)
    : m_session(session)
    , m_builtProgram(programPath)
    , m_simScalePath(simScalePath)
{}

ProgramOnScale::~ProgramOnScale()
{
    stop();
}

void ProgramOnScale::install(const QByteArray& script, const SettingValues& changes, const QString& outputFile)
{
    const QString configHome = m_session.environment().value(QStringLiteral("XDG_CONFIG_HOME"));
    const QString programDir = m_session.folder() + QStringLiteral("/program");
    QVERIFY(QDir().mkpath(programDir));
    const QFileInfo built(m_builtProgram);
    for (const QString& name : {built.fileName(), QStringLiteral("kwelta.PLK"), QStringLiteral("kwelta.ENG")})
        QVERIFY2(QFile::copy(built.dir().filePath(name), programDir + u'/' + name), qPrintable(name));
    m_programPath = programDir + u'/' + built.fileName();
    QFile scriptFile(programDir + QStringLiteral("/script.txt"));
    QVERIFY(scriptFile.open(QIODevice::WriteOnly));
    scriptFile.write(script);
    scriptFile.close();

    m_portsDir = configHome + QStringLiteral("/Ostrel/Kwelta/ports");
    QVERIFY(QDir().mkpath(m_portsDir));
    {
        QSettings settings(configHome + QStringLiteral("/Ostrel/Kwelta.conf"), QSettings::IniFormat);
        for (const auto& [key, value] : configuredSettings(outputFile) + changes)
            settings.setValue(key, value);
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
    }
    QVERIFY(m_session.grant(programDir));
    QVERIFY(m_session.grant(m_session.home()));
}

void ProgramOnScale::startScale()
{
    m_scale = std::make_unique<SimScaleProcess>(m_simScalePath, m_session.wrapper());
    QVERIFY(m_scale->start(m_portsDir + QStringLiteral("/COM1"), {QStringLiteral("--baud"), QStringLiteral("9600")}));
}

void ProgramOnScale::startProgram(const QProcessEnvironment& environment)
{
    m_program = std::make_unique<QProcess>();
    m_program->setProcessEnvironment(environment);
    connect(m_program.get(), &QProcess::readyReadStandardError, this,
            [this] { m_programLog += m_program->readAllStandardError(); });
    const QStringList command = m_session.wrapper() + QStringList{m_programPath};
    m_program->start(command.constFirst(), command.mid(1));
    QVERIFY2(m_program->waitForStarted(stepTimeoutMs), qPrintable(m_program->errorString()));
}

void ProgramOnScale::stopProgram()
{
    if (isProgramRunning()) {
        m_program->terminate();
        if (!m_program->waitForFinished(stepTimeoutMs))
            m_program->kill();
        m_program->waitForFinished(stepTimeoutMs);
    }
    m_program.reset();
    m_programLog.clear();
}

void ProgramOnScale::stop()
{
    stopProgram();
    if (m_scale)
        m_scale->stopWith(QByteArray("quit"));
    m_scale.reset();
}

QString ProgramOnScale::programLog()
{
    if (m_program)
        m_programLog += m_program->readAllStandardError();
    return QString::fromUtf8(m_programLog);
}
