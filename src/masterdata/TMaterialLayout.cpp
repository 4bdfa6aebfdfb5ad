/*
 * Parses a JSON layout file into a map from control name to geometry, hidden flag and optional
 * caption. Every entry is checked before the map is returned, so the caller gets either the whole
 * map or an exception, never part of one. Geometry values must be whole numbers and are clamped
 * into the header's limits.
 */
#include "TMaterialLayout.h"

#include "KorvathError.h"

#include <QFile>
#include <cmath>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// A layout larger than this is not one the editor wrote (a few hundred controls at most).
constexpr qint64 kMaxLayoutBytes = 4 * 1024 * 1024;

// Accepts only finite, integral doubles: 12 passes, while 12.5, NaN, a string or a missing value
// fail.
bool WholeNumber(const QJsonValue& v, double& out) {
  if (!v.isDouble()) return false;
  out = v.toDouble();
  return std::isfinite(out) && out == std::floor(out);
}

// Bounds the value while it is still a double, so 1e12 becomes 100000 before the int conversion
// instead of overflowing.
int Clamp(double v, int low, int high) { return int(qBound(double(low), v, double(high))); }
}  // namespace

QMap<QString, TControlLayout> ReadMaterialLayout(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) throw EKorvathError(QStringLiteral("无法读取布局文件：") + file);
  const auto broken = [&file]() { return EKorvathError(QStringLiteral("布局文件格式错误：") + file); };
  // Oversize files are rejected before any read, and the read itself is capped at the same limit.
  if (f.size() > kMaxLayoutBytes) throw broken();
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(f.read(kMaxLayoutBytes), &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject() || !doc.object().value(QStringLiteral("controls")).isArray()) throw broken();
  QMap<QString, TControlLayout> controls;
  for (const QJsonValue& v : doc.object().value(QStringLiteral("controls")).toArray()) {
    if (!v.isObject()) throw broken();
    const QJsonObject o = v.toObject();
    const QString name = o.value(QStringLiteral("name")).toString();
    const QJsonArray g = o.value(QStringLiteral("geometry")).toArray();
    double n[4];
    if (name.isEmpty() || g.size() != 4) throw broken();
    for (int i = 0; i < 4; ++i)
      if (!WholeNumber(g[i], n[i])) throw broken();
    TControlLayout c;
    c.Geometry = QRect(Clamp(n[0], -kLayoutMaxPosition, kLayoutMaxPosition), Clamp(n[1], -kLayoutMaxPosition, kLayoutMaxPosition),
                       Clamp(n[2], 1, kLayoutMaxSize), Clamp(n[3], 1, kLayoutMaxSize));
    c.Hidden = o.value(QStringLiteral("hidden")).toBool();
    // Kept apart from Caption so that a missing key and an empty caption can be told apart.
    c.HasCaption = o.contains(QStringLiteral("caption"));
    c.Caption = o.value(QStringLiteral("caption")).toString();
    controls.insert(name, c);
  }
  return controls;
}
