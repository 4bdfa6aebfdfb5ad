/*
 * Turns operator passwords into libsodium hash strings and checks entries against them. Hashing
 * and checking each make sure the library is initialised first, which happens once per process.
 */
#include "TPasswordHash.h"

#include "KorvathError.h"

#include <sodium.h>

namespace {
void InitSodium() {
  // The static makes sodium_init run only on the first call, and every later call sees the same
  // result.
  static const int ready = sodium_init();  // 0 first time, 1 when already done
  if (ready < 0) throw EKorvathError(QStringLiteral("无法初始化密码库！"));
}
}  // namespace

bool IsOperatorPasswordHash(const QString& stored) {
  // STRBYTES counts the terminating NUL of the buffer that crypto_pwhash_str fills, so a real hash
  // is always shorter than it.
  return stored.startsWith(QLatin1String(crypto_pwhash_STRPREFIX)) && stored.size() < crypto_pwhash_STRBYTES;
}

QString HashOperatorPassword(const QString& password) {
  if (password.isEmpty()) return QString();
  InitSodium();
  const QByteArray plain = password.toUtf8();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, plain.constData(), static_cast<unsigned long long>(plain.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw EKorvathError(QStringLiteral("无法保存密码：内存不足！"));
  return QString::fromLatin1(out);
}

bool VerifyOperatorPassword(const QString& stored, const QString& entry) {
  // An empty stored value means no password is set. A non-empty value that is not a hash matches
  // nothing, so a plain-text password is never compared.
  if (stored.isEmpty()) return entry.isEmpty();
  if (!IsOperatorPasswordHash(stored)) return false;
  InitSodium();
  const QByteArray hash = stored.toLatin1();
  const QByteArray plain = entry.toUtf8();
  return crypto_pwhash_str_verify(hash.constData(), plain.constData(), static_cast<unsigned long long>(plain.size())) == 0;
}
