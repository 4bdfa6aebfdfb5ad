/*
 * Routes the program's messages: Msg() returns the current thread's sink when one is set, else the
 * installed global sink, else a silent one that prints to stderr. ShowException and
 * ShowCurrentException turn exceptions into error messages through Msg(), skipping cancelled jobs
 * and lost connections already reported.
 */
#include "TMessages.h"

#include "KorvathError.h"
#include "TLongJob.h"

#include <cstdio>

namespace {
class TSilentMessages final : public TMessages {
  static void Print(const char* kind, const QString& text) {
    std::fprintf(stderr, "[%s] %s\n", kind, text.toUtf8().constData());
  }

public:
  void Error(const QString& text) override { Print("error", text); }
  void Warning(const QString& text) override { Print("warning", text); }
  void Info(const QString& text) override { Print("info", text); }
  // With no one to answer, Ok is acknowledged, YesNo gets No and any other choice gets Cancel, so
  // nothing is ever confirmed.
  TMsgAnswer Ask(const QString& text, TMsgButtons buttons) override {
    Print("question", text);
    switch (buttons) {
      case TMsgButtons::Ok: return TMsgAnswer::Ok;
      case TMsgButtons::YesNo: return TMsgAnswer::No;
      default: return TMsgAnswer::Cancel;
    }
  }
  QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
  QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
  bool OpenDocument(const QString&) override { return false; }
};

TSilentMessages gSilent;
TMessages* gMessages = nullptr;
// Per thread, so a sink set for one thread does not capture messages of the others.
thread_local TMessages* tMessages = nullptr;
}  // namespace

TMessages& Msg() {
  if (tMessages) return *tMessages;
  return gMessages ? *gMessages : gSilent;
}
void SetThreadMessages(TMessages* messages) { tMessages = messages; }
void SetMessages(TMessages* messages) { gMessages = messages; }

void ShowException(const std::exception& e) {
  if (auto* lost = dynamic_cast<const EConnectionLost*>(&e); lost && lost->Reported()) return;
  if (dynamic_cast<const EJobCancelled*>(&e)) return;  // the user stopped it: no news
  if (auto* k = dynamic_cast<const EKorvathError*>(&e)) Msg().Error(k->Message());
  else Msg().Error(QString::fromLocal8Bit(e.what()));
}

void ShowCurrentException() {
  try {
    // Rethrows the exception being handled, so this must be called from inside a catch handler;
    // with none active the language calls std::terminate.
    throw;
  } catch (const std::exception& e) {
    ShowException(e);
  } catch (...) {
    Msg().Error(QStringLiteral("未知错误"));
  }
}
