#pragma once
// Operator passwords as they are kept in PV_Operator.Password: a salted Argon2id hash
// (libsodium's crypto_pwhash_str with its interactive limits) for a set password, an
// empty text for an operator without a password. Nothing else is ever stored, and a
// stored value that is neither is matched by no entry.
#include <QString>

// The stored form of a password: empty for an empty password, else a new hash (a new
// salt each time). Throws EKorvathError when the hashing library fails.
QString HashOperatorPassword(const QString& password);
// Whether the entry matches the stored value: an empty or NULL stored value matches an
// empty entry only; a hash matches the password it was made from.
bool VerifyOperatorPassword(const QString& stored, const QString& entry);
// Whether a stored value has the form of a hash made by HashOperatorPassword.
bool IsOperatorPasswordHash(const QString& stored);
