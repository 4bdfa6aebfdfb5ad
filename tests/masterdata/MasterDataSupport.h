#pragma once
// Driving the master-data windows in tests: modal windows answered by a script, a text
// typed into a box as the user types it, OK pressed with the mouse.
#include "QXWidgets.h"
#include "TestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <functional>

// Answers modal windows in order; a window with no answer left is recorded.
class TModalScript {
public:
  TModalScript() {
    FSaved = FormHost();
    TFormHost host = FSaved;
    host.runModal = [this](QWidget* w) {
      if (answers.isEmpty()) {
        unexpected << QString::fromLatin1(w->metaObject()->className());
        return 0;
      }
      answers.takeFirst()(w);
      return 1;
    };
    SetFormHost(host);
  }
  ~TModalScript() { SetFormHost(FSaved); }
  QList<std::function<void(QWidget*)>> answers;
  QStringList unexpected;

private:
  TFormHost FSaved;
};

// Replaces a box's text by typing (the box is cleared first).
inline void Retype(QLineEdit* box, const QString& text) {
  QVERIFY(box);
  box->setFocus();
  box->selectAll();
  QTest::keyClick(box, Qt::Key_Delete);
  box->clear();
  TypeText(box, text);
}

inline void ClickButton(QWidget* form, const char* name) {
  auto* b = form->findChild<QPushButton*>(QString::fromLatin1(name));
  QVERIFY2(b, name);
  QTest::mouseClick(b, Qt::LeftButton);
}
