/*
 * Carries print, clipboard and open requests to Qt, with an active script standing in for the
 * print dialog and the desktop. A print job gets its printer settings from a script answer or the
 * dialog; both ways end in one routine that measures the font on the device, lets the caller's
 * layout place the lines and paints them page by page. Open requests first settle whether the
 * target could be opened, then either record it and consult the script or hand it to the desktop.
 * The clipboard calls do not consult the script.
 */
#include "platform/system_services.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/graphics_paint.h"
#include "platform/qt_app.h"
#include "platform/vector_state.h"
#include "platform/script.h"

namespace varnok {
namespace {

// Counts jobs for the life of the process. It is raised before it is returned, so the first job is
// 1 and 0 stays free for a cancelled dialog.
int& job_counter() {
  static int jobs = 0;
  return jobs;
}

// The document is named after the file, without its folder.
QString document_name(std::string_view name) {
  const std::size_t cut = name.find_last_of("/\\:");
  if (cut != std::string_view::npos) name = name.substr(cut + 1);
  return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

QFont print_font(std::string_view family, double points) {
  QString name = QString::fromUtf8(family.data(), qsizetype(family.size()));
  QFont font;
  // QFont accepts a family that is not installed and substitutes another, possibly a proportional
  // one, so the family is looked up first.
  if (!name.isEmpty() && QFontDatabase::hasFamily(name))
    font = QFont(name);
  else
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPointSizeF(points);
  return font;
}

int print_on(QPrinter& printer, std::string_view text, std::string_view font_family,
             double font_points, PrintLayoutFn layout) {
  QPainter painter;
  if (!painter.begin(&printer)) return -3;
  // Tied to the printer so that points become printer pixels: 12 points are 200 pixels at 1200 dpi
  // but 16 at 96 dpi.
  const QFont font(print_font(font_family, font_points), &printer);
  painter.setFont(font);
  const QFontMetricsF metrics(font, &printer);

  const int resolution = printer.resolution();
  const QPageLayout page = printer.pageLayout();
  const QRect printable = page.paintRectPixels(resolution);
  const QRect paper = page.fullRectPixels(resolution);
  PrintDevice device;
  device.offset_x = printable.left() - paper.left();
  device.offset_y = printable.top() - paper.top();
  device.printable_width = printable.width();
  device.printable_height = printable.height();
  device.dpi_x = printer.logicalDpiX();
  device.dpi_y = printer.logicalDpiY();
  device.ay_height = metrics.size(0, QStringLiteral("Ay")).height();
  device.char_width = metrics.horizontalAdvance(QLatin1Char('M'));

  // Painting starts on page 1 and only moves forward, so the layout must give its lines in page
  // order. A jump from page 1 to 3 leaves page 2 blank, and an empty layout still yields one blank
  // page and a job number.
  int current = 1;
  for (const PrintedLine& line : layout(text, device)) {
    while (current < line.page) {
      printer.newPage();
      painter.setFont(font);
      ++current;
    }
    // drawText takes the baseline, while y is the line's top: y 100 with an ascent of 30 draws at
    // 130.
    painter.drawText(QPointF(line.x, line.y + metrics.ascent()),
                     QString::fromUtf8(line.text.data(), qsizetype(line.text.size())));
  }
  painter.end();
  return ++job_counter();
}

}  // namespace

int print_text(std::string_view doc_name, std::string_view text, std::string_view font_family,
               double font_points, PrintLayoutFn layout) {
  qt_app();
  const std::string name(doc_name);
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(document_name(doc_name));
  printer.setCopyCount(1);
  if (script_active()) {
    const ScriptItem* answer = script_take(ScriptItem::Kind::print_answer, "print dialog");
    if (!answer || answer->reply != 1) {
      transcript_add("print_cancelled", name);
      return 0;
    }
    if (answer->path.empty()) {
      script_fail("print dialog: a print answer needs the path of its PDF");
      transcript_add("print_cancelled", name);
      return -2;
    }
    // With the format set, a path without the .pdf suffix still gives a PDF.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(answer->path));
    transcript_add("print", name, text);
    return print_on(printer, text, font_family, font_points, layout);
  }
  VectorStateGuard clean_on_return;
  QPrintDialog dialog(&printer, QApplication::activeWindow());
  dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
  if (dialog.exec() != QDialog::Accepted) return 0;
  if (!printer.isValid()) return -2;
  return print_on(printer, text, font_family, font_points, layout);
}

void copy_text_to_clipboard(std::string_view text) {
  qt_app();
  QApplication::clipboard()->setText(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

bool copy_frame_to_clipboard(int frame) {
  VectorStateGuard clean_on_return;
  QImage image;
  // Rendering comes first, so a failure leaves the clipboard as it was.
  if (!render_frame_image(frame, 0, 0, image)) return false;
  QApplication::clipboard()->setImage(image);
  return true;
}

std::string clipboard_text() {
  qt_app();
  return QApplication::clipboard()->text().toStdString();
}

bool clipboard_has_image() {
  qt_app();
  const QMimeData* data = QApplication::clipboard()->mimeData();
  return data && data->hasImage();
}

namespace {

// Scripted: what the script says the system did, when it says it; else the
// target is taken as opened when it could be.
bool scripted_open(bool could_open) {
  // The answer is optional, so the script is only peeked at: an item of another kind stays for the
  // request it belongs to.
  const ScriptItem* next = script_peek();
  if (!next || next->kind != ScriptItem::Kind::open_answer) return could_open;
  const ScriptItem* item = script_take(ScriptItem::Kind::open_answer, "desktop service");
  // A reply of 1 cannot make an impossible target count as opened, yet the item is used up either
  // way.
  return could_open && item && item->reply == 1;
}

}  // namespace

bool open_document(std::string_view path) {
  const QString file = QString::fromUtf8(path.data(), qsizetype(path.size()));
  // A missing document opens nothing and shows nothing.
  const bool exists = !file.isEmpty() && QFileInfo(file).isFile();
  if (script_active()) {
    transcript_add("open", path);
    return scripted_open(exists);
  }
  if (!exists) return false;
  qt_app();
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
}

bool open_web_page(std::string_view url) {
  const QUrl address(QString::fromUtf8(url.data(), qsizetype(url.size())).trimmed(),
                     QUrl::StrictMode);
  const bool web = address.isValid() && !address.host().isEmpty() &&
                   (address.scheme() == "http" || address.scheme() == "https");
  if (script_active()) {
    transcript_add("open", url);
    return scripted_open(web);
  }
  if (!web) return false;
  qt_app();
  return QDesktopServices::openUrl(address);
}

}  // namespace varnok
