// The single-copy rule on a local socket and a lock file.
#include "apps/letterdemo/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QLocalSocket>

#include "apps/common/app_scope.h"

namespace tessel::apps::letterdemo {
namespace {

constexpr int kAnswerWaitMs = 5000;

// Holds an exclusive lock on a file for its life.
class FileLock {
 public:
  explicit FileLock(const std::string& path)
      : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~FileLock() {
    if (fd_ >= 0) close(fd_);
  }

 private:
  int fd_;
};

}  // namespace

std::string SingleInstance::socketPath(std::string* why) {
  std::optional<std::string> directory = privateDirectory(why);
  return directory ? *directory + "/" + scopeName("letterdemo") : std::string();
}

bool SingleInstance::claim(const std::string& path, std::function<void()> comeForward) {
  FileLock lock(path + ".lock");
  QString name = QString::fromStdString(path);
  QLocalSocket running;
  running.connectToServer(name);
  if (running.waitForConnected(kAnswerWaitMs)) {
    running.write(kComeForward);
    running.waitForBytesWritten(kAnswerWaitMs);
    running.waitForReadyRead(kAnswerWaitMs);
    return false;
  }
  // Nobody listens: whatever lies there was left by a copy that ended without removing it.
  QLocalServer::removeServer(name);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  comeForward_ = std::move(comeForward);
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
    while (QLocalSocket* caller = server_->nextPendingConnection()) {
      QObject::connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
      QObject::connect(caller, &QLocalSocket::readyRead, caller, [this, caller] {
        if (!caller->canReadLine()) return;
        if (caller->readLine() == kComeForward) {
          comeForward_();
          caller->write(kCameForward);
          caller->flush();
        }
        caller->disconnectFromServer();
      });
    }
  });
  server_->listen(name);
  return true;
}

}  // namespace tessel::apps::letterdemo
