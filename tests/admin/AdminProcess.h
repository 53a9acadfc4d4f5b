#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Runs the real tolvane-admin (from TOLVANE_BIN_DIR) as a child process, with a data and
// a settings folder of its own, so that every test starts from an empty home.
class AdminHome {
public:
    AdminHome();

    QString DataFolder() const;     // XDG_DATA_HOME of the child
    QString ConfigFolder() const;   // XDG_CONFIG_HOME of the child
    QString TolvaneFolder() const;  // DataFolder()/tolvane: where relative names are looked up
    QString Path(const QString& name) const { return m_dir.path() + u'/' + name; }

    struct Result {
        int exitCode = -1;
        QString out;
        QString err;
    };
    // Runs tolvane-admin with the arguments (raw bytes allowed) and feeds stdin to it;
    // standard input is closed after it.
    Result Run(const QList<QByteArray>& arguments, const QByteArray& stdinBytes = {}) const;
    Result Run(const QStringList& arguments, const QByteArray& stdinBytes = {}) const;

    // The environment the child gets (for children started another way).
    QStringList Environment() const;

private:
    QTemporaryDir m_dir;
};

QString BinFolder();
QString AdminProgram();

// The bytes of a file (empty when it cannot be read).
QByteArray FileBytes(const QString& path);

// Whether the login opens a connection to the embedded database file.
bool CanLogin(const QString& path, const QString& login, const QString& password);

// tolvane-admin run at a pseudo-terminal, as a person types at it.
class TerminalRun {
public:
    TerminalRun(const AdminHome& home, const QStringList& arguments);
    ~TerminalRun();
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;

    bool Started() const { return m_pid > 0; }
    // Reads the terminal until the text has appeared (false: the program ended first).
    bool ReadUntil(const QByteArray& text);
    // Types a line.
    bool Type(const QByteArray& text);
    // Reads to the end and waits for the program: its wait status. echoOn tells whether
    // the terminal was left with echo on.
    int Finish(bool& echoOn);
    // All the terminal showed.
    const QByteArray& Screen() const { return m_screen; }

private:
    int m_master = -1;
    int m_pid = -1;
    QByteArray m_screen;
};
