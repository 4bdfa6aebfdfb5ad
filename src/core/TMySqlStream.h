#pragma once
// Reading a MariaDB/MySQL result row by row as the server sends it. Qt's driver stores a
// whole result in the client before the first row is handed over; this reader runs the
// statement on the same session through the client library that driver has loaded and
// fetches unbuffered, so the first rows and the progress show while the server still
// sends, and the client never holds the whole result twice.
//
// Fields and values are typed as Qt's driver types them (whole numbers, doubles for
// decimals and floats, dates, date-times and times, texts), NULL as a NULL of the field's
// type. When the client library or the session's handle is not at hand, Available() is
// false and the caller reads through Qt.
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <functional>

class TMySqlStream {
public:
  // Whether the connection's session can be read this way.
  static bool Available(const QSqlDatabase& db);
  // Runs the statement and hands every row's values to `row`; the statement's fields go
  // to *fields before the first row. Returns false with the server's error text and code
  // in *error / *code when the statement or a fetch fails; `stop()` true between rows
  // ends the read (the rest of the result is let go of).
  static bool Run(const QSqlDatabase& db, const QString& sql, QSqlRecord* fields, const std::function<void(const QVariantList&)>& row,
                  const std::function<bool()>& stop, QString* error, QString* code);
};
