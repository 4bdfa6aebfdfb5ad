// One libFuzzer target; FUZZ_READER names the reader it feeds (see FuzzReaders.h).
#include "FuzzReaders.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*argc, *argv);
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunReader(QStringLiteral(FUZZ_READER), QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  return 0;
}
