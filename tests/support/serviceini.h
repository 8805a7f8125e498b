#pragma once

#include <QString>

namespace corvina::test {

class StandinServer;

// Writes the extension INI ("下载器扩展设置.ini", UTF-8) of an app folder so
// that every service host points at the stand-in: main host
// photo.localhost:PORT, member suffix .blog.localhost:PORT, image hosts
// ph.localhost:PORT and bimg.localhost:PORT, static host bst.localhost:PORT,
// login page http://login.localhost:PORT/login. extraLines are appended
// as they are (for example "[QQ空间]\nV2编码=UTF8\n").
// Unless the folder already has one, it also gets the program settings of
// a test that does not test retries (WriteQuickRetrySettings).
void WriteServiceIni(const QString& appFolder, quint16 port, const QString& extraLines = {});
void WriteServiceIni(const QString& appFolder, const StandinServer& server, const QString& extraLines = {});

// Writes the program settings file ("corvina.ini") of an app folder with
// a short retry schedule: a passing failure (a reset connection, a 500) is
// final at once and a failed picture gets no last pass, so a test of
// something else does not wait seconds for retries of the stand-in's
// failing pictures and data calls. Tests of the retries write their own
// file (or set the rules) after this one.
void WriteQuickRetrySettings(const QString& appFolder);
// The same, returning appFolder: for a fixture's Services member, which
// reads the program settings when it is made, before SetUp runs.
QString WithQuickRetries(const QString& appFolder);

// Creates the program folder "<parent>app/" with that INI and returns its
// path (ending in '/'); parent ends in '/'.
QString MakeServiceAppFolder(const QString& parent, const StandinServer& server);

} // namespace corvina::test
