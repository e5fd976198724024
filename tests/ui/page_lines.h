// The lines of the "Text output" page as its field lays them out, and
// whether each ends inside the field's visible width.
#pragma once

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <string>
#include <vector>

#include "platform/gui_widgets.h"
#include "stores/main_widgets.h"

// A namespace of its own: a varnok::testing declared before tests/test_dirs.h
// would hide the test framework's testing:: from it.
namespace varnok::page_view {

struct PageLine {
  std::string text;
  double right = 0.0;  // pixels from the viewport's left edge to the line's end
  bool whole = false;  // the line ends inside the viewport
};

inline std::vector<PageLine> page_lines_as_shown() {
  std::vector<PageLine> lines;
  gui::Widget* rec = gui::find(main_widgets.tabs.text_field);
  auto* field = rec ? qobject_cast<QTextEdit*>(rec->w.data()) : nullptr;
  if (!field) return lines;
  QTextDocument* doc = field->document();
  doc->documentLayout()->documentSize();  // lays the text out
  const double room = field->viewport()->width();
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    PageLine line;
    line.text = b.text().toStdString();
    const QTextLayout* layout = b.layout();
    const double width =
        layout && layout->lineCount() > 0 ? layout->lineAt(0).naturalTextWidth() : 0.0;
    line.right = doc->documentMargin() + b.blockFormat().leftMargin() + width;
    line.whole = line.right <= room;
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace varnok::page_view
