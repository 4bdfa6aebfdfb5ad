// Every QtWidgets header includes this one first. Logic libraries find it here, ahead of
// Qt's own, so that a widget include in a logic file stops the build (also in the
// <QtWidgets/...> spelling that the include path alone would let through).
#error "Widget header in a logic library: move the code to the folder's _ui library or to src/widgets."
