// Every QtPrintSupport header includes this one first; see QtWidgets/qtwidgetsglobal.h.
#error "Printer header in a logic library: QPrinter and the print dialogs belong to korvath_print_ui."
