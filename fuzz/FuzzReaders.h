#pragma once
// The readers of files that users hand the program, each fed with arbitrary bytes the
// way the program reads that file: the bytes are written where the program looks for
// the file in its program folder, then read through the program's own routines. Only
// what the program itself turns into a message (EKorvathError) is caught; anything
// else — a crash, a sanitizer report, an uncaught exception — is a fault.
// Shared by the libFuzzer targets and the regression replay of the normal build.
#include <QByteArray>
#include <QString>
#include <QStringList>

struct TReaderOutcome {
  QString File;     // the file the bytes were written to
  bool Refused = false;
  QString Message;  // the message the program would show, when refused
};

// xlsx, ini, printset, gridlayout, template, sqlscript, xls, csv, crf
const QStringList& FuzzReaderNames();
// Once per process, after the application object exists: a program folder of its own.
void FuzzSetUp();
// Feeds one input to one reader. Checks that the reader's result keeps its own limits
// (calls abort() when not, so the fuzzer reports it).
TReaderOutcome RunReader(const QString& reader, const QByteArray& data);
