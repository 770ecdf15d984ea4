/*
 * Keeps the sync password in QtKeychain under one service name, keyed by user and address, and
 * keeps a copy for the session in a mutex-guarded global. A read answers from the session copy
 * when there is one; otherwise it asks the store and caches what it gets. A store always sets the
 * session copy first.
 */
#include "password_store.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QMutex>

namespace {

const QString Service = QStringLiteral("Almaquin notes sync");

// Guards Session, so calls made from different threads each see a whole value.
QMutex SessionMutex;
std::optional<QString> Session;

QString KeyOf(const QString& user, const QString& url) { return user + QLatin1Char('@') + url; }

// These errors mean there is no store to ask. Any other error leaves both fields of the result
// empty.
bool NoStore(QKeychain::Error error) {
  return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented ||
         error == QKeychain::AccessDenied || error == QKeychain::OtherError;
}

}  // namespace

std::optional<QString> SessionPassword() {
  QMutexLocker lock(&SessionMutex);
  return Session;
}

void SetSessionPassword(const QString& password) {
  QMutexLocker lock(&SessionMutex);
  Session = password;
}

StoredPassword ReadStoredPassword(const QString& user, const QString& url) {
  StoredPassword result;
  // The session copy wins over the store, so once a read or a store has succeeded, the keychain is
  // not asked again in this process.
  if (const std::optional<QString> session = SessionPassword()) {
    result.Password = session;
    return result;
  }
  QKeychain::ReadPasswordJob job(Service);
  // The job lives on the stack, so it must not delete itself when it finishes.
  job.setAutoDelete(false);
  job.setKey(KeyOf(user, url));
  QEventLoop loop;
  // The signal is connected before start so its finished signal cannot be missed; exec returns
  // once it fires.
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  job.start();
  loop.exec();
  if (job.error() == QKeychain::NoError) {
    result.Password = job.textData();
    SetSessionPassword(*result.Password);
  } else if (NoStore(job.error())) {
    result.NoSecretStore = true;
  }
  return result;
}

bool StorePassword(const QString& user, const QString& url, const QString& password) {
  SetSessionPassword(password);
  QKeychain::WritePasswordJob job(Service);
  job.setAutoDelete(false);
  job.setKey(KeyOf(user, url));
  job.setTextData(password);
  QEventLoop loop;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  job.start();
  loop.exec();
  return job.error() == QKeychain::NoError;
}
