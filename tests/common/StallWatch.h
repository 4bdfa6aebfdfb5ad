#pragma once
// The longest stall of the window's thread while a long job runs (benches and tests): a 10 ms timer on that
// thread and the largest gap between its ticks (from the start to the first tick and
// from the last tick to the end included).
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>

class TStallWatch {
public:
  TStallWatch() {
    FTimer.setInterval(10);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
    FClock.start();
    FTimer.start();
  }
  // Stops the timer and returns the longest gap in milliseconds.
  qint64 Stop() {
    FTimer.stop();
    Tick();
    return FMaxGap;
  }
  qint64 Elapsed() const { return FClock.elapsed(); }

private:
  void Tick() {
    const qint64 now = FClock.elapsed();
    FMaxGap = std::max(FMaxGap, now - FLast);
    FLast = now;
  }
  QTimer FTimer;
  QElapsedTimer FClock;
  qint64 FLast = 0, FMaxGap = 0;
};

inline void PrintStall(const char* label, qint64 ms) { std::printf("stall %s: %lld ms\n", label, static_cast<long long>(ms)); }
