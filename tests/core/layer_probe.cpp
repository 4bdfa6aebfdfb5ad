// Compiled, never linked, in the environment of each logic library (see CMakeLists.txt).
#include <QString>

#if defined(LAYER_PROBE_WIDGET_PLAIN)
#include <QWidget>
#elif defined(LAYER_PROBE_WIDGET_PREFIXED)
#include <QtWidgets/QWidget>
#elif defined(LAYER_PROBE_PRINTER_PLAIN)
#include <QPrinter>
#elif defined(LAYER_PROBE_PRINTER_PREFIXED)
#include <QtPrintSupport/QPrinter>
#endif

int KorvathLayerProbe() { return int(QString::fromLatin1("probe").size()); }
