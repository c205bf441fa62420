// Starting the help browser through QProcess with an argument vector.
#include "browser.hpp"

#include <QLibraryInfo>
#include <QProcess>
#include <QStandardPaths>

#include <iostream>

namespace pelmo::helplaunch {

std::string browser_program() {
  const QString on_path = QStandardPaths::findExecutable("assistant");
  if (!on_path.isEmpty()) return on_path.toStdString();
  // Debian's assistant-qt6 installs the browser only in Qt's binaries directory.
  return (QLibraryInfo::path(QLibraryInfo::BinariesPath) + "/assistant").toStdString();
}

int run_browser(const std::string& collection) {
  QProcess browser;
  browser.start(QString::fromStdString(browser_program()),
                {"-enableRemoteControl", "-collectionFile", QString::fromStdString(collection)},
                QIODevice::ReadWrite);
  // Qt reports a code of its own after a failed start, and none that means anything after a
  // crash: both end with status 1 and the reason.
  if (!browser.waitForStarted(-1) || !browser.waitForFinished(-1) ||
      browser.exitStatus() != QProcess::NormalExit) {
    std::cerr << browser_failure_text << browser.errorString().toStdString() << std::endl;
    return 1;
  }
  return browser.exitCode();
}

}  // namespace pelmo::helplaunch
