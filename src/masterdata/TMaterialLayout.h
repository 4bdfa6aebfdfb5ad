#pragma once
// The material editor's layout file (<class>.crf, JSON): where each designed control sits,
// whether it is hidden, and the caption of labels and buttons. Reading checks the whole
// file before the editor applies any of it.
#include <QMap>
#include <QRect>
#include <QString>

struct TControlLayout {
  QRect Geometry;  // within the limits below
  bool Hidden = false;
  bool HasCaption = false;
  QString Caption;
};

// Positions and sizes a layout may give a control, in pixels: enough for any screen, and
// small enough that no sum of them overflows.
constexpr int kLayoutMaxPosition = 100000;
constexpr int kLayoutMaxSize = 100000;

// The controls of a layout file by name. A file that cannot be read, is not a layout
// (not a JSON object with a "controls" array), or names a control without a name or
// without four whole-number geometry values raises EKorvathError "布局文件格式错误：" +
// file (or "无法读取布局文件：" + file). Values beyond the limits are brought within them.
QMap<QString, TControlLayout> ReadMaterialLayout(const QString& file);
